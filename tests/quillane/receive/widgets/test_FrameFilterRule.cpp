/*
 * Exercises the filter-rule editor frame, which shows a TFilterRule's nested condition items as a
 * tree and edits them from a header combo, a text combo, find-type radio buttons and flag check
 * boxes. The Shape helpers print both the tree and the rule in one format, text(children,...) with
 * roots joined by " | ". ExpectRuleEqualsTree uses them to confirm that the frame keeps the rule
 * it was given in step with its tree after each change. Each test hands the fixture's Rule to
 * SetFilterRule, then drives the widgets and reads back Rule, the tree, Modified and the message
 * boxes caught by Messages.
 */
#include "quillane/receive/widgets/FrameFilterRule.h"

#include "tests/common/FakePorts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Header combo indexes used by these tests; index 1, used directly below, shows as To.
constexpr int From = 0;
constexpr int Subject = 2;

// Builds a plain condition with every flag off and Children attached as its nested items.
TFilterRuleItem Item(int Header, const QString &Text, std::vector<TFilterRuleItem> Children = {})
{
    TFilterRuleItem item(Header, QString(), Text, 0, false, false, false);
    item.Items = std::move(Children);
    return item;
}

// The tree as "text(children...)" in display order.
QString Shape(const QTreeWidgetItem *Node)
{
    // Column 0 holds the node's display text, compared against GetDisplayText on the rule side.
    QString text = Node->text(0);
    if (Node->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < Node->childCount(); ++i)
            children << Shape(Node->child(i));
        text += "(" + children.join(",") + ")";
    }
    return text;
}

QString Shape(const QTreeWidget &Tree)
{
    QStringList roots;
    for (int i = 0; i < Tree.topLevelItemCount(); ++i)
        roots << Shape(Tree.topLevelItem(i));
    // Roots are joined with " | ", e.g. "Subject: A(From: A1) | Subject: B".
    return roots.join(" | ");
}

QString Shape(const TFilterRuleItem &Item)
{
    QString text = Item.GetDisplayText();
    if (!Item.Items.empty()) {
        QStringList children;
        for (const TFilterRuleItem &child : Item.Items)
            children << Shape(child);
        text += "(" + children.join(",") + ")";
    }
    return text;
}

QString Shape(const TFilterRule &Rule)
{
    QStringList roots;
    for (const TFilterRuleItem &item : Rule.Items)
        roots << Shape(item);
    return roots.join(" | ");
}

class FilterRuleFrame : public ::testing::Test
{
protected:
    void Input(int Header, const QString &Text)
    {
        // Index -1 leaves the header empty, which the add and replace tests use as the no-header
        // case.
        Frame.ComboBoxConditionHeader->setCurrentIndex(Header);
        Frame.ComboBoxConditionText->setEditText(Text);
    }
    void InputCustom(const QString &Header, const QString &Text)
    {
        // Clearing the index first makes the edit text a custom header rather than a list entry.
        Frame.ComboBoxConditionHeader->setCurrentIndex(-1);
        Frame.ComboBoxConditionHeader->setEditText(Header);
        Frame.ComboBoxConditionText->setEditText(Text);
    }
    void Select(QTreeWidgetItem *Node) { Frame.TreeViewItem->setCurrentItem(Node); }
    QTreeWidgetItem *Root(int I) { return Frame.TreeViewItem->topLevelItem(I); }
    // The tree and the rule agree after every change.
    void ExpectRuleEqualsTree()
    {
        EXPECT_EQ(Shape(Rule), Shape(*Frame.TreeViewItem));
    }

    TestPorts::TFakeMessages Messages;
    // The frame edits this rule through the pointer passed to SetFilterRule, so the rule must
    // outlive Frame; members are destroyed in reverse order, so it does.
    TFilterRule Rule;
    TFrameConfigFilterRule Frame;
};

TEST_F(FilterRuleFrame, BuildsTheTreeFromTheRuleAndSelectsTheFirstNode)
{
    Rule.Items = {Item(Subject, "ORDER", {Item(From, "shop")}), Item(From, "mall")};
    Frame.SetFilterRule(&Rule);
    EXPECT_EQ(Shape(*Frame.TreeViewItem), "Subject: ORDER(From: shop) | From: mall");
    EXPECT_EQ(Frame.TreeViewItem->currentItem(), Root(0));
    EXPECT_TRUE(Root(0)->isExpanded());
    EXPECT_FALSE(Frame.Modified);
    // The header list has 24 entries, and entry 6 is the body entry.
    EXPECT_EQ(Frame.ComboBoxConditionHeader->count(), 24);
    EXPECT_EQ(Frame.ComboBoxConditionHeader->itemText(6), "[body] (本文(POP3のみ))");
}

TEST_F(FilterRuleFrame, AddingToAnEmptyTreeMakesARootWithoutAMenu)
{
    Frame.SetFilterRule(&Rule);
    Frame.CheckBoxLineHead->setChecked(true);
    Input(Subject, "ORDER");
    // On an empty tree the insert button adds a root directly instead of opening the And/Or menu.
    Frame.BtnConditionInsert->click();
    EXPECT_FALSE(Frame.PopupMenuBtnConditionInsert->isVisible());
    ASSERT_EQ(Rule.Items.size(), 1u);
    EXPECT_EQ(Rule.Items[0].Header, Subject);
    EXPECT_EQ(Rule.Items[0].Text, "ORDER");
    EXPECT_TRUE(Rule.Items[0].LineHead);
    EXPECT_TRUE(Frame.Modified);
    // The header and text are cleared; the flags stay.
    EXPECT_EQ(Frame.ComboBoxConditionHeader->currentText(), "");
    EXPECT_EQ(Frame.ComboBoxConditionHeader->currentIndex(), -1);
    EXPECT_EQ(Frame.ComboBoxConditionText->currentText(), "");
    EXPECT_TRUE(Frame.CheckBoxLineHead->isChecked());
}

TEST_F(FilterRuleFrame, AddWithAnEmptyHeaderOrTextDoesNothing)
{
    Frame.SetFilterRule(&Rule);
    // Neither a missing header nor empty text adds a node, and neither one shows a warning.
    Input(-1, "ORDER");
    Frame.BtnConditionInsert->click();
    Input(Subject, "");
    Frame.BtnConditionInsert->click();
    EXPECT_TRUE(Rule.Items.empty());
    EXPECT_FALSE(Frame.Modified);
    EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(FilterRuleFrame, AndAppendsAChildOrToTheSelectedNodesParent)
{
    Rule.Items = {Item(Subject, "A", {Item(From, "A1")}), Item(Subject, "B")};
    Frame.SetFilterRule(&Rule);

    // And adds A2 as the last child of the selected root A and selects the new node.
    Select(Root(0));
    Input(From, "A2");
    Frame.MenuConditionInsertAnd->trigger();
    EXPECT_EQ(Frame.TreeViewItem->currentItem()->text(0), "From: A2");
    ExpectRuleEqualsTree();

    // Or with child A1 selected adds A3 beside it, under A.
    Select(Root(0)->child(0));
    Input(From, "A3");
    Frame.MenuConditionInsertOr->trigger();
    ExpectRuleEqualsTree();

    // Or with a root selected adds a new root, C.
    Select(Root(1));
    Input(From, "C");
    Frame.MenuConditionInsertOr->trigger();
    ExpectRuleEqualsTree();

    // With nothing selected, And also adds a new root.
    Frame.TreeViewItem->clearSelection();
    Frame.TreeViewItem->setCurrentItem(nullptr);
    Input(From, "D");
    Frame.MenuConditionInsertAnd->trigger();
    EXPECT_EQ(Shape(Rule), "Subject: A(From: A1,From: A2,From: A3) | Subject: B | From: C | From: D");
    ExpectRuleEqualsTree();
    EXPECT_TRUE(Frame.Modified);
}

TEST_F(FilterRuleFrame, InsertButtonOnANonEmptyTreeOpensTheMenu)
{
    Rule.Items = {Item(Subject, "A")};
    Frame.SetFilterRule(&Rule);
    Frame.show();
    Input(From, "x");
    Frame.BtnConditionInsert->click();
    // With a node present the button only opens the menu; hiding the menu without a choice adds
    // nothing.
    EXPECT_TRUE(Frame.PopupMenuBtnConditionInsert->isVisible());
    Frame.PopupMenuBtnConditionInsert->hide();
    EXPECT_EQ(Rule.Items.size(), 1u);
    EXPECT_FALSE(Frame.Modified);
}

TEST_F(FilterRuleFrame, CustomHeaderIsStoredWithoutItsColonAndLoadedBackWithIt)
{
    Frame.SetFilterRule(&Rule);
    // The trailing colon is cut when stored (Header -1, HeaderName X-Shop) and put back when the
    // condition is loaded for editing.
    InputCustom("X-Shop:", "42");
    Frame.BtnConditionInsert->click();
    ASSERT_EQ(Rule.Items.size(), 1u);
    EXPECT_EQ(Rule.Items[0].Header, -1);
    EXPECT_EQ(Rule.Items[0].HeaderName, "X-Shop");
    EXPECT_EQ(Root(0)->text(0), "X-Shop: 42");

    Select(Root(0));
    Frame.BtnConditionEdit->click();
    EXPECT_EQ(Frame.ComboBoxConditionHeader->currentIndex(), -1);
    EXPECT_EQ(Frame.ComboBoxConditionHeader->currentText(), "X-Shop:");
    EXPECT_EQ(Frame.ComboBoxConditionText->currentText(), "42");
}

TEST_F(FilterRuleFrame, EditLoadsTheConditionAndChangesNothing)
{
    TFilterRuleItem item(Subject, QString(), "ORDER", 1, true, true, false);
    Rule.Items = {item};
    Frame.SetFilterRule(&Rule);
    Select(Root(0));
    Frame.BtnConditionEdit->click();
    EXPECT_EQ(Frame.ComboBoxConditionHeader->currentIndex(), Subject);
    EXPECT_EQ(Frame.ComboBoxConditionText->currentText(), "ORDER");
    EXPECT_TRUE(Frame.RadioButtonFindType1->isChecked());
    EXPECT_TRUE(Frame.CheckBoxDiscriminateCase->isChecked());
    EXPECT_TRUE(Frame.CheckBoxLineHead->isChecked());
    EXPECT_FALSE(Frame.Modified);
    EXPECT_EQ(Rule.Items, std::vector<TFilterRuleItem>({item}));
    // The loaded values make the same condition again.
    EXPECT_EQ(Frame.GetInputItem(), item);
}

TEST_F(FilterRuleFrame, ReplaceKeepsPlaceAndChildrenAndDropsTheRegexFlag)
{
    TFilterRuleItem regex(Subject, QString(), "^ORDER", 0, false, false, true);
    regex.Items = {Item(From, "child")};
    Rule.Items = {Item(From, "first"), regex};
    Frame.SetFilterRule(&Rule);
    // Untouched nodes keep their flag through other changes.
    Select(Root(0));
    Input(1, "x");
    Frame.MenuConditionInsertAnd->trigger();
    EXPECT_TRUE(Rule.Items[1].RegularExpression);

    // Edit then Update rebuilds the node from the inputs, which have no regex control, so
    // RegularExpression becomes false while the children and position stay.
    Select(Root(1));
    Frame.BtnConditionEdit->click();
    Frame.BtnConditionUpdate->click();
    ASSERT_EQ(Rule.Items.size(), 2u);
    EXPECT_FALSE(Rule.Items[1].RegularExpression);
    EXPECT_EQ(Rule.Items[1].Text, "^ORDER");
    EXPECT_EQ(Shape(Rule), "From: first(To: x) | Subject: ^ORDER(From: child)");
    ExpectRuleEqualsTree();
    EXPECT_EQ(Frame.ComboBoxConditionText->currentText(), "");
}

TEST_F(FilterRuleFrame, ReplaceNeedsASelectionAHeaderAndAText)
{
    Rule.Items = {Item(From, "a")};
    Frame.SetFilterRule(&Rule);
    Frame.TreeViewItem->clearSelection();
    Input(Subject, "b");
    // With no selection nothing happens and no box shows; with a selection but header -1 the same
    // holds, and only empty text with a header and a selection warns.
    Frame.BtnConditionUpdate->click();
    EXPECT_TRUE(Messages.Messages.empty());

    Select(Root(0));
    Input(-1, "b");
    Frame.BtnConditionUpdate->click();
    EXPECT_TRUE(Messages.Messages.empty());

    Input(Subject, "");
    Frame.BtnConditionUpdate->click();
    EXPECT_EQ(Messages.Texts(), QStringList({TFrameConfigFilterRule::MsgNoCondition}));
    EXPECT_EQ(Messages.Messages[0].Kind, "warning");
    EXPECT_EQ(Shape(Rule), "From: a");
    EXPECT_FALSE(Frame.Modified);
}

TEST_F(FilterRuleFrame, DeleteAsksAndRemovesTheNodeWithItsChildren)
{
    Rule.Items = {Item(Subject, "A", {Item(From, "A1")})};
    Frame.SetFilterRule(&Rule);
    Select(Root(0));
    // The first delete gets No; the second finds the queue empty and the fake answers Yes.
    Messages.Answers = {Ports::TMsgResult::No};
    Frame.BtnConditionDelete->click();
    EXPECT_EQ(Rule.Items.size(), 1u);
    EXPECT_FALSE(Frame.Modified);

    Frame.BtnConditionDelete->click(); // Yes
    // Both attempts show the same confirmation text.
    EXPECT_EQ(Messages.Texts(), QStringList(2, TFrameConfigFilterRule::MsgDeleteConfirm));
    EXPECT_TRUE(Rule.Items.empty());
    EXPECT_EQ(Frame.TreeViewItem->topLevelItemCount(), 0);
    EXPECT_TRUE(Frame.Modified);
}

TEST_F(FilterRuleFrame, ClearEmptiesTheInputAndTreeButNotTheRule)
{
    Rule.Items = {Item(From, "a")};
    Frame.SetFilterRule(&Rule);
    Input(Subject, "x");
    Frame.RadioButtonFindType1->setChecked(true);
    Frame.CheckBoxDiscriminateCase->setChecked(true);
    // Clear resets the inputs to their defaults and empties only the tree, so Rule keeps its item.
    Frame.Clear();
    EXPECT_EQ(Frame.ComboBoxConditionHeader->currentText(), "");
    EXPECT_EQ(Frame.ComboBoxConditionText->currentText(), "");
    EXPECT_TRUE(Frame.RadioButtonFindType0->isChecked());
    EXPECT_FALSE(Frame.CheckBoxDiscriminateCase->isChecked());
    EXPECT_EQ(Frame.TreeViewItem->topLevelItemCount(), 0);
    EXPECT_EQ(Rule.Items.size(), 1u);
}

} // namespace
