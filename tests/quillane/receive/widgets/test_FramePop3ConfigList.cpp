/*
 * Tests the POP3 account list frame. Its tree shows each account's name, host and an enabled mark,
 * and its insert, update and delete buttons edit Pop3Configs through TFormConfigPop3Config and a
 * delete confirmation. WhenModal runs a callback against the dialog once it opens modally, so a
 * test can fill the dialog and press OK or cancel. Modified reports whether any edit went through.
 */
#include "quillane/receive/widgets/FramePop3ConfigList.h"

#include "quillane/receive/widgets/FormConfigPop3Config.h"
#include "tests/common/FakePorts.h"
#include "tests/quillane/receive/widgets/WidgetTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using ReceiveWidgetsTest::WhenModal;

TPop3Config Account(const QString &Name, bool Enabled = true)
{
    // Port 110, no POP3S and no mail deletion; Enabled decides whether the list shows the mark.
    return TPop3Config(Name, Name + ".example.com", "user", "secret", 110, false, Enabled, false);
}

QStringList Rows(const TFramePop3ConfigList &Frame)
{
    QStringList rows;
    for (int i = 0; i < Frame.ListViewPop3->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = Frame.ListViewPop3->topLevelItem(i);
        // The third column carries the enabled mark, so a disabled account's row ends with an
        // empty field, as in b|b.example.com|.
        rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    return rows;
}

void Select(TFramePop3ConfigList &Frame, int Row)
{
    // Selects by row; the frame's SelectedIndex reads the selection back.
    Frame.ListViewPop3->setCurrentItem(Frame.ListViewPop3->topLevelItem(Row));
}

TEST(AccountList, ShowsTheAccountsWithoutSelection)
{
    TFramePop3ConfigList frame;
    EXPECT_FALSE(frame.Modified);
    frame.Pop3Configs = {Account("a"), Account("b", false)};
    // Filling the list sets no current row and leaves Modified false.
    frame.UpdateListView();
    EXPECT_EQ(Rows(frame), QStringList({"a|a.example.com|○", "b|b.example.com|"}));
    EXPECT_EQ(frame.SelectedIndex(), -1);
    EXPECT_FALSE(frame.Modified);
}

TEST(AccountList, AddFillsADefaultAccountAndSelectsTheNewLastRow)
{
    TestPorts::TFakeMessages messages;
    TFramePop3ConfigList frame;
    frame.Pop3Configs = {Account("a")};
    frame.UpdateListView();
    bool sawDefaults = false;
    // Runs once the account dialog opens modally from BtnInsert.
    WhenModal<TFormConfigPop3Config>([&](TFormConfigPop3Config &dialog) {
        sawDefaults = dialog.EditPort->text() == "110" && dialog.CheckBoxEnabled->isChecked()
                      && !dialog.CheckBoxPOP3S->isChecked() && !dialog.CheckBoxDeleteMail->isChecked()
                      && dialog.EditName->text().isEmpty();
        // The name of the other account is refused first.
        dialog.EditName->setText("a");
        dialog.EditHost->setText("pop.b");
        dialog.EditUsername->setText("u");
        dialog.EditPassword->setText("p");
        dialog.BtnOk->click();
        // The first OK was refused with MsgNameUsed and the dialog stayed open, so a second OK
        // with a new name is accepted.
        dialog.EditName->setText("b");
        dialog.BtnOk->click();
    });
    frame.BtnInsert->click();
    EXPECT_TRUE(sawDefaults);
    EXPECT_EQ(messages.Texts(), QStringList({TFormConfigPop3Config::MsgNameUsed}));
    ASSERT_EQ(frame.Pop3Configs.size(), 2u);
    // The new account keeps the dialog's defaults for port and flags and becomes the last row,
    // index 1.
    EXPECT_EQ(frame.Pop3Configs[1], TPop3Config("b", "pop.b", "u", "p", 110, false, true, false));
    EXPECT_EQ(frame.SelectedIndex(), 1);
    EXPECT_TRUE(frame.Modified);
}

TEST(AccountList, CancelledAddChangesNothing)
{
    TFramePop3ConfigList frame;
    // BitBtn3 leaves the dialog without saving, so the list and Modified stay unchanged.
    WhenModal<TFormConfigPop3Config>([](TFormConfigPop3Config &dialog) { dialog.BitBtn3->click(); });
    frame.BtnInsert->click();
    EXPECT_TRUE(frame.Pop3Configs.empty());
    EXPECT_FALSE(frame.Modified);
}

TEST(AccountList, UpdateEditsTheSelectedAccountKeepingItsOwnName)
{
    TestPorts::TFakeMessages messages;
    TFramePop3ConfigList frame;
    frame.Pop3Configs = {Account("a"), Account("b")};
    frame.UpdateListView();
    Select(frame, 1);
    QString loadedName;
    WhenModal<TFormConfigPop3Config>([&](TFormConfigPop3Config &dialog) {
        loadedName = dialog.EditName->text();
        // Saving under its own name raises no MsgNameUsed; the row then loses its enabled mark.
        dialog.CheckBoxEnabled->setChecked(false);
        dialog.BtnOk->click();
    });
    frame.BtnUpdate->click();
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_EQ(loadedName, "b");
    EXPECT_FALSE(frame.Pop3Configs[1].Enabled);
    EXPECT_EQ(Rows(frame).at(1), "b|b.example.com|");
    EXPECT_TRUE(frame.Modified);
}

TEST(AccountList, ButtonsWithoutSelectionDoNothing)
{
    TestPorts::TFakeMessages messages;
    TFramePop3ConfigList frame;
    frame.Pop3Configs = {Account("a")};
    frame.UpdateListView();
    frame.BtnUpdate->click(); // would block in a modal dialog if it opened one
    frame.BtnDelete->click();
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_EQ(frame.Pop3Configs.size(), 1u);
    EXPECT_FALSE(frame.Modified);
}

TEST(AccountList, DeleteAsksAndRemovesOnlyOnYes)
{
    TestPorts::TFakeMessages messages;
    TFramePop3ConfigList frame;
    frame.Pop3Configs = {Account("a"), Account("b"), Account("c")};
    frame.UpdateListView();
    Select(frame, 1);
    // No keeps all three accounts; the following Yes removes b, the selected row, and the list
    // redraws.
    messages.Answers = {Ports::TMsgResult::No};
    frame.BtnDelete->click();
    EXPECT_EQ(frame.Pop3Configs.size(), 3u);
    EXPECT_FALSE(frame.Modified);

    messages.Answers = {Ports::TMsgResult::Yes};
    frame.BtnDelete->click();
    EXPECT_EQ(messages.Texts(), QStringList(2, TFramePop3ConfigList::MsgDeleteConfirm));
    EXPECT_EQ(Rows(frame), QStringList({"a|a.example.com|○", "c|c.example.com|○"}));
    EXPECT_TRUE(frame.Modified);
}

} // namespace
