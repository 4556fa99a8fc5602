/*
 * These tests pin down TOrderList, a capped list of orders kept newest first. Add copies an order
 * in only when its number is not already held and, once the list is full, when it is newer than
 * the oldest order kept; after the copy goes in, the list is trimmed back to its capacity. An
 * order passed as a unique_ptr is destroyed whether or not it is accepted, while one passed as a
 * raw pointer is only copied. Equality, Init and SaveToIni are checked as well, and the saved
 * keys, when read back and added again, rebuild an equal list.
 */
#include "quillane/orders/OrderList.h"

#include "OrderTestData.h"
#include "shared/IniFile.h"

#include <gtest/gtest.h>

using namespace OrderItem;
using namespace OrderTest;

namespace {

// Every test time falls on one fixed day, so the cases differ only in hour and minute.
Sys::TDateTime Time(int hour, int minute = 0)
{
    return At(2013, 5, 1, hour, minute);
}

// Counts the destruction of orders the test passed in (clones are plain Yahoo orders).
class CountedOrder : public TYahooOrderItem
{
public:
    CountedOrder(const QString &number, Sys::TDateTime date, int *destroyed)
        : TYahooOrderItem(date, number, QStringLiteral("東京都"), 100, TProductItemList({QStringLiteral("p")})),
          FDestroyed(destroyed)
    {
    }
    // The counter belongs to the test and is shared by every instance, so it must outlive each
    // CountedOrder.
    ~CountedOrder() override { ++*FDestroyed; }

private:
    int *FDestroyed;
};

// Gives the order numbers front to back, so each expectation reads newest first.
QStringList Numbers(const TOrderList &list)
{
    QStringList numbers;
    for (const auto &item : list.Items)
        numbers.append(item->FNumber);
    return numbers;
}

// Passes on Add's result: true only when the new copy is still in the list afterwards.
bool AddYahoo(TOrderList &list, const QString &number, Sys::TDateTime date)
{
    return list.Add(YahooOrder(number, date));
}

TEST(OrderList, FullListKeepsTheNewest)
{
    struct Case
    {
        const char *label;
        Sys::TDateTime date;
        bool accepted;
        QStringList expected;
    };
    // The list starts as n10, n9, n8 at 10, 9 and 8 o'clock, and a TDateTime value counts days, so
    // 1.0 / 86400000 is one millisecond. A time 0.4 ms after the oldest is still refused, which
    // shows that times are compared at millisecond precision. A tie with the newest is placed
    // after n10, and in every accepted case n8 drops out to keep three.
    const Case cases[] = {
        {"as old as the oldest", Time(8), false, {"n10", "n9", "n8"}},
        {"a millisecond older than the oldest", Sys::TDateTime(Time(8).Value - 1.0 / 86400000), false, {"n10", "n9", "n8"}},
        {"under a millisecond newer than the oldest", Sys::TDateTime(Time(8).Value + 0.4 / 86400000), false,
         {"n10", "n9", "n8"}},
        {"a millisecond newer than the oldest", Sys::TDateTime(Time(8).Value + 1.0 / 86400000), true,
         {"n10", "n9", "new"}},
        {"between", Time(8, 30), true, {"n10", "n9", "new"}},
        {"newest", Time(11), true, {"new", "n10", "n9"}},
        {"same time as the newest", Time(10), true, {"n10", "new", "n9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.label));
        TOrderList list(3);
        ASSERT_TRUE(AddYahoo(list, QStringLiteral("n9"), Time(9)));
        ASSERT_TRUE(AddYahoo(list, QStringLiteral("n8"), Time(8)));
        ASSERT_TRUE(AddYahoo(list, QStringLiteral("n10"), Time(10)));
        EXPECT_EQ(AddYahoo(list, QStringLiteral("new"), c.date), c.accepted) << c.label;
        EXPECT_EQ(Numbers(list), c.expected) << c.label;
    }
}

// With room left, an order is never refused for its age: "c" at 1 o'clock goes to the end, and "d"
// shares b's 9 o'clock but is placed after b.
TEST(OrderList, WithRoomLeftAnOlderOrderGoesToTheEnd)
{
    TOrderList list(5);
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("b"), Time(9)));
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("a"), Time(10)));
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("c"), Time(1)));
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("d"), Time(9)));
    EXPECT_EQ(Numbers(list), (QStringList{"a", "b", "d", "c"}));
    EXPECT_FALSE(list.Add(static_cast<const TOrderItem *>(nullptr)));
    EXPECT_FALSE(list.Add(std::unique_ptr<TOrderItem>()));
}

// Numbers are matched exactly and across order kinds, so changing the case of a letter or adding a
// trailing blank makes a number new.
TEST(OrderList, DuplicateNumbersAreRefusedExactly)
{
    TOrderList list(10);
    ASSERT_TRUE(AddYahoo(list, QStringLiteral("store-ab1"), Time(9)));
    EXPECT_FALSE(AddYahoo(list, QStringLiteral("store-ab1"), Time(12))) << "newer, same number";
    EXPECT_FALSE(list.Add(GroupBuyOrder(QStringLiteral("store-ab1"), Time(13)))) << "other kind, same number";
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("Store-AB1"), Time(12))) << "letter case differs";
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("store-ab1 "), Time(12))) << "trailing blank differs";
    EXPECT_EQ(list.Items.size(), 3u);
}

// Each order handed over by unique_ptr is freed once Add returns, whether it was kept or refused;
// the list holds its own copy.
TEST(OrderList, PassedOrderIsFreedOnlyWhenHandedOver)
{
    int destroyed = 0;
    TOrderList list(1);
    EXPECT_TRUE(list.Add(std::make_unique<CountedOrder>(QStringLiteral("a"), Time(10), &destroyed)));
    EXPECT_EQ(destroyed, 1) << "accepted: the list keeps a copy";
    EXPECT_FALSE(list.Add(std::make_unique<CountedOrder>(QStringLiteral("a"), Time(12), &destroyed)));
    EXPECT_EQ(destroyed, 2) << "refused as a duplicate";
    EXPECT_FALSE(list.Add(std::make_unique<CountedOrder>(QStringLiteral("b"), Time(9), &destroyed)));
    EXPECT_EQ(destroyed, 3) << "refused as too old";

    const CountedOrder kept(QStringLiteral("c"), Time(11), &destroyed);
    EXPECT_TRUE(list.Add(&kept));
    EXPECT_FALSE(list.Add(&kept));
    EXPECT_EQ(destroyed, 3) << "the caller's order is never freed by the list";
    ASSERT_EQ(list.Items.size(), 1u);
    // The kept item is a separate object that only compares equal to the caller's order.
    EXPECT_NE(list.Items[0].get(), &kept);
    EXPECT_TRUE(list.Items[0]->Equals(&kept));
}

TEST(OrderList, LoweredCapacityTrimsAtTheNextSuccessfulAdd)
{
    TOrderList list(100);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(AddYahoo(list, QStringLiteral("n%1").arg(i), At(2013, 1, 1).AddDays(i)));
    // Lowering ItemSize takes effect only at the next Add that puts a copy into the list.
    list.ItemSize = 10;
    EXPECT_EQ(list.Items.size(), 50u) << "nothing changes until the next Add";

    // Refused adds never reach the trimming step, so all 50 orders stay.
    EXPECT_FALSE(AddYahoo(list, QStringLiteral("n10"), At(2014, 1, 1))) << "duplicate";
    EXPECT_FALSE(AddYahoo(list, QStringLiteral("old"), At(2012, 1, 1))) << "not newer than the oldest";
    EXPECT_EQ(list.Items.size(), 50u);

    // Newer than the oldest but not among the ten newest: the copy is trimmed away at once.
    EXPECT_FALSE(AddYahoo(list, QStringLiteral("middle"), At(2013, 1, 1).AddDays(20.5)));
    ASSERT_EQ(list.Items.size(), 10u);
    EXPECT_EQ(list.Items.front()->FNumber, QStringLiteral("n49"));
    EXPECT_EQ(list.Items.back()->FNumber, QStringLiteral("n40"));

    // With the ten newest now n49 to n40, adding "newest" pushes out n40.
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("newest"), At(2014, 1, 1)));
    EXPECT_EQ(list.Items.front()->FNumber, QStringLiteral("newest"));
    EXPECT_EQ(list.Items.back()->FNumber, QStringLiteral("n41"));
    EXPECT_EQ(list.Items.size(), 10u);
}

// A capacity of 0 or -5 keeps a single order, yet ItemSize still reports the value that was given.
TEST(OrderList, CapacityBelowOneActsAsOne)
{
    for (int size : {0, -5}) {
        TOrderList list(size);
        EXPECT_TRUE(AddYahoo(list, QStringLiteral("a"), Time(10))) << size;
        EXPECT_FALSE(AddYahoo(list, QStringLiteral("b"), Time(9))) << size;
        EXPECT_TRUE(AddYahoo(list, QStringLiteral("c"), Time(11))) << size;
        EXPECT_EQ(Numbers(list), QStringList{"c"}) << size;
        EXPECT_EQ(list.ItemSize, size);
    }
}

// Orders pushed into Items directly break the newest-first order, and the next Add sorts the list
// again before placing its copy.
TEST(OrderList, OrdersPlacedOutsideAddAreSortedByTheNextAdd)
{
    TOrderList list(3);
    list.Items.push_back(YahooOrder(QStringLiteral("x8"), Time(8)));
    list.Items.push_back(YahooOrder(QStringLiteral("x10"), Time(10)));
    EXPECT_TRUE(AddYahoo(list, QStringLiteral("x9"), Time(9)));
    EXPECT_EQ(Numbers(list), (QStringList{"x10", "x9", "x8"}));
    list.Sort();
    EXPECT_EQ(Numbers(list), (QStringList{"x10", "x9", "x8"}));
}

// Equality covers the capacity and each item, including its kind: a Yahoo order and a group-buy
// order with the same number and time differ.
TEST(OrderList, Equality)
{
    TOrderList a(10), b(10), c(11);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c) << "only the capacities differ";
    AddYahoo(a, QStringLiteral("1"), Time(9));
    EXPECT_FALSE(a == b);
    AddYahoo(b, QStringLiteral("1"), Time(9));
    EXPECT_TRUE(a == b);
    AddYahoo(a, QStringLiteral("2"), Time(10));
    b.Add(GroupBuyOrder(QStringLiteral("2"), Time(10)));
    EXPECT_FALSE(a == b);
}

// Init resets the capacity to 100 and drops every order.
TEST(OrderList, Init)
{
    TOrderList list(7);
    AddYahoo(list, QStringLiteral("1"), Time(9));
    list.Init();
    EXPECT_EQ(list.ItemSize, 100);
    EXPECT_TRUE(list.Items.empty());
}

// An empty list still writes ITEM_SIZE and COUNT. An existing key in the section, ITEM_9 here, is
// left in place, and the new keys follow it.
TEST(OrderList, SaveToIni)
{
    Sys::TMemIniFile empty;
    TOrderList(5).SaveToIni(empty, QStringLiteral("ORDER"));
    EXPECT_EQ(empty.ReadSections(), QStringList{"ORDER"});
    EXPECT_EQ(empty.ReadSectionValues(QStringLiteral("ORDER")), (QStringList{"ITEM_SIZE=5", "COUNT=0"}));

    TOrderList list(5);
    list.Add(RakutenOrderData().Build());
    list.Add(std::make_unique<TRakutenMobileOrderItem>(QStringLiteral("m1"), QStringLiteral("m@x")));
    AddYahoo(list, QStringLiteral("y1"), At(2014, 1, 1));
    list.Add(GroupBuyOrder(QStringLiteral("1-2-3a"), At(2013, 6, 1)));

    Sys::TMemIniFile ini;
    ini.WriteString(QStringLiteral("ORDER"), QStringLiteral("ITEM_9"), QStringLiteral("left alone"));
    list.SaveToIni(ini, QStringLiteral("ORDER"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("ORDER")),
              (QStringList{"ITEM_9", "ITEM_SIZE", "COUNT", "ITEM_0", "ITEM_1", "ITEM_2", "ITEM_3"}));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ORDER"), QStringLiteral("ITEM_SIZE"), -1), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ORDER"), QStringLiteral("COUNT"), -1), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ini.ReadString(QStringLiteral("ORDER"), QStringLiteral("ITEM_%1").arg(i), QString()),
                  list.Items[static_cast<std::size_t>(i)]->ToSaveString())
            << i;
    }
    // The leading field of ITEM_0's record is checked on its own, beyond its match with
    // ToSaveString.
    EXPECT_EQ(ini.ReadString(QStringLiteral("ORDER"), QStringLiteral("ITEM_0"), QString()).left(2), QStringLiteral("2,"));

    // Read back the way the project does: every order rebuilt and added again.
    Sys::TMemIniFile reread;
    // Copying the text into a fresh ini shows that the saved keys alone rebuild the list.
    reread.SetStrings(ini.GetStrings());
    // A missing ITEM_SIZE would fall back to 100, the same capacity Init sets.
    TOrderList loaded(reread.ReadInteger(QStringLiteral("ORDER"), QStringLiteral("ITEM_SIZE"), 100));
    const int count = reread.ReadInteger(QStringLiteral("ORDER"), QStringLiteral("COUNT"), 0);
    for (int i = 0; i < count; ++i)
        loaded.Add(TOrderItem::LoadFromSaveString(
            reread.ReadString(QStringLiteral("ORDER"), QStringLiteral("ITEM_%1").arg(i), QString())));
    EXPECT_TRUE(loaded == list);
}

} // namespace
