/*
 * Tests TSet, an insertion-ordered set whose idea of "the same value" comes from an IComparer
 * rather than from the type. ProductComparer looks only at Name (case-sensitive) and then Price,
 * so products that differ only in Note count as duplicates. Each test builds a set through
 * NewProductSet or the default comparer, adds and removes values, and then checks Count, Contains,
 * Empty and the iteration order, read through Names or an enumerator.
 */
#include "shared/Set.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace {

using Std::Collections::IComparer;
using Std::Collections::TSet;

struct Product
{
    QString Name;
    int Price = 0;
    QString Note; // not looked at by the comparer
};

// Orders products by case-sensitive Name, then by Price, and returns 0 only when both match, which
// is what makes TSet treat two products as one value. Example: ("Shirt", 100) against ("shirt",
// 100) compares non-zero, so the set keeps both.
class ProductComparer final : public IComparer<Product>
{
public:
    int Compare(const Product &left, const Product &right) const override
    {
        if (const int byName = QString::compare(left.Name, right.Name, Qt::CaseSensitive))
            return byName;
        return left.Price < right.Price ? -1 : (left.Price > right.Price ? 1 : 0);
    }
};

// Renders each held product as Name:Price:Note in iteration order, so a test sees both the order
// and which copy of a duplicate survived, because Note is shown even though the comparer ignores
// it.
QStringList Names(const TSet<Product> &set)
{
    QStringList names;
    for (const Product &p : set)
        names << QStringLiteral("%1:%2:%3").arg(p.Name).arg(p.Price).arg(p.Note);
    return names;
}

TSet<Product> NewProductSet()
{
    return TSet<Product>(std::make_shared<ProductComparer>());
}

} // namespace

TEST(Set, DuplicateKeepsTheValueHeldFirstWithAllItsFields)
{
    auto set = NewProductSet();
    set.Add({"Shirt", 100, "first"});
    // Same Name and Price as the first add, so the comparer returns 0 and this value is dropped
    // whole, its note included.
    set.Add({"Shirt", 100, "second"});
    set.Add({"Shirt", 200, "other price"});
    set.Add({"shirt", 100, "lower case"});
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(Names(set), (QStringList{"Shirt:100:first", "Shirt:200:other price", "shirt:100:lower case"}));
    EXPECT_TRUE(set.Contains({"Shirt", 200, "whatever"}));
    EXPECT_FALSE(set.Contains({"Shirt", 300, ""}));
}

TEST(Set, RemoveAndAddAgainMovesTheValueToTheEnd)
{
    auto set = NewProductSet();
    set.Add({"A", 1, ""});
    set.Add({"B", 2, ""});
    set.Add({"C", 3, ""});

    set.Remove({"Z", 9, ""}); // not held: nothing changes
    EXPECT_EQ(set.Count(), 3);

    set.Remove({"A", 1, "note ignored"});
    // A value added again after Remove goes to the end rather than back into its old slot, and the
    // enumerator must walk the same order as range-for.
    set.Add({"A", 1, "again"});
    EXPECT_EQ(Names(set), (QStringList{"B:2:", "C:3:", "A:1:again"}));

    QStringList viaEnumerator;
    auto e = set.GetEnumerator();
    while (e.MoveNext())
        viaEnumerator << e.Current().Name;
    EXPECT_EQ(viaEnumerator, (QStringList{"B", "C", "A"}));
}

TEST(Set, EmptyForNewSetAndAfterClear)
{
    auto set = NewProductSet();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.GetEnumerator().MoveNext());
    set.Add({"A", 1, ""});
    EXPECT_FALSE(set.Empty());
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.Count(), 0);
}

TEST(Set, DefaultComparerAndValueListDropLaterDuplicates)
{
    // The comparer-less constructor and the initializer list keep the first position of each value
    // and drop later repeats.
    TSet<QString> set{"b", "a", "b", "c", "a"};
    EXPECT_EQ(QStringList(set.begin(), set.end()), (QStringList{"b", "a", "c"}));

    const std::vector<int> values{3, 1, 3, 2, 1};
    TSet<int> numbers(values);
    EXPECT_EQ(QList<int>(numbers.begin(), numbers.end()), (QList<int>{3, 1, 2}));
}
