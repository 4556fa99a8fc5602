/*
 * Tests for the CSV export of keyword search runs. TextCsvField adds an apostrophe to text that
 * starts like a formula and quotes fields that need it. GetSearchResultCsvFileName names a run's
 * file. SaveSearchResultCsv writes a run's header and result rows to disk in code page 932 with
 * CRLF line ends. The database tests share a fixture whose helper stores one condition and one run
 * of it.
 */
#include "PelmoraTestDb.h"
#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearchCsv.h"
#include "pelmora/KeywordSearchRepository.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "tests/common/TestFiles.h"

using namespace Model;
using Sys::TDateTime;

// The cases show the rules. A leading =, +, - or @ gets an apostrophe, and an = later in the text
// is left alone. Quotes and the blank in "+81 3" make the field quoted, with inner quotes doubled.
// A null string stays empty.
TEST(KeywordSearchCsv, TextThatASpreadsheetWouldTakeForAFormulaGetsAnApostrophe)
{
    struct Case
    {
        QString text;
        QString field;
    };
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

namespace {

class KeywordSearchCsvDbTest : public PelmoraDbTest
{
protected:
    // A condition and one run of it at 2024-05-10 06:07:08; the run's ID.
    int AddRun(const QString &keyword, int genreId = 0)
    {
        // New conditions start from the defaults, so only the keyword and genre differ between
        // tests.
        TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
        condition.SetKeyword(keyword);
        condition.SetGenreId(genreId);
        const int id = TKeywordSearchConditionRepository::Save(Query(), condition);
        // The -1 ID marks a new run, and Insert returns the ID it was stored under.
        return TKeywordSearchTimeRepository::Insert(
            Query(), TKeywordSearchTime(-1, id, TDateTime::EncodeDateTime(2024, 5, 10, 6, 7, 8)));
    }
};

} // namespace

TEST_F(KeywordSearchCsvDbTest, CsvOfARunIsCodePage932WithQuotingAndCrLf)
{
    const int run = AddRun(QStringLiteral("りんご"), 100227);
    // The name is genre name, keyword and run time to the minute (yyyyMMddhhmm), joined by
    // underscores. A run ID that does not exist gives an empty name.
    EXPECT_EQ(GetSearchResultCsvFileName(Query(), run), QStringLiteral("食品_りんご_202405100607"));
    EXPECT_EQ(GetSearchResultCsvFileName(Query(), run + 100), QString());

    const QString headings = QStringLiteral(
        "検索実施日時,ジャンル名,検索キーワード,検索順位,検索結果ページ番号,商品名,商品URL,説明文,店舗名,店舗URL,感想件数,単価,送料\r\n");
    const QString file = FDir.filePath(QStringLiteral("empty.csv"));
    // A run with no items still writes the header line.
    SaveSearchResultCsv(Query(), file, run);
    EXPECT_EQ(TestFiles::ReadFile(file), Codec::Encode(headings, 932));

    // Rank 2 is inserted before rank 1, so the expected file shows that rows come out sorted by
    // rank.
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
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // The date-time field is always quoted. The newline, the comma and the inner quotes each force
    // quoting. An empty shop URL gives an empty field, and -1 numbers are written as they are. The
    // snowman has no code page 932 form and becomes '?'.
    EXPECT_EQ(bytes, Codec::Encode(headings +
                                       QStringLiteral("\"2024/05/10 06:07:08\",食品,りんご,1,1,\"two\nlines\",http://u/1,,"
                                                      "店,http://s,0,-1,?\r\n"
                                                      "\"2024/05/10 06:07:08\",食品,りんご,2,1,\"say \"\"hi\"\"\","
                                                      "http://u/2,\"a,b\",店,,3,1980,送料込\r\n"),
                                   932));
    // A file that cannot be written raises.
    EXPECT_THROW(SaveSearchResultCsv(Query(), FDir.filePath(QStringLiteral("missing/dir/x.csv")), run), Exception);
}

TEST_F(KeywordSearchCsvDbTest, CsvGuardsScrapedTextsButNotNumbers)
{
    // The keyword starts with '-', so it is guarded in every row, just like the scraped texts.
    const int run = AddRun(QStringLiteral("-値下げ"));
    TKeywordSearchResultItemRepository::Insert(
        Query(), TKeywordSearchResultItem(run, -1, -1, QStringLiteral("=1+2"), QStringLiteral("@x"),
                                          QStringLiteral("+copy"), QStringLiteral("-shop"), QStringLiteral("=u"), 0,
                                          -1, QStringLiteral("=cmd|' /C calc'!A0")));
    const QString file = FDir.filePath(QStringLiteral("guard.csv"));
    SaveSearchResultCsv(Query(), file, run);
    const QString text = Codec::Decode(TestFiles::ReadFile(file), 932);
    // Genre 0 is written as すべてのジャンル. Ranks, counts and prices of -1 get no apostrophe. The last
    // field has blanks and an apostrophe inside, so it is also quoted.
    EXPECT_EQ(text.section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("\"2024/05/10 06:07:08\",すべてのジャンル,'-値下げ,-1,-1,'=1+2,'@x,'+copy,'-shop,'=u,0,-1,"
                             "\"'=cmd|' /C calc'!A0\""));
}
