#pragma once
// The filter-rule editor: one rule as a tree of conditions, composed in an input area that reads
// as a sentence. Every change of the tree is written back into the rule at once.

#include "quillane/receive/FilterRule.h"
#include "quillane/receive/FilterRuleItem.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrameConfigFilterRule : public QWidget
{
    Q_OBJECT
public:
    static const QString MsgNoCondition;   // "条件が設定されてません。"
    static const QString MsgDeleteConfirm; // "選択中のアイテムを削除します。\nよろしいですか？"
    // The header box's entries; the index is the header kind.
    static const QStringList HeaderCaptions;

    explicit TFrameConfigFilterRule(QWidget *Owner = nullptr);

    // Not owned; its Items are rewritten after every change of the tree.
    TFilterRule *FilterRule = nullptr;
    bool Modified = false;

    void SetFilterRule(TFilterRule *Rule);
    void Clear();
    void UpdateTreeView();
    TFilterRuleItem GetInputItem() const;
    // The condition a node holds.
    static const TFilterRuleItem &NodeItem(const QTreeWidgetItem *Node);

    QGroupBox *GroupBoxCondition;
    QLabel *LabelConditionHeader;
    QComboBox *ComboBoxConditionHeader;
    QLabel *LabelConditionText;
    QComboBox *ComboBoxConditionText;
    QRadioButton *RadioButtonFindType0;
    QRadioButton *RadioButtonFindType1;
    QCheckBox *CheckBoxDiscriminateCase;
    QCheckBox *CheckBoxLineHead;
    QLabel *LabelConditionList;
    QPushButton *BtnConditionInsert;
    QPushButton *BtnConditionUpdate;
    QPushButton *BtnConditionEdit;
    QPushButton *BtnConditionDelete;
    QTreeWidget *TreeViewItem;
    QMenu *PopupMenuBtnConditionInsert;
    QAction *MenuConditionInsertAnd;
    QAction *MenuConditionInsertOr;

public slots:
    void BtnConditionInsertClick();
    void MenuConditionInsertAndClick();
    void MenuConditionInsertOrClick();
    void BtnConditionUpdateClick();
    void BtnConditionEditClick();
    void BtnConditionDeleteClick();

private:
    QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *Parent, const TFilterRuleItem &Item);
    void InsertUnder(QTreeWidgetItem *Parent);
    bool InputComplete() const;
    int SelectedHeader() const;
    void ClearInput();
    void UpdateFilterRule();
    static TFilterRuleItem GetNodeItem(const QTreeWidgetItem *Node);
    QTreeWidgetItem *SelectedNode() const;
};
