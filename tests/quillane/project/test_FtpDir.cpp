/*
 * Tests the FTP folder engine in two layers: first the free functions that sort, convert and look
 * up listing items, then TFtpDir run against a local test FTP server. Each TFtpDir gets the
 * fixture's config pointer and recording callbacks through Attach before Run. The fixture fields
 * FAnswer and FTypedName decide what the overwrite and file-name questions reply. Upload tests
 * queue files with AddUploadFile, run once, and then check IsSucceeded, the files on the server
 * and the server's command log. Browse tests call Run with nothing queued and then navigate with
 * SelectFolder, OpenFolder and MoveUp, checking the shown path, names and history.
 */
#include "quillane/project/FtpDir.h"

#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"
#include "tests/servers/silent/SilentListener.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using TestFiles::ReadFile;
using TestFiles::WriteFile;
using TestServers::FtpTestServer;

namespace {

// Builds a TFtpItem dated on the given day of one fixed month, so date order can be driven by the
// day alone; size defaults to zero and permissions to a null string.
TFtpItem Item(const QString &name, bool dir, qint64 size = 0, const QString &perm = QString(), int day = 1)
{
    return {name, Sys::TDateTime::EncodeDate(2026, 1, day), size, perm, dir};
}

// Reduces items to their names in order, so a whole sort result can be checked in one assertion.
QStringList Names(const std::vector<TFtpItem> &items)
{
    QStringList names;
    for (const TFtpItem &item : items)
        names.append(item.Name);
    return names;
}

// Column 0 puts folders first, then compares names by UTF-16 code unit without folding case: 'B'
// (0x42) < '_' (0x5F) < 'b' (0x62) < 'あ' (0x3042), and "Adir" < "zdir".
TEST(FtpItems, SortPutsFoldersFirstThenOrdinalNames)
{
    std::vector<TFtpItem> items{Item("b.html", false), Item("zdir", true), Item("B.html", false),
                                Item("Adir", true), Item(QStringLiteral("あ.html"), false), Item("_x", false)};
    SortFtpItems(items, 0);
    EXPECT_EQ(Names(items), QStringList({"Adir", "zdir", "B.html", "_x", "b.html", QStringLiteral("あ.html")}));
}

// Column 2 sorts by size with folders still first; the sort is stable, so d2 stays before d1 (both
// 4096) and small before same (both 10).
TEST(FtpItems, SortBySizeKeepsTheListedOrderOfEqualKeys)
{
    std::vector<TFtpItem> items{Item("big", false, 300),  Item("d2", true, 4096), Item("small", false, 10),
                                Item("d1", true, 4096),   Item("mid", false, 20), Item("same", false, 10)};
    SortFtpItems(items, 2);
    EXPECT_EQ(Names(items), QStringList({"d2", "d1", "small", "same", "mid", "big"}));
}

// Column 1 orders by date (days 1, 2, 3 give a, b, c). Column 3 compares the permission text:
// "-r--" < "-rw-" because '-' < 'w', and "-rw-r" < "-rwxr" because '-' < 'x', giving b, c, a.
TEST(FtpItems, SortByDateAndPermissions)
{
    std::vector<TFtpItem> items{Item("c", false, 0, "-rw-r--r--", 3), Item("a", false, 0, "-rwxr-xr-x", 1),
                                Item("b", false, 0, "-r--r--r--", 2)};
    SortFtpItems(items, 1);
    EXPECT_EQ(Names(items), QStringList({"a", "b", "c"}));
    SortFtpItems(items, 3);
    EXPECT_EQ(Names(items), QStringList({"b", "c", "a"}));
}

// Columns 4 and -1 are outside the sortable range: the listed order stays, and the folder is not
// even moved first.
TEST(FtpItems, SortByAnotherColumnLeavesTheOrder)
{
    std::vector<TFtpItem> items{Item("b", false), Item("dir", true), Item("a", false)};
    SortFtpItems(items, 4);
    SortFtpItems(items, -1);
    EXPECT_EQ(Names(items), QStringList({"b", "dir", "a"}));
}

// ToFtpItems drops "." and ".." and keeps the remaining entries in listed order.
TEST(FtpItems, ListingBecomesItemsWithoutDotEntries)
{
    QList<FTP::TFtpListItem> listing;
    listing.append({".", {}, 0, "drwxr-xr-x", FTP::TFtpItemType::Directory});
    listing.append({"..", {}, 0, "drwxr-xr-x", FTP::TFtpItemType::Directory});
    listing.append({"html", Sys::TDateTime::EncodeDateTime(2026, 2, 3, 4, 5, 6), 4096, "drwxr-xr-x",
                    FTP::TFtpItemType::Directory});
    listing.append({"link", {}, 7, "lrwxrwxrwx", FTP::TFtpItemType::Link});
    listing.append({"order.html", Sys::TDateTime::EncodeDateTime(2026, 12, 31, 23, 59, 0), 12345, "-rw-r--r--",
                    FTP::TFtpItemType::File});
    const std::vector<TFtpItem> items = ToFtpItems(listing);
    ASSERT_EQ(Names(items), QStringList({"html", "link", "order.html"}));
    EXPECT_TRUE(items[0].IsDirectory);
    // DisplayTexts gives the name, the date as yyyy/MM/dd HH:mm:ss, "<DIR>" in place of a folder's
    // size, and the permissions. ImageIndex is 1 for a folder and 2 for a file.
    EXPECT_FALSE(items[1].IsDirectory); // a link is no folder
    EXPECT_EQ(items[0].DisplayTexts(), QStringList({"html", "2026/02/03 04:05:06", "<DIR>", "drwxr-xr-x"}));
    EXPECT_EQ(items[2].DisplayTexts(), QStringList({"order.html", "2026/12/31 23:59:00", "12345", "-rw-r--r--"}));
    EXPECT_EQ(items[0].ImageIndex(), 1);
    EXPECT_EQ(items[2].ImageIndex(), 2);
}

// A match needs the exact name, case included, and the same directory flag: a folder named
// order.html is not a file named order.html.
TEST(FtpItems, ExistsMatchesNameExactlyAndKind)
{
    const std::vector<TFtpItem> items{Item("order.html", true), Item("Order.rss", false)};
    EXPECT_TRUE(ExistsFtpItem(items, "order.html", true));
    EXPECT_FALSE(ExistsFtpItem(items, "order.html", false));
    EXPECT_FALSE(ExistsFtpItem(items, "order.rss", false));
    EXPECT_TRUE(ExistsFtpItem(items, "Order.rss", false));
}

// The engine against a real server, with recording callbacks.
class FtpDirTest : public ::testing::Test
{
protected:
    // The local page and feed end in CR LF so the text-mode transfer can be compared byte for
    // byte, and the server's www folder is made so uploads to /www have a target.
    void SetUp() override
    {
        RONDEL_REQUIRE_FTP_SERVER(FServer);
        ASSERT_TRUE(FLocal.isValid());
        FConfig = FTP::TFtpConfig::New(true, FServer.Host(), FServer.User(), FServer.Password(), "/www",
                                       FServer.Port(), true, true);
        FPage = FLocal.filePath("order.html");
        FFeed = FLocal.filePath("order.rss");
        WriteFile(FPage, "<html>new page</html>\r\n");
        WriteFile(FFeed, "<rss>new feed</rss>\r\n");
        QDir().mkpath(FServer.Path("www"));
    }

    // The config is passed as a pointer to the fixture's member, so later changes to FConfig, and
    // SetDirHtml on the engine, act on the same object.
    void Attach(TFtpDir &dir)
    {
        dir.SetFtpConfig(&FConfig);
        TFtpDir::TCallbacks callbacks;
        callbacks.OnLog = [this](const QString &text) { FLog.append(text); };
        callbacks.OnError = [this](const QString &text) { FErrors.append(text); };
        callbacks.OnDirectory = [this](const QString &path, const std::vector<TFtpItem> &items,
                                       const QStringList &history) {
            FShownPath = path;
            FShownNames = Names(items);
            FShownHistory = history;
        };
        callbacks.AskOverwrite = [this](const QString &text) {
            FQuestions.append(text);
            return FAnswer;
        };
        // A null FTypedName makes the question return false, which the tests use as a cancel; an
        // empty but non-null string would count as typed.
        callbacks.AskFileName = [this](QString &name) {
            ++FNameAsked;
            name = FTypedName;
            return !FTypedName.isNull();
        };
        dir.SetCallbacks(callbacks);
    }

    // Queues the page and then the feed into one remote folder, runs both in a single run, and
    // returns whether the whole queue succeeded.
    bool UploadPageAndFeed(const QString &remoteDir = "/www")
    {
        TFtpDir dir;
        Attach(dir);
        dir.AddUploadFile(remoteDir, FPage, "order.html");
        dir.AddUploadFile(remoteDir, FFeed, "order.rss");
        dir.Run();
        return dir.IsSucceeded();
    }

    FtpTestServer FServer;
    QTemporaryDir FLocal;
    FTP::TFtpConfig FConfig;
    QString FPage;
    QString FFeed;
    QStringList FLog;
    QStringList FErrors;
    QStringList FQuestions;
    TFtpDir::TAnswer FAnswer = TFtpDir::TAnswer::Yes;
    QString FTypedName;
    int FNameAsked = 0;
    QString FShownPath;
    QStringList FShownNames;
    QStringList FShownHistory;
};

// The expected command order is one TYPE A, then for each file a STOR to a name ending in .tmp, an
// RNFR of that name and an RNTO to the final name: 1 + 2 × 3 = 7 commands, so index 6 is the
// feed's RNTO.
TEST_F(FtpDirTest, UploadsPageAndFeedAsTextThroughATemporaryName)
{
    EXPECT_TRUE(UploadPageAndFeed());
    EXPECT_EQ(ReadFile(FServer.Path("www/order.html")), "<html>new page</html>\r\n");
    EXPECT_EQ(ReadFile(FServer.Path("www/order.rss")), "<rss>new feed</rss>\r\n");
    EXPECT_TRUE(FQuestions.isEmpty());
    EXPECT_TRUE(FErrors.isEmpty());
    EXPECT_EQ(FLog, QStringList({QStringLiteral("order.htmlをアップロードしました。"),
                                 QStringLiteral("order.rssをアップロードしました。")}));
    const QStringList transfer = FServer.Commands({"TYPE", "STOR", "RNFR", "RNTO"});
    ASSERT_EQ(transfer.size(), 7);
    EXPECT_EQ(transfer[0], "TYPE A");
    EXPECT_TRUE(transfer[1].startsWith("STOR ") && transfer[1].endsWith(".tmp"));
    // mid(5) strips "STOR " so the temporary name can be compared with the RNFR argument.
    EXPECT_EQ(transfer[2], "RNFR " + transfer[1].mid(5));
    EXPECT_EQ(transfer[3], "RNTO order.html");
    EXPECT_EQ(transfer[6], "RNTO order.rss");
    // After the uploads the engine shows the target folder's listing through OnDirectory.
    EXPECT_EQ(FShownPath, "/www");
}

// The expected outcome for one overwrite answer: the run's result, the server page afterwards, and
// whether the feed was still sent.
struct AnswerCase
{
    const char *Name;
    TFtpDir::TAnswer Answer;
    bool Succeeded;
    QByteArray PageAfter;
    bool FeedSent;
};

class FtpDirOverwriteTest : public FtpDirTest, public ::testing::WithParamInterface<AnswerCase>
{
};

// Only the page exists beforehand, so exactly one question is asked. No keeps the old page and
// goes on to the feed, while Cancel ends the whole queue as a failure before the feed is sent.
TEST_P(FtpDirOverwriteTest, AsksOnceForTheExistingPage)
{
    WriteFile(FServer.Path("www/order.html"), "old page");
    FAnswer = GetParam().Answer;
    EXPECT_EQ(UploadPageAndFeed(), GetParam().Succeeded);
    EXPECT_EQ(FQuestions, QStringList{QStringLiteral("order.htmlは既に存在します。\n上書きしますか？")});
    EXPECT_EQ(ReadFile(FServer.Path("www/order.html")), GetParam().PageAfter);
    EXPECT_EQ(QFile::exists(FServer.Path("www/order.rss")), GetParam().FeedSent);
    // Cancel fails without a message.
    EXPECT_TRUE(FErrors.isEmpty());
}

// The name function makes each case's Name field its test name.
INSTANTIATE_TEST_SUITE_P(
    FtpDir, FtpDirOverwriteTest,
    ::testing::Values(AnswerCase{"Yes", TFtpDir::TAnswer::Yes, true, "<html>new page</html>\r\n", true},
                      AnswerCase{"No", TFtpDir::TAnswer::No, true, "old page", true},
                      AnswerCase{"Cancel", TFtpDir::TAnswer::Cancel, false, "old page", false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FtpDirTest, WithoutTheQuestionExistingFilesAreReplaced)
{
    // With IsOverride off, no question is asked and an existing file is replaced.
    FConfig.SetIsOverride(false);
    WriteFile(FServer.Path("www/order.html"), "old page");
    EXPECT_TRUE(UploadPageAndFeed());
    EXPECT_TRUE(FQuestions.isEmpty());
    EXPECT_EQ(ReadFile(FServer.Path("www/order.html")), "<html>new page</html>\r\n");
}

// Neither a folder named order.rss nor ORDER.html counts as an existing file, so no question is
// asked. The page is written beside ORDER.html, and the feed's upload onto the folder produces the
// single error.
TEST_F(FtpDirTest, AFolderOrAnotherCaseOfTheNameIsNoExistingFile)
{
    QDir().mkpath(FServer.Path("www/order.rss"));
    WriteFile(FServer.Path("www/ORDER.html"), "other case");
    EXPECT_FALSE(UploadPageAndFeed()); // the store onto the folder fails on the server
    EXPECT_TRUE(FQuestions.isEmpty());
    EXPECT_EQ(ReadFile(FServer.Path("www/order.html")), "<html>new page</html>\r\n");
    EXPECT_EQ(ReadFile(FServer.Path("www/ORDER.html")), "other case");
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].startsWith(QStringLiteral("ファイルのアップロードでエラーが発生しました。\n")));
}

// An empty remote name asks for one per queued file. A null reply skips that file without failing
// the run: two asks, no STOR, and a success.
TEST_F(FtpDirTest, EmptyRemoteNameIsAskedFor)
{
    TFtpDir dir;
    Attach(dir);
    dir.AddUploadFile("/www", FPage, "");
    dir.AddUploadFile("/www", FFeed, "");
    FTypedName = QString(); // cancelled
    dir.Run();
    EXPECT_TRUE(dir.IsSucceeded());
    EXPECT_EQ(FNameAsked, 2);
    EXPECT_TRUE(FServer.Commands({"STOR"}).isEmpty());

    // The second run shows that a typed name with non-ASCII characters is used as the remote name.
    TFtpDir named;
    Attach(named);
    named.AddUploadFile("/www", FPage, "");
    FTypedName = QStringLiteral("注文.html");
    named.Run();
    EXPECT_TRUE(named.IsSucceeded());
    EXPECT_EQ(ReadFile(FServer.Path(QStringLiteral("www/注文.html"))), "<html>new page</html>\r\n");
}

TEST_F(FtpDirTest, TypedNamesLeavingTheFolderAreRefused)
{
    for (const QString &typed : {QStringLiteral("../escape.html"), QStringLiteral(".."),
                                 QStringLiteral("sub/x.html"), QStringLiteral("a\r\nDELE order.html")}) {
        FErrors.clear();
        TFtpDir dir;
        Attach(dir);
        dir.AddUploadFile("/www", FPage, "");
        FTypedName = typed;
        dir.Run();
        EXPECT_FALSE(dir.IsSucceeded()) << typed.toStdString();
        ASSERT_EQ(FErrors.size(), 1);
        EXPECT_TRUE(FErrors[0].endsWith(QStringLiteral("パスに無効な文字が含まれています")));
    }
    EXPECT_TRUE(FServer.Commands({"STOR", "DELE"}).isEmpty());
    EXPECT_FALSE(QFile::exists(FServer.Path("escape.html")));
}

// A rejected login gives one error: the connect heading followed by a reason, so it is longer than
// the heading. The password does not appear in the text, and no transfer is started.
TEST_F(FtpDirTest, WrongPasswordGivesOneConnectError)
{
    FConfig.SetPassword("wrong");
    EXPECT_FALSE(UploadPageAndFeed());
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].startsWith(QStringLiteral("FTPサーバーに接続できませんでした。\n")));
    EXPECT_GT(FErrors[0].size(), QStringLiteral("FTPサーバーに接続できませんでした。\n").size());
    EXPECT_FALSE(FErrors[0].contains("wrong"));
    EXPECT_TRUE(FServer.Commands({"STOR"}).isEmpty());
}

// ClosedPort gives a port with no listener, so the connection itself fails rather than the login.
TEST_F(FtpDirTest, ClosedPortGivesTheConnectError)
{
    FConfig.SetPort(FtpTestServer::ClosedPort());
    EXPECT_FALSE(UploadPageAndFeed());
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].startsWith(QStringLiteral("FTPサーバーに接続できませんでした。\n")));
    // Said once, then the reason: the client's own opening sentence is not repeated.
    EXPECT_EQ(FErrors[0].count(QStringLiteral("接続できません")), 1) << FErrors[0].toStdString();
    EXPECT_GT(FErrors[0].size(), QStringLiteral("FTPサーバーに接続できませんでした。\n").size());
}

// An empty remote folder sends no CWD or XCWD, so files land in the login folder, which is the
// server root here.
TEST_F(FtpDirTest, EmptyFolderUploadsIntoTheLoginFolder)
{
    EXPECT_TRUE(UploadPageAndFeed(""));
    EXPECT_TRUE(FServer.Commands({"CWD", "XCWD"}).isEmpty());
    EXPECT_EQ(ReadFile(FServer.Path("order.html")), "<html>new page</html>\r\n");
    EXPECT_EQ(ReadFile(FServer.Path("order.rss")), "<rss>new feed</rss>\r\n");
}

// The missing local file fails the first item; the queued feed is then dropped rather than tried.
TEST_F(FtpDirTest, FirstErrorDropsTheRestOfTheQueue)
{
    TFtpDir dir;
    Attach(dir);
    dir.AddUploadFile("/www", FLocal.filePath("missing.html"), "missing.html");
    dir.AddUploadFile("/www", FFeed, "order.rss");
    dir.Run();
    EXPECT_FALSE(dir.IsSucceeded());
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].startsWith(QStringLiteral("ファイルのアップロードでエラーが発生しました。\n")));
    EXPECT_FALSE(QFile::exists(FServer.Path("www/order.rss")));
}

TEST_F(FtpDirTest, MissingRemoteFolderFailsTheUpload)
{
    // /nowhere does not exist on the server, so the upload step fails and reports the upload
    // error.
    EXPECT_FALSE(UploadPageAndFeed("/nowhere"));
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].startsWith(QStringLiteral("ファイルのアップロードでエラーが発生しました。\n")));
}

// A stop requested before Run ends the queue as a failure with no error message and no STOR.
TEST_F(FtpDirTest, StopRequestEndsTheQueueAsFailure)
{
    TFtpDir dir;
    Attach(dir);
    dir.AddUploadFile("/www", FPage, "order.html");
    std::stop_source stop;
    stop.request_stop();
    dir.Run(stop.get_token());
    EXPECT_FALSE(dir.IsSucceeded());
    EXPECT_TRUE(FErrors.isEmpty());
    EXPECT_TRUE(FServer.Commands({"STOR"}).isEmpty());
}

// A stop reaches a client waiting for a server that never greets: the run ends at once, not after
// the client's response time-out, and a stop is not reported as an error.
TEST(FtpDirStop, StopWhileTheServerNeverGreetsEndsTheRunSoon)
{
    // The listener accepts connections but never greets. The 300 ms sleep lets the worker reach
    // its wait for the greeting before the stop arrives, and the run must then end within 5000 ms.
    TestServers::TSilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    QTemporaryDir local;
    WriteFile(local.filePath("order.html"), "page");
    FTP::TFtpConfig config = FTP::TFtpConfig::New(true, "127.0.0.1", "u", "p", "/", silent.Port(), true, true);
    TFtpDir dir;
    dir.SetFtpConfig(&config);
    QStringList errors;
    TFtpDir::TCallbacks callbacks;
    callbacks.OnError = [&errors](const QString &text) { errors << text; };
    dir.SetCallbacks(callbacks);
    dir.AddUploadFile("/", local.filePath("order.html"), "order.html");
    std::stop_source stop;
    std::thread worker([&] { dir.Run(stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer timer;
    timer.start();
    stop.request_stop();
    worker.join();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(dir.IsSucceeded());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Run with nothing queued is browse mode and shows the start folder "/".
TEST_F(FtpDirTest, BrowseKeepsEachVisitedFolderOnceMostRecentLast)
{
    QDir().mkpath(FServer.Path("a/b"));
    WriteFile(FServer.Path("a/z.txt"), "z");
    QDir().mkpath(FServer.Path("a/C"));
    TFtpDir dir;
    Attach(dir);
    dir.Run(); // browse mode: the start folder
    EXPECT_FALSE(dir.IsUploadMode());
    EXPECT_EQ(FShownPath, "/");
    EXPECT_EQ(FShownHistory, QStringList{"/"});

    // Folders are listed first in code-unit order ("C" < "b"), then the file.
    dir.SelectFolder("/a");
    EXPECT_EQ(FShownNames, QStringList({"C", "b", "z.txt"}));
    dir.OpenFolder("b");
    EXPECT_EQ(FShownPath, "/a/b");
    // Opening a folder that does not exist adds nothing to the history. Selecting /a again moves
    // it to the end instead of adding a second entry, giving "/", "/a/b", "/a".
    dir.OpenFolder("no such folder");
    dir.SelectFolder("/a");
    EXPECT_EQ(FShownHistory, QStringList({"/", "/a/b", "/a"}));
    EXPECT_EQ(dir.History().last(), "/a");

    // The folder the server is in already: no change.
    const qsizetype changes = FServer.Commands({"CWD"}).size();
    dir.SelectFolder("/a");
    EXPECT_EQ(FServer.Commands({"CWD"}).size(), changes);

    // MoveUp from /a shows "/" and moves "/" to the end of the history.
    dir.MoveUp();
    EXPECT_EQ(FShownPath, "/");
    EXPECT_EQ(FShownHistory, QStringList({"/a/b", "/a", "/"}));

    dir.SetSortColumn(2);
    EXPECT_EQ(dir.SortColumn(), 2);

    // www exists at the root because SetUp made it. SetDirHtml writes through the config pointer
    // given in Attach, so FConfig sees the new folder.
    dir.OpenFolder("www");
    EXPECT_EQ(dir.CurrentDir(), "/www");
    EXPECT_EQ(TFtpDir::DirHtmlQuestion("/www"), QStringLiteral("/wwwをHTMLフォルダに設定します。よろしいですか？"));
    dir.SetDirHtml(dir.CurrentDir());
    EXPECT_EQ(FConfig.DirHtml(), "/www");
}

// With the server stopped after a successful browse, MoveUp must report exactly one error rather
// than failing silently.
TEST_F(FtpDirTest, BrowseErrorsOfMoveUpAreReported)
{
    TFtpDir dir;
    Attach(dir);
    dir.Run();
    FServer.Stop();
    dir.MoveUp();
    EXPECT_EQ(FErrors.size(), 1);
}

// A server reply is wrapped with an error heading and followed by a hint to try PASV mode.
TEST(FtpDirTexts, ReplyErrorSuggestsPassiveMode)
{
    EXPECT_EQ(TFtpDir::ReplyErrorText("550 denied"),
              QStringLiteral("エラーが発生しました。\n550 denied\nもしもPASVモードが無効であれば、PASVモードをお試しください。"));
}

} // namespace
