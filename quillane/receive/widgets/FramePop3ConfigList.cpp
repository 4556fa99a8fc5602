/*
 * Edits a list of POP3 account settings kept in Pop3Configs, which holds the data, while the tree
 * only mirrors it and is rebuilt whole by UpdateListView. Row i of the tree is element i of the
 * vector, so SelectedIndex doubles as the index the insert, update and delete handlers work on.
 * Each handler changes the vector, rebuilds the tree, then sets Modified; a cancelled dialog or
 * declined confirmation changes none of them. Code that fills Pop3Configs directly must call
 * UpdateListView for the rows to match.
 */
#include "quillane/receive/widgets/FramePop3ConfigList.h"

#include "shared/widgets/ViewSizing.h"

#include "quillane/receive/widgets/FormConfigPop3Config.h"
#include "shared/widgets/Ports.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString TFramePop3ConfigList::MsgDeleteConfirm =
    QStringLiteral("選択中のアイテムを削除します。\nよろしいですか？");

TFramePop3ConfigList::TFramePop3ConfigList(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("FramePop3ConfigList"));
    ListViewPop3 = new QTreeWidget(this);
    ListViewPop3->setObjectName(QStringLiteral("ListViewPop3"));
    ListViewPop3->setRootIsDecorated(false);
    ListViewPop3->setItemsExpandable(false);
    // Only one row can be selected, so the first selected item that SelectedIndex reads is the
    // only one.
    ListViewPop3->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewPop3->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewPop3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewPop3->setHeaderLabels({QStringLiteral("設定名"), QStringLiteral("ホスト"), QStringLiteral("有効")});
    ListViewPop3->header()->setSectionsClickable(false);
    // The host takes the room left; the name and the 有効 mark are as wide as their texts.
    ViewSizing::FitColumns(ListViewPop3->header(), 1);
    ListViewPop3->headerItem()->setTextAlignment(2, Qt::AlignCenter);

    BtnInsert = new QPushButton(QStringLiteral("追加(&I)"), this);
    BtnInsert->setObjectName(QStringLiteral("BtnInsert"));
    BtnUpdate = new QPushButton(QStringLiteral("修正(&U)"), this);
    BtnUpdate->setObjectName(QStringLiteral("BtnUpdate"));
    BtnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(BtnInsert);
    buttons->addWidget(BtnUpdate);
    buttons->addWidget(BtnDelete);
    buttons->addStretch();
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(ListViewPop3);
    main->addLayout(buttons);

    connect(BtnInsert, &QPushButton::clicked, this, &TFramePop3ConfigList::BtnInsertClick);
    connect(BtnUpdate, &QPushButton::clicked, this, &TFramePop3ConfigList::BtnUpdateClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFramePop3ConfigList::BtnDeleteClick);
    // The item and column the signal carries are dropped: the edit goes to the selected row, as
    // with the button.
    connect(ListViewPop3, &QTreeWidget::itemDoubleClicked, this, &TFramePop3ConfigList::BtnUpdateClick);
}

void TFramePop3ConfigList::UpdateListView()
{
    // Repaints are held off while every row is deleted and made again, one per config in vector
    // order.
    ListViewPop3->setUpdatesEnabled(false);
    ListViewPop3->clear();
    for (const TPop3Config &config : Pop3Configs) {
        auto *item = new QTreeWidgetItem(ListViewPop3);
        item->setText(0, config.Name);
        item->setText(1, config.Host);
        item->setText(2, config.Enabled ? QStringLiteral("○") : QString());
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    // A rebuild leaves nothing selected, so after an update or delete no row is selected; the
    // insert handler reselects its row itself.
    ListViewPop3->clearSelection();
    ListViewPop3->setCurrentItem(nullptr);
    ListViewPop3->setUpdatesEnabled(true);
}

bool TFramePop3ConfigList::IsUniquePop3ConfigName(const QString &Name, int Position) const
{
    return ::IsUniquePop3ConfigName(Pop3Configs, Name, Position);
}

int TFramePop3ConfigList::SelectedIndex() const
{
    const QList<QTreeWidgetItem *> selected = ListViewPop3->selectedItems();
    if (selected.isEmpty())
        return -1;
    // The top-level position equals the vector index because UpdateListView adds one item per
    // config in order; an item not found gives -1.
    return ListViewPop3->indexOfTopLevelItem(selected.constFirst());
}

void TFramePop3ConfigList::BtnInsertClick()
{
    TFormConfigPop3Config dialog(this);
    // The new entry has no index yet, so -1 is passed as its position; the update handler passes
    // the edited entry's index instead.
    dialog.SetUniqueNameChecker(this, -1);
    dialog.SetPop3Config(TPop3Config(QString(), QString(), QString(), QString(), 110, false, true, false));
    if (dialog.exec() != QDialog::Accepted)
        return;
    Pop3Configs.push_back(dialog.GetPop3Config());
    UpdateListView();
    // The new config was appended, so after the rebuild it is the last row, and the list holds at
    // least that one, so the item is never null.
    QTreeWidgetItem *last = ListViewPop3->topLevelItem(ListViewPop3->topLevelItemCount() - 1);
    ListViewPop3->setCurrentItem(last);
    last->setSelected(true);
    Modified = true;
}

void TFramePop3ConfigList::BtnUpdateClick()
{
    const int index = SelectedIndex();
    // Checked against the vector too, in case the rows and Pop3Configs have gone out of step.
    if (index < 0 || index >= int(Pop3Configs.size()))
        return;
    TFormConfigPop3Config dialog(this);
    dialog.SetUniqueNameChecker(this, index);
    dialog.SetPop3Config(Pop3Configs[size_t(index)]);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Pop3Configs[size_t(index)].Assign(dialog.GetPop3Config());
    UpdateListView();
    Modified = true;
}

void TFramePop3ConfigList::BtnDeleteClick()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= int(Pop3Configs.size()))
        return;
    if (Ports::Messages().Confirm(this, MsgDeleteConfirm, false) != Ports::TMsgResult::Yes)
        return;
    // Later configs move down one index; the rebuild moves their rows with them.
    Pop3Configs.erase(Pop3Configs.begin() + index);
    UpdateListView();
    Modified = true;
}
