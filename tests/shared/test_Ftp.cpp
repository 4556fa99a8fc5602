/*
 * Tests the FTP module at three levels. Path and name helpers run against tables of cases.
 * ParseListing reads canned Unix and DOS listing text against a fixed clock. Failure paths run
 * against a local FtpTestServer, and each server is set to misbehave in one way through its
 * FtpServerOptions. The server tests check what remains on the server and that each thrown message
 * starts with the expected Japanese lead and carries no control characters. Each server-backed
 * test calls RONDEL_REQUIRE_FTP_SERVER right after building the server, before it writes files or
 * connects.
 */
#include "shared/Ftp.h"

#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using FTP::TFtp;
using FTP::TFtpItemType;
using FTP::TFtpListItem;

namespace {

// One GetParentPath case: Path is the input and Expected the result, while Name becomes the test's
// suffix through the naming lambda of the instantiation.
struct PathCase
{
    // Used verbatim as a gtest parameter name, so it may hold only letters, digits and
    // underscores.
    const char *Name;
    QString Path;
    QString Expected;
};

class GetParentPathTest : public ::testing::TestWithParam<PathCase>
{
};

// Each row of the table below runs once through this body.
TEST_P(GetParentPathTest, GivesTheParent)
{
    EXPECT_EQ(TFtp::GetParentPath(GetParam().Path), GetParam().Expected);
}

// Trailing separators are dropped before the last part is cut, so "/a/b///" gives "/a". A single
// part, whether absolute or relative, gives "/", a relative two-part path stays relative ("x/y"
// gives "x"), and a drive keeps its slash ("C:/x" gives "C:/").
INSTANTIATE_TEST_SUITE_P(Ftp, GetParentPathTest,
                         ::testing::Values(PathCase{"TwoLevels", "/a/b", "/a"},
                                           PathCase{"TrailingSlash", "/a/b/", "/a"},
                                           PathCase{"ManyTrailingSlashes", "/a/b///", "/a"},
                                           PathCase{"OneLevel", "/a", "/"},
                                           PathCase{"Root", "/", "/"},
                                           PathCase{"Empty", "", "/"},
                                           PathCase{"RelativeName", "abc", "/"},
                                           PathCase{"RelativeTwoLevels", "x/y", "x"},
                                           PathCase{"DriveRoot", "C:/x", "C:/"},
                                           PathCase{"DoubleSlash", "/a//b", "/a//"},
                                           PathCase{"Deep", "/public_html/order/feed", "/public_html/order"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The file name is the text after the last '/', '\\' or ':', as the mixed "a/b\\c:d" giving "d"
// shows. A path that ends in a separator, or an empty path, yields an empty name rather than an
// error.
TEST(Ftp, FileNamePartIsTheTextAfterTheLastSeparator)
{
    EXPECT_EQ(TFtp::FullPathToFileName({"/home/u/order.html", "C:\\out\\order.rss", "c:name.txt", "plain",
                                        "/dir/", ""}),
              QStringList({"order.html", "order.rss", "name.txt", "plain", "", ""}));
    EXPECT_EQ(TFtp::ExtractFileName("a/b\\c:d"), "d");
}

// One bad entry makes the whole list call throw, even though the entry before it is valid. The
// message is compared exactly.
TEST(Ftp, FileNamePartOfAPathWithAControlCharacterRaises)
{
    try {
        TFtp::FullPathToFileName({"/ok.html", QStringLiteral("/bad\nname.html")});
        // Reached only when nothing was thrown, so the catch block alone proves the exception.
        FAIL() << "no exception";
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("パスに無効な文字が含まれています"));
    }
    // An embedded NUL counts as a control character just like the line feed above.
    EXPECT_THROW(TFtp::ExtractFileName(QString("a") + QChar(0) + "b"), EArgumentException);
}

// Remote and Local hold the expected results of IsSafeRemoteName and IsSafeLocalName for the same
// Text.
struct NameCase
{
    const char *Name;
    QString Text;
    bool Remote;
    bool Local;
};

class SafeNameTest : public ::testing::TestWithParam<NameCase>
{
};

// Both checks run on every row, so a row also shows where the two rules differ.
TEST_P(SafeNameTest, IsCheckedForRemoteAndLocalUse)
{
    EXPECT_EQ(FTP::IsSafeRemoteName(GetParam().Text), GetParam().Remote);
    EXPECT_EQ(FTP::IsSafeLocalName(GetParam().Text), GetParam().Local);
}

// The backslash row is the only one where the two answers differ: it is accepted remotely and
// refused locally. Empty, "." and "..", any '/', and NUL, CR or LF are refused by both checks,
// while ".." inside a longer name ("a..b.html") is allowed.
INSTANTIATE_TEST_SUITE_P(Ftp, SafeNameTest,
                         ::testing::Values(NameCase{"Plain", "order.html", true, true},
                                           NameCase{"Japanese", QStringLiteral("注文.html"), true, true},
                                           NameCase{"DotsInside", "a..b.html", true, true},
                                           NameCase{"Empty", "", false, false},
                                           NameCase{"Dot", ".", false, false},
                                           NameCase{"DotDot", "..", false, false},
                                           NameCase{"Slash", "a/b", false, false},
                                           NameCase{"Absolute", "/etc/passwd", false, false},
                                           NameCase{"ParentPath", "../x", false, false},
                                           NameCase{"Backslash", "a\\b", true, false},
                                           NameCase{"Nul", QString("a") + QChar(0) + "b", false, false},
                                           NameCase{"LineFeed", "a\nDELE b", false, false},
                                           NameCase{"CarriageReturn", "a\rb", false, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Each of these host strings contains '/', '@', '?', '#' or a blank, or is empty. Connect must
// throw EFtpSocketError and leave the client disconnected.
TEST(Ftp, HostThatWouldChangeTheAddressIsRefusedWithoutTraffic)
{
    for (const char *host : {"127.0.0.1/evil", "user@127.0.0.1", "127.0.0.1?x", "127.0.0.1#x", "a b", ""}) {
        // A fresh client per host keeps one refused Connect from affecting the next one.
        FTP::TFtpClient client;
        client.Host = host;
        EXPECT_THROW(client.Connect(), FTP::EFtpSocketError) << host;
        EXPECT_FALSE(client.Connected());
    }
}

// A fixed clock for ParseListing, so that yearless Unix dates resolve the same way on every run.
Sys::TDateTime Now()
{
    return Sys::TDateTime::EncodeDateTime(2026, 3, 10, 12, 0, 0);
}

// The "total" line is skipped, which leaves five entries from six lines.
TEST(FtpListing, ReadsUnixLines)
{
    // These lines cover a name with a blank, a symlink whose name is cut before " -> ", and a last
    // line with only one owner column and a size above the 32-bit range.
    const QByteArray listing = "total 12\r\n"
                               "drwxr-xr-x   2 owner group        4096 Mar 01 09:05 images\r\n"
                               "-rw-r--r--   1 owner group       12345 Feb 28 23:59 order.html\r\n"
                               "-rw-r--r--   1 owner group         700 Dec 24  2024 old file.txt\r\n"
                               "lrwxrwxrwx   1 owner group          11 Mar 02 10:00 link -> images\r\n"
                               "-rw-r--r--   1 1000        3000000000 Dec 30 08:00 nogroup.bin\r\n";
    const QList<TFtpListItem> items = FTP::ParseListing(listing, Now());
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].FileName, "images");
    EXPECT_EQ(items[0].ItemType, TFtpItemType::Directory);
    EXPECT_EQ(items[0].PermissionDisplay, "drwxr-xr-x");
    EXPECT_EQ(items[0].ModifiedDate, Sys::TDateTime::EncodeDateTime(2026, 3, 1, 9, 5, 0));
    EXPECT_EQ(items[1].FileName, "order.html");
    EXPECT_EQ(items[1].ItemType, TFtpItemType::File);
    EXPECT_EQ(items[1].Size, 12345);
    EXPECT_EQ(items[2].FileName, "old file.txt");
    // A line that gives a year instead of a time yields that date at midnight.
    EXPECT_EQ(items[2].ModifiedDate, Sys::TDateTime::EncodeDate(2024, 12, 24));
    EXPECT_EQ(items[3].FileName, "link");
    EXPECT_EQ(items[3].ItemType, TFtpItemType::Link);
    // No year and a date after today: last year.
    EXPECT_EQ(items[4].FileName, "nogroup.bin");
    // 3000000000 exceeds a 32-bit int, so Size must hold 64-bit values.
    EXPECT_EQ(items[4].Size, 3000000000LL);
    EXPECT_EQ(items[4].ModifiedDate, Sys::TDateTime::EncodeDateTime(2025, 12, 30, 8, 0, 0));
}

// DOS lines give the date as MM-DD-YY or MM-DD-YYYY and the time on a 12-hour clock with AM/PM,
// and <DIR> marks a directory. Lines that fit neither Unix nor DOS form, including blank ones, are
// dropped without error.
TEST(FtpListing, ReadsDosLinesAndSkipsOthers)
{
    const QByteArray listing = "03-01-26  09:05AM       <DIR>          images\r\n"
                               "02-28-2026  11:59PM                12345 order.html\r\n"
                               "12-24-99  12:10AM                    7 midnight.txt\r\n"
                               "not a listing line\r\n"
                               "\r\n";
    const QList<TFtpListItem> items = FTP::ParseListing(listing, Now());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].FileName, "images");
    EXPECT_EQ(items[0].ItemType, TFtpItemType::Directory);
    EXPECT_EQ(items[0].ModifiedDate, Sys::TDateTime::EncodeDateTime(2026, 3, 1, 9, 5, 0));
    EXPECT_EQ(items[1].ItemType, TFtpItemType::File);
    EXPECT_EQ(items[1].Size, 12345);
    EXPECT_EQ(items[1].ModifiedDate, Sys::TDateTime::EncodeDateTime(2026, 2, 28, 23, 59, 0));
    // "12-24-99 12:10AM" gives hour 0 and the year 1999: 12AM maps to zero, and the two-digit 99
    // is placed in the 1900s while "26" in the first line lands in 2026.
    EXPECT_EQ(items[2].ModifiedDate, Sys::TDateTime::EncodeDateTime(1999, 12, 24, 0, 10, 0));
}

TEST(FtpListing, KeepsUtf8NamesAndBlanksInside)
{
    // The listing is UTF-8 with a LF-only line ending, and the name holds an inner blank that must
    // survive.
    const QByteArray listing = QStringLiteral("-rw-r--r--   1 o g  5 Mar 01 09:05 注文 一覧.html\n").toUtf8();
    const QList<TFtpListItem> items = FTP::ParseListing(listing, Now());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].FileName, QStringLiteral("注文 一覧.html"));
}

// Failures against a real server: what is left behind and what the user reads.

bool HasControlCharacter(const QString &text)
{
    // Counts C0 controls (below 0x20, tab included), DEL at 0x7f and the C1 range 0x80 to 0x9f.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
    });
}

// One upload failure: Server sets the way the test server fails, and Lead is the message start
// expected from TFtp::Upload.
struct UploadFailureCase
{
    const char *Name;
    TestServers::FtpServerOptions Server;
    bool FolderInTheWay; // a folder of the page's name makes the rename fail
    QString Lead;        // the message starts with this
};

// gtest prints a parameter through this overload, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const UploadFailureCase &c, std::ostream *os) { *os << c.Name; }

// A server that refuses RNFR/RNTO, so an upload to a temporary name fails at its rename step.
TestServers::FtpServerOptions RefusingRename()
{
    TestServers::FtpServerOptions options;
    options.RefuseRename = true;
    return options;
}

// The server cuts the connection after 64 KiB, which is well below the 1 MiB page written in the
// test, so the transfer is always cut short.
TestServers::FtpServerOptions Dropping()
{
    TestServers::FtpServerOptions options;
    options.DropAfterBytes = 64 * 1024;
    return options;
}

class FtpUploadFailureTest : public ::testing::TestWithParam<UploadFailureCase>
{
};

// Uploads a page through a temporary name onto a target that is either an old file or a folder of
// the same name, and expects the call to throw. Afterwards "www" must hold exactly one entry,
// meaning no temporary file was left. An old file must keep its content, and neither the message
// nor any status line may contain control characters.
TEST_P(FtpUploadFailureTest, LeavesNoTemporaryFileAndSaysWhatFailed)
{
    const UploadFailureCase &c = GetParam();
    TestServers::FtpTestServer server(c.Server);
    RONDEL_REQUIRE_FTP_SERVER(server);
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString page = local.filePath("index.html");
    // 1 << 20 is 1,048,576 bytes, far above the dropping server's 64 KiB cut.
    TestFiles::WriteFile(page, QByteArray(1 << 20, 'p'));
    QDir().mkpath(server.Path("www"));
    if (c.FolderInTheWay)
        QDir().mkpath(server.Path("www/index.html"));
    else
        TestFiles::WriteFile(server.Path("www/index.html"), "old page");
    QStringList status;
    FTP::TFtpOptions options;
    // Status lines are collected so that each can be checked for control characters after the
    // failure.
    options.OnStatus = [&](const QString &line) { status.append(line); };

    try {
        // By the parameter order of the fixture helper in test_FtpServer.cpp, this call is
        // passive, uses a temporary name, does not ask before overwriting, has no event callback
        // and transfers in text mode.
        TFtp::Upload(server.Host(), server.User(), server.Password(), server.Port(), true, {page}, "/www", true,
                     false, nullptr, false, options);
        FAIL() << "no exception";
    } catch (const FTP::EFtpError &e) {
        EXPECT_TRUE(e.Message().startsWith(c.Lead)) << e.Message().toStdString();
        EXPECT_FALSE(HasControlCharacter(e.Message())) << e.Message().toStdString();
    }
    // Dirs is included so that a folder in the way counts as the one allowed entry, and any
    // leftover temporary file or folder would add a second one.
    EXPECT_EQ(QDir(server.Path("www")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"index.html"});
    if (!c.FolderInTheWay) {
        EXPECT_EQ(TestFiles::ReadFile(server.Path("www/index.html")), "old page");
    }
    for (const QString &line : status)
        EXPECT_FALSE(HasControlCharacter(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpUploadFailureTest,
    ::testing::Values(
        UploadFailureCase{"RenameRefusedWithControlCharacters", RefusingRename(), false,
                          QStringLiteral("ファイル名の変更に失敗しました。")},
        UploadFailureCase{"RenameOntoAFolder", {}, true, QStringLiteral("ファイル名の変更に失敗しました。")},
        UploadFailureCase{"ConnectionDroppedDuringTheTransfer", Dropping(), false,
                          QStringLiteral("FTPサーバーへのアップロードに失敗しました。")}),
    [](const auto &info) { return std::string(info.param.Name); });

// When the server refuses the rename, its reply text is appended after the Japanese lead with each
// unprintable character shown as '?'.
TEST(FtpFailureText, RefusedServerTextIsKeptPrintableAfterTheJapaneseWords)
{
    TestServers::FtpTestServer server(RefusingRename());
    RONDEL_REQUIRE_FTP_SERVER(server);
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString page = local.filePath("a.html");
    TestFiles::WriteFile(page, "page");
    try {
        TFtp::Upload(server.Host(), server.User(), server.Password(), server.Port(), true, {page}, "/", true, false,
                     nullptr, false);
        FAIL() << "no exception";
    } catch (const FTP::EFtpError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("550 Denied ?[2J? by? policy."))) << e.Message().toStdString();
    }
}

// WrongPassword chooses between a live server with a bad password and a closed port with the right
// password; Lead is the expected start of the message.
struct ConnectFailureCase
{
    const char *Name;
    bool WrongPassword;
    QString Lead;
};

void PrintTo(const ConnectFailureCase &c, std::ostream *os) { *os << c.Name; }

class FtpConnectFailureTest : public ::testing::TestWithParam<ConnectFailureCase>
{
};

TEST_P(FtpConnectFailureTest, LeadsWithJapaneseWords)
{
    TestServers::FtpTestServer server;
    RONDEL_REQUIRE_FTP_SERVER(server);
    const ConnectFailureCase &c = GetParam();
    // Only one thing is wrong per case: the password or the port, never both.
    const quint16 port = c.WrongPassword ? server.Port() : TestServers::FtpTestServer::ClosedPort();
    try {
        // ExistFile is used because it has to log in and list the folder before it can answer.
        TFtp::ExistFile(server.Host(), server.User(), c.WrongPassword ? "wrong" : server.Password(), port, true, "/",
                        "x", nullptr);
        FAIL() << "no exception";
    } catch (const FTP::EFtpError &e) {
        EXPECT_TRUE(e.Message().startsWith(c.Lead)) << e.Message().toStdString();
        // The message must not echo the password that was sent.
        EXPECT_FALSE(e.Message().contains("wrong"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpConnectFailureTest,
    ::testing::Values(ConnectFailureCase{"WrongPassword", true, QStringLiteral("FTPサーバーにログインできません。")},
                      ConnectFailureCase{"NobodyListens", false, QStringLiteral("FTPサーバーに接続できません。")}),
    [](const auto &info) { return std::string(info.param.Name); });

// MaxListBytes and ListTimeoutMs go straight into TFtpOptions; Message is the expected start of
// the error text.
struct ListingLimitCase
{
    const char *Name;
    TestServers::FtpServerOptions Server;
    qint64 MaxListBytes;
    int ListTimeoutMs;
    QString Message;
};

void PrintTo(const ListingLimitCase &c, std::ostream *os) { *os << c.Name; }

// 8 MiB of listing is 32 times the 256 KiB cap of the TooLarge case.
TestServers::FtpServerOptions HugeListing()
{
    TestServers::FtpServerOptions options;
    options.ListBytes = 8 * 1024 * 1024;
    return options;
}

TestServers::FtpServerOptions DribblingListing()
{
    // A line every 300 ms for 9 s: fast enough for the low-speed limit, never done in time.
    TestServers::FtpServerOptions options;
    options.ListDribbleMs = 300;
    options.ListLines = 30;
    return options;
}

class FtpListingLimitTest : public ::testing::TestWithParam<ListingLimitCase>
{
};

// ExistFile has to read the folder listing, so the listing cap and deadline apply to it.
TEST_P(FtpListingLimitTest, FailsWithAClearMessage)
{
    const ListingLimitCase &c = GetParam();
    TestServers::FtpTestServer server(c.Server);
    RONDEL_REQUIRE_FTP_SERVER(server);
    FTP::TFtpOptions options;
    options.MaxListBytes = c.MaxListBytes;
    options.ListTimeoutMs = c.ListTimeoutMs;
    try {
        TFtp::ExistFile(server.Host(), server.User(), server.Password(), server.Port(), true, "/", "x", nullptr,
                        options);
        FAIL() << "no exception";
    } catch (const FTP::EFtpError &e) {
        EXPECT_TRUE(e.Message().startsWith(c.Message)) << e.Message().toStdString();
    }
}

// TooLarge has a 120 s deadline, so only the size cap can trip. The dribbling case has a 16 MiB
// cap it never reaches and a 1.5 s deadline, well below the 9 s the server takes.
INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpListingLimitTest,
    ::testing::Values(ListingLimitCase{"TooLarge", HugeListing(), 256 * 1024, 120000,
                                       QStringLiteral("フォルダーの一覧が大きすぎます。")},
                      ListingLimitCase{"BytesKeepComingPastTheDeadline", DribblingListing(), 16 * 1024 * 1024, 1500,
                                       QStringLiteral("フォルダーの一覧の取得がタイムアウトしました。")}),
    [](const auto &info) { return std::string(info.param.Name); });

// A listing that comes one byte a second ends at the listing deadline: the upload that asked
// for it fails with its message, and the file on the server and the local one stay as they were.
TEST(FtpListingLimit, OneByteASecondEndsTheUploadAtTheDeadline)
{
    // The server sends the listing one byte per second across ten lines, so a listing deadline
    // rather than a stall detector has to end it.
    TestServers::FtpServerOptions serverOptions;
    serverOptions.ListDribbleMs = 1000;
    serverOptions.ListDribbleBytes = true;
    serverOptions.ListLines = 10;
    TestServers::FtpTestServer server(serverOptions);
    RONDEL_REQUIRE_FTP_SERVER(server);
    // The existing remote file with the same name makes the upload check the listing before it
    // writes anything.
    TestFiles::WriteFile(server.Root() + "/order.html", "old page");
    QTemporaryDir local;
    const QString source = local.filePath("order.html");
    TestFiles::WriteFile(source, "new page");
    FTP::TFtpOptions options;
    options.ListTimeoutMs = 2500;
    // Answering yes means the only thing that can stop the upload is the listing deadline.
    options.AskOverwrite = [](const QString &) { return true; };
    QElapsedTimer timer;
    timer.start();
    try {
        // Passive, temporary name, overwrite question on, an event callback of nullptr, binary
        // mode, plus the 2500 ms listing deadline.
        TFtp::Upload(server.Host(), server.User(), server.Password(), server.Port(), true, {source}, "/", true, true,
                     nullptr, true, options);
        FAIL() << "no exception";
    } catch (const FTP::EFtpError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("フォルダーの一覧の取得がタイムアウトしました。")))
            << e.Message().toStdString();
    }
    // The lower bound shows the deadline was honoured. The upper bound shows the call ended near
    // the deadline instead of waiting for the whole listing.
    EXPECT_GE(timer.elapsed(), 2500);
    EXPECT_LT(timer.elapsed(), 30000);
    // The remote file is unchanged, no temporary file sits beside it, and the local source is
    // untouched.
    EXPECT_EQ(TestFiles::ReadFile(server.Root() + "/order.html"), QByteArray("old page"));
    EXPECT_EQ(QDir(server.Root()).entryList(QDir::Files), QStringList({"order.html"}));
    EXPECT_EQ(TestFiles::ReadFile(source), QByteArray("new page"));
}

// A listing whose ListBytes equals the MaxListBytes cap (100 KiB each) is still read in full.
TEST(FtpListingLimit, ListingWithinTheLimitsIsRead)
{
    TestServers::FtpServerOptions options;
    options.ListBytes = 100 * 1024;
    TestServers::FtpTestServer server(options);
    RONDEL_REQUIRE_FTP_SERVER(server);
    // Uses TFtpClient directly; SetOptions is called before Connect so that the cap is in force
    // for List.
    FTP::TFtpClient client;
    client.Host = server.Host();
    client.Username = server.User();
    client.Password = server.Password();
    client.Port = server.Port();
    FTP::TFtpOptions limits;
    limits.MaxListBytes = 100 * 1024;
    client.SetOptions(limits);
    client.Connect();
    // More than 1000 entries shows the listing was not cut off early.
    EXPECT_GT(client.List().size(), 1000);
}

} // namespace

