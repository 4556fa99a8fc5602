/*
 * Tests TBannerUpload, which builds each shop page from its current banners, sends it to the
 * shop's FTP server and records the sent banner ids as upload history. BannerUploadTest adds shops
 * that point at FtpTestServer, pages with a fixed template, and linked banners. MakeUpload routes
 * the log into FLog and the clock into FClock, so a test moves time by setting FClock. Other tests
 * replace Uploader or watch OnProgress and StopToken to check error lines, temporary-folder
 * failures and stopping, without a real transfer.
 */
#include "PelmoraTestDb.h"

#include "pelmora/BannerUpload.h"
#include "pelmora/ModelBanner.h"
#include "pelmora/ModelShop.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "shared/Ftp.h"
#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <optional>
#include <stop_token>

using namespace Model;
using Sys::TDateTime;
using TestFiles::ReadFile;

namespace {

// This is only the starting value of FClock, which the upload reads through its Clock instead of
// the system clock.
const TDateTime kNow = TDateTime::EncodeDateTime(2024, 6, 15, 12, 0, 0);
TDateTime Hours(double hours) { return TDateTime(kNow.Value + hours / 24.0); }

class BannerUploadTest : public PelmoraDbTest
{
protected:
    int AddShop(const QString &name, bool withFtp = true)
    {
        // A shop without FTP keeps an empty host, user and password and port 21. Tests using such
        // shops either replace Uploader or expect an error line.
        TShop shop = withFtp ? TShop::New(name, FServer.Host(), FServer.User(), FServer.Password(), FServer.Port(), 1, -1)
                             : TShop::New(name, QString(), QString(), QString(), 21, 1, -1);
        return SaveShop(Query(), shop);
    }
    int AddPage(int shopId, const QString &name, const QString &fileName, const QString &dir = QStringLiteral("/banner"),
                int encoding = 0)
    {
        TShopPage page = TShopPage::Default(shopId);
        page.Name = name;
        page.FileName = fileName;
        page.Dir = dir;
        page.Encoding = encoding;
        page.Template = QStringLiteral("<p><#BANNER></p>");
        return SaveShopPage(Query(), page);
    }
    int AddBanner(const QString &html, TDateTime begin, TDateTime end, const QList<int> &pages)
    {
        const int id = SaveBanner(Query(), TBanner::New(html, 1, begin, end, html, -1));
        SaveShopPagesBanners(Connection(), id, pages);
        return id;
    }
    // Both handlers capture this, so the returned upload must not outlive the fixture. A later
    // change to FClock is seen by the next run.
    TBannerUpload MakeUpload()
    {
        TBannerUpload upload(Connection(), Query());
        upload.OnLog = [this](const QString &m) { FLog.append(m); };
        upload.Clock = [this] { return FClock; };
        return upload;
    }
    QString History(int pageId)
    {
        // Gives an empty string both when no row exists and when an empty list was saved.
        return Scalar(QStringLiteral("select BANNER_ID from UPLOAD_HISTORY where SHOP_PAGE_ID=:ID"), {{QStringLiteral("ID"), pageId}})
            .toString();
    }
    QStringList Stores() { return FServer.Commands({QStringLiteral("STOR")}); }

    TestServers::FtpTestServer FServer;
    TDateTime FClock = kNow;
    QStringList FLog;
};

} // namespace

TEST_F(BannerUploadTest, TimerUploadsChangedPagesOnceAndWritesHistoryAfterTheTransfer)
{
    RONDEL_REQUIRE_FTP_SERVER(FServer);
    // The pages' Dir /banner must exist under the server's root before anything is uploaded.
    ASSERT_TRUE(QDir().mkpath(FServer.Path(QStringLiteral("banner"))));
    const int shop = AddShop(QStringLiteral("A店"));
    const int p1 = AddPage(shop, QStringLiteral("トップ"), QStringLiteral("top.html"));
    const int p2 = AddPage(shop, QStringLiteral("サイド"), QStringLiteral("side.html"));
    // sale ends at Hours(1) and always at Hours(48), so moving the clock to Hours(2) ends only
    // sale.
    const int sale = AddBanner(QStringLiteral("<b>セール</b>"), Hours(-24), Hours(1), {p1, p2});
    const int always = AddBanner(QStringLiteral("<i>定番</i>"), Hours(-24), Hours(48), {p1});

    TBannerUpload upload = MakeUpload();
    upload.UploadBanner(false);
    EXPECT_EQ(FLog, QStringList({QStringLiteral("[A店][トップ]バナーページをアップロードしました。"),
                                 QStringLiteral("[A店][サイド]バナーページをアップロードしました。")}));
    // An encoding 0 page is compared with Codec::Encode output of the expected text, not with raw
    // bytes.
    EXPECT_EQ(ReadFile(FServer.Path(QStringLiteral("banner/top.html"))),
              Codec::Encode(QStringLiteral("<p><b>セール</b><i>定番</i></p>\r\n"), 932));
    // The history lists ids in the page's banner order, sale before always.
    EXPECT_EQ(History(p1), QStringLiteral("%1,%2").arg(sale).arg(always));
    EXPECT_EQ(History(p2), QString::number(sale));
    // Text transfer to a temporary name, then renamed.
    EXPECT_TRUE(FServer.Commands().contains(QStringLiteral("TYPE A")));
    // Each STOR goes to a 17-digit .tmp name, and the following RNTO gives the page its file name.
    static const QRegularExpression temporary(QStringLiteral("^STOR \\d{17}\\.tmp$"));
    for (const QString &store : Stores())
        EXPECT_TRUE(temporary.match(store).hasMatch()) << store.toStdString();
    EXPECT_EQ(FServer.Commands({QStringLiteral("RNTO")}),
              QStringList({QStringLiteral("RNTO top.html"), QStringLiteral("RNTO side.html")}));

    // Nothing changed: nothing is sent, nothing logged.
    FLog.clear();
    FServer.ClearLog();
    // The histories now match the current banners, so a run without force sends and logs nothing.
    upload.UploadBanner(false);
    EXPECT_TRUE(FLog.isEmpty());
    EXPECT_TRUE(FServer.Commands().isEmpty());

    // The sale ends: both pages that showed it go up again.
    FClock = Hours(2);
    // At Hours(2) sale has ended: p1 now shows only always and p2 nothing, so both differ from
    // their history and are sent again.
    upload.UploadBanner(false);
    EXPECT_EQ(FLog.size(), 2);
    EXPECT_EQ(History(p1), QString::number(always));
    EXPECT_EQ(History(p2), QString());
    // A page with no banner still keeps the template's surroundings and the final CR LF.
    EXPECT_EQ(ReadFile(FServer.Path(QStringLiteral("banner/side.html"))), QByteArray("<p></p>\r\n"));
}

TEST_F(BannerUploadTest, FailedPageIsLoggedAndTriedAgainOnTheNextTick)
{
    RONDEL_REQUIRE_FTP_SERVER(FServer);
    ASSERT_TRUE(QDir().mkpath(FServer.Path(QStringLiteral("banner"))));
    const int shop = AddShop(QStringLiteral("A店"));
    // /missing does not exist on the server, so this page's transfer fails while the next page
    // still goes up.
    const int broken = AddPage(shop, QStringLiteral("壊れ"), QStringLiteral("x.html"), QStringLiteral("/missing"));
    const int good = AddPage(shop, QStringLiteral("良い"), QStringLiteral("y.html"));
    AddBanner(QStringLiteral("b"), Hours(-1), Hours(1), {broken, good});

    TBannerUpload upload = MakeUpload();
    upload.UploadBanner(false);
    ASSERT_EQ(FLog.size(), 2);
    // The error line starts with the shop name, the page name and the error tag, followed by some
    // message text.
    EXPECT_TRUE(FLog[0].startsWith(QStringLiteral("[A店][壊れ][バナーエラー]"))) << FLog[0].toStdString();
    EXPECT_GT(FLog[0].size(), QStringLiteral("[A店][壊れ][バナーエラー]").size());
    EXPECT_EQ(FLog[1], QStringLiteral("[A店][良い]バナーページをアップロードしました。"));
    // No history is written for the failed page, so the next run retries it. The good page is not
    // retried because its history now matches.
    EXPECT_EQ(Count(QStringLiteral("UPLOAD_HISTORY"), QStringLiteral("SHOP_PAGE_ID=%1").arg(broken)), 0);
    EXPECT_TRUE(QFile::exists(FServer.Path(QStringLiteral("banner/y.html"))));

    FLog.clear();
    upload.UploadBanner(false);
    ASSERT_EQ(FLog.size(), 1);
    EXPECT_TRUE(FLog[0].startsWith(QStringLiteral("[A店][壊れ][バナーエラー]")));
}

TEST_F(BannerUploadTest, ForcedRunSendsEveryPageAndLogsShopsWithoutFtp)
{
    RONDEL_REQUIRE_FTP_SERVER(FServer);
    ASSERT_TRUE(QDir().mkpath(FServer.Path(QStringLiteral("banner"))));
    const int shop = AddShop(QStringLiteral("A店"));
    const int page = AddPage(shop, QStringLiteral("P"), QStringLiteral("sub\\page.html"), QStringLiteral("/banner"), 2);
    const int noFtp = AddShop(QStringLiteral("B店"), false);
    AddPage(noFtp, QStringLiteral("Q"), QStringLiteral("q.html"));
    // An empty history matches this page's empty banner list, so the page is uploaded only because
    // of force.
    SaveUploadHistory(Connection(), page, {}); // unchanged since the last upload

    TBannerUpload upload = MakeUpload();
    upload.UploadBanner(true);
    ASSERT_EQ(FLog.size(), 2);
    EXPECT_EQ(FLog[0], QStringLiteral("[A店][P]バナーページをアップロードしました。"));
    // The shop without FTP gets an error line, and the run goes on.
    EXPECT_TRUE(FLog[1].startsWith(QStringLiteral("[B店][Q][バナーエラー]"))) << FLog[1].toStdString();
    // The folder part of the file name stays local: the page arrives under its own name.
    EXPECT_EQ(ReadFile(FServer.Path(QStringLiteral("banner/page.html"))), QByteArray("\xEF\xBB\xBF<p></p>\r\n"));
}

TEST_F(BannerUploadTest, PageFileNamesLeavingTheWorkingFolderAreRefused)
{
    const int shop = AddShop(QStringLiteral("A店"), false);
    const int page = AddPage(shop, QStringLiteral("P"), QStringLiteral("../escape.html"));
    AddBanner(QStringLiteral("b"), Hours(-1), Hours(1), {page});
    TBannerUpload upload = MakeUpload();
    int uploads = 0;
    // The stub only counts calls; a refused file name must never reach it.
    upload.Uploader = [&](const TShop &, const QString &, const QString &) { ++uploads; };

    // A forced run stops with the error; the timer's run logs it and goes on.
    EXPECT_THROW(upload.UploadBanner(true), EArgumentException);
    EXPECT_TRUE(FLog.isEmpty());
    upload.UploadBanner(false);
    ASSERT_EQ(FLog.size(), 1);
    EXPECT_EQ(FLog[0], QStringLiteral("[A店][P][バナーエラー]パスに無効な文字が含まれています"));
    EXPECT_EQ(uploads, 0);
    // No escape.html was written into the temporary folder above the working folder.
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath(QStringLiteral("escape.html"))));
}

TEST_F(BannerUploadTest, MakePagesWritesEveryPageInItsEncodingWithSafeNames)
{
    const int shop = AddShop(QStringLiteral("A店"), false);
    const int p = AddPage(shop, QStringLiteral("P"), QStringLiteral("ignored.html"), QStringLiteral("/banner"), 2);
    AddPage(shop, QStringLiteral("Q"), QStringLiteral("ignored.html"), QStringLiteral("/banner"), 1);
    const int odd = AddShop(QStringLiteral("x/y:z"), false);
    AddPage(odd, QStringLiteral("..\\*?\"<>|"), QStringLiteral("f.html"));
    AddBanner(QStringLiteral("日本"), Hours(-1), Hours(1), {p});

    QTemporaryDir out;
    TBannerUpload upload = MakeUpload();
    // MakePages writes one file per page into the given folder, named shop_page.html, ignoring
    // FileName. It neither logs nor writes history.
    const QStringList files = upload.MakePages(out.path());
    EXPECT_EQ(files, QStringList({out.filePath(QStringLiteral("A店_P.html")), out.filePath(QStringLiteral("A店_Q.html")),
                                  out.filePath(QStringLiteral("x_y_z_.._______.html"))}));
    EXPECT_EQ(ReadFile(files[0]), QByteArray("\xEF\xBB\xBF<p>\xE6\x97\xA5\xE6\x9C\xAC</p>\r\n"));
    // Page Q has encoding 1 and no banners, so only the bare template remains.
    EXPECT_EQ(ReadFile(files[1]), QByteArray("<p></p>\r\n"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Count(QStringLiteral("UPLOAD_HISTORY")), 0);
    EXPECT_TRUE(FLog.isEmpty());
}

TEST_F(BannerUploadTest, TimerRunLogsAShopWithoutWorkingFolderAndGoesOnWithTheNextShop)
{
    int uploads = 0;
    const int a = AddShop(QStringLiteral("A店"), false);
    const int b = AddShop(QStringLiteral("B店"), false);
    const int pageA = AddPage(a, QStringLiteral("P"), QStringLiteral("p.html"));
    const int pageB = AddPage(b, QStringLiteral("Q"), QStringLiteral("q.html"));
    AddBanner(QStringLiteral("b"), Hours(-1), Hours(1), {pageA, pageB});

    // A file where the temporary folder should be: no folder can be made in it.
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    // TMPDIR set while a step should fail.
    std::optional<TestFiles::TScopedEnv> tmp;
    TBannerUpload upload = MakeUpload();
    upload.Uploader = [&](const TShop &, const QString &, const QString &) { ++uploads; };
    QList<int> progress;
    // The first shop finds no temporary folder; the second does.
    upload.OnProgress = [&](int position, int) {
        progress << position;
        if (position == 0)
            tmp.emplace("TMPDIR", notAFolder.fileName());
        else
            tmp.reset();
    };
    upload.UploadBanner(false);
    ASSERT_EQ(FLog.size(), 2) << FLog.join(u'\n').toStdString();
    // The folder error names only the shop, since no page was reached.
    EXPECT_EQ(FLog[0], QStringLiteral("[A店][バナーエラー]一時フォルダーを作成できません。"));
    EXPECT_EQ(FLog[1], QStringLiteral("[B店][Q]バナーページをアップロードしました。"));
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(progress, QList<int>({0, 1, 2}));

    // The forced run of the command still ends with the exception.
    FLog.clear();
    const TestFiles::TScopedEnv again("TMPDIR", notAFolder.fileName());
    TBannerUpload forced = MakeUpload();
    forced.Uploader = upload.Uploader;
    // With force, the same temporary-folder failure is thrown as EInOutError instead of being
    // logged.
    EXPECT_THROW(forced.UploadBanner(true), EInOutError);
}

TEST_F(BannerUploadTest, StopEndsTheRunWithoutLoggingTheAbortedPageOrWritingItsHistory)
{
    const int shop = AddShop(QStringLiteral("A店"), false);
    const int first = AddPage(shop, QStringLiteral("P1"), QStringLiteral("p1.html"));
    const int second = AddPage(shop, QStringLiteral("P2"), QStringLiteral("p2.html"));
    const int other = AddPage(AddShop(QStringLiteral("B店"), false), QStringLiteral("Q"), QStringLiteral("q.html"));
    AddBanner(QStringLiteral("b"), Hours(-1), Hours(1), {first, second, other});

    struct Case
    {
        const char *Name;
        bool StopBeforeRun;
    };
    // A stop before the run means no transfer at all. A stop during the first transfer means only
    // p1.html is tried.
    for (const Case &c : {Case{"StopBeforeTheRun", true}, Case{"StopDuringTheFirstTransfer", false}}) {
        SCOPED_TRACE(c.Name);
        FLog.clear();
        std::stop_source stop;
        QStringList sent;
        TBannerUpload upload = MakeUpload();
        upload.StopToken = stop.get_token();
        // A transfer that sees the stop is aborted, as the FTP client does.
        upload.Uploader = [&](const TShop &, const QString &file, const QString &) {
            sent << QFileInfo(file).fileName();
            stop.request_stop();
            throw FTP::EFtpAborted(QStringLiteral("aborted"));
        };
        if (c.StopBeforeRun)
            stop.request_stop();
        for (bool force : {false, true})
            upload.UploadBanner(force);
        EXPECT_TRUE(FLog.isEmpty()) << FLog.join(u'\n').toStdString();
        EXPECT_EQ(sent, c.StopBeforeRun ? QStringList() : QStringList{QStringLiteral("p1.html")});
        EXPECT_EQ(Count(QStringLiteral("UPLOAD_HISTORY")), 0);
    }
}
