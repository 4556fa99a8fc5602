/*
 * Edits one TFilterRule shown as a tree of conditions. GetInputItem builds a condition from the
 * input area: header box, text box, find-type radios and two flags. Insert adds that condition
 * under the selected node (And) or beside it (Or). Update replaces the selected node's own
 * condition, Edit loads a node back into the input, and Delete removes a node with its subtree.
 * Each node is a TConditionNode holding its condition without children, so the tree's shape
 * carries the nesting. After each edit UpdateFilterRule rebuilds the rule's Items from that shape.
 */
#include "quillane/receive/widgets/FrameFilterRule.h"

#include "shared/widgets/Ports.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString TFrameConfigFilterRule::MsgNoCondition = QStringLiteral("条件が設定されてません。");
const QString TFrameConfigFilterRule::MsgDeleteConfirm =
    QStringLiteral("選択中のアイテムを削除します。\nよろしいですか？");
// A caption's position is the header kind handed to SetHeader and read back from Header, so the 24
// entries stand for kinds 0 to 23. Inserting or reordering entries shifts which kind each caption
// selects.
const QStringList TFrameConfigFilterRule::HeaderCaptions{
    QStringLiteral("From (差出人)"),
    QStringLiteral("To (宛先)"),
    QStringLiteral("Subject (件名)"),
    QStringLiteral("Reply-To (返信先)"),
    QStringLiteral("From, Sender, X-Sender (送信者)"),
    QStringLiteral("To, Cc, Bcc (受信者)"),
    QStringLiteral("[body] (本文(POP3のみ))"),
    QStringLiteral("Date (日付)"),
    QStringLiteral("Cc"),
    QStringLiteral("Bcc"),
    QStringLiteral("Sender"),
    QStringLiteral("X-Sender"),
    QStringLiteral("Content-Type"),
    QStringLiteral("Message-Id"),
    QStringLiteral("References"),
    QStringLiteral("In-Reply-To"),
    QStringLiteral("Message-Id, References, In-Reply-To"),
    QStringLiteral("Disposition-Notification-To"),
    QStringLiteral("Resent-From"),
    QStringLiteral("Resent-To"),
    QStringLiteral("Resent-Reply-To"),
    QStringLiteral("Resent-Cc"),
    QStringLiteral("Resent-Bcc"),
    QStringLiteral("Resent-Date"),
};

namespace {

// A tree node owning a copy of its condition; the copy's own children are not used.
class TConditionNode final : public QTreeWidgetItem
{
public:
    // The copy's children are cleared because the node's child nodes carry the sub-conditions;
    // GetNodeItem rebuilds them from the tree.
    explicit TConditionNode(const TFilterRuleItem &Item) : Item(Item)
    {
        this->Item.Items.clear();
        setText(0, Item.GetDisplayText());
    }
    TFilterRuleItem Item;
};

// Sets the object name and returns the same pointer, so creating and naming fit in one expression.
template <typename T>
T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

} // namespace

TFrameConfigFilterRule::TFrameConfigFilterRule(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("FrameConfigFilterRule"));
    resize(501, 297);

    GroupBoxCondition = Named(new QGroupBox(QStringLiteral("条件の追加(&J)"), this), "GroupBoxCondition");
    GroupBoxCondition->setFixedHeight(128);
    ComboBoxConditionHeader = Named(new QComboBox(GroupBoxCondition), "ComboBoxConditionHeader");
    // Editable with NoInsert: the user can type a custom header name, and it is not added to the
    // list.
    ComboBoxConditionHeader->setEditable(true);
    ComboBoxConditionHeader->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxConditionHeader->addItems(HeaderCaptions);
    // Index -1 starts with no header chosen.
    ComboBoxConditionHeader->setCurrentIndex(-1);
    LabelConditionHeader = Named(new QLabel(QStringLiteral("ヘッダ(&E)"), GroupBoxCondition), "LabelConditionHeader");
    LabelConditionHeader->setBuddy(ComboBoxConditionHeader);
    auto *label2 = Named(new QLabel(QStringLiteral("に"), GroupBoxCondition), "Label2");
    ComboBoxConditionText = Named(new QComboBox(GroupBoxCondition), "ComboBoxConditionText");
    ComboBoxConditionText->setEditable(true);
    ComboBoxConditionText->setInsertPolicy(QComboBox::NoInsert);
    LabelConditionText = Named(new QLabel(QStringLiteral("文字列(&S)"), GroupBoxCondition), "LabelConditionText");
    LabelConditionText->setBuddy(ComboBoxConditionText);
    auto *label3 = Named(new QLabel(QStringLiteral("が"), GroupBoxCondition), "Label3");
    RadioButtonFindType0 =
        Named(new QRadioButton(QStringLiteral("ある時(&P)"), GroupBoxCondition), "RadioButtonFindType0");
    // The "is present" choice is the default; the two radios share a parent, so checking one
    // unchecks the other.
    RadioButtonFindType0->setChecked(true);
    RadioButtonFindType1 =
        Named(new QRadioButton(QStringLiteral("ない時(&N)"), GroupBoxCondition), "RadioButtonFindType1");
    CheckBoxDiscriminateCase =
        Named(new QCheckBox(QStringLiteral("英大小文字を区別(&C)"), GroupBoxCondition), "CheckBoxDiscriminateCase");
    CheckBoxLineHead = Named(new QCheckBox(QStringLiteral("行頭(&T)"), GroupBoxCondition), "CheckBoxLineHead");

    auto *grid = new QGridLayout(GroupBoxCondition);
    grid->addWidget(LabelConditionHeader, 0, 0);
    grid->addWidget(LabelConditionText, 0, 2);
    grid->addWidget(ComboBoxConditionHeader, 1, 0);
    grid->addWidget(label2, 1, 1);
    grid->addWidget(ComboBoxConditionText, 1, 2);
    grid->addWidget(label3, 1, 3);
    grid->addWidget(RadioButtonFindType0, 1, 4);
    grid->addWidget(RadioButtonFindType1, 1, 5);
    auto *flags = new QHBoxLayout;
    flags->addWidget(CheckBoxDiscriminateCase);
    flags->addWidget(CheckBoxLineHead);
    flags->addStretch();
    // The flags row spans all six grid columns under the sentence row.
    grid->addLayout(flags, 2, 0, 1, 6);
    // The text to look for is the long one: it gets most of the width.
    ComboBoxConditionText->setMinimumWidth(300);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 3);

    auto *panel = Named(new QWidget(this), "PanelFilterRuleItemButton");
    panel->setFixedHeight(28);
    LabelConditionList = Named(new QLabel(QStringLiteral("条件一覧(&L)"), panel), "LabelConditionList");
    BtnConditionInsert = Named(new QPushButton(QStringLiteral("↓追加(&A)"), panel), "BtnConditionInsert");
    BtnConditionUpdate = Named(new QPushButton(QStringLiteral("↓置換(&R)"), panel), "BtnConditionUpdate");
    BtnConditionEdit = Named(new QPushButton(QStringLiteral("↑編集(&I)"), panel), "BtnConditionEdit");
    BtnConditionDelete = Named(new QPushButton(QStringLiteral("削除(&D)"), panel), "BtnConditionDelete");
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(LabelConditionList);
    buttons->addStretch();
    buttons->addWidget(BtnConditionInsert);
    buttons->addWidget(BtnConditionUpdate);
    buttons->addWidget(BtnConditionEdit);
    buttons->addWidget(BtnConditionDelete);

    TreeViewItem = Named(new QTreeWidget(this), "TreeViewItem");
    TreeViewItem->setHeaderHidden(true);
    TreeViewItem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewItem->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewItem->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeViewItem->setAutoExpandDelay(0);
    LabelConditionList->setBuddy(TreeViewItem);

    // Shown by the insert button only when the tree already has a node to relate to.
    PopupMenuBtnConditionInsert = Named(new QMenu(this), "PopupMenuBtnConditionInsert");
    MenuConditionInsertAnd =
        Named(PopupMenuBtnConditionInsert->addAction(QStringLiteral("絞り込み(&And)条件として追加")),
              "MenuConditionInsertAnd");
    MenuConditionInsertOr = Named(PopupMenuBtnConditionInsert->addAction(QStringLiteral("並列(&Or)条件として追加")),
                                  "MenuConditionInsertOr");

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(GroupBoxCondition);
    main->addWidget(panel);
    main->addWidget(TreeViewItem, 1);

    connect(BtnConditionInsert, &QPushButton::clicked, this, &TFrameConfigFilterRule::BtnConditionInsertClick);
    connect(BtnConditionUpdate, &QPushButton::clicked, this, &TFrameConfigFilterRule::BtnConditionUpdateClick);
    connect(BtnConditionEdit, &QPushButton::clicked, this, &TFrameConfigFilterRule::BtnConditionEditClick);
    connect(BtnConditionDelete, &QPushButton::clicked, this, &TFrameConfigFilterRule::BtnConditionDeleteClick);
    connect(MenuConditionInsertAnd, &QAction::triggered, this, &TFrameConfigFilterRule::MenuConditionInsertAndClick);
    connect(MenuConditionInsertOr, &QAction::triggered, this, &TFrameConfigFilterRule::MenuConditionInsertOrClick);
}

void TFrameConfigFilterRule::SetFilterRule(TFilterRule *Rule)
{
    // The rule is not owned; a null rule leaves the tree empty and UpdateFilterRule then does
    // nothing.
    FilterRule = Rule;
    UpdateTreeView();
}

void TFrameConfigFilterRule::ClearInput()
{
    // Only the header and text are reset; the find type and flags keep their state for the next
    // condition, while Clear resets those too and empties the tree.
    ComboBoxConditionHeader->setCurrentIndex(-1);
    ComboBoxConditionHeader->setEditText(QString());
    ComboBoxConditionText->setEditText(QString());
}

void TFrameConfigFilterRule::Clear()
{
    ClearInput();
    RadioButtonFindType0->setChecked(true);
    CheckBoxDiscriminateCase->setChecked(false);
    CheckBoxLineHead->setChecked(false);
    TreeViewItem->clear();
}

// Depth first, each node before its children, so the order of Items is kept at every level.
// Returns the newly created node, not a leaf.
QTreeWidgetItem *TFrameConfigFilterRule::AddTreeNode(QTreeWidgetItem *Parent, const TFilterRuleItem &Item)
{
    auto *node = new TConditionNode(Item);
    if (Parent)
        Parent->addChild(node);
    else
        TreeViewItem->addTopLevelItem(node);
    for (const TFilterRuleItem &child : Item.Items)
        AddTreeNode(node, child);
    return node;
}

void TFrameConfigFilterRule::UpdateTreeView()
{
    // Painting is held off during the rebuild. Afterwards every level is expanded and the first
    // top-level node selected, so an And or Or insert has a target.
    TreeViewItem->setUpdatesEnabled(false);
    TreeViewItem->clear();
    if (FilterRule) {
        for (const TFilterRuleItem &item : FilterRule->Items)
            AddTreeNode(nullptr, item);
    }
    TreeViewItem->setUpdatesEnabled(true);
    TreeViewItem->expandAll();
    if (TreeViewItem->topLevelItemCount() > 0)
        TreeViewItem->setCurrentItem(TreeViewItem->topLevelItem(0));
}

// In an editable box the index can stay put while the text is changed. The index counts only when
// the text still equals that entry's caption, e.g. choosing "Cc" (8) and then typing "Cc-X" gives
// -1, a custom header.
int TFrameConfigFilterRule::SelectedHeader() const
{
    const int index = ComboBoxConditionHeader->currentIndex();
    if (index >= 0 && ComboBoxConditionHeader->itemText(index) == ComboBoxConditionHeader->currentText())
        return index;
    return -1;
}

TFilterRuleItem TFrameConfigFilterRule::GetInputItem() const
{
    TFilterRuleItem item(-1, QString(), QString(), 0, false, false, false);
    const int header = SelectedHeader();
    // With no matching entry the typed text becomes a header name; an Edit later shows such an
    // item by its label when Header is -1.
    if (header < 0)
        item.SetHeaderName(ComboBoxConditionHeader->currentText());
    else
        item.SetHeader(header);
    item.Text = ComboBoxConditionText->currentText();
    // If neither radio is checked, FindType keeps the value it was constructed with.
    if (RadioButtonFindType0->isChecked())
        item.FindType = 0;
    else if (RadioButtonFindType1->isChecked())
        item.FindType = 1;
    item.DiscriminateCase = CheckBoxDiscriminateCase->isChecked();
    item.LineHead = CheckBoxLineHead->isChecked();
    return item;
}

// Every tree node is made by AddTreeNode, so the cast to TConditionNode holds; Node must not be
// null.
const TFilterRuleItem &TFrameConfigFilterRule::NodeItem(const QTreeWidgetItem *Node)
{
    return static_cast<const TConditionNode *>(Node)->Item;
}

// The node holds no children of its own, so the nested Items are rebuilt from the tree's child
// nodes, recursively.
TFilterRuleItem TFrameConfigFilterRule::GetNodeItem(const QTreeWidgetItem *Node)
{
    TFilterRuleItem item = NodeItem(Node);
    item.Items.clear();
    for (int i = 0; i < Node->childCount(); ++i)
        item.Items.push_back(GetNodeItem(Node->child(i)));
    return item;
}

// Rebuilds all of the rule's Items from the tree, e.g. top-level A with child B and top-level C
// give Items {A{B}, C}.
void TFrameConfigFilterRule::UpdateFilterRule()
{
    if (!FilterRule)
        return;
    FilterRule->Items.clear();
    for (int i = 0; i < TreeViewItem->topLevelItemCount(); ++i)
        FilterRule->Items.push_back(GetNodeItem(TreeViewItem->topLevelItem(i)));
}

QTreeWidgetItem *TFrameConfigFilterRule::SelectedNode() const
{
    // The tree allows single selection, so at most one item comes back; null when nothing is
    // selected.
    const QList<QTreeWidgetItem *> selected = TreeViewItem->selectedItems();
    if (!selected.isEmpty())
        return selected.constFirst();
    return nullptr;
}

bool TFrameConfigFilterRule::InputComplete() const
{
    // Both the header and the text must be non-empty; blanks count as text.
    return !ComboBoxConditionHeader->currentText().isEmpty() && !ComboBoxConditionText->currentText().isEmpty();
}

void TFrameConfigFilterRule::BtnConditionInsertClick()
{
    if (!InputComplete())
        return;
    // The first condition goes straight in at top level, since there is no node to nest under or
    // sit beside.
    if (TreeViewItem->topLevelItemCount() == 0) {
        MenuConditionInsertAndClick();
        return;
    }
    // The menu opens just below the button's lower-left corner.
    PopupMenuBtnConditionInsert->popup(BtnConditionInsert->mapToGlobal(QPoint(0, BtnConditionInsert->height())));
}

// A null Parent puts the node at top level. The new node becomes current, so a following And nests
// under it.
void TFrameConfigFilterRule::InsertUnder(QTreeWidgetItem *Parent)
{
    QTreeWidgetItem *node = AddTreeNode(Parent, GetInputItem());
    if (Parent)
        Parent->setExpanded(true);
    TreeViewItem->setCurrentItem(node);
    ClearInput();
    UpdateFilterRule();
    Modified = true;
}

// And nests under the selected node, e.g. with "From has x" selected, "Subject has y" becomes its
// child.
void TFrameConfigFilterRule::MenuConditionInsertAndClick()
{
    if (!InputComplete())
        return;
    InsertUnder(SelectedNode());
}

// Or makes a sibling of the selected node under the same parent; a selected top-level node, or no
// selection, gives a new top-level node.
void TFrameConfigFilterRule::MenuConditionInsertOrClick()
{
    if (!InputComplete())
        return;
    QTreeWidgetItem *selected = SelectedNode();
    InsertUnder(selected ? selected->parent() : nullptr);
}

void TFrameConfigFilterRule::BtnConditionUpdateClick()
{
    QTreeWidgetItem *node = SelectedNode();
    // With no selection or no header it returns silently; only an empty text gets a warning.
    if (!node || ComboBoxConditionHeader->currentText().isEmpty())
        return;
    if (ComboBoxConditionText->currentText().isEmpty()) {
        Ports::Messages().Warning(this, MsgNoCondition);
        return;
    }
    auto *condition = static_cast<TConditionNode *>(node);
    // Only the node's own condition changes; its child nodes stay, so the sub-conditions survive.
    condition->Item = GetInputItem();
    condition->setText(0, condition->Item.GetDisplayText());
    ClearInput();
    UpdateFilterRule();
    Modified = true;
}

void TFrameConfigFilterRule::BtnConditionEditClick()
{
    const QTreeWidgetItem *node = SelectedNode();
    if (!node)
        return;
    // Fills the input from the node; the tree itself is not changed until Insert or Update.
    const TFilterRuleItem &item = NodeItem(node);
    if (item.Header >= 0 && item.Header < HeaderCaptions.size()) {
        ComboBoxConditionHeader->setCurrentIndex(item.Header);
    } else {
        // A custom header shows its name with the colon; a kind out of range shows nothing.
        ComboBoxConditionHeader->setCurrentIndex(-1);
        ComboBoxConditionHeader->setEditText(item.Header == -1 ? item.GetHeaderLabel() : QString());
    }
    ComboBoxConditionText->setEditText(item.Text);
    // Any find type other than 1 is shown as "is present".
    if (item.FindType == 1)
        RadioButtonFindType1->setChecked(true);
    else
        RadioButtonFindType0->setChecked(true);
    CheckBoxDiscriminateCase->setChecked(item.DiscriminateCase);
    CheckBoxLineHead->setChecked(item.LineHead);
}

void TFrameConfigFilterRule::BtnConditionDeleteClick()
{
    QTreeWidgetItem *node = SelectedNode();
    if (!node)
        return;
    if (Ports::Messages().Confirm(this, MsgDeleteConfirm, false) != Ports::TMsgResult::Yes)
        return;
    // Deleting the item removes its whole subtree before the rule is rebuilt.
    delete node;
    UpdateFilterRule();
    Modified = true;
}
