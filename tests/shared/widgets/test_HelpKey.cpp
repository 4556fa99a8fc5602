/*
 * Tests that HelpKey, installed once on the application, turns F1 in a window into a click on that
 * window's own help button. The button must be visible and enabled, and must either have the Help
 * role in a button box or be named BtnHelp or BitBtnHelp. When no such button exists, F1 goes on
 * to the window's own key handler. Each case builds a TWindow, adds one kind of button, sends F1
 * to the focused edit and then counts the button's clicks and the window's OwnF1. Shift+F1 never
 * clicks.
 */
#include "shared/widgets/HelpKey.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with an edit that has the focus; F1 reaches the window's own key handler when nothing
// takes it before.
class TWindow : public QDialog
{
public:
    TWindow()
    {
        Edit = new QLineEdit(this);
        new QVBoxLayout(this);
        layout()->addWidget(Edit);
    }
    QLineEdit *Edit;
    // How many F1 presses reached the window's own handler, that is, were not taken as the help
    // key.
    int OwnF1 = 0;

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        if (Event->key() == Qt::Key_F1)
            ++OwnF1;
        // Passed on so the dialog's default key handling still runs.
        QDialog::keyPressEvent(Event);
    }
};

enum class TButton { BoxHelpRole, NamedBtnHelp, NamedBitBtnHelp, Hidden, Disabled, OtherName, InChildWindow, None };

struct TCase
{
    const char *Name;
    TButton Button;
    bool Pressed; // the help button was pressed (else the window's own handler saw F1)
};

void PrintTo(const TCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class HelpKeyTest : public ::testing::TestWithParam<TCase>
{
protected:
    // Installed once for the whole suite on the application object, so every case runs with the
    // same handler.
    static void SetUpTestSuite() { HelpKey::Install(*qApp); }
};

void PressF1(QWidget *Target, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    // Sent synchronously to the target, so the press takes effect before PressF1 returns and needs
    // no real keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Modifiers);
    QApplication::sendEvent(Target, &press);
}

TEST_P(HelpKeyTest, F1PressesTheWindowsOwnUsableHelpButton)
{
    const TCase &c = GetParam();
    TWindow window;
    int clicked = 0;
    QAbstractButton *button = nullptr;
    std::unique_ptr<QDialog> child;
    switch (c.Button) {
    case TButton::BoxHelpRole:
    case TButton::Hidden:
    case TButton::Disabled: {
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, &window);
        window.layout()->addWidget(box);
        button = box->button(QDialogButtonBox::Help);
        if (c.Button == TButton::Hidden)
            button->hide();
        if (c.Button == TButton::Disabled)
            button->setEnabled(false);
        break;
    }
    case TButton::NamedBtnHelp:
    case TButton::NamedBitBtnHelp:
    case TButton::OtherName:
        button = new QPushButton(QStringLiteral("ヘルプ"), &window);
        button->setObjectName(c.Button == TButton::NamedBtnHelp      ? "BtnHelp"
                              : c.Button == TButton::NamedBitBtnHelp ? "BitBtnHelp"
                                                                     : "BtnOther");
        window.layout()->addWidget(button);
        break;
    case TButton::InChildWindow:
        // A separate window owned by the test window; a help button in it must not count as the
        // test window's own.
        child = std::make_unique<QDialog>(&window);
        button = new QPushButton(QStringLiteral("ヘルプ"), child.get());
        button->setObjectName("BtnHelp");
        // The child is never shown.
        break;
    case TButton::None: break;
    }
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, [&clicked] { ++clicked; });
    // Shown so the visibility check can tell the Hidden case from the others.
    window.show();

    PressF1(window.Edit);
    EXPECT_EQ(clicked, c.Pressed ? 1 : 0);
    // Exactly one of the two sees F1: either the button is clicked or the window's handler runs,
    // never both.
    EXPECT_EQ(window.OwnF1, c.Pressed ? 0 : 1) << "F1 is handled once";

    // Shift+F1 (what's this) is not the help key.
    PressF1(window.Edit, Qt::ShiftModifier);
    // The count from the first press must be unchanged.
    EXPECT_EQ(clicked, c.Pressed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, HelpKeyTest,
                         ::testing::Values(TCase{"ButtonBoxHelpRole", TButton::BoxHelpRole, true},
                                           TCase{"NamedBtnHelp", TButton::NamedBtnHelp, true},
                                           TCase{"NamedBitBtnHelp", TButton::NamedBitBtnHelp, true},
                                           TCase{"HiddenHelpButton", TButton::Hidden, false},
                                           TCase{"DisabledHelpButton", TButton::Disabled, false},
                                           TCase{"OtherButtonOnly", TButton::OtherName, false},
                                           TCase{"HelpButtonOfAChildWindow", TButton::InChildWindow, false},
                                           TCase{"NoButton", TButton::None, false}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
