/*
 * Tests the keyword search code: number texts turned into integers, the item count per page, and a
 * result page split into item blocks whose fields are then read. It also covers search addresses
 * and CSV fields guarded against being read as formulas. Against a test database it stores
 * conditions, runs and result items, decides whether the daily search is due, and writes a run's
 * results as a CSV file. The scraping tests feed literal HTML or fixture files; the address tests
 * swap the base address for a fixed one and restore it after each test.
 */
#include "PelmoraTestDb.h"
#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearch.h"
#include "pelmora/MarketplaceUrls.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "tests/common/TestFiles.h"

#include <QFile>

using namespace Model;
using Sys::TDateTime;

namespace {

QString Fixture(const QString &name)
{
    // An empty string is returned when the fixture cannot be opened, so a missing file shows up as
    // results that do not match rather than as an error.
    QFile file(QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A block in the layout of the result pages, every part present.
QString Block(int position, int page)
{
    // Each block starts with the start marker and ends with the end marker that
    // SplitSearchResultItems looks for, with exactly two blanks before pageNumber; %1 serves as
    // the position, the link and the image alt text alike.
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
        // The base address is a shared setting, so it is saved here and restored in TearDown to
        // keep later tests from seeing the test host.
        FOldBase = GetSearchBaseUrl();
        SetSearchBaseUrl(QStringLiteral("http://search.example"));
    }
    void TearDown() override { SetSearchBaseUrl(FOldBase); }
    QString FOldBase;
};

} // namespace

TEST(KeywordSearchScraping, IntegerTexts)
{
    // NumberTextToInteger drops thousands separators; text holding no digits, whether empty or a
    // lone comma, gives -1.
    EXPECT_EQ(NumberTextToInteger(QStringLiteral("1,234")), 1234);
    EXPECT_EQ(NumberTextToInteger(QString()), -1);
    EXPECT_EQ(NumberTextToInteger(QStringLiteral(",")), -1);
    // TextToInteger takes plain signed digits only: a separator, a trailing letter or a value
    // beyond int range gives -1.
    EXPECT_EQ(TextToInteger(QStringLiteral("1,234")), -1);
    EXPECT_EQ(TextToInteger(QStringLiteral("42")), 42);
    EXPECT_EQ(TextToInteger(QStringLiteral("-7")), -7);
    EXPECT_EQ(TextToInteger(QStringLiteral("12a")), -1);
    EXPECT_EQ(TextToInteger(QStringLiteral("99999999999")), -1);
}

TEST(KeywordSearchScraping, ItemsPerPageNeedsTheWaveDashAndTheExactLayout)
{
    // The count is the figure after the wave dash and before "件</b> (全"; the 1,000 case shows
    // separators are dropped.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C45件</b> (全1,234件)")), 45);
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C1,000件</b> (全")), 1000);
    // U+FF5E is not the sign the page uses.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\uFF5E45件</b> (全1,234件)")), 0);
    // Without the blank before the opening parenthesis the layout does not match and the result is
    // 0, not -1.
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
    // 7 is the run id written into each item, and 45 the items per page used to turn a position on
    // the page into a rank.
    const TKeywordSearchResultItemList items = ParseSearchResultPage(Fixture(QStringLiteral("search_page1.html")), 7, 45);
    ASSERT_EQ(items.size(), 3);

    const TKeywordSearchResultItem &full = items[0];
    // Parsed items carry id -1 until they are stored.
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
    // With the price layout not matched, the price falls back to -1 and the shipping text to
    // empty, while a missing review count gives 0.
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
    // The rank is (page - 1) * per page + position: page 2, 45 per page and position 3 give 45 + 3
    // = 48, while the page number is kept as read.
    EXPECT_EQ(ParseSearchResultItem(Block(3, 2), 1, 45).ItemPosition(), 48);
    EXPECT_EQ(ParseSearchResultItem(Block(3, 2), 1, 45).PageNumber(), 2);
    // A per-page count of 0 or -1 leaves the position on the page unchanged.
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

// Prints only the case name so that failure messages stay short.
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
    // The run id 1 plays no part in the rank.
    const TKeywordSearchResultItem item = ParseSearchResultItem(Block(c.position, c.page), 1, c.itemsPerPage);
    EXPECT_EQ(item.ItemPosition(), c.expected);
    EXPECT_EQ(item.PageNumber(), c.page);
}

// (2-1)*2000000000+5 = 2000000005 fits in int, but (3-1)*2000000000+1 = 4000000001 does not.
// (2-1)*2147483600+47 = 2147483647 is the largest int, and position 48 is one past it. Page
// 2000000000 with 45 per page also overflows.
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
    // 2,000,000,000 fits in int and is kept; 9,000,000,000 does not and gives -1, not 0.
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C2,000,000,000件</b> (全")), 2000000000);
    EXPECT_EQ(GetItemsPerPage(QStringLiteral("<b>1件\u301C9,000,000,000件</b> (全")), -1);
}

TEST(KeywordSearchCsv, TextThatASpreadsheetWouldTakeForAFormulaGetsAnApostrophe)
{
    struct Case
    {
        QString text;
        QString field;
    };
    // Text starting with =, +, - or @ gets a leading apostrophe, while an = in the middle is left
    // alone. The expected fields are quoted when they hold a blank or a double quote, with inner
    // quotes doubled; empty text stays empty.
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"")},
        {QStringLiteral("+81 3"), QStringLiteral("\"'+81 3\"")},
        {QStringLiteral("-5%"), QStringLiteral("'-5%")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("a=b"), QStringLiteral("a=b")},
        {QStringLiteral("普通の名前"), QStringLiteral("普通の名前")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextCsvField(c.text), c.field) << c.text.toStdString();
}

TEST(KeywordSearchScraping, PriceNeedsSingleQuotesAroundTheAssistText)
{
    // The assist span must have single quotes around its class, as here; the same price with
    // double quotes there is not read and gives -1.
    const QString good = QStringLiteral("<p class=\"price\"><a href=\"u\">1,980<span>&nbsp;円</span></a>"
                                        "<span class='priceAssistText'>送料別</span>&nbsp;</p>");
    QString doubleQuoted = good;
    doubleQuoted.replace(QStringLiteral("'priceAssistText'"), QStringLiteral("\"priceAssistText\""));
    EXPECT_EQ(ParseSearchResultItem(good, 1, 0).Price(), 1980);
    EXPECT_EQ(ParseSearchResultItem(good, 1, 0).ShippingCost(), QStringLiteral("送料別"));
    EXPECT_EQ(ParseSearchResultItem(doubleQuoted, 1, 0).Price(), -1);
}

TEST_F(SearchUrlTest, AddressesWithAndWithoutGenre)
{
    // The keyword and the genre name are percent-encoded as UTF-8, the genre id follows the name
    // after a hyphen, and the page number goes into the p. part.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("apple"), QStringLiteral("食品"), 100227, 2),
              QStringLiteral("http://search.example/search/mall/apple/%E9%A3%9F%E5%93%81-100227/p.2-s.1-sf.0-st.A-v.2"));
    // Genre 0 never puts the genre name into the address.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("りんご 青森"), QStringLiteral("すべて"), 0, 1),
              QStringLiteral("http://search.example/search/mall/%E3%82%8A%E3%82%93%E3%81%94%20%E9%9D%92%E6%A3%AE/-/"
                             "p.1-s.1-sf.0-st.A-v.2"));
}

TEST_F(SearchUrlTest, PlusIsEncodedSoThatItIsNotReadAsABlank)
{
    // A plus becomes %2B and a blank %20, so neither can be read back as the other.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("C++ 本"), QStringLiteral("a+b"), 7, 1),
              QStringLiteral("http://search.example/search/mall/C%2B%2B%20%E6%9C%AC/a%2Bb-7/p.1-s.1-sf.0-st.A-v.2"));
}

TEST_F(SearchUrlTest, SlashQuestionMarkAndHashStayInsideTheirSegment)
{
    // Slash, question mark, hash and percent are all encoded, so none of them ends the segment or
    // starts a query or fragment.
    EXPECT_EQ(GetSearchUrl(QStringLiteral("a/b?c#d%"), QStringLiteral("x/y"), 5, 1),
              QStringLiteral("http://search.example/search/mall/a%2Fb%3Fc%23d%25/x%2Fy-5/p.1-s.1-sf.0-st.A-v.2"));
}

namespace {

class KeywordSearchDbTest : public PelmoraDbTest
{
protected:
    // Saves a condition built from the defaults with the given keyword, genre and page count, and
    // returns the id that Save gives it.
    int AddCondition(const QString &keyword, int genreId = 0, int pages = 2)
    {
        TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
        condition.SetKeyword(keyword);
        condition.SetGenreId(genreId);
        condition.SetPageCount(pages);
        return TKeywordSearchConditionRepository::Save(Query(), condition);
    }
};

} // namespace

TEST_F(KeywordSearchDbTest, ConditionsRunsAndItemsRoundTrip)
{
    const int apple = AddCondition(QStringLiteral("りんご"), 100227, 3);
    const int banana = AddCondition(QStringLiteral("バナナ"));
    // A genre id with no genre in the test data: the condition is saved but, as checked below, not
    // listed.
    const int orphan = AddCondition(QStringLiteral("genre gone"), 424242);
    EXPECT_FALSE(Query().Active());

    const TDateTime first = TDateTime::EncodeDateTime(2024, 5, 1, 6, 0, 5);
    const TDateTime second = TDateTime::EncodeDateTime(2024, 5, 2, 6, 30, 0);
    // Id -1 marks a run not yet stored; Insert returns the new id.
    const int run1 = TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, apple, first));
    const int run2 = TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, apple, second));
    EXPECT_NE(run1, run2);

    // The condition whose genre is missing is not listed; newest search first, never last.
    TKeywordSearchConditionList list =
        TKeywordSearchConditionRepository::GetList(Query(), TKeywordSearchConditionRepository::TSortField::sfLASTSEARCH);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id(), apple);
    EXPECT_EQ(list[0].GenreName(), QStringLiteral("食品"));
    EXPECT_EQ(list[0].PageCount(), 3);
    // The last search time is that of the newer of the two runs, written as yyyy/MM/dd hh:mm:ss.
    EXPECT_EQ(list[0].LastSearchDateTime(), QStringLiteral("2024/05/02 06:30:00"));
    EXPECT_EQ(list[1].Id(), banana);
    // A condition never run gives an empty last search text.
    EXPECT_EQ(list[1].LastSearchDateTime(), QString());
    list = TKeywordSearchConditionRepository::GetList(Query(), TKeywordSearchConditionRepository::TSortField::sfGENRE);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id(), banana); // genre 0 first
    (void)orphan;

    const TKeywordSearchTimeList runs = TKeywordSearchTimeRepository::GetList(Query(), apple);
    ASSERT_EQ(runs.size(), 2);
    // Runs come back newest first.
    EXPECT_EQ(runs[0].Id(), run2);
    EXPECT_EQ(runs[1].DateTime(), first);

    const TKeywordSearchResultItem second_item(run1, 2, 1, QStringLiteral("b"), QStringLiteral("u"), QString(),
                                               QStringLiteral("s"), QStringLiteral("su"), 0, -1, QString());
    const TKeywordSearchResultItem first_item(run1, 1, 1, QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("c"),
                                              QStringLiteral("s"), QStringLiteral("su"), 12, 980, QStringLiteral("送料込"));
    // Item b is inserted before item a, yet GetList below returns a first.
    TKeywordSearchResultItemRepository::Insert(Query(), second_item);
    TKeywordSearchResultItemRepository::Insert(Query(), first_item);
    const TKeywordSearchResultItemList items = TKeywordSearchResultItemRepository::GetList(Query(), run1);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].ItemName(), QStringLiteral("a"));
    EXPECT_EQ(items[0].ShippingCost(), QStringLiteral("送料込"));
    EXPECT_EQ(items[0].Price(), 980);
    // A price of -1 is stored and read back as -1.
    EXPECT_EQ(items[1].Price(), -1);

    // The run's page inserts: in order, all or an error.
    TKeywordSearchResultItemRepository::InsertList(Query(), {});
    TKeywordSearchResultItemRepository::InsertList(
        Query(), {TKeywordSearchResultItem(run2, 5, 2, QString(), QString(), QString(), QString(), QString(), 0, -1, QString()),
                  TKeywordSearchResultItem(run2, 6, 2, QStringLiteral("n"), QString(), QString(), QString(), QString(), 1, 2, QStringLiteral("s"))});
    const TKeywordSearchResultItemList stored = TKeywordSearchResultItemRepository::GetList(Query(), run2);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].ItemName(), QStringLiteral("n"));
    EXPECT_EQ(stored[1].ShippingCost(), QStringLiteral("s"));
    EXPECT_EQ(stored[0].ItemName(), QString());
    // An item pointing to a run that does not exist makes the insert fail with EDatabaseError.
    EXPECT_THROW(TKeywordSearchResultItemRepository::InsertList(
                     Query(), {TKeywordSearchResultItem(run2 + 1000, 1, 1, QString(), QString(), QString(), QString(),
                                                        QString(), 0, -1, QString())}),
                 EDatabaseError);

    // Deleting one run leaves the other run of the same condition.
    TKeywordSearchTimeRepository::Delete(Query(), run2);
    EXPECT_EQ(TKeywordSearchTimeRepository::GetList(Query(), apple).size(), 1);
    TKeywordSearchConditionRepository::Delete(Query(), banana);
    // The apple condition and the orphan condition remain.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_CONDITIONS")), 2);
}

TEST_F(KeywordSearchDbTest, SearchIsDueOncePerDayFromTheHour)
{
    const TDateTime day = TDateTime::EncodeDate(2024, 5, 10);
    // Builds a time on the test day from hour and minute by adding the time value to the date
    // value.
    auto at = [&](int h, int m) { return TDateTime(day.Value + TDateTime::EncodeTime(h, m, 0).Value); };
    // No condition at all: never due.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(12, 0)));

    const int id = AddCondition(QStringLiteral("k"));
    // One minute before the hour is not due, even with a condition never run.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(5, 59)));
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(6, 0))); // never run: 2000-01-01
    TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, id, at(5, 0)));
    // A run at 5:00 the same day was before the hour, so the search is still due at 6:00.
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(6, 0)));
    TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, id, at(6, 5)));
    // A run at 6:05 covers the day: nothing is due again until its end.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(6, 6)));
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(23, 59)));
    // Adding 1 to the value moves a whole day ahead, as dates and times add here, so 6:00 on the
    // next day is due again.
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, TDateTime(at(6, 0).Value + 1)));
    // A second condition never run makes it due again.
    AddCondition(QStringLiteral("new"));
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(7, 0)));
    // Hours outside 0..23 are never due and never raise.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), -1, at(7, 0)));
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 24, at(23, 0)));
}

TEST_F(KeywordSearchDbTest, CsvOfARunIsCodePage932WithQuotingAndCrLf)
{
    const int id = AddCondition(QStringLiteral("りんご"), 100227);
    const int run = TKeywordSearchTimeRepository::Insert(
        Query(), TKeywordSearchTime(-1, id, TDateTime::EncodeDateTime(2024, 5, 10, 6, 7, 8)));
    // The file name joins genre name, keyword and the run time down to the minute (yyyyMMddhhmm)
    // with underscores, dropping the seconds.
    EXPECT_EQ(GetSearchResultCsvFileName(Query(), run), QStringLiteral("食品_りんご_202405100607"));
    // An unknown run gives an empty name.
    EXPECT_EQ(GetSearchResultCsvFileName(Query(), run + 100), QString());

    const QString headings = QStringLiteral(
        "検索実施日時,ジャンル名,検索キーワード,検索順位,検索結果ページ番号,商品名,商品URL,説明文,店舗名,店舗URL,感想件数,単価,送料\r\n");
    const QString file = FDir.filePath(QStringLiteral("empty.csv"));
    SaveSearchResultCsv(Query(), file, run);
    // A run with no items still writes the heading line, encoded in code page 932.
    EXPECT_EQ(TestFiles::ReadFile(file), Codec::Encode(headings, 932));

    TKeywordSearchResultItemRepository::Insert(
        Query(), TKeywordSearchResultItem(run, 2, 1, QStringLiteral("say \"hi\""), QStringLiteral("http://u/2"),
                                          QStringLiteral("a,b"), QStringLiteral("店"), QString(), 3, 1980,
                                          QStringLiteral("送料込")));
    TKeywordSearchResultItemRepository::Insert(
        Query(), TKeywordSearchResultItem(run, 1, 1, QStringLiteral("two\nlines"), QStringLiteral("http://u/1"),
                                          QString(), QStringLiteral("店"), QStringLiteral("http://s"), 0, -1,
                                          QStringLiteral("\u2603")));
    SaveSearchResultCsv(Query(), file, run);
    const QByteArray bytes = TestFiles::ReadFile(file);
    // No UTF-8 byte-order mark is written.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Rows run by position, and the date is quoted for its blank. Text holding a line break, a
    // comma or a double quote is quoted with inner quotes doubled. The snowman, which code page
    // 932 cannot hold, is written as "?".
    EXPECT_EQ(bytes, Codec::Encode(headings +
                                       QStringLiteral("\"2024/05/10 06:07:08\",食品,りんご,1,1,\"two\nlines\",http://u/1,,"
                                                      "店,http://s,0,-1,?\r\n"
                                                      "\"2024/05/10 06:07:08\",食品,りんご,2,1,\"say \"\"hi\"\"\","
                                                      "http://u/2,\"a,b\",店,,3,1980,送料込\r\n"),
                                   932));
    // A file that cannot be written raises.
    EXPECT_THROW(SaveSearchResultCsv(Query(), FDir.filePath(QStringLiteral("missing/dir/x.csv")), run), Exception);
}

TEST_F(KeywordSearchDbTest, CsvGuardsScrapedTextsButNotNumbers)
{
    // The keyword starts with a minus, so the keyword column is checked for the guard too.
    const int id = AddCondition(QStringLiteral("-値下げ"));
    const int run = TKeywordSearchTimeRepository::Insert(
        Query(), TKeywordSearchTime(-1, id, TDateTime::EncodeDateTime(2024, 5, 10, 6, 7, 8)));
    TKeywordSearchResultItemRepository::Insert(
        Query(), TKeywordSearchResultItem(run, -1, -1, QStringLiteral("=1+2"), QStringLiteral("@x"),
                                          QStringLiteral("+copy"), QStringLiteral("-shop"), QStringLiteral("=u"), 0,
                                          -1, QStringLiteral("=cmd|' /C calc'!A0")));
    const QString file = FDir.filePath(QStringLiteral("guard.csv"));
    SaveSearchResultCsv(Query(), file, run);
    const QString text = Codec::Decode(TestFiles::ReadFile(file), 932);
    // Section 1 is the first data row: every scraped text and the keyword get an apostrophe, while
    // position, page, review count and price, -1 and 0 included, stay bare; genre 0 shows as
    // すべてのジャンル.
    EXPECT_EQ(text.section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("\"2024/05/10 06:07:08\",すべてのジャンル,'-値下げ,-1,-1,'=1+2,'@x,'+copy,'-shop,'=u,0,-1,"
                             "\"'=cmd|' /C calc'!A0\""));
}
