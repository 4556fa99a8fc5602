/*
 * Drives the mail-receive settings dialog through its widgets and checks what GetMailReceive
 * returns. The dialog is built from a TMailReceive, and the tests check that the object passed in
 * stays unchanged while the result carries filter-rule edits, added accounts and a cleared UIDL
 * record. A table of cancel cases covers the cancel button, Escape and the close box. A
 * TFakeMessages object supplies the answer to any confirmation and records every message shown, so
 * the tests can check both the dialog's texts and whether it closed.
 */
#include "quillane/project/widgets/FormConfigEmailReceive.h"

#include "quillane/receive/widgets/FrameFilterRule.h"
#include "quillane/receive/widgets/FramePop3ConfigList.h"
#include "tests/common/FakePorts.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using Mall::Types::TOrderType;

namespace {

// Sends a synchronous key press straight to the widget, so the dialog's Escape handling runs
// without an event loop; no release event follows.
void PressEscape(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(ConfigEmailReceiveDialog, MissingRuleIsAddedAndEditsOfEachTypeReachTheResult)
{
    TMailReceive settings;
    // Erasing the cancel-mail rule from the input lets the test check that the dialog supplies a
    // rule for a listed type that is missing.
    settings.FilterRules.erase(TOrderType::mtRakutenCancel);
    TFormConfigEmailReceive form(nullptr, settings);
    ASSERT_NE(form.FrameConfigFilterRule1->FilterRule, nullptr);
    // Edits go through the frame's current rule pointer, and changing the combo index switches
    // which rule the frame shows. The first name therefore lands on the index-0 type, mtRakuten,
    // and the second on index 1, mtGroupBuy.
    form.FrameConfigFilterRule1->FilterRule->Name = "rakuten edit";
    form.ComboBoxOrderType->setCurrentIndex(1);
    form.FrameConfigFilterRule1->FilterRule->Name = "group edit";
    // Index 3 is the fourth combo entry, the cancel-mail type erased above; its rule exists and
    // starts with no items.
    form.ComboBoxOrderType->setCurrentIndex(3);
    ASSERT_NE(form.FrameConfigFilterRule1->FilterRule, nullptr);
    EXPECT_TRUE(form.FrameConfigFilterRule1->FilterRule->Items.empty());
    form.findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const TMailReceive result = form.GetMailReceive();
    EXPECT_EQ(result.FilterRules.at(TOrderType::mtRakuten).Name, "rakuten edit");
    EXPECT_EQ(result.FilterRules.at(TOrderType::mtGroupBuy).Name, "group edit");
    ASSERT_TRUE(result.FilterRules.contains(TOrderType::mtRakutenCancel));
    // The mobile type is not among the combo entries and gets no rule in the result.
    EXPECT_FALSE(result.FilterRules.contains(TOrderType::mtRakutenMobile));
    // The given settings are untouched.
    EXPECT_FALSE(settings.FilterRules.contains(TOrderType::mtRakutenCancel));
}

// Checks the fixed caption and the two tabs, with the server page first and current. It also
// checks the four order-type entries, whose order the first test's index choices rely on, and that
// the help button exists.
TEST(ConfigEmailReceiveDialog, CaptionPagesAndOrderTypes)
{
    TFormConfigEmailReceive form(nullptr, TMailReceive());
    EXPECT_EQ(form.windowTitle(), "メール受信全般設定");
    auto *pages = form.findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->widget(0)->objectName(), "TabSheetPop3ConfigList");
    EXPECT_EQ(pages->tabText(0), "(&1)メールサーバー設定");
    EXPECT_EQ(pages->tabText(1), "(&2)モール別振り分け設定");
    QStringList items;
    for (int i = 0; i < form.ComboBoxOrderType->count(); ++i)
        items << form.ComboBoxOrderType->itemText(i);
    EXPECT_EQ(items, QStringList({"楽天市場", "楽天共同購入", "Yahoo!ショッピング", "楽天市場キャンセルメール"}));
    EXPECT_NE(form.findChild<QPushButton *>("BtnHelp"), nullptr);
}

// Appending straight to the list frame's vector and calling the OK handler directly shows that the
// frame's accounts reach the result on OK, while the caller's settings still hold none.
TEST(ConfigEmailReceiveDialog, AccountListTakenBackOnOk)
{
    TMailReceive settings;
    TFormConfigEmailReceive form(nullptr, settings);
    TPop3Config account;
    form.FramePop3ConfigList1->Pop3Configs.push_back(account);
    form.BitBtn1Click();
    EXPECT_EQ(form.GetMailReceive().Pop3Configs.size(), 1u);
    EXPECT_TRUE(settings.Pop3Configs.empty());
}

// One row of the cancel table: whether the filter frame is marked modified, how the dialog is
// dismissed, the answer the fake port gives, and whether a confirmation and a close are expected.
struct TCancelCase
{
    const char *Name;
    bool Modified;
    int Way; // 0 button, 1 Esc, 2 close box
    Ports::TMsgResult Answer;
    bool Asked;
    bool Closed;
};

void PrintTo(const TCancelCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ConfigEmailReceiveCancel : public ::testing::TestWithParam<TCancelCase>
{
};

TEST_P(ConfigEmailReceiveCancel, Table)
{
    const TCancelCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    messages.Answers = {c.Answer};
    TMailReceive settings;
    TFormConfigEmailReceive form(nullptr, settings);
    // The dialog is shown first so that its visibility afterwards tells whether it closed.
    form.show();
    // In these cases only the filter frame's Modified flag decides whether a confirmation is
    // asked.
    form.FrameConfigFilterRule1->Modified = c.Modified;
    if (c.Way == 0)
        form.findChild<QPushButton *>("BtnCancel")->click();
    else if (c.Way == 1)
        PressEscape(&form);
    else
        form.close();
    // A confirmation is expected only for a modified frame dismissed by the button or Escape. The
    // close box with a modified frame closes without asking, as the last table row shows.
    if (c.Asked) {
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, "confirm");
        EXPECT_EQ(messages.Last(), "変更内容を破棄します。\nよろしいですか？");
    } else {
        EXPECT_TRUE(messages.Messages.empty());
    }
    EXPECT_EQ(form.isVisible(), !c.Closed);
    if (c.Closed) {
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
}

// Yes closes the dialog, while No and Cancel keep it open. Unchanged rows never use their queued
// answer, so that answer has no effect on them.
INSTANTIATE_TEST_SUITE_P(
    Ways, ConfigEmailReceiveCancel,
    ::testing::Values(TCancelCase{"ButtonUnchanged", false, 0, Ports::TMsgResult::Yes, false, true},
                      TCancelCase{"ButtonChangedNo", true, 0, Ports::TMsgResult::No, true, false},
                      TCancelCase{"ButtonChangedCancel", true, 0, Ports::TMsgResult::Cancel, true, false},
                      TCancelCase{"ButtonChangedYes", true, 0, Ports::TMsgResult::Yes, true, true},
                      TCancelCase{"EscChangedNo", true, 1, Ports::TMsgResult::No, true, false},
                      TCancelCase{"EscChangedYes", true, 1, Ports::TMsgResult::Yes, true, true},
                      TCancelCase{"EscUnchanged", false, 1, Ports::TMsgResult::No, false, true},
                      TCancelCase{"CloseBoxChanged", true, 2, Ports::TMsgResult::No, false, true}),
    [](const auto &info) { return std::string(info.param.Name); });

// Clearing acts on the dialog's own copy of the UIDL record: the notice is shown and the copy is
// empty, yet after cancel the caller's record still holds the entry.
TEST(ConfigEmailReceiveDialog, ClearingUidlMemoryActsOnTheCopyOnly)
{
    TestPorts::TFakeMessages messages;
    TMailReceive settings;
    // Default settings must already own a UIDL object for the Add below to work.
    ASSERT_TRUE(settings.Uidl);
    settings.Uidl->Add("user@host", "UID1");
    TFormConfigEmailReceive form(nullptr, settings);
    form.show();
    form.BtnPop3UidlClear->click();
    EXPECT_EQ(messages.Last(), "受信記録を初期化しました。");
    EXPECT_EQ(messages.Messages[0].Kind, "notice");
    EXPECT_TRUE(form.GetMailReceive().Uidl->GetUidl().empty());
    // Cancel does not ask: clearing is no frame change.
    form.findChild<QPushButton *>("BtnCancel")->click();
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(settings.Uidl->GetUidl("user@host"), nullptr);
}

} // namespace
