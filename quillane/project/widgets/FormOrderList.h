#pragma once
// The window that lists the project's orders and deletes checked ones at once.

#include "quillane/orders/OrderList.h"
#include "quillane/orders/OrderMaskConfig.h"

#include <QDialog>

class QKeyEvent;

class QAction;
class QProgressBar;
class QTimer;
class QTreeWidget;
class QWidget;

class TFormOrderList : public QDialog
{
    Q_OBJECT
public:
    TFormOrderList(QWidget *owner, TOrderList *orderList, const OrderItem::TOrderItemMaskConfigList *maskConfigList);

    void ApplicationIdle();
    // Starts filling the list, a row per turn of the event loop; IsFilling() until it has ended.
    void UpdateListView();
    void ActionItemSelectAllExecute();
    void ActionItemDeleteExecute();
    void ActionShowOrderNumberExecute();
    void ActionCancelExecute();
    bool IsFilling() const { return FFilling; }

    QTreeWidget *ListView1;
    QWidget *PanelStatus;
    QProgressBar *ProgressBar1;
    QAction *ActionItemSelectAll;
    QAction *ActionItemDelete;
    QAction *ActionShowOrderNumber;
    QAction *ActionCancel;

protected:
    // F1 opens the window's help page.
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void SetIdleActions(bool enabled);
    void FillNextRow();
    void EndFill(bool Complete);

    TOrderList *FOrderList;
    const OrderItem::TOrderItemMaskConfigList *FMaskConfigList;
    bool FCancel = false;
    bool FFilling = false;
    bool FMask = true;
    QTimer *FFillTimer;
};
