/*
 * Lists the orders of a TOrderList it does not own, one checkable row each. UpdateListView starts
 * a fill that adds one row per event-loop turn from a zero-interval timer, so the cancel button is
 * handled between rows. FillNextRow uses the progress bar's value as its cursor, and EndFill stops
 * the timer and turns the actions back on. Row i of the tree stands for Items[i]; delete relies on
 * this to erase checked orders from the list. Order numbers are masked unless the
 * show-order-number action is checked.
 */
#include "quillane/project/widgets/FormOrderList.h"

#include "shared/widgets/ViewSizing.h"

#include "quillane/orders/MallTypes.h"
#include "shared/DateTime.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormOrderList::TFormOrderList(QWidget *owner, TOrderList *orderList,
                               const OrderItem::TOrderItemMaskConfigList *maskConfigList)
    : QDialog(owner), FOrderList(orderList), FMaskConfigList(maskConfigList)
{
    setObjectName(QStringLiteral("FormOrderList"));
    setWindowTitle(QStringLiteral("受注データ一覧"));
    resize(680, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ActionItemSelectAll = new QAction(QStringLiteral("すべて選択(&A)"), this);
    ActionItemSelectAll->setObjectName(QStringLiteral("ActionItemSelectAll"));
    ActionItemSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionItemDelete = new QAction(QStringLiteral("選択項目の削除(&D)"), this);
    ActionItemDelete->setObjectName(QStringLiteral("ActionItemDelete"));
    ActionItemDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ActionShowOrderNumber = new QAction(QStringLiteral("注文番号の表示(&V)"), this);
    ActionShowOrderNumber->setObjectName(QStringLiteral("ActionShowOrderNumber"));
    ActionShowOrderNumber->setCheckable(true);
    ActionCancel = new QAction(QStringLiteral("キャンセル(&C)"), this);
    ActionCancel->setObjectName(QStringLiteral("ActionCancel"));

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    menuBar->addAction(ActionItemSelectAll);
    menuBar->addAction(ActionItemDelete);
    menuBar->addAction(ActionShowOrderNumber);
    layout->setMenuBar(menuBar);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("モール"), QStringLiteral("注文日時"), QStringLiteral("注文番号"),
                                QStringLiteral("住所"), QStringLiteral("合計金額")});
    // Every column as wide as its texts; the address takes what is left.
    ViewSizing::FitColumns(ListView1->header(), 3);
    ListView1->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    // The right-click menu is made from the view's actions: select all, a separator, then delete.
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListView1->addAction(ActionItemSelectAll);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    ListView1->addAction(separator);
    ListView1->addAction(ActionItemDelete);
    layout->addWidget(ListView1, 1);

    PanelStatus = new QWidget(this);
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    // The status strip holds the progress bar and the cancel button; it is shown only while a fill
    // runs.
    PanelStatus->setFixedHeight(22);
    auto *statusLayout = new QHBoxLayout(PanelStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    ProgressBar1 = new QProgressBar(PanelStatus);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    statusLayout->addWidget(ProgressBar1, 1);
    auto *cancel = new QPushButton(ActionCancel->text(), PanelStatus);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
    statusLayout->addWidget(cancel);
    PanelStatus->hide();
    layout->addWidget(PanelStatus);

    // Wraps a member handler in Ports::GuardedSlot so that every connection below goes through it.
    auto guarded = [this](void (TFormOrderList::*handler)()) {
        return Ports::GuardedSlot(this, [this, handler] { (this->*handler)(); });
    };
    connect(ActionItemSelectAll, &QAction::triggered, this, guarded(&TFormOrderList::ActionItemSelectAllExecute));
    connect(ActionItemDelete, &QAction::triggered, this, guarded(&TFormOrderList::ActionItemDeleteExecute));
    // The action toggles its own check state before this runs.
    connect(ActionShowOrderNumber, &QAction::triggered, this, guarded(&TFormOrderList::UpdateListView));
    connect(ActionCancel, &QAction::triggered, this, guarded(&TFormOrderList::ActionCancelExecute));

    FFillTimer = new QTimer(this);
    FFillTimer->setInterval(0);
    connect(FFillTimer, &QTimer::timeout, this, guarded(&TFormOrderList::FillNextRow));

    // The actions stay off until the first fill ends; that fill starts on the first event-loop
    // turn after construction.
    SetIdleActions(false);
    QTimer::singleShot(0, this, guarded(&TFormOrderList::ApplicationIdle));
}

void TFormOrderList::ApplicationIdle()
{
    UpdateListView();
}

void TFormOrderList::SetIdleActions(bool enabled)
{
    ActionItemSelectAll->setEnabled(enabled);
    ActionItemDelete->setEnabled(enabled);
}

void TFormOrderList::UpdateListView()
{
    if (FFilling)
        return;
    // The mask choice is read once per fill, so every row of that fill is masked in the same way.
    FMask = !ActionShowOrderNumber->isChecked();
    FFilling = true;
    FCancel = false;
    PanelStatus->show();
    SetIdleActions(false);
    // A fill started while one runs would make rows and orders disagree.
    ActionShowOrderNumber->setEnabled(false);
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    const int count = int(FOrderList->Items.size());
    ProgressBar1->setRange(0, count);
    ProgressBar1->setValue(0);
    // An empty list ends at once as a complete fill.
    if (count == 0) {
        EndFill(true);
        return;
    }
    // One row per turn of the event loop, so the cancel button is handled between rows.
    ProgressBar1->setValue(1);
    FFillTimer->start();
}

void TFormOrderList::FillNextRow()
{
    // A timer tick that arrives after EndFill is ignored.
    if (!FFilling)
        return;
    const int i = ProgressBar1->value() - 1;
    // After a cancel, the rows already added stay, and EndFill gets false, so the columns are not
    // resized.
    if (FCancel || i >= int(FOrderList->Items.size())) {
        EndFill(!FCancel);
        return;
    }
    const OrderItem::TOrderItem &order = *FOrderList->Items[i];
    // Uses the mask configuration of the order's mall, or a default configuration when no list was
    // given.
    const QString number = FMask ? order.GetMaskedNumber(FMaskConfigList ? FMaskConfigList->Get(order.FOrderType)
                                                                         : OrderItem::TOrderItemMaskConfig())
                                 : order.FNumber;
    auto *row = new QTreeWidgetItem(ListView1, {Mall::Types::TOrderTypeUtils::GetName(order.FOrderType),
                                                order.FDate.Format(QStringLiteral("yyyy年mm月dd日 hh時nn分")), number,
                                                order.FPref, order.GetAmountText()});
    // Rows are checkable; the check in column 0 is what select all sets and what delete reads.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    if (i + 1 >= int(FOrderList->Items.size())) {
        EndFill(true);
        return;
    }
    ProgressBar1->setValue(i + 2);
}

void TFormOrderList::EndFill(bool Complete)
{
    FFillTimer->stop();
    // Columns are resized only after a complete fill.
    if (Complete)
        for (int c = 0; c < ListView1->columnCount(); ++c)
            ListView1->resizeColumnToContents(c);
    ListView1->setUpdatesEnabled(true);
    PanelStatus->hide();
    SetIdleActions(true);
    ActionShowOrderNumber->setEnabled(true);
    FFilling = false;
}

void TFormOrderList::ActionItemSelectAllExecute()
{
    SetIdleActions(false);
    ListView1->setUpdatesEnabled(false);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    ListView1->setUpdatesEnabled(true);
    SetIdleActions(true);
}

void TFormOrderList::ActionItemDeleteExecute()
{
    // No delete during a fill, while the rows cover only part of Items.
    if (FFilling)
        return;
    SetIdleActions(false);
    ListView1->setUpdatesEnabled(false);
    // TEnd turns repaints and actions back on however the loop exits.
    struct TEnd
    {
        TFormOrderList *Form;
        ~TEnd()
        {
            Form->ListView1->setUpdatesEnabled(true);
            Form->SetIdleActions(true);
        }
    } end{this};
    // Walking backwards keeps the indexes of the rows still to check unchanged as rows are
    // removed. Each removed row erases the order at the same index, if Items still has one there.
    for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i) {
        if (ListView1->topLevelItem(i)->checkState(0) != Qt::Checked)
            continue;
        delete ListView1->takeTopLevelItem(i);
        if (i < int(FOrderList->Items.size()))
            FOrderList->Items.erase(FOrderList->Items.begin() + i);
    }
}

void TFormOrderList::ActionShowOrderNumberExecute()
{
    // Flips the check and refills the list with the new masking.
    ActionShowOrderNumber->setChecked(!ActionShowOrderNumber->isChecked());
    UpdateListView();
}

void TFormOrderList::ActionCancelExecute()
{
    // The flag is read on the next FillNextRow tick, which ends the fill.
    FCancel = true;
}

void TFormOrderList::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        // F1 opens the help page given by this number instead of passing the key on.
        Ports::ShowHelp(QStringLiteral("quillane"), 10);
        return;
    }
    QDialog::keyPressEvent(Event);
}
