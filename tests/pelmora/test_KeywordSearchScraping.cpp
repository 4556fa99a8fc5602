/*
 * Tests for reading keyword search result pages and building search addresses. The helpers under
 * test turn number texts into integers and read the item count per page. They also cut a page into
 * item blocks by start and end markers and pull each item's fields out of a block. Ranks are
 * counted across pages, and a rank too large for an int is refused. The search address is built
 * from a base URL that a fixture swaps and then restores.
 */
#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearchScraping.h"
#include "pelmora/MarketplaceUrls.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Model;

namespace {

QString Fixture(const QString &name)
{
    // Fixture pages are read as UTF-8, and a file that cannot be opened gives an empty string.
    QFile file(QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A block in the layout of the result pages, every part present.
QString Block(int position, int page)
{
    // There are two blanks between itemPosition and pageNumber. The parser needs this exact
    // spacing, since the fixture's block with one blank gets neither value.
    return QStringLiteral("<div class=\"searchAccuracyMeasurement\" itemPosition=\"%1\"  pageNumber=\"%2\">\n"
                          "<div class=\"rsrSResultPhoto\">\n<a href=\"http://i/%1\">\n<img alt=\"品%1\" border=\"0\">"
                          "</a></div>\n<!-- あす楽締切時間を表示 -->")
        .arg(position)
        .arg(page);
}

class SearchUrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The base URL is global state, so it is saved here and restored in TearDown so other
        // tests are not affected.
        FOldBase = GetSearchBaseUrl();
        SetSearchBaseUrl(QStringLiteral("http://search.example"));
    }
    void TearDown() override { SetSearchBaseUrl(FOldBase); }
    QString FOldBase;
};

} // namespace

TEST(KeywordSearchScraping, IntegerTexts)
{
    // NumberTextToInteger drops thousands commas. Text that is empty or has no digits left gives
    // -1.
    EXPECT_EQ(NumberTextToInteger(QStringLiteral("1,234")), 1234);
    EXPECT_EQ(NumberTextToInteger(QString()), -1);
    EXPECT_EQ(NumberTextToInteger(QStringLiteral(",")), -1);
    // TextToInteger takes only plain digits with an optional minus sign. Commas, trailing letters,
    // or a value beyond int range give -1.
    EXPECT_EQ(TextToInteger(QStringLiteral("1,234")), -1);
    EXPECT_EQ(TextToInteger(QStringLiteral("42")), 42);
    EXPECT_EQ(TextToInteger(QStringLiteral("-7")), -7);
    EXPECT_EQ(TextToInteger(QStringLiteral("12a")), -1);
    EXPECT_EQ(TextToInteger(QStringLiteral("99999999999")), -1);
}

TEST(KeywordSearchScraping, ItemsPerPageNeedsTheWaveDashAndTheExactLayout)
{
    // The count is the number after the U+301C wave dash and before 件, with commas removed.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C45件</b> (全1,234件)")), 45);
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C1,000件</b> (全")), 1000);
    // U+FF5E is not the sign the page uses.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\uFF5E45件</b> (全1,234件)")), 0);
    // The blank before (全 is part of the expected layout; without it the result is 0.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C45件</b>(全")), 0);
    EXPECT_EQ(GetItemsPerPage(QString()), 0);
}

TEST(KeywordSearchScraping, BlocksRunFromStartMarkerToEndMarker)
{
    const QString start = QStringLiteral("<div class=\"searchAccuracyMeasurement\"");
    const QString end = QStringLiteral("<!-- あす楽締切時間を表示 -->");
    // No end marker: the started block is lost.
    EXPECT_TRUE(SplitSearchResultItems(QStringLiteral("x") + start + QStringLiteral(" a>") + start).isEmpty());
    // Two start markers before one end marker: one block holding both.
    const QStringList nested = SplitSearchResultItems(start + QStringLiteral("1") + start + QStringLiteral("2") + end);
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0], start + QStringLiteral("1") + start + QStringLiteral("2"));
    // The search goes on one character after the end marker's start: a start marker inside
    // the end marker's text is not there to be found, one right after it is.
    const QStringList two = SplitSearchResultItems(start + QStringLiteral("A") + end + start + QStringLiteral("B") + end +
                                                   start + QStringLiteral("lost"));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], start + QStringLiteral("A"));
    EXPECT_EQ(two[1], start + QStringLiteral("B"));
    // Markers are case-sensitive.
    EXPECT_TRUE(SplitSearchResultItems(start.toUpper() + end).isEmpty());
}

TEST(KeywordSearchScraping, ResultPageFieldsAndDefaults)
{
    // Every item gets run ID 7, and 45 items per page is used for ranks.
    const TKeywordSearchResultItemList items = ParseSearchResultPage(Fixture(QStringLiteral("search_page1.html")), 7, 45);
    ASSERT_EQ(items.size(), 3);

    const TKeywordSearchResultItem &full = items[0];
    // Parsed items are not stored yet, so their ID is -1.
    EXPECT_EQ(full.Id(), -1);
    EXPECT_EQ(full.KeywordSearchTimeId(), 7);
    EXPECT_EQ(full.ItemPosition(), 1);
    EXPECT_EQ(full.PageNumber(), 1);
    EXPECT_EQ(full.ItemUrl(), QStringLiteral("http://item.example/shop-a/10001/"));
    EXPECT_EQ(full.ItemName(), QStringLiteral("【送料無料】りんご 5kg"));
    EXPECT_EQ(full.CopyText(), QStringLiteral("蜜入り &amp; 甘い")); // entities kept
    EXPECT_EQ(full.ShopUrl(), QStringLiteral("http://www.example/shop-a/"));
    EXPECT_EQ(full.ShopName(), QStringLiteral("Aの店"));
    EXPECT_EQ(full.ReviewNum(), 1024);
    EXPECT_EQ(full.Price(), 3980);
    EXPECT_EQ(full.ShippingCost(), QStringLiteral("送料込"));

    // No copy text, no reviews, and a price without the literal &nbsp; and the assist text.
    const TKeywordSearchResultItem &sparse = items[1];
    EXPECT_EQ(sparse.ItemPosition(), 2);
    EXPECT_EQ(sparse.ItemName(), QStringLiteral("みかん"));
    EXPECT_EQ(sparse.CopyText(), QString());
    EXPECT_EQ(sparse.ReviewNum(), 0);
    EXPECT_EQ(sparse.Price(), -1);
    EXPECT_EQ(sparse.ShippingCost(), QString());

    // One blank before pageNumber: no position, no page.
    const TKeywordSearchResultItem &odd = items[2];
    EXPECT_EQ(odd.ItemPosition(), -1);
    EXPECT_EQ(odd.PageNumber(), -1);
    EXPECT_EQ(odd.CopyText(), QStringLiteral("位置の書き方が違う"));
    EXPECT_EQ(odd.ItemName(), QString());
    EXPECT_EQ(odd.ShopName(), QString());
}

TEST(KeywordSearchScraping, PositionCountsOverAllPages)
{
    // The rank is counted over all pages: (2 - 1) * 45 + 3 = 48, and the page number is kept as
    // read.
    EXPECT_EQ(ParseSearchResultItem(Block(3, 2), 1, 45).ItemPosition(), 48);
    EXPECT_EQ(ParseSearchResultItem(Block(3, 2), 1, 45).PageNumber(), 2);
    // With an item count of 0 or -1 per page, the position on the page is kept as the rank.
    EXPECT_EQ(ParseSearchResultItem(Block(3, 2), 1, 0).ItemPosition(), 3);
    EXPECT_EQ(ParseSearchResultItem(Block(3, 1), 1, -1).ItemPosition(), 3);
}

namespace {

struct RankCase
{
    const char *name;
    int position;
    int page;
    int itemsPerPage;
    int expected;
};

// Lets gtest print the case's name instead of its bytes.
void PrintTo(const RankCase &c, std::ostream *os) { *os << c.name; }

class HugeRankTest : public testing::TestWithParam<RankCase>
{
};

} // namespace

// A page that claims a huge item count: the rank is computed in 64 bits and refused (-1) when
// the column cannot hold it; the page number stays.
TEST_P(HugeRankTest, RankIsKeptOnlyWithinTheColumnRange)
{
    const RankCase &c = GetParam();
    const TKeywordSearchResultItem item = ParseSearchResultItem(Block(c.position, c.page), 1, c.itemsPerPage);
    EXPECT_EQ(item.ItemPosition(), c.expected);
    EXPECT_EQ(item.PageNumber(), c.page);
}

// Traced cases. (2-1)*2000000000+5 = 2000000005 fits an int. (3-1)*2000000000+1 = 4000000001 does
// not, so the rank is -1. 2147483600+47 = 2147483647 is the int maximum, and 48 goes one past it.
// With page 2000000000, 1999999999*45 is far past it. The last lambda uses each case's name as the
// test name.
INSTANTIATE_TEST_SUITE_P(
    KeywordSearchScraping, HugeRankTest,
    testing::Values(RankCase{"TwoBillionPerPageOnPageTwo", 5, 2, 2000000000, 2000000005},
                    RankCase{"TwoBillionPerPageOnPageThree", 1, 3, 2000000000, -1},
                    RankCase{"LargestThatFits", 47, 2, 2147483600, 2147483647},
                    RankCase{"OnePastTheLargest", 48, 2, 2147483600, -1},
                    RankCase{"HugePageNumber", 1, 2000000000, 45, -1}),
    [](const testing::TestParamInfo<RankCase> &info) { return std::string(info.param.name); });

TEST(KeywordSearchScraping, HugeCountOnThePageGivesAnItemsPerPageThatFitsOrNone)
{
    // Counts are read as 64-bit values: 2,000,000,000 fits an int, while 9,000,000,000 gives -1
    // rather than 0.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C2,000,000,000件</b> (全")), 2000000000);
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C9,000,000,000件</b> (全")), -1);
}

TEST(KeywordSearchScraping, PriceNeedsSingleQuotesAroundTheAssistText)
{
    const QString good = QStringLiteral("<p class=\"price\"><a href=\"u\">1,980<span>&nbsp;円</span></a>"
                                        "<span class='priceAssistText'>送料別</span>&nbsp;</p>");
    QString doubleQuoted = good;
    doubleQuoted.replace(QStringLiteral("'priceAssistText'"), QStringLiteral("\"priceAssistText\""));
    EXPECT_EQ(ParseSearchResultItem(good, 1, 0).Price(), 1980);
    EXPECT_EQ(ParseSearchResultItem(good, 1, 0).ShippingCost(), QStringLiteral("送料別"));
    // With the assist class in double quotes, the price is not found and stays -1.
    EXPECT_EQ(ParseSearchResultItem(doubleQuoted, 1, 0).Price(), -1);
}

TEST_F(SearchUrlTest, AddressesWithAndWithoutGenre)
{
    // The genre segment is the percent-encoded genre name, then '-' and the genre ID. The page
    // goes into a fixed tail p.<page>-s.1-sf.0-st.A-v.2.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("apple"), QStringLiteral("食品"), 100227, 2),
              QStringLiteral("http://search.example/search/mall/apple/%E9%A3%9F%E5%93%81-100227/p.2-s.1-sf.0-st.A-v.2"));
    // Genre 0 never puts the genre name into the address.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("りんご 青森"), QStringLiteral("すべて"), 0, 1),
              QStringLiteral("http://search.example/search/mall/%E3%82%8A%E3%82%93%E3%81%94%20%E9%9D%92%E6%A3%AE/-/"
                             "p.1-s.1-sf.0-st.A-v.2"));
}

TEST_F(SearchUrlTest, PlusIsEncodedSoThatItIsNotReadAsABlank)
{
    // Both the keyword and the genre name have '+' written as %2B.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("C++ 本"), QStringLiteral("a+b"), 7, 1),
              QStringLiteral("http://search.example/search/mall/C%2B%2B%20%E6%9C%AC/a%2Bb-7/p.1-s.1-sf.0-st.A-v.2"));
}

TEST_F(SearchUrlTest, SlashQuestionMarkAndHashStayInsideTheirSegment)
{
    // '/', '?', '#' and '%' are percent-encoded in both the keyword and the genre name.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("a/b?c#d%"), QStringLiteral("x/y"), 5, 1),
              QStringLiteral("http://search.example/search/mall/a%2Fb%3Fc%23d%25/x%2Fy-5/p.1-s.1-sf.0-st.A-v.2"));
}
