/*
 * Exercises the order item classes. It covers the prefecture cut from an address, the amount text,
 * the Rakuten amount and its clamping, equality, cloning and the Rakuten recipient list built on
 * first read. Orders come from the OrderTestData fixtures (RakutenOrderData, whose Build gives a
 * TRakutenOrderItem, and the YahooOrder and GroupBuyOrder helpers) or straight from the
 * constructors. Equals compares the order type and the common fields, and Rakuten orders also
 * compare their own texts, numbers and product lines in order.
 */
#include "quillane/orders/OrderItem.h"

#include "OrderTestData.h"
#include "shared/Exceptions.h"
#include "tests/common/RunTogether.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrderItem;
using namespace OrderTest;
using Mall::Types::TOrderType;

namespace {

// PrefFromAddress keeps the text up to a known prefecture name when the address starts with one.
// Otherwise it cuts after the first 都, 道, 府 or 県, so 京都府京都市 gives 京都府 while 府中市1-2 gives 府. Text
// with none of these gives ---. Each result must give itself back when passed in again, and the
// Yahoo constructor must store the same value in FPref.
TEST(OrderItem, PrefectureFromAddress)
{
    struct Case
    {
        QString address;
        QString pref;
    };
    const Case cases[] = {
        {QStringLiteral("東京都府中市"), QStringLiteral("東京都")},
        {QStringLiteral("大阪府大阪市都島区"), QStringLiteral("大阪府")},
        {QStringLiteral("京都府京都市"), QStringLiteral("京都府")},
        {QStringLiteral("京都府"), QStringLiteral("京都府")},
        {QStringLiteral("北海道札幌市"), QStringLiteral("北海道")},
        {QStringLiteral("神奈川県横浜市"), QStringLiteral("神奈川県")},
        {QStringLiteral("鹿児島県鹿児島市"), QStringLiteral("鹿児島県")},
        {QStringLiteral("和歌山県"), QStringLiteral("和歌山県")},
        // No prefecture name in front: the suffix cuts.
        {QStringLiteral("京都"), QStringLiteral("京都")},
        {QStringLiteral("府中市1-2"), QStringLiteral("府")},
        {QStringLiteral("〒100-0001 東京都千代田区"), QStringLiteral("〒100-0001 東京都")},
        {QStringLiteral("某県某市都町"), QStringLiteral("某県")},
        {QStringLiteral("Tokyo, Japan"), QStringLiteral("---")},
        {QString(), QStringLiteral("---")},
        {QStringLiteral("---"), QStringLiteral("---")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.address));
        EXPECT_EQ(PrefFromAddress(c.address), c.pref) << c.address.toStdString();
        EXPECT_EQ(PrefFromAddress(c.pref), c.pref) << "applied to its own result: " << c.pref.toStdString();
        const TYahooOrderItem order(At(2013, 1, 1), QStringLiteral("n"), c.address, 0, TProductItemList());
        EXPECT_EQ(order.FPref, c.pref);
    }
}

// Digits are grouped by three from the right and the minus sign stays outside the groups, so -999
// gets no separator and -1234 becomes -1,234.
TEST(OrderItem, AmountTextHasThousandsSeparators)
{
    const std::pair<int, const char *> cases[] = {
        {1234567, "1,234,567"}, {999, "999"}, {1000, "1,000"}, {0, "0"}, {-1234, "-1,234"}, {-999, "-999"}};
    for (const auto &[amount, text] : cases) {
        const TYahooOrderItem order(At(2013, 1, 1), QStringLiteral("n"), QString(), amount, TProductItemList());
        EXPECT_EQ(order.GetAmountText(), QString::fromLatin1(text)) << amount;
    }
}

// numbers[4] and numbers[5] of the fixture add up to FAmount: 100 + 900 = 1000. The fixture's two
// recipients and three product lines come through. The constructor that takes a single amount
// copies it into subtotal and total, sets tax, costs and points used to zero, and keeps the whole
// address beside the prefecture cut from it.
TEST(OrderItem, RakutenAmountIsPointsUsedPlusTotal)
{
    RakutenOrderData data;
    data.numbers[4] = 100;
    data.numbers[5] = 900;
    const auto order = data.Build();
    EXPECT_EQ(order->FAmount, 1000);
    EXPECT_EQ(order->FOrderType, TOrderType::mtRakuten);
    EXPECT_EQ(order->FPref, QStringLiteral("東京都"));
    EXPECT_EQ(order->FReceivers.GetCount(), 2);
    ASSERT_NE(order->GetProductItems(), nullptr);
    EXPECT_EQ(order->GetProductItems()->GetCount(), 3);

    const TRakutenOrderItem legacy(At(2010, 1, 2), QStringLiteral("n"), QStringLiteral("北海道旭川市"), 4321,
                                   RakutenListOf(RakutenLine(QStringLiteral("x"))));
    EXPECT_EQ(legacy.FAmount, 4321);
    EXPECT_EQ(legacy.FSubtotal, 4321);
    EXPECT_EQ(legacy.FTotal, 4321);
    EXPECT_EQ(legacy.FTax + legacy.FShippingCost + legacy.FDeliveryCost + legacy.FPointUse, 0);
    EXPECT_EQ(legacy.FCustomerAddress, QStringLiteral("北海道旭川市"));
    EXPECT_EQ(legacy.FPref, QStringLiteral("北海道"));
    EXPECT_TRUE(legacy.FCustomerName.isEmpty());
    EXPECT_TRUE(legacy.FShopName.isEmpty());
}

// The sum is clamped to the int range instead of wrapping: 2,000,000,000 twice gives INT_MAX, and
// the negative pair gives INT_MIN.
TEST(OrderItem, RakutenAmountOfHugeMailAmountsDoesNotOverflow)
{
    RakutenOrderData data;
    data.numbers[4] = 2000000000;
    data.numbers[5] = 2000000000;
    EXPECT_EQ(data.Build()->FAmount, std::numeric_limits<int>::max());
    data.numbers[4] = -2000000000;
    data.numbers[5] = -2000000000;
    EXPECT_EQ(data.Build()->FAmount, std::numeric_limits<int>::min());
}

// A Rakuten order built over a plain product list hides it. Its own GetProductItems gives null,
// while the base class accessor still returns the list. A plain list holding any line raises
// EArgumentException.
TEST(OrderItem, RakutenOrderOverPlainListHasNoRakutenLines)
{
    const TRakutenOrderItem order(At(2013, 1, 1), QStringLiteral("n"), QString(), 0, TProductItemList());
    EXPECT_EQ(order.GetProductItems(), nullptr);
    EXPECT_NE(order.TOrderItem::GetProductItems(), nullptr);
    EXPECT_THROW(TRakutenOrderItem(At(2013, 1, 1), QStringLiteral("n"), QString(), 0,
                                   TProductItemList({QStringLiteral("plain")})),
                 EArgumentException);
}

// A mobile order carries only a number and a mail address. It has date zero, prefecture ---,
// amount 0 and an empty plain product list. Its clone is a mobile order that compares equal both
// ways, and the mail address alone is enough to make two orders unequal.
TEST(OrderItem, MobileOrderHasNoDatePrefectureAmountOrLines)
{
    const TRakutenMobileOrderItem order(QStringLiteral("123-4567"), QStringLiteral("m@example.jp"));
    EXPECT_EQ(order.FOrderType, TOrderType::mtRakutenMobile);
    EXPECT_EQ(order.FDate.Value, 0.0);
    EXPECT_EQ(order.FPref, QStringLiteral("---"));
    EXPECT_EQ(order.FAmount, 0);
    ASSERT_NE(dynamic_cast<TProductItemList *>(order.GetProductItems()), nullptr);
    EXPECT_EQ(order.GetProductItems()->GetCount(), 0);
    const auto clone = order.Clone();
    EXPECT_TRUE(order.Equals(clone.get()));
    EXPECT_TRUE(clone->Equals(&order));
    EXPECT_FALSE(order.NotEquals(clone.get()));
    EXPECT_NE(dynamic_cast<TRakutenMobileOrderItem *>(clone.get()), nullptr);
    const TRakutenMobileOrderItem otherMail(QStringLiteral("123-4567"), QStringLiteral("x@example.jp"));
    EXPECT_FALSE(order.Equals(&otherMail));
    EXPECT_TRUE(order.NotEquals(&otherMail));
}

// Orders of different types are not equal even when every other field matches. Number comparison
// is case-sensitive, and product lines must match in text and in count. The prefecture is compared
// rather than the address, so an order built from 東京都港区 equals the base order, whose prefecture is
// 東京都.
TEST(OrderItem, EqualityOfCommonFields)
{
    const auto date = At(2013, 5, 1, 9, 30, 0);
    const auto yahoo = YahooOrder(QStringLiteral("store-100"), date);
    const TGroupBuyOrderItem groupBuy(date, QStringLiteral("store-100"), QStringLiteral("東京都新宿区"), 3000,
                                      TProductItemList({QStringLiteral("商品")}));
    EXPECT_TRUE(yahoo->Equals(yahoo.get()));
    EXPECT_FALSE(yahoo->Equals(nullptr));
    EXPECT_FALSE(yahoo->Equals(&groupBuy)) << "only the order type differs";
    EXPECT_FALSE(groupBuy.Equals(yahoo.get()));

    struct Case
    {
        const char *label;
        std::unique_ptr<TYahooOrderItem> order;
        bool equal;
    };
    // One millisecond when a date value counts days, since a day has 86,400,000 ms. A tenth of it
    // must still compare equal, and a whole one must not.
    const double oneMs = 1.0 / 86400000.0;
    Case cases[] = {
        {"same", YahooOrder(QStringLiteral("store-100"), date), true},
        {"a tenth of a millisecond later", YahooOrder(QStringLiteral("store-100"), Sys::TDateTime(date.Value + oneMs / 10)), true},
        {"one millisecond later", YahooOrder(QStringLiteral("store-100"), Sys::TDateTime(date.Value + oneMs)), false},
        {"one second later", YahooOrder(QStringLiteral("store-100"), At(2013, 5, 1, 9, 30, 1)), false},
        {"number case", YahooOrder(QStringLiteral("Store-100"), date), false},
        {"product line", YahooOrder(QStringLiteral("store-100"), date, {QStringLiteral("商品2")}), false},
        {"no product lines", YahooOrder(QStringLiteral("store-100"), date, {}), false},
        {"prefecture",
         std::make_unique<TYahooOrderItem>(date, QStringLiteral("store-100"), QStringLiteral("大阪府"), 3000,
                                           TProductItemList({QStringLiteral("商品")})),
         false},
        {"amount",
         std::make_unique<TYahooOrderItem>(date, QStringLiteral("store-100"), QStringLiteral("東京都"), 3001,
                                           TProductItemList({QStringLiteral("商品")})),
         false},
        {"address cut to the same prefecture",
         std::make_unique<TYahooOrderItem>(date, QStringLiteral("store-100"), QStringLiteral("東京都港区"), 3000,
                                           TProductItemList({QStringLiteral("商品")})),
         true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(yahoo->Equals(c.order.get()), c.equal) << c.label;
        EXPECT_EQ(yahoo->NotEquals(c.order.get()), !c.equal) << c.label;
    }
}

// Each of the fixture's twelve texts and six numbers takes part in Rakuten equality, checked both
// ways, and so does the order of the product lines. A mobile order with the same number is not
// equal in either direction.
TEST(OrderItem, RakutenEqualityLooksAtItsOwnFields)
{
    const RakutenOrderData base;
    const auto order = base.Build();
    EXPECT_TRUE(order->Equals(base.Build().get()));

    for (int i = 0; i < 12; ++i) {
        RakutenOrderData changed;
        changed.texts[i] += QStringLiteral("x");
        EXPECT_FALSE(order->Equals(changed.Build().get())) << "text " << i;
    }
    for (int i = 0; i < 6; ++i) {
        RakutenOrderData changed;
        changed.numbers[i] += 1;
        if (i == 4)
            changed.numbers[5] -= 1; // points used moves without changing the amount
        const auto other = changed.Build();
        EXPECT_FALSE(order->Equals(other.get())) << "number " << i;
        EXPECT_FALSE(other->Equals(order.get())) << "number " << i;
    }
    RakutenOrderData reordered;
    std::swap(reordered.lines[0], reordered.lines[2]);
    EXPECT_FALSE(order->Equals(reordered.Build().get()));

    const TRakutenMobileOrderItem mobile(base.number, QString());
    EXPECT_FALSE(order->Equals(&mobile));
    EXPECT_FALSE(mobile.Equals(order.get()));
}

// Clone must keep the dynamic type and give an equal order. The clone must have its own product
// list holding its own product objects, and its save text must stay the same after the original is
// destroyed. For a Rakuten order, the cloned recipient list equals the original's but holds its
// own product lists.
TEST(OrderItem, ClonesAreDeepAndKeepTheirClass)
{
    std::vector<std::unique_ptr<TOrderItem>> originals;
    originals.push_back(RakutenOrderData().Build());
    originals.push_back(std::make_unique<TRakutenMobileOrderItem>(QStringLiteral("1"), QStringLiteral("a@b")));
    originals.push_back(YahooOrder(QStringLiteral("store-1"), At(2013, 2, 3)));
    originals.push_back(GroupBuyOrder(QStringLiteral("12-345-678901a"), At(2013, 2, 3)));

    for (auto &original : originals) {
        auto clone = original->Clone();
        const auto &o = *original;
        const auto &c = *clone;
        EXPECT_EQ(typeid(c), typeid(o));
        EXPECT_TRUE(clone->Equals(original.get()));
        EXPECT_NE(clone->GetProductItems(), original->GetProductItems());
        for (int i = 0; i < original->GetProductItems()->GetCount(); ++i)
            EXPECT_NE(clone->GetProductItems()->GetItem(i), original->GetProductItems()->GetItem(i));
        const QString saved = original->ToSaveString();
        // Destroying the original before the clone writes its record shows the clone's save text
        // comes from data the clone holds itself.
        original.reset();
        EXPECT_EQ(clone->ToSaveString(), saved);
    }

    const auto rakuten = RakutenOrderData().Build();
    const auto clone = rakuten->Clone();
    const auto *rakutenClone = dynamic_cast<const TRakutenOrderItem *>(clone.get());
    ASSERT_NE(rakutenClone, nullptr);
    EXPECT_EQ(rakutenClone->FReceivers, rakuten->FReceivers);
    EXPECT_NE(&rakutenClone->FReceivers.GetItem(0).GetProductItems(), &rakuten->FReceivers.GetItem(0).GetProductItems());
}

// The recipients are made when first read: threads reading them at once, and a later read, all
// get the one list, which shares the order's own lines.
TEST(OrderItem, RakutenRecipientsAreMadeOnceWhenFirstRead)
{
    const auto order = RakutenOrderData().Build();
    constexpr int kThreads = 8;
    const TRakutenReceiverList *seen[kThreads] = {};
    // All threads read the recipient list at the same moment, and each one stores the address it
    // got.
    TestThreads::RunTogether(kThreads, [&](int t) { seen[t] = &order->FReceivers.List(); });
    for (const TRakutenReceiverList *list : seen)
        EXPECT_EQ(list, seen[0]);

    // The reference is taken before the count check, so the next read can show that it returns the
    // very same recipient object.
    const TRakutenReceiver &first = order->FReceivers.GetItem(0);
    ASSERT_EQ(order->FReceivers.GetCount(), 2);
    EXPECT_EQ(&order->FReceivers.GetItem(0), &first);
    EXPECT_EQ(first.GetProductItems().GetItem(0), order->GetProductItems()->GetItem(0));
}

} // namespace
