/*
 * Checks the order line classes: plain lines that hold only a name, detailed lines that carry
 * amounts, points, recipient fields, choices and wrapping, the lists of each kind, and the
 * recipient list built by cutting detailed lines into runs. Equality is tested within and across
 * classes and against nullptr. Copies, assignments and clones are shown to be deep by destroying
 * the source and then reading the copy. Index access out of range is expected to throw
 * std::out_of_range. The lines, lists and wrapping used here come from helpers of the OrderTest
 * namespace.
 */
#include "quillane/orders/ProductItem.h"

#include "OrderTestData.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

using namespace OrderItem;
using namespace OrderTest;

namespace {

// Equals needs the same class and identical text. A case difference fails. A detailed line with
// the same name is unequal in both directions. nullptr gives false. ToSaveString of a plain line
// is its name alone.
TEST(ProductItem, PlainLinesCompareByClassAndExactText)
{
    TProductItem a(QStringLiteral("商品A"));
    TProductItem same(QStringLiteral("商品A"));
    TProductItem other(QStringLiteral("商品a"));
    auto rakuten = RakutenLine(QStringLiteral("商品A"));
    EXPECT_TRUE(a.Equals(&same));
    EXPECT_FALSE(a.Equals(&other));
    EXPECT_FALSE(a.Equals(rakuten.get()));
    EXPECT_FALSE(rakuten->Equals(&a));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_EQ(a.GetName(), QStringLiteral("商品A"));
    EXPECT_EQ(a.ToSaveString(), QStringLiteral("商品A"));
}

TEST(ProductItem, RakutenLineEqualityLooksAtEveryField)
{
    const TItemChoices choices{{QStringLiteral("色"), QStringLiteral("赤")}, {QStringLiteral("サイズ"), QStringLiteral("L")}};
    const TItemChoices swapped{choices[1], choices[0]};
    const auto wrap = Wrapping(QStringLiteral("花柄"));
    const TRakutenProductItem base(QStringLiteral("名"), 1, 2, 3, choices, QStringLiteral("p"), QStringLiteral("rn"),
                                   QStringLiteral("ry"), QStringLiteral("rp"), QStringLiteral("ra"),
                                   QStringLiteral("rt"), QStringLiteral("rg"), wrap);
    struct Variant
    {
        const char *label;
        TRakutenProductItem item;
    };
    // make copies every constructor argument of base, lets the given lambda alter some of them,
    // and builds a new line. Because the no-op call must equal base, each variant differs from
    // base only in what its lambda changes.
    auto make = [&](auto change) {
        QString f[] = {QStringLiteral("名"), QStringLiteral("p"), QStringLiteral("rn"), QStringLiteral("ry"),
                       QStringLiteral("rp"), QStringLiteral("ra"), QStringLiteral("rt"), QStringLiteral("rg")};
        // These are the three integer constructor arguments, in the order the labels below call
        // price, quantity and total.
        int n[] = {1, 2, 3};
        TItemChoices c = choices;
        TRakutenWrappingItemList w = wrap;
        change(f, n, c, w);
        return TRakutenProductItem(f[0], n[0], n[1], n[2], c, f[1], f[2], f[3], f[4], f[5], f[6], f[7], w);
    };
    const TRakutenProductItem same = make([](auto &, auto &, auto &, auto &) {});
    EXPECT_TRUE(base.Equals(&same));

    // Every variant must be unequal to base, checked in both directions below. The order of
    // choices counts, a wrapping list with one changed number differs, and an empty wrapping list
    // differs from a filled one.
    const Variant variants[] = {
        {"name", make([](auto &f, auto &, auto &, auto &) { f[0] = QStringLiteral("名2"); })},
        {"price", make([](auto &, auto &n, auto &, auto &) { n[0] = 9; })},
        {"quantity", make([](auto &, auto &n, auto &, auto &) { n[1] = 9; })},
        {"total", make([](auto &, auto &n, auto &, auto &) { n[2] = 9; })},
        {"points", make([](auto &f, auto &, auto &, auto &) { f[1] = QStringLiteral("P"); })},
        {"receiver name", make([](auto &f, auto &, auto &, auto &) { f[2] = QStringLiteral("RN"); })},
        {"receiver reading", make([](auto &f, auto &, auto &, auto &) { f[3].clear(); })},
        {"receiver post", make([](auto &f, auto &, auto &, auto &) { f[4].clear(); })},
        {"receiver address", make([](auto &f, auto &, auto &, auto &) { f[5].clear(); })},
        {"receiver tel", make([](auto &f, auto &, auto &, auto &) { f[6].clear(); })},
        {"receiver gift", make([](auto &f, auto &, auto &, auto &) { f[7].clear(); })},
        {"choice order", make([&](auto &, auto &, auto &c, auto &) { c = swapped; })},
        {"choice dropped", make([](auto &, auto &, auto &c, auto &) { c.pop_back(); })},
        {"choice value", make([](auto &, auto &, auto &c, auto &) { c[0].second = QStringLiteral("青"); })},
        {"wrapping", make([](auto &, auto &, auto &, auto &w) { w = Wrapping(QStringLiteral("花柄"), 101); })},
        {"no wrapping", make([](auto &, auto &, auto &, auto &w) { w = TRakutenWrappingItemList(); })},
    };
    for (const auto &v : variants) {
        EXPECT_FALSE(base.Equals(&v.item)) << v.label;
        EXPECT_FALSE(v.item.Equals(&base)) << v.label;
    }
}

TEST(ProductItem, ListsCompareByClassCountAndLines)
{
    // Two empty lists of the same class are equal, including one built from an empty QStringList.
    // Empty lists of the two classes are unequal in both directions. Non-empty lists must match in
    // count and in line order.
    const TProductItemList emptyPlain;
    const TRakutenProductItemList emptyRakuten;
    EXPECT_TRUE(emptyPlain.Equals(&emptyPlain));
    const TProductItemList otherEmptyPlain{QStringList()};
    const TRakutenProductItemList otherEmptyRakuten;
    EXPECT_TRUE(emptyPlain.Equals(&otherEmptyPlain));
    EXPECT_TRUE(emptyRakuten.Equals(&otherEmptyRakuten));
    EXPECT_FALSE(emptyPlain.Equals(&emptyRakuten));
    EXPECT_FALSE(emptyRakuten.Equals(&emptyPlain));
    EXPECT_FALSE(emptyPlain.Equals(nullptr));

    const TProductItemList ab({QStringLiteral("A"), QStringLiteral("B")});
    const TProductItemList sameAb({QStringLiteral("A"), QStringLiteral("B")});
    const TProductItemList ba({QStringLiteral("B"), QStringLiteral("A")});
    const TProductItemList onlyA({QStringLiteral("A")});
    EXPECT_TRUE(ab.Equals(&sameAb));
    EXPECT_FALSE(ab.Equals(&ba));
    EXPECT_FALSE(ab.Equals(&onlyA));

    // Two detailed lists that differ only in the recipient name of their one line must compare
    // unequal.
    const auto r1 = RakutenListOf(RakutenLine(QStringLiteral("A"), QStringLiteral("山田")));
    const auto r2 = RakutenListOf(RakutenLine(QStringLiteral("A"), QStringLiteral("山田")));
    const auto r3 = RakutenListOf(RakutenLine(QStringLiteral("A"), QStringLiteral("田中")));
    EXPECT_TRUE(r1.Equals(&r2));
    EXPECT_FALSE(r1.Equals(&r3));
}

TEST(ProductItem, GetItemOutOfRangeRaises)
{
    const TProductItemList plain({QStringLiteral("A"), QStringLiteral("B")});
    const auto rakuten = RakutenListOf(RakutenLine(QStringLiteral("A")));
    const IProductItemList *lists[] = {&plain, &rakuten};
    // Both list classes are reached through IProductItemList. The last valid index must not throw,
    // and -1, count, count + 1 and the lowest int must all throw std::out_of_range.
    for (const IProductItemList *list : lists) {
        const int count = list->GetCount();
        EXPECT_NO_THROW(list->GetItem(count - 1));
        for (int bad : {-1, count, count + 1, std::numeric_limits<int>::min()})
            EXPECT_THROW(list->GetItem(bad), std::out_of_range) << bad;
    }
    EXPECT_THROW(TProductItemList().GetItem(0), std::out_of_range);
    EXPECT_EQ(plain.GetItem(1)->GetName(), QStringLiteral("B"));
}

TEST(ProductItem, CloneAndCopyAreDeep)
{
    // The first line carries a recipient and wrapping, so deep copying of the nested wrapping list
    // is exercised as well.
    auto original = std::make_unique<TRakutenProductItemList>(
        RakutenListOf(RakutenLine(QStringLiteral("A"), QStringLiteral("山田"), Wrapping(QStringLiteral("w"))),
                      RakutenLine(QStringLiteral("B"))));
    // Clone returns the interface type, yet the dynamic cast below shows that it keeps the
    // detailed list class.
    std::unique_ptr<IProductItemList> clone = original->Clone();
    const TRakutenProductItemList copy(*original);
    TRakutenProductItemList assigned;
    assigned = *original;

    ASSERT_TRUE(clone->Equals(original.get()));
    EXPECT_NE(dynamic_cast<TRakutenProductItemList *>(clone.get()), nullptr);
    for (int i = 0; i < original->GetCount(); ++i) {
        // Distinct line addresses in the clone, the copy and the assigned list show that each
        // holds its own lines rather than sharing the original's.
        EXPECT_NE(clone->GetItem(i), original->GetItem(i));
        EXPECT_NE(copy.GetItem(i), original->GetItem(i));
        EXPECT_NE(assigned.GetItem(i), original->GetItem(i));
    }
    original.reset();  // the copies must not refer to the freed lines
    EXPECT_EQ(clone->GetItem(0)->GetName(), QStringLiteral("A"));
    EXPECT_TRUE(clone->Equals(&copy));
    EXPECT_TRUE(assigned.Equals(&copy));

    // A plain list's clone keeps its class too, and its line stays readable after the source list
    // is destroyed.
    auto plain = std::make_unique<TProductItemList>(QStringList{QStringLiteral("X")});
    auto plainClone = plain->Clone();
    EXPECT_NE(dynamic_cast<TProductItemList *>(plainClone.get()), nullptr);
    plain.reset();
    EXPECT_EQ(plainClone->GetItem(0)->GetName(), QStringLiteral("X"));

    auto line = RakutenLine(QStringLiteral("L"), QStringLiteral("R"), Wrapping(QStringLiteral("w")));
    auto lineClone = line->Clone();
    EXPECT_TRUE(lineClone->Equals(line.get()));
    line.reset();
    EXPECT_EQ(lineClone->GetName(), QStringLiteral("L"));
}

// Equality compares all five constructor values, and each of the five NE cases changes exactly one
// of them. Wrapping lists compare by count and element by element. GetItem(2) on a two-element
// list throws.
TEST(ProductItem, WrappingItemsCompareEveryField)
{
    const TRakutenWrappingItem a(QStringLiteral("包装紙"), QStringLiteral("花柄"), 100, 2, 200);
    EXPECT_EQ(a, TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花柄"), 100, 2, 200));
    EXPECT_NE(a, TRakutenWrappingItem(QStringLiteral("リボン"), QStringLiteral("花柄"), 100, 2, 200));
    EXPECT_NE(a, TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花"), 100, 2, 200));
    EXPECT_NE(a, TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花柄"), 101, 2, 200));
    EXPECT_NE(a, TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花柄"), 100, 3, 200));
    EXPECT_NE(a, TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花柄"), 100, 2, 201));
    const TRakutenWrappingItemList list({a, a});
    EXPECT_EQ(list, TRakutenWrappingItemList({a, a}));
    EXPECT_NE(list, TRakutenWrappingItemList({a}));
    EXPECT_THROW(list.GetItem(2), std::out_of_range);
}

// Recipient name per line; "" for a line that continues the current recipient.
struct RunCase
{
    // Passed to every expectation so that a failing case can be identified.
    const char *label;
    std::vector<QString> receivers;
    std::vector<std::pair<QString, std::vector<int>>> expected;  // recipient name, line indexes
};

// The first line always starts a run, even if it is unnamed. After that, every line with a
// non-empty name starts a new run, even when it repeats the previous name. A run's reading, post,
// address, tel and gift come from its first line, its product items are copies of its lines, and
// its wrapping comes from its last line.
TEST(ReceiverList, RunsStartAtEveryNamedLineAfterTheFirst)
{
    const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C"), none;
    const RunCase cases[] = {
        {"no lines", {}, {}},
        {"single unnamed line", {none}, {{none, {0}}}},
        {"single named line", {A}, {{A, {0}}}},
        {"A _ B _ _", {A, none, B, none, none}, {{A, {0, 1}}, {B, {2, 3, 4}}}},
        {"unnamed first run", {none, none, B}, {{none, {0, 1}}, {B, {2}}}},
        {"every line named", {A, B, C}, {{A, {0}}, {B, {1}}, {C, {2}}}},
        {"same name twice still splits", {A, A}, {{A, {0}}, {A, {1}}}},
    };
    for (const auto &c : cases) {
        std::vector<std::unique_ptr<TRakutenProductItem>> lines;
        for (std::size_t i = 0; i < c.receivers.size(); ++i) {
            // Each line gets its own item name and wrapping, so a wrong run boundary or a wrong
            // first or last line changes an expectation.
            lines.push_back(RakutenLine(QStringLiteral("item%1").arg(i), c.receivers[i],
                                        Wrapping(QStringLiteral("w%1").arg(i))));
        }
        // The list takes ownership of the moved lines, and the recipient list is built from it
        // afterwards.
        const TRakutenProductItemList list(std::move(lines));
        const TRakutenReceiverList receivers(list);
        ASSERT_EQ(receivers.GetCount(), static_cast<int>(c.expected.size())) << c.label;
        for (std::size_t r = 0; r < c.expected.size(); ++r) {
            const TRakutenReceiver &receiver = receivers.GetItem(static_cast<int>(r));
            const auto &[name, indexes] = c.expected[r];
            EXPECT_EQ(receiver.GetName(), name) << c.label;
            const auto *head = list.GetItem(indexes.front());
            EXPECT_EQ(receiver.GetYomi(), head->GetReceiverYomi()) << c.label;
            EXPECT_EQ(receiver.GetPost(), head->GetReceiverPost()) << c.label;
            EXPECT_EQ(receiver.GetAddress(), head->GetReceiverAddress()) << c.label;
            EXPECT_EQ(receiver.GetTel(), head->GetReceiverTel()) << c.label;
            EXPECT_EQ(receiver.GetGift(), head->GetReceiverGift()) << c.label;
            ASSERT_EQ(receiver.GetProductItems().GetCount(), static_cast<int>(indexes.size())) << c.label;
            for (std::size_t k = 0; k < indexes.size(); ++k) {
                const auto *copy = receiver.GetProductItems().GetItem(static_cast<int>(k));
                EXPECT_TRUE(copy->Equals(list.GetItem(indexes[k]))) << c.label;
                // Equal but at a different address: each recipient holds copies of the lines, not
                // pointers into the source list.
                EXPECT_NE(copy, list.GetItem(indexes[k])) << c.label;
            }
            EXPECT_EQ(receiver.GetWrappingItems(), list.GetItem(indexes.back())->GetWrappingItems()) << c.label;
        }
    }
}

TEST(ReceiverList, EqualityAndCopies)
{
    const auto list = RakutenListOf(RakutenLine(QStringLiteral("a"), QStringLiteral("A")),
                                    RakutenLine(QStringLiteral("b"), QStringLiteral("B")));
    // Two recipient lists built from the same lines are equal, and a copy equals its source.
    const TRakutenReceiverList one(list);
    const TRakutenReceiverList two(list);
    EXPECT_EQ(one, two);
    auto copy = std::make_unique<TRakutenReceiverList>(one);
    EXPECT_EQ(*copy, one);
    // The copy holds its own product item list, and the source stays readable after the copy is
    // destroyed.
    EXPECT_NE(&copy->GetItem(0).GetProductItems(), &one.GetItem(0).GetProductItems());
    copy.reset();
    EXPECT_EQ(one.GetItem(1).GetName(), QStringLiteral("B"));

    // Only the item name of the second line differs, and that is enough to make the recipient
    // lists unequal. An empty recipient list is also unequal to a filled one.
    const auto changed = RakutenListOf(RakutenLine(QStringLiteral("a"), QStringLiteral("A")),
                                       RakutenLine(QStringLiteral("c"), QStringLiteral("B")));
    EXPECT_NE(TRakutenReceiverList(changed), one);
    EXPECT_NE(TRakutenReceiverList(), one);
    EXPECT_THROW(one.GetItem(2), std::out_of_range);
}

TEST(ReceiverList, RefusesPlainLines)
{
    // A non-empty plain list is refused with EArgumentException, while an empty plain list is
    // accepted and yields no recipients.
    const TProductItemList plain({QStringLiteral("A")});
    EXPECT_THROW(TRakutenReceiverList{plain}, EArgumentException);
    EXPECT_EQ(TRakutenReceiverList(TProductItemList()).GetCount(), 0);
}

} // namespace
