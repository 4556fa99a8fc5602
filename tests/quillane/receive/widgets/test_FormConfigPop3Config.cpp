/*
 * Drives the POP3 account dialog through its public edits and BtnOkClick, with TFakeMessages
 * catching every message box. A table of cases checks that OK reports only the first failing
 * field, as a single warning, keeps the dialog open and moves focus to that field, while valid
 * input is accepted without any message. Name uniqueness is asked of an optional checker, along
 * with the position of the account being edited. Other tests cover loading and returning an
 * account, the port handling of the POP3S box, the limit on the port field, and keeping the
 * password out of messages, tips and the status bar.
 */
#include "quillane/receive/widgets/FormConfigPop3Config.h"

#include "tests/common/FakePorts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QStatusTipEvent>
#include <QLineEdit>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using Dialog = TFormConfigPop3Config;

// Names taken by the accounts at positions 0 and 1.
class TTwoNames final : public TIsUniquePop3ConfigNameAble
{
public:
    // Delegates to the free function over the two fixed accounts; Position tells it which account
    // is being edited, so passing 0 lets "shop" keep its own name.
    bool IsUniquePop3ConfigName(const QString &Name, int Position) const override
    {
        return ::IsUniquePop3ConfigName(FConfigs, Name, Position);
    }

private:
    // Positions 0 and 1 hold the names "shop" and "mall".
    std::vector<TPop3Config> FConfigs{TPop3Config("shop", "h", "u", "p", 110, false, true, false),
                                      TPop3Config("mall", "h", "u", "p", 110, false, true, false)};
};

struct TValidationCase
{
    const char *Label;
    QString Name, Host, Port, Username, Password;
    // Whether a uniqueness checker is installed; Index is the position passed along with it.
    bool WithChecker;
    int Index;
    QString Message;    // empty: accepted
    const char *Focus;  // the edit holding the focus afterwards
};

void PrintTo(const TValidationCase &Case, std::ostream *Out)
{
    *Out << Case.Label;
}

class AccountDialogValidation : public ::testing::TestWithParam<TValidationCase>
{
};

TEST_P(AccountDialogValidation, OkShowsTheFirstFailingMessageAndFocusesItsField)
{
    const TValidationCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TTwoNames names;
    Dialog dialog;
    // Without a checker, the name is only checked for being empty.
    if (c.WithChecker)
        dialog.SetUniqueNameChecker(&names, c.Index);
    dialog.show();
    dialog.EditName->setText(c.Name);
    dialog.EditHost->setText(c.Host);
    dialog.EditPort->setText(c.Port);
    dialog.EditUsername->setText(c.Username);
    dialog.EditPassword->setText(c.Password);
    // BtnOkClick is called directly, so the checks run on the texts just set.
    dialog.BtnOkClick();

    if (c.Message.isEmpty()) {
        EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join(" / ").toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return;
    }
    // Exactly one message means the checks stop at the first failure.
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, "warning");
    EXPECT_EQ(messages.Messages[0].Text, c.Message);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A rejected OK leaves the dialog shown so the field can be corrected.
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_NE(dialog.focusWidget(), nullptr);
    EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromLatin1(c.Focus));
}

const QString P = QStringLiteral("secret");

INSTANTIATE_TEST_SUITE_P(
    Table, AccountDialogValidation,
    ::testing::Values(
        TValidationCase{"Complete", "new", "pop.example.com", "110", "user", P, true, -1, "", ""},
        TValidationCase{"NoHostBeforeNoName", "", "", "110", "user", P, true, -1, Dialog::MsgNoHost, "EditHost"},
        TValidationCase{"NoPort", "n", "h", "", "user", P, false, -1, Dialog::MsgNoPort, "EditPort"},
        TValidationCase{"PortZero", "n", "h", "0", "user", P, false, -1, Dialog::MsgBadPort, "EditPort"},
        TValidationCase{"PortAbove65535Passes", "n", "h", "70000", "user", P, false, -1, "", ""},
        TValidationCase{"NoUser", "n", "h", "110", "", P, false, -1, Dialog::MsgNoUsername, "EditUsername"},
        TValidationCase{"NoPassword", "n", "h", "110", "user", "", false, -1, Dialog::MsgNoPassword, "EditPassword"},
        TValidationCase{"NoName", "", "h", "110", "user", P, false, -1, Dialog::MsgNoName, "EditName"},
        TValidationCase{"NameOfAnotherAccount", "mall", "h", "110", "u", P, true, -1, Dialog::MsgNameUsed, "EditName"},
        TValidationCase{"NameOfAnotherWhileEditing", "mall", "h", "110", "u", P, true, 0, Dialog::MsgNameUsed,
                        "EditName"},
        TValidationCase{"OwnNameWhileEditing", "shop", "h", "110", "u", P, true, 0, "", ""},
        TValidationCase{"NameDiffersInCase", "Shop", "h", "110", "u", P, true, -1, "", ""},
        TValidationCase{"NoCheckerAcceptsAnyName", "shop", "h", "110", "u", P, false, -1, "", ""}),
    [](const ::testing::TestParamInfo<TValidationCase> &Info) { return std::string(Info.param.Label); });

TEST(AccountDialog, LoadsAndReturnsTheAccountAsTypedKeepingWhatItDoesNotEdit)
{
    TestPorts::TFakeMessages messages;
    Dialog dialog;
    // The blanks around the name and inside the password must come back unchanged, as typed.
    TPop3Config config(" shop ", "pop.example.com", "user", " p w ", 995, true, false, true);
    // VerifyCertificate is set apart from the constructor, and the config returned must still
    // carry false.
    config.VerifyCertificate = false;
    dialog.SetPop3Config(config);
    // Loading a POP3S account asks nothing and keeps its port.
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_EQ(dialog.EditPort->text(), "995");
    EXPECT_TRUE(dialog.CheckBoxPOP3S->isChecked());
    EXPECT_EQ(dialog.GetPop3Config(), config);
    EXPECT_FALSE(dialog.GetPop3Config().VerifyCertificate);
}

TEST(AccountDialog, Pop3sBoxSetsThePortOnlyWhenAsked)
{
    TestPorts::TFakeMessages messages;
    Dialog dialog;
    dialog.EditPort->setText("1110");

    // Answers holds the reply to the next question; No keeps the typed 1110.
    messages.Answers = {Ports::TMsgResult::No};
    dialog.CheckBoxPOP3S->click();
    EXPECT_EQ(messages.Last(), Dialog::MsgPortTo995);
    EXPECT_EQ(dialog.EditPort->text(), "1110");

    dialog.CheckBoxPOP3S->click(); // cleared: 110 without asking
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(dialog.EditPort->text(), "110");

    // Checking again with Yes sets 995; only the two checks asked, so there are two messages.
    messages.Answers = {Ports::TMsgResult::Yes};
    dialog.CheckBoxPOP3S->click();
    EXPECT_EQ(dialog.EditPort->text(), "995");
    EXPECT_EQ(messages.Messages.size(), 2u);
}

TEST(AccountDialog, PortFieldTakesAtMostFiveDigits)
{
    Dialog dialog;
    dialog.EditPort->clear();
    dialog.EditPort->setFocus();
    for (const QChar c : QStringLiteral("12a34567")) {
        // Each character goes to the edit as a key press; "a" is refused and input stops at five
        // digits, so "12a34567" gives "12345".
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dialog.EditPort, &key);
    }
    EXPECT_EQ(dialog.EditPort->text(), "12345");
}

TEST(AccountDialog, PasswordIsMaskedUnlessShownAndNeverReachesMessagesOrTheStatusBar)
{
    TestPorts::TFakeMessages messages;
    Dialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.EditPassword->echoMode(), QLineEdit::Password);
    dialog.CheckBoxShowPassword->click();
    EXPECT_EQ(dialog.EditPassword->echoMode(), QLineEdit::Normal);
    dialog.CheckBoxShowPassword->click();
    EXPECT_EQ(dialog.EditPassword->echoMode(), QLineEdit::Password);

    const QString password = QStringLiteral("Top-Secret-42");
    dialog.EditPassword->setText(password);
    dialog.EditPassword->setFocus();
    // An empty port and a zero port make OK fail twice while the password is set and focused,
    // producing warnings that could have quoted it.
    for (const char *port : {"", "0"}) {
        dialog.EditPort->setText(QString::fromLatin1(port));
        dialog.BtnOkClick();
    }
    dialog.EditPort->setText("110");
    dialog.EditHost->setText("h");
    dialog.EditUsername->setText("u");
    dialog.BtnOkClick();
    for (const TestPorts::TMessage &m : messages.Messages)
        EXPECT_FALSE(m.Text.contains(password)) << m.Text.toStdString();
    EXPECT_FALSE(dialog.StatusBar1->currentMessage().contains(password));
    // The password edit carries no status tip or tool tip that could carry it into the status bar.
    EXPECT_TRUE(dialog.EditPassword->statusTip().isEmpty());
    EXPECT_TRUE(dialog.EditPassword->toolTip().isEmpty());
}

TEST(AccountDialog, StatusBarShowsTheHintOfThePop3sBox)
{
    Dialog dialog;
    // A status tip event is what hovering over a widget sends; the dialog's own status bar must
    // show the box's hint.
    QStatusTipEvent tip(dialog.CheckBoxPOP3S->statusTip());
    QApplication::sendEvent(dialog.CheckBoxPOP3S, &tip);
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), "SSL/TLSによる通信の暗号化を行います。");
}

} // namespace
