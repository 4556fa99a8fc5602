/*
 * Checks that TProductMatcher::IndexOf gives the same index as a plain scan of the list with
 * TProduct::IsMatch: the first entry in list order that fits the name, or -1. Fixed cases cover
 * each match kind, letter case and empty keys. Random lists over a small alphabet check the
 * agreement broadly.
 */
#include "quillane/project/ProductMatcher.h"

#include "tests/quillane/project/PublishTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using PublishTest::Product;

// Walks the list from the front and returns the first fitting index, or -1 when no entry fits.
int Expected(const TProductList &list, const QString &name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].IsMatch(name))
            return static_cast<int>(i);
    return -1;
}

TEST(ProductMatcher, FirstFittingEntryInListOrder)
{
    TProductList list;
    list.push_back(Product("ABC-1", "exact", TProduct::MATCH_EXACT));
    list.push_back(Product("ABC", "prefix", TProduct::MATCH_PREFIX));
    list.push_back(Product("セット", "partial", TProduct::MATCH_PARTIAL));
    list.push_back(Product("-1", "suffix", TProduct::MATCH_SUFFIX));
    list.push_back(Product("ABC-1", "exact again", TProduct::MATCH_EXACT));
    list.push_back(Product("X", "one character", TProduct::MATCH_PARTIAL));
    list.push_back(Product("", "empty exact", TProduct::MATCH_EXACT));
    list.push_back(Product("", "empty prefix", TProduct::MATCH_PREFIX));
    list.push_back(Product("", "empty partial", TProduct::MATCH_PARTIAL));
    const TProductMatcher matcher(list);

    struct Case
    {
        const char *name;
        int expected;
    };
    // Matching is case-sensitive, so "abc-1" passes the exact and prefix entries and lands on the
    // suffix "-1". "AB" is shorter than the prefix "ABC", and the empty prefix and partial entries
    // fit none of these names.
    const Case cases[] = {
        {"ABC-1", 0},        {"ABC-2", 1},     {"ABCセット", 1}, {"お得セット-1", 2}, {"Z-1", 3},
        {"-1", 3},           {"abc-1", 3},     {"XYZ", 5},       {"aXb", 5},          {"", 6},
        {"nothing here", -1}, {"AB", -1},      {"セッ", -1},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(matcher.IndexOf(name), c.expected) << c.name;
        EXPECT_EQ(Expected(list, name), c.expected) << c.name;
    }
}

TEST(ProductMatcher, EmptySuffixFitsEveryName)
{
    TProductList list;
    list.push_back(Product("A", "", TProduct::MATCH_EXACT));
    list.push_back(Product("", "", TProduct::MATCH_SUFFIX));
    const TProductMatcher matcher(list);
    EXPECT_EQ(matcher.IndexOf(u"A"), 0);
    // The empty suffix fits any name, the empty one included, while the exact entry still wins for
    // "A" by coming first.
    EXPECT_EQ(matcher.IndexOf(u"B"), 1);
    EXPECT_EQ(matcher.IndexOf(u""), 1);
    // An empty list finds nothing.
    EXPECT_EQ(TProductMatcher(TProductList()).IndexOf(u"A"), -1);
}

TEST(ProductMatcher, AgreesWithTheListOnRandomEntries)
{
    // Short names over a small alphabet, so that entries of every kind overlap often.
    std::mt19937 random(20130405);
    // alphabet.size counts UTF-16 units, so each half of the emoji can be drawn on its own.
    const QString alphabet = QStringLiteral("ab商品😀");
    const auto randomName = [&](int maxLength) {
        std::uniform_int_distribution<int> length(0, maxLength);
        std::uniform_int_distribution<int> letter(0, int(alphabet.size()) - 1);
        QString name;
        for (int n = length(random); n > 0; --n)
            name += alphabet[letter(random)];
        return name;
    };
    for (int round = 0; round < 50; ++round) {
        TProductList list;
        // Picks one of four match kinds as an integer.
        std::uniform_int_distribution<int> kind(0, 3);
        for (int i = 0; i < 40; ++i)
            list.push_back(Product(randomName(4), QString::number(i), kind(random)));
        const TProductMatcher matcher(list);
        for (int probe = 0; probe < 200; ++probe) {
            const QString name = randomName(7);
            // Stops at the first disagreement, naming the round and the name.
            ASSERT_EQ(matcher.IndexOf(name), Expected(list, name)) << "round " << round << " name " << name.toStdString();
        }
    }
}

} // namespace
