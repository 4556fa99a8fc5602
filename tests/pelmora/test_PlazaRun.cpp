/*
 * Tests the shop plaza run. For each saved plaza page, the run fetches its shop's feed over HTTP,
 * renders the page in the plaza's encoding, and then either uploads it over FTP or writes it to a
 * local folder. PlazaRunTest points the blog base URL at a fixture HTTP server that serves
 * "/<shop>/rss" and routes the run's log, error and open-folder callbacks into lists. Its Clock
 * reads the settable FClock. Each test first stores shops and plazas in the test database, then
 * builds a run with MakeRun and drives it through Execute or TimerUpload.
 */
#include "PelmoraTestDb.h"

#include "pelmora/MarketplaceUrls.h"
#include "pelmora/ModelShop.h"
#include "pelmora/PlazaRun.h"
#include "pelmora/ShopPlaza.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"
#include "tests/servers/http/HttpFixtureServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <stop_token>

using namespace Model;
using Sys::TDateTime;
using TestFiles::ReadFile;
using TestServers::THttpFixtureServer;
using TTask = TShopPlazaRun::TTask;

namespace {

// Directory the fixture HTTP server reads its answer files from, built by pasting the build-time
// fixtures directory in front of the literal.
const QString kFixtures = QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http");
// Noon on a fixed day; the run's clock starts here, so uploaded pages and the daily mark must read
// back exactly this value.
const TDateTime kNow = TDateTime::EncodeDateTime(2024, 6, 15, 12, 0, 0);

// One server answer that serves a feed file as XML; the encoding argument tells the server how to
// encode the file, as "euc_jp" does for shop-b.
QJsonObject Feed(const char *file, const char *encoding = "utf-8")
{
    return THttpFixtureServer::Answer(QString::fromUtf8(file), QString::fromUtf8(encoding), QStringLiteral("application/xml"));
}

class PlazaRunTest : public PelmoraDbTest
{
protected:
    void SetUp() override
    {
        PelmoraDbTest::SetUp();
        // The blog base URL is process-wide and ServeFeeds overwrites it, so it is kept here and
        // put back in TearDown; otherwise a later test would keep addressing this test's stopped
        // server.
        FOldBase = GetShopBlogBaseUrl();
    }
    void TearDown() override
    {
        SetShopBlogBaseUrl(FOldBase);
        // Folders handed to OnOpenFolder belong to save-to-file runs and are never opened here, so
        // they are deleted to keep output from piling up.
        for (const QString &folder : FOpened)
            QDir(folder).removeRecursively();
        PelmoraDbTest::TearDown();
    }
    // Feeds by shop address: {"shop-a": answer, ...}.
    bool ServeFeeds(THttpFixtureServer &server, const QJsonObject &feeds)
    {
        // Turns shop keys into routes, each with a one-answer list; {"shop-a": X} becomes
        // {"/shop-a/rss": [X]}.
        QJsonObject routes;
        for (auto it = feeds.begin(); it != feeds.end(); ++it)
            routes.insert(QStringLiteral("/%1/rss").arg(it.key()), QJsonArray{it.value()});
        // On a failed start the base URL is left alone and false is returned, and callers then
        // fall back to START_HTTP_FIXTURE_SERVER.
        if (!server.Start(QJsonObject{{QStringLiteral("routes"), routes}}))
            return false;
        // Set only after Start so the base carries the port the server actually bound.
        SetShopBlogBaseUrl(server.BaseUrl());
        return true;
    }
    // With an FTP server, the shop gets that server's host, user, password and port; without one,
    // it gets placeholder values, and every test here that passes no server also replaces
    // Uploader.
    int AddShop(const QString &name, const QString &rakutenUrl, const TestServers::FtpTestServer *ftp = nullptr)
    {
        TShop shop = ftp ? TShop::New(name, ftp->Host(), ftp->User(), ftp->Password(), ftp->Port(), 1, -1)
                         : TShop::New(name, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), 21, 1, -1);
        // The run looks up the feed under this value, so it must match a key given to ServeFeeds.
        shop.RakutenUrl = rakutenUrl;
        return SaveShop(Query(), shop);
    }
    // Starts from the default plaza and overrides only shop, folder, file name and encoding; the
    // first test shows encoding 0 producing a Shift_JIS meta and encoding 2 producing a UTF-8 byte
    // order mark.
    int AddPlaza(int shopId, const QString &dir, const QString &fileName, int encoding = 0)
    {
        TShopPlaza plaza = TShopPlaza::Default();
        plaza.ShopId = shopId;
        plaza.Dir = dir;
        plaza.FileName = fileName;
        plaza.Encoding = encoding;
        return SaveShopPlaza(Query(), plaza);
    }
    std::unique_ptr<TShopPlazaRun> MakeRun()
    {
        // The run shares the fixture's connection and query, so GetShopPlazas and InTransaction
        // see what the run wrote.
        auto run = std::make_unique<TShopPlazaRun>(Connection(), Query());
        run->OnLog = [this](const QString &m) { FLog.append(m); };
        run->OnError = [this](const QString &m) { FErrors.append(m); };
        run->OnOpenFolder = [this](const QString &folder) { FOpened.append(folder); };
        // Reads FClock at each call, not once, so a test can move time between two TimerUpload
        // calls.
        run->Clock = [this] { return FClock; };
        return run;
    }
    // Reads the plaza fresh from the database; an unknown id yields TDateTime(-1), so a wrong id
    // fails any comparison against kNow.
    TDateTime LastUpload(int id)
    {
        for (const TShopPlaza &plaza : GetShopPlazas(Query()))
            if (plaza.Id() == id)
                return plaza.LastUpload;
        return TDateTime(-1);
    }

    QString FOldBase;
    QStringList FLog, FErrors, FOpened;
    TDateTime FClock = kNow;
};

} // namespace

TEST_F(PlazaRunTest, UploadAllFetchesEachFeedOnceAndSendsEveryPageToItsOwnFolder)
{
    TestServers::FtpTestServer ftp;
    RONDEL_REQUIRE_FTP_SERVER(ftp);
    // Both target folders are made beforehand; the next test shows that a page whose folder is
    // missing fails.
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("plaza"))));
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("plaza2"))));
    THttpFixtureServer http(kFixtures);
    if (!ServeFeeds(http, {{QStringLiteral("shop-a"), Feed("feed.rdf")}, {QStringLiteral("shop-b"), Feed("feed_eucjp.rdf", "euc_jp")}}))
        START_HTTP_FIXTURE_SERVER(http, QJsonObject());
    const int a = AddShop(QStringLiteral("A店"), QStringLiteral("shop-a"), &ftp);
    const int b = AddShop(QStringLiteral("B店"), QStringLiteral("shop-b"), &ftp);
    const int a1 = AddPlaza(a, QStringLiteral("/plaza"), QStringLiteral("index.html"));
    const int a2 = AddPlaza(a, QStringLiteral("/plaza2"), QStringLiteral("index.html"), 2); // same name, own folder
    const int b1 = AddPlaza(b, QStringLiteral("/plaza"), QStringLiteral("b.html"), 1);

    auto run = MakeRun();
    QList<QPair<int, int>> progress;
    run->OnProgress = [&](int position, int max) { progress.append({position, max}); };
    run->Execute(TTask::ttUpload, GetShopPlazas(Query()));

    // Shop A has two pages but its feed is requested once, and the requests follow shop order, A
    // before B.
    EXPECT_EQ(http.RequestPaths(), QStringList({QStringLiteral("/shop-a/rss"), QStringLiteral("/shop-b/rss")}));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u'\n').toStdString();
    EXPECT_EQ(FLog, QStringList({QStringLiteral("[A店]店長の部屋ページをアップロードしました。(/plaza/index.html)"),
                                 QStringLiteral("[A店]店長の部屋ページをアップロードしました。(/plaza2/index.html)"),
                                 QStringLiteral("[B店]店長の部屋ページをアップロードしました。(/plaza/b.html)")}));
    // The maximum counts pages (three), not shops, and progress moves from 0 to 3.
    EXPECT_EQ(progress.first(), qMakePair(0, 3));
    EXPECT_EQ(progress.last(), qMakePair(3, 3));

    // The encoding-0 page has CRLF line ends, body text in code page 932 bytes and a meta naming
    // Shift_JIS.
    const QByteArray sjis = ReadFile(ftp.Path(QStringLiteral("plaza/index.html")));
    EXPECT_TRUE(sjis.startsWith("<!DOCTYPE html>\r\n"));
    EXPECT_TRUE(sjis.contains(Codec::Encode(QStringLiteral("[2014年12月27日]最初の記事</a></li>\r\n"), 932)));
    EXPECT_TRUE(sjis.contains("<meta charset=\"Shift_JIS\" />"));
    const QByteArray utf8 = ReadFile(ftp.Path(QStringLiteral("plaza2/index.html")));
    EXPECT_TRUE(utf8.startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    const QByteArray euc = ReadFile(ftp.Path(QStringLiteral("plaza/b.html")));
    // Shop B's page was rendered from a feed served in another encoding and written with encoding
    // 1.
    EXPECT_TRUE(euc.contains(Codec::Encode(QStringLiteral("[2014年12月27日]日本語の題"), 20932))) << euc.toStdString();

    for (int id : {a1, a2, b1})
        EXPECT_EQ(LastUpload(id), kNow);
    // The run must leave no transaction open once the LastUpload rows are written.
    EXPECT_FALSE(Connection().InTransaction());
    // An upload run removes its own working folder and opens no folder.
    EXPECT_FALSE(QDir(run->Folder()).exists());
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(PlazaRunTest, OnePageFailingToUploadIsReportedAndTheNextStillGoes)
{
    TestServers::FtpTestServer ftp;
    RONDEL_REQUIRE_FTP_SERVER(ftp);
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("plaza"))));
    THttpFixtureServer http(kFixtures);
    if (!ServeFeeds(http, {{QStringLiteral("shop-a"), Feed("feed.rdf")}}))
        START_HTTP_FIXTURE_SERVER(http, QJsonObject());
    const int a = AddShop(QStringLiteral("A店"), QStringLiteral("shop-a"), &ftp);
    // The "/missing" folder does not exist on the FTP server, so this upload fails at the server.
    const int missing = AddPlaza(a, QStringLiteral("/missing"), QStringLiteral("index.html"));
    // A file name climbing out of its folder; the run rejects it before sending anything.
    const int unsafe = AddPlaza(a, QStringLiteral("/plaza"), QStringLiteral("../up.html"));
    const int good = AddPlaza(a, QStringLiteral("/plaza"), QStringLiteral("ok.html"));

    auto run = MakeRun();
    run->Execute(TTask::ttUpload, GetShopPlazas(Query()));
    // Two errors but three log lines: the success is only logged, while each failure is both shown
    // and logged.
    ASSERT_EQ(FErrors.size(), 2);
    ASSERT_EQ(FLog.size(), 3);
    EXPECT_TRUE(FLog[0].startsWith(QStringLiteral("[A店][店長の部屋ページエラー][/missing/index.html]"))) << FLog[0].toStdString();
    // A failure's log line is the shop, error tag and path prefix followed by the same text that
    // went to OnError, less surrounding whitespace.
    EXPECT_EQ(FLog[0].mid(QStringLiteral("[A店][店長の部屋ページエラー][/missing/index.html]").size()), FErrors[0].trimmed());
    EXPECT_EQ(FLog[1], QStringLiteral("[A店][店長の部屋ページエラー][/plaza/../up.html]パスに無効な文字が含まれています"));
    EXPECT_EQ(FLog[2], QStringLiteral("[A店]店長の部屋ページをアップロードしました。(/plaza/ok.html)"));
    // Failed pages keep the default LastUpload; only the page that went up gets the clock's time.
    EXPECT_EQ(LastUpload(missing), TShopPlaza::LAST_UPLOAD());
    EXPECT_EQ(LastUpload(unsafe), TShopPlaza::LAST_UPLOAD());
    EXPECT_EQ(LastUpload(good), kNow);
    // Nothing was written to the server root, which is where "/plaza/../up.html" would have
    // landed.
    EXPECT_FALSE(QFile::exists(ftp.Path(QStringLiteral("up.html"))));
    // All three pages belong to one shop, so one feed fetch serves them all.
    EXPECT_EQ(http.Requests().size(), 1);

    // The same from the timer: logged, never shown.
    FErrors.clear();
    FLog.clear();
    // With the third argument true, failures are only logged, never shown, and all three outcomes
    // still reach the log.
    run->Execute(TTask::ttUpload, GetShopPlazas(Query()), true);
    EXPECT_TRUE(FErrors.isEmpty());
    EXPECT_EQ(FLog.size(), 3);
}

TEST_F(PlazaRunTest, FeedFailureEndsTheRunAndTheDailyMarkIsWrittenAnyway)
{
    THttpFixtureServer http(kFixtures);
    if (!ServeFeeds(http, {{QStringLiteral("shop-a"), THttpFixtureServer::Body(QStringLiteral("down"), 500)},
                           {QStringLiteral("shop-b"), Feed("feed.rdf")}}))
        START_HTTP_FIXTURE_SERVER(http, QJsonObject());
    const int a = AddShop(QStringLiteral("A店"), QStringLiteral("shop-a"));
    const int b = AddShop(QStringLiteral("B店"), QStringLiteral("shop-b"));
    AddPlaza(a, QStringLiteral("/plaza"), QStringLiteral("a.html"));
    const int bPage = AddPlaza(b, QStringLiteral("/plaza"), QStringLiteral("b.html"));
    auto run = MakeRun();
    QStringList uploads;
    // Records the shop of each upload instead of using FTP, so these shops need no server.
    run->Uploader = [&](const TShop &shop, const QString &, const QString &) { uploads.append(shop.Name); };

    run->Execute(TTask::ttUpload, GetShopPlazas(Query()));
    // In a manual run, the first feed failure is shown as the HTTP status line and ends the run,
    // so shop B is neither fetched nor uploaded.
    EXPECT_EQ(FErrors, QStringList({QStringLiteral("HTTP/1.1 500 Internal Server Error")}));
    EXPECT_TRUE(FLog.isEmpty());
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(http.RequestPaths(), QStringList({QStringLiteral("/shop-a/rss")}));
    // The working folder is removed on the failure path as well.
    EXPECT_FALSE(QDir(run->Folder()).exists());

    // The timer: due at 12:00 for hour 9, the mark goes in first, the failure is only logged.
    FErrors.clear();
    FClock = kNow;
    // At 12:00 with hour 9 and no mark for today, the upload is due, so TimerUpload returns true
    // even though the feed fails.
    EXPECT_TRUE(run->TimerUpload(9));
    EXPECT_TRUE(FErrors.isEmpty());
    EXPECT_EQ(FLog, QStringList({QStringLiteral("[A店][店長の部屋ページエラー][/plaza/a.html]HTTP/1.1 500 Internal Server Error")}));
    // The daily mark carries the clock's time although the run failed, so a failing feed is not
    // retried on every tick.
    EXPECT_EQ(ReadRakutenShopPlazaLastUpload(Query()), kNow);
    EXPECT_EQ(LastUpload(bPage), TShopPlaza::LAST_UPLOAD());
    // Done for today: the next tick does nothing.
    const qsizetype requests = http.Requests().size();
    // One hour later, 13:00 on the same day: the mark already covers today, so nothing is fetched.
    FClock = TDateTime(kNow.Value + 1.0 / 24);
    EXPECT_FALSE(run->TimerUpload(9));
    EXPECT_EQ(http.Requests().size(), requests);
    // Before the hour nothing happens either, even on a new day.
    FClock = TDateTime(kNow.Value + 1.0 - 4.0 / 24);
    EXPECT_FALSE(run->TimerUpload(9));
}

TEST_F(PlazaRunTest, SaveFileMakesThePagesAndOpensTheFolder)
{
    THttpFixtureServer http(kFixtures);
    if (!ServeFeeds(http, {{QStringLiteral("shop-a"), Feed("feed.rdf")}}))
        START_HTTP_FIXTURE_SERVER(http, QJsonObject());
    const int a = AddShop(QStringLiteral("A店"), QStringLiteral("shop-a"));
    const int id = AddPlaza(a, QStringLiteral("/plaza"), QStringLiteral("index.html"), 2);
    auto run = MakeRun();
    int uploads = 0;
    run->Uploader = [&](const TShop &, const QString &, const QString &) { ++uploads; };

    run->Execute(TTask::ttSaveFile, GetShopPlazas(Query()));
    ASSERT_EQ(FOpened.size(), 1);
    // The saved page is named by its index, "0000.html", not by the plaza's file name.
    EXPECT_EQ(QDir(FOpened[0]).entryList(QDir::Files), QStringList({QStringLiteral("0000.html")}));
    EXPECT_TRUE(ReadFile(QDir(FOpened[0]).filePath(QStringLiteral("0000.html"))).startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    EXPECT_EQ(uploads, 0);
    // Saving to a file neither uploads nor sets LastUpload nor logs.
    EXPECT_EQ(LastUpload(id), TShopPlaza::LAST_UPLOAD());
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(PlazaRunTest, StopEndsTheRunBeforeTheNextPage)
{
    THttpFixtureServer http(kFixtures);
    if (!ServeFeeds(http, {{QStringLiteral("shop-a"), Feed("feed.rdf")}, {QStringLiteral("shop-b"), Feed("feed.rdf")}}))
        START_HTTP_FIXTURE_SERVER(http, QJsonObject());
    const int a = AddShop(QStringLiteral("A店"), QStringLiteral("shop-a"));
    const int b = AddShop(QStringLiteral("B店"), QStringLiteral("shop-b"));
    AddPlaza(a, QStringLiteral("/plaza"), QStringLiteral("a.html"));
    AddPlaza(b, QStringLiteral("/plaza"), QStringLiteral("b.html"));
    AddPlaza(b, QStringLiteral("/plaza"), QStringLiteral("c.html"));
    auto run = MakeRun();
    QStringList uploads;
    run->Uploader = [&](const TShop &, const QString &file, const QString &) { uploads.append(QFileInfo(file).fileName()); };
    std::stop_source stop;
    run->StopToken = stop.get_token();
    // Position 1 is reported after shop A's page, so the stop is requested before shop B's feed is
    // fetched.
    run->OnProgress = [&stop](int position, int) {
        if (position == 1)
            stop.request_stop();
    };
    run->Execute(TTask::ttSaveFile, GetShopPlazas(Query()));
    // The stop came before B's feed: the fetch is not sent, no folder is opened, and the
    // folder nobody sees is not left behind.
    EXPECT_EQ(http.Requests().size(), 1);
    EXPECT_TRUE(FOpened.isEmpty());
    EXPECT_FALSE(QDir(run->Folder()).exists());

    // The next run comes with a token of its own, stopped in the same place.
    stop = std::stop_source();
    run->StopToken = stop.get_token();
    // The upload run stops after the first page in the same way, so only a.html is sent.
    run->Execute(TTask::ttUpload, GetShopPlazas(Query()));
    EXPECT_EQ(uploads, QStringList({QStringLiteral("a.html")}));
    EXPECT_FALSE(QDir(run->Folder()).exists());
}

TEST_F(PlazaRunTest, StopOfTheTokenBeforeTheRunBeganFetchesAndSendsNothing)
{
    THttpFixtureServer http(kFixtures);
    if (!ServeFeeds(http, {{QStringLiteral("shop-a"), Feed("feed.rdf")}}))
        START_HTTP_FIXTURE_SERVER(http, QJsonObject());
    AddPlaza(AddShop(QStringLiteral("A店"), QStringLiteral("shop-a")), QStringLiteral("/plaza"), QStringLiteral("a.html"));
    std::stop_source stop;
    // The token is stopped before Execute is ever called, so the run must check it before its
    // first fetch.
    stop.request_stop();
    auto run = MakeRun();
    run->StopToken = stop.get_token();
    int uploads = 0;
    run->Uploader = [&](const TShop &, const QString &, const QString &) { ++uploads; };
    run->Execute(TTask::ttUpload, GetShopPlazas(Query()));
    EXPECT_TRUE(http.Requests().isEmpty());
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(FLog.isEmpty());
}

