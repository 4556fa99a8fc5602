/*
 * Tests the keyword search run. For each condition, the run fetches the condition's result pages
 * from a fixture HTTP server, parses the items, stores one run row with its items, and commits at
 * the end. SearchRunTest points the search base URL at that server and records the run's log,
 * errors, sleeps and progress. It also fixes the clock, so run times and the once-a-day timer can
 * be checked exactly. The tests cover cookie reuse across requests, retries on empty bodies, stop
 * tokens rolling back a whole start, HTTP errors, and the static save and delete helpers.
 */
#include "PelmoraTestDb.h"
#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearch.h"
#include "pelmora/MarketplaceUrls.h"
#include "pelmora/SearchRun.h"
#include "shared/Exceptions.h"
#include "tests/servers/http/HttpFixtureServer.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <stop_token>

using namespace Model;
using Sys::TDateTime;
using TestServers::THttpFixtureServer;
using TSortField = TKeywordSearchConditionRepository::TSortField;

namespace {

// Directory the fixture HTTP server reads its answer files from.
const QString kFixtures = QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http");
// 09:30 on a fixed day; every stored run gets this time, and it decides whether a timer hour is
// due.
const TDateTime kNow = TDateTime::EncodeDateTime(2024, 5, 10, 9, 30, 0);

class SearchRunTest : public PelmoraDbTest
{
protected:
    void SetUp() override
    {
        PelmoraDbTest::SetUp();
        // The search base URL is process-wide and Serve overwrites it, so it is put back in
        // TearDown.
        FOldBase = GetSearchBaseUrl();
    }
    void TearDown() override
    {
        SetSearchBaseUrl(FOldBase);
        PelmoraDbTest::TearDown();
    }

    // Stores a condition whose page count sets how many result pages the run fetches for it.
    int AddCondition(const QString &keyword, int genreId, int pages)
    {
        TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
        condition.SetKeyword(keyword);
        condition.SetGenreId(genreId);
        condition.SetPageCount(pages);
        return TKeywordSearchConditionRepository::Save(Query(), condition);
    }
    // The path of a result page, as the run asks for it.
    static QString PathOf(const QString &keyword, const QString &genre, int genreId, int page)
    {
        // Builds the full URL, then strips whatever base is current, so the path matches
        // RequestPaths even when it is computed before Serve changes the base.
        return GetSearchUrl(keyword, genre, genreId, page).mid(GetSearchBaseUrl().size());
    }
    // Starts the server; the search base points at it.
    bool Serve(THttpFixtureServer &server, const QJsonObject &routes)
    {
        // The base first points at a reserved, unresolvable host, so a failed Start leaves the run
        // unable to reach any real search address.
        SetSearchBaseUrl(QStringLiteral("http://search.invalid"));
        FRoutes = routes;
        if (!server.Start(QJsonObject{{QStringLiteral("routes"), routes}}))
            return false;
        // Now the base carries the port the server bound.
        SetSearchBaseUrl(server.BaseUrl());
        return true;
    }
    std::unique_ptr<TKeywordSearchRun> MakeRun()
    {
        auto run = std::make_unique<TKeywordSearchRun>(Connection(), Query());
        run->OnLog = [this](const QString &m) { FLog.append(m); };
        run->OnError = [this](const QString &m) { FErrors.append(m); };
        // Records each requested wait instead of sleeping, so retries are counted without delay;
        // setting Sleeper to null restores real waits.
        run->Sleeper = [this](int ms) { FSleeps.append(ms); };
        run->Clock = [] { return kNow; };
        // Progress over conditions; OnPageProgress reports pages within one condition.
        run->OnProgress = [this](int position, int max) { FKeywordProgress.append({position, max}); };
        return run;
    }
    // Conditions sorted by keyword, which is also the order the run visits them.
    TKeywordSearchConditionList Conditions() { return TKeywordSearchConditionRepository::GetList(Query(), TSortField::sfKEYWORD); }
    // Sums the items over every run stored for the condition.
    int Items(int conditionId)
    {
        int count = 0;
        for (const TKeywordSearchTime &time : TKeywordSearchTimeRepository::GetList(Query(), conditionId))
            count += static_cast<int>(TKeywordSearchResultItemRepository::GetList(Query(), time.Id()).size());
        return count;
    }

    QString FOldBase;
    QJsonObject FRoutes;
    QStringList FLog, FErrors;
    QList<int> FSleeps;
    QList<QPair<int, int>> FKeywordProgress;
};

// A page in UTF-8 unless told; the header names the charset, so it wins over the page's meta.
QJsonObject PageAnswer(const char *file, const char *encoding = "utf-8", const char *charset = "UTF-8")
{
    // The charset is sent in the Content-Type header, while the encoding argument tells the server
    // how to encode the file.
    return THttpFixtureServer::Answer(QString::fromUtf8(file), QString::fromUtf8(encoding),
                                      QStringLiteral("text/html; charset=") + QString::fromUtf8(charset));
}

QJsonArray Page(const char *file, const char *encoding = "utf-8", const char *charset = "UTF-8")
{
    return QJsonArray{PageAnswer(file, encoding, charset)};
}

// Answers for successive requests to one route: Empty(2, X) yields two empty bodies followed by X.
QJsonArray Empty(int times, const QJsonObject &then)
{
    QJsonArray answers;
    for (int i = 0; i < times; ++i)
        answers.append(THttpFixtureServer::Body(QString()));
    answers.append(then);
    return answers;
}

} // namespace

TEST_F(SearchRunTest, RunFetchesEveryPageSendsTheCookieBackAndCommits)
{
    // Two pages under genre 100227, whose name appears in the path and the log as 食品.
    const int apple = AddCondition(QStringLiteral("りんご"), 100227, 2);
    const int banana = AddCondition(QStringLiteral("バナナ"), 0, 1);
    const QString apple1 = PathOf(QStringLiteral("りんご"), QStringLiteral("食品"), 100227, 1);
    const QString apple2 = PathOf(QStringLiteral("りんご"), QStringLiteral("食品"), 100227, 2);
    // Genre 0 carries no genre name in its path.
    const QString banana1 = PathOf(QStringLiteral("バナナ"), QString(), 0, 1);
    QJsonObject first = PageAnswer("search_page1.html");
    // The first answer sets a cookie that every later request must send back.
    first.insert(QStringLiteral("set_cookie"), QStringLiteral("Rp=session42; Path=/"));

    THttpFixtureServer server(kFixtures);
    // Page 2 is served in cp932 with a Shift_JIS header, so decoding must follow the header.
    if (!Serve(server, {{apple1, QJsonArray{first}}, {apple2, Page("search_page2.html", "cp932", "Shift_JIS")},
                        {banana1, Page("search_page1.html")}}))
        START_HTTP_FIXTURE_SERVER(server, QJsonObject());

    auto run = MakeRun();
    EXPECT_TRUE(run->Run(Conditions()));
    EXPECT_FALSE(Connection().InTransaction());

    // Conditions in keyword order: りんご (U+308A) before バナナ (U+30D0).
    EXPECT_EQ(server.RequestPaths(), QStringList({apple1, apple2, banana1}));
    // The keyword and genre name are percent-encoded UTF-8, the genre id follows the name, and p.1
    // gives the page.
    EXPECT_EQ(apple1, QStringLiteral("/search/mall/%E3%82%8A%E3%82%93%E3%81%94/%E9%A3%9F%E5%93%81-100227/p.1-s.1-sf.0-st.A-v.2"));
    const QList<QJsonObject> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3);
    // The first request has no cookie, and the session cookie is kept across conditions, as
    // banana's request shows.
    EXPECT_EQ(requests[0].value(QStringLiteral("cookie")).toString(), QString());
    EXPECT_EQ(requests[1].value(QStringLiteral("cookie")).toString(), QStringLiteral("Rp=session42"));
    EXPECT_EQ(requests[2].value(QStringLiteral("cookie")).toString(), QStringLiteral("Rp=session42"));

    EXPECT_EQ(FLog, QStringList({QStringLiteral("[食品][りんご]キーワード検索を実行しました。"),
                                 QStringLiteral("[すべてのジャンル][バナナ]キーワード検索を実行しました。")}));
    EXPECT_TRUE(FErrors.isEmpty());
    // No answer was empty, so no wait was requested.
    EXPECT_TRUE(FSleeps.isEmpty());
    // The last progress report reaches 2 of 2 conditions.
    EXPECT_EQ(FKeywordProgress.last(), qMakePair(2, 2));

    // After the commit, from the database: page 2's last block had no end marker, and page
    // 2's positions count with the items per page of page 1 (3), not its own (45).
    const TKeywordSearchTimeList runs = TKeywordSearchTimeRepository::GetList(Query(), apple);
    ASSERT_EQ(runs.size(), 1);
    // The stored run carries the fixed clock's time.
    EXPECT_EQ(runs[0].DateTime(), kNow);
    const TKeywordSearchResultItemList items = TKeywordSearchResultItemRepository::GetList(Query(), runs[0].Id());
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].ItemPosition(), -1);
    EXPECT_EQ(items[1].ItemName(), QStringLiteral("【送料無料】りんご 5kg"));
    EXPECT_EQ(items[1].Price(), 3980);
    // With 3 items per page taken from page 1, the first item on page 2 gets position (2 - 1) × 3
    // + 1 = 4.
    EXPECT_EQ(items[3].ItemPosition(), 4);
    EXPECT_EQ(items[3].PageNumber(), 2);
    EXPECT_EQ(items[3].ItemName(), QStringLiteral("なし ①"));
    EXPECT_EQ(items[3].ShippingCost(), QStringLiteral("送料別"));
    // Banana's single page gives the same 3 items as apple's first page.
    EXPECT_EQ(Items(banana), 3);
}

TEST_F(SearchRunTest, EmptyBodiesAreRetriedFiveTimesThenTheConditionEndsQuietly)
{
    AddCondition(QStringLiteral("a"), 0, 2);
    const int b = AddCondition(QStringLiteral("b"), 0, 1);
    const int c = AddCondition(QStringLiteral("c"), 0, 1);
    THttpFixtureServer server(kFixtures);
    // Condition a's second page only ever answers with an empty body.
    if (!Serve(server, {{PathOf(QStringLiteral("a"), QString(), 0, 1), Page("search_page1.html")},
                        {PathOf(QStringLiteral("a"), QString(), 0, 2), QJsonArray{THttpFixtureServer::Body(QString())}},
                        {PathOf(QStringLiteral("b"), QString(), 0, 1), Empty(2, PageAnswer("search_page1.html"))},
                        {PathOf(QStringLiteral("c"), QString(), 0, 1), Empty(1, PageAnswer("search_page1.html"))}}))
        START_HTTP_FIXTURE_SERVER(server, QJsonObject());

    // Condition a: page 2 is empty five times (five waits), its run keeps page 1's items and
    // logs nothing; b recovers after two empty answers.
    auto run = MakeRun();
    TKeywordSearchConditionList targets = Conditions();
    ASSERT_EQ(targets.size(), 3);
    // Condition c is held back and run later with the real sleeper.
    const TKeywordSearchCondition last = targets.takeLast();
    EXPECT_TRUE(run->Run(targets));
    // Seven 500 ms waits: five for a's empty page 2 and two for b's two empty answers.
    EXPECT_EQ(FSleeps, QList<int>({500, 500, 500, 500, 500, 500, 500}));
    // Page 2 of a is asked for five times in all before the condition gives up.
    EXPECT_EQ(server.RequestPaths().count(PathOf(QStringLiteral("a"), QString(), 0, 2)), 5);
    EXPECT_EQ(FLog, QStringList({QStringLiteral("[すべてのジャンル][b]キーワード検索を実行しました。")}));
    // Two run rows: a, kept with its page-1 items though unlogged, and b.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 2);
    // targets[0] is condition a, because the list is in keyword order.
    EXPECT_EQ(Items(targets[0].Id()), 3);
    EXPECT_EQ(Items(b), 3);

    // With the real clock: one empty answer waits 500 ms before the next attempt.
    run->Sleeper = nullptr;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(run->Run({last}));
    // Condition c's one empty answer costs at least 500 ms of real time.
    EXPECT_GE(timer.elapsed(), 500);
    EXPECT_EQ(Items(c), 3);
}

TEST_F(SearchRunTest, StopBetweenPagesRollsBackTheWholeStart)
{
    AddCondition(QStringLiteral("a"), 0, 1);
    AddCondition(QStringLiteral("b"), 0, 3);
    THttpFixtureServer server(kFixtures);
    // The wildcard route answers every search path with the same page.
    if (!Serve(server, {{QStringLiteral("/search/mall/*"), Page("search_page1.html")}}))
        START_HTTP_FIXTURE_SERVER(server, QJsonObject());
    const int runsBefore = Count(QStringLiteral("KEYWORD_SEARCH_TIMES"));

    auto run = MakeRun();
    std::stop_source stop;
    run->StopToken = stop.get_token();
    // Condition b is the only one with 3 pages, so the stop is requested right after its first
    // page.
    run->OnPageProgress = [&stop](int page, int max) {
        if (max == 3 && page == 1)
            stop.request_stop();
    };
    // A stopped run returns false and rolls back every run of this start, including a's, which had
    // finished.
    EXPECT_FALSE(run->Run(Conditions()));
    EXPECT_FALSE(Connection().InTransaction());
    // b's page 2 was never asked for; a's finished run is discarded with b's.
    EXPECT_EQ(server.RequestPaths(), QStringList({PathOf(QStringLiteral("a"), QString(), 0, 1),
                                                  PathOf(QStringLiteral("b"), QString(), 0, 1)}));
    // The run count returns to its value before the start, and no items remain.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), runsBefore);
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_ITEMS")), 0);
    EXPECT_EQ(FLog.size(), 1); // a had finished and logged before the stop
    EXPECT_TRUE(FErrors.isEmpty());

    // The next start comes with a token of its own and is not stopped by the old request.
    run->StopToken = std::stop_token();
    EXPECT_TRUE(run->Run(Conditions().mid(0, 1)));
    // Only condition a ran, giving exactly one run row.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 1);
}

TEST_F(SearchRunTest, HttpErrorIsReportedThenWhatWasStoredIsCommitted)
{
    const int a = AddCondition(QStringLiteral("a"), 0, 2);
    AddCondition(QStringLiteral("b"), 0, 1);
    THttpFixtureServer server(kFixtures);
    if (!Serve(server, {{PathOf(QStringLiteral("a"), QString(), 0, 1), Page("search_page1.html")},
                        {PathOf(QStringLiteral("a"), QString(), 0, 2), QJsonArray{THttpFixtureServer::Body(QStringLiteral("x"), 500)}},
                        {PathOf(QStringLiteral("b"), QString(), 0, 1), Page("search_page1.html")}}))
        START_HTTP_FIXTURE_SERVER(server, QJsonObject());

    // A manual run shows the error (box) and searches no further condition.
    auto run = MakeRun();
    // Run still returns true after an HTTP error, and the items stored before it are committed.
    EXPECT_TRUE(run->Run(Conditions()));
    EXPECT_EQ(FErrors, QStringList({QStringLiteral("HTTP/1.1 500 Internal Server Error")}));
    EXPECT_TRUE(FLog.isEmpty());
    // Only a's two pages were requested; b was never searched.
    EXPECT_EQ(server.RequestPaths().size(), 2);
    // Page 1's three items were kept despite page 2 failing.
    EXPECT_EQ(Items(a), 3);
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 1);

    // A timer run logs the error instead of showing it.
    FErrors.clear();
    // Timer mode, the second argument: the error goes to the log with genre and keyword prefixed
    // instead of to OnError.
    EXPECT_TRUE(run->Run(Conditions(), true));
    EXPECT_TRUE(FErrors.isEmpty());
    EXPECT_EQ(FLog, QStringList({QStringLiteral("[すべてのジャンル][a][キーワード検索エラー]HTTP/1.1 500 Internal Server Error")}));
    // The timer run stored a second run row for a.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 2);
}

TEST_F(SearchRunTest, TimerSearchRunsOncePerDayFromTheHour)
{
    AddCondition(QStringLiteral("a"), 0, 1);
    THttpFixtureServer server(kFixtures);
    if (!Serve(server, {{QStringLiteral("/search/mall/*"), Page("search_page1.html")}}))
        START_HTTP_FIXTURE_SERVER(server, QJsonObject());
    auto run = MakeRun();
    // The window shows a run only once it began: never for a search that is not due.
    QList<int> begins;
    // OnBegin receives the number of conditions to search.
    run->OnBegin = [&begins](int targets) { begins << targets; };
    // The clock reads 09:30, which is before hour 10, so nothing is due and OnBegin is not called.
    EXPECT_FALSE(run->TimerSearch(10)); // 09:30 is before 10:00
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(begins.isEmpty());
    EXPECT_TRUE(run->TimerSearch(9));
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(begins, QList<int>{1});
    // The search already ran today, so it runs neither a second time nor a second OnBegin.
    EXPECT_FALSE(run->TimerSearch(9)); // done today
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(FLog.size(), 1);
    EXPECT_EQ(begins, QList<int>{1});
}

TEST_F(SearchRunTest, StopOfTheTokenBeforeTheRunBeganIsNotLost)
{
    AddCondition(QStringLiteral("a"), 0, 1);
    THttpFixtureServer server(kFixtures);
    if (!Serve(server, {{QStringLiteral("/search/mall/*"), Page("search_page1.html")}}))
        START_HTTP_FIXTURE_SERVER(server, QJsonObject());
    std::stop_source stop;
    // Stopped before Run is called; the run must check the token before its first request.
    stop.request_stop();
    auto run = MakeRun();
    run->StopToken = stop.get_token();
    EXPECT_FALSE(run->Run(Conditions()));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 0);
    EXPECT_FALSE(Connection().InTransaction());
}

TEST_F(SearchRunTest, ConditionAndRunEditsRollBackAndReportFailures)
{
    TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
    // Longer than the column allows, so the insert fails with EDatabaseError.
    condition.SetKeyword(QString(1001, u'x')); // longer than the column
    EXPECT_THROW(TKeywordSearchRun::SaveCondition(Connection(), Query(), condition), EDatabaseError);
    // The failed save must leave no transaction open and no row behind.
    EXPECT_FALSE(Connection().InTransaction());
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_CONDITIONS")), 0);

    condition.SetKeyword(QStringLiteral("ok"));
    const int id = TKeywordSearchRun::SaveCondition(Connection(), Query(), condition);
    EXPECT_FALSE(Connection().InTransaction());
    // A run row inserted straight through the repository, then removed by the run's own delete
    // helpers.
    const int time = TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, id, kNow));
    TKeywordSearchRun::DeleteSearchTime(Connection(), Query(), time);
    TKeywordSearchRun::DeleteCondition(Connection(), Query(), id);
    // Deleting the search time first, then the condition, leaves both tables empty.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_CONDITIONS")), 0);
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 0);
}
