/*
 * Exercises the order list window, which adds its tree rows from the event loop instead of within
 * a single call. The fixture fills a list of capacity 100 with five sample orders and uses a
 * default mask configuration. Open first checks that the delete action starts out disabled, then
 * pumps events until IsFilling turns false. The tests cover the masked and plain number columns,
 * deleting checked rows, cancelling a fill partway through with a nested refill attempt, and an
 * empty list.
 */
#include "quillane/project/widgets/FormOrderList.h"

#include "tests/quillane/project/SampleOrders.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class OrderListWindow : public ::testing::Test
{
protected:
    void SetUp() override { SampleOrders::Fill(Orders); }
    // Runs the first idle fill.
    void Open(TFormOrderList &form)
    {
        // Delete stays disabled until the first fill has ended; the first test expects it to be
        // enabled afterwards.
        EXPECT_FALSE(form.ActionItemDelete->isEnabled());
        // A single pass of the event loop is enough to start the idle fill.
        QCoreApplication::processEvents();
        WaitForFill(form);
    }
    // The fill goes on from the event loop; it ends well within the bound.
    static void WaitForFill(const TFormOrderList &form)
    {
        QElapsedTimer timer;
        timer.start();
        // The 30-second bound keeps a fill that never ends from hanging the run; the assertion
        // below then reports it.
        while (form.IsFilling() && timer.elapsed() < 30000)
            QCoreApplication::processEvents();
        // An ASSERT here returns only from this helper, so the calling test carries on after a
        // failure.
        ASSERT_FALSE(form.IsFilling());
    }
    QStringList Numbers() const
    {
        QStringList numbers;
        for (const auto &o : Orders.Items)
            numbers << o->FNumber;
        return numbers;
    }
    // 100 is the capacity given to the order list.
    TOrderList Orders{100};
    OrderItem::TOrderItemMaskConfigList Masks;
};

TEST_F(OrderListWindow, FillsOnFirstIdleWithMaskedNumbers)
{
    TFormOrderList form(nullptr, &Orders, &Masks);
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 0);
    Open(form);
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 5);
    QTreeWidgetItem *first = form.ListView1->topLevelItem(0);
    // Column 1 holds the formatted order time, column 2 the number after masking, and column 4 the
    // amount with thousands separators, such as 12,800.
    EXPECT_EQ(first->text(1), "2013年04月05日 06時07分");
    EXPECT_EQ(first->text(2), Orders.Items[0]->GetMaskedNumber(Masks.Get(Orders.Items[0]->FOrderType)));
    EXPECT_NE(first->text(2), Orders.Items[0]->FNumber);
    EXPECT_EQ(first->text(4), "12,800");
    EXPECT_EQ(form.ProgressBar1->maximum(), 5);
    EXPECT_TRUE(form.ActionItemDelete->isEnabled());
    EXPECT_TRUE(form.PanelStatus->isHidden());

    // Toggling the action starts a new fill that shows plain order numbers.
    form.ActionShowOrderNumber->trigger();
    WaitForFill(form);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(2), Orders.Items[0]->FNumber);
}

TEST_F(OrderListWindow, DeletesExactlyTheCheckedOrders)
{
    TFormOrderList form(nullptr, &Orders, &Masks);
    Open(form);
    QStringList expected = Numbers();
    // With no rows checked, delete removes nothing.
    form.ActionItemDeleteExecute();
    EXPECT_EQ(Numbers(), expected);
    form.ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    form.ListView1->topLevelItem(3)->setCheckState(0, Qt::Checked);
    form.ActionItemDelete->trigger();
    // The higher index is removed first, so index 1 still names the second original order.
    expected.removeAt(3);
    expected.removeAt(1);
    EXPECT_EQ(Numbers(), expected);
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 3);
    // A refill with plain numbers lets the remaining rows be compared with the expected numbers.
    form.ActionShowOrderNumber->trigger();
    WaitForFill(form);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form.ListView1->topLevelItem(i)->text(2), expected[i]);

    form.ActionItemSelectAll->trigger();
    form.ActionItemDelete->trigger();
    EXPECT_TRUE(Orders.Items.empty());
}

TEST_F(OrderListWindow, CancelKeepsRowsAndNextFillStartsAfresh)
{
    TFormOrderList form(nullptr, &Orders, &Masks);
    Open(form);
    int rowsWhenCancelled = -1;
    int nestedTried = 0;
    // Cancel while the third row is being added; try a nested fill meanwhile.
    auto *timer = new QTimer(&form);
    // A timer with interval 0 fires on each pass of the event loop, so it runs between row
    // additions.
    QObject::connect(timer, &QTimer::timeout, &form, [&] {
        // rowsWhenCancelled starts at -1, which makes this block run only once.
        if (form.IsFilling() && form.ProgressBar1->value() == 3 && rowsWhenCancelled < 0) {
            // While a fill runs, the show-number action is disabled.
            EXPECT_FALSE(form.ActionShowOrderNumber->isEnabled());
            // The nested fill attempt does not stop the cancel: the list keeps only the two rows
            // finished before the third.
            form.UpdateListView();
            ++nestedTried;
            form.ActionCancel->trigger();
            rowsWhenCancelled = form.ListView1->topLevelItemCount();
        }
    });
    timer->start(0);
    form.ActionShowOrderNumberExecute();
    // The command returns at once; the rows come from the event loop.
    EXPECT_TRUE(form.IsFilling());
    WaitForFill(form);
    timer->stop();
    ASSERT_EQ(nestedTried, 1);
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 2);
    EXPECT_TRUE(form.ActionShowOrderNumber->isEnabled());
    // The next fill is not stopped by the earlier cancel.
    form.ActionShowOrderNumber->trigger();
    WaitForFill(form);
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 5);
}

TEST_F(OrderListWindow, EmptyListGivesNoRows)
{
    // For an empty list the progress maximum is 0 and no rows appear, while select-all stays
    // enabled.
    TOrderList empty(100);
    TFormOrderList form(nullptr, &empty, &Masks);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(form.ProgressBar1->maximum(), 0);
    EXPECT_TRUE(form.ActionItemSelectAll->isEnabled());
}

} // namespace
