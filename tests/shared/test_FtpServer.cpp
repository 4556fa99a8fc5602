// TFtp against a real FTP server on 127.0.0.1.

#include "shared/Ftp.h"

#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using FTP::TExecuteEventType;
using FTP::TFtp;
using FTP::TFtpOptions;
using TestFiles::ReadFile;
using TestFiles::WriteFile;
using TestServers::FtpServerOptions;
using TestServers::FtpTestServer;

namespace {

// One event-callback call as recorded by the fixture; the defaulted == lets whole vectors of
// events be compared.
struct EventRecord
{
    TExecuteEventType Event;
    QString FileName;
    bool operator==(const EventRecord &) const = default;
};

// Prints the event as its integer value so that a failed vector comparison stays readable.
void PrintTo(const EventRecord &record, std::ostream *os)
{
    *os << "{" << int(record.Event) << ", " << record.FileName.toStdString() << "}";
}

// Starts a fresh test server and a temporary local folder for each test. The helpers route every
// call through Recorder so that the events land in FEvents.
class FtpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Built in SetUp rather than in the constructor, because the virtual ServerOptions
        // dispatches to a subclass override only once the object is fully constructed.
        FServer = std::make_unique<FtpTestServer>(ServerOptions());
        RONDEL_REQUIRE_FTP_SERVER(*FServer);
        ASSERT_TRUE(FLocal.isValid());
    }

    // Subclasses override this to make the server misbehave; the default is a normal server.
    virtual FtpServerOptions ServerOptions() const { return {}; }

    FtpTestServer &Server() { return *FServer; }

    // Writes bytes to a file in the temporary folder and returns its full path, ready to pass to
    // Upload.
    QString Local(const QString &name, const QByteArray &bytes)
    {
        const QString path = FLocal.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    FTP::TFtpExecuteEvent Recorder()
    {
        // Captures this, so the callback must not outlive the fixture; every call also checks that
        // a sender is passed.
        return [this](TFtp *sender, TExecuteEventType event, const QString &name) {
            EXPECT_NE(sender, nullptr);
            FEvents.push_back({event, name});
        };
    }

    // Mirrors the argument order of TFtp::Upload, with passive mode as the default and events sent
    // to Recorder.
    void Upload(const QStringList &files, const QString &dir, bool useTemporary, bool isOverride, bool binary,
                const TFtpOptions &options = {}, bool passive = true)
    {
        TFtp::Upload(Server().Host(), Server().User(), Server().Password(), Server().Port(), passive, files, dir,
                     useTemporary, isOverride, Recorder(), binary, options);
    }

    void CreateDirectories(const QStringList &dirs)
    {
        TFtp::CreateDirectories(Server().Host(), Server().User(), Server().Password(), Server().Port(), true, dirs,
                                Recorder());
    }

    // Held by pointer because it can only be built in SetUp, once ServerOptions can be asked.
    std::unique_ptr<FtpTestServer> FServer;
    QTemporaryDir FLocal;
    std::vector<EventRecord> FEvents;
};

using FTP::eeCHANGEDIR;
using FTP::eeCHANGEDIRED;
using FTP::eeCONNECT;
using FTP::eeCONNECTED;
using FTP::eeDELETE;
using FTP::eeDELETED;
using FTP::eeDOWNLOAD;
using FTP::eeDOWNLOADED;
using FTP::eeMAKEDDIR;
using FTP::eeMAKEDIR;
using FTP::eeUPLOAD;
using FTP::eeUPLOADED;

TEST_F(FtpServerTest, UploadGoesToATemporaryNameAndIsRenamed)
{
    QDir().mkpath(Server().Path("www/shop"));
    // Holds CRLF line ends and non-ASCII bytes; it is uploaded in text mode and must still arrive
    // byte for byte.
    const QByteArray page = "<html>\r\n\xe6\xb3\xa8\xe6\x96\x87\r\n</html>\r\n";
    const QString local = Local("order.html", page);
    TFtpOptions options;
    // The temporary name is built from this clock as zero-padded fields with three-digit
    // milliseconds, so 6 ms becomes the "006" at the end of the name checked below.
    options.Now = [] { return Sys::TDateTime::EncodeDateTime(2026, 12, 13, 9, 8, 7, 6); };

    Upload({local}, "/www/shop", true, false, false, options);

    EXPECT_EQ(ReadFile(Server().Path("www/shop/order.html")), page);
    EXPECT_EQ(QDir(Server().Path("www/shop")).entryList(QDir::Files), QStringList{"order.html"});
    // The page is stored under the temporary name and then renamed onto the real one.
    EXPECT_EQ(Server().Commands({"STOR", "RNFR", "RNTO"}),
              QStringList({"STOR 20261213090807006.tmp", "RNFR 20261213090807006.tmp", "RNTO order.html"}));
    // Each step fires one event before and one after it; connecting and changing folder come
    // before the upload.
    EXPECT_EQ(FEvents, (std::vector<EventRecord>{{eeCONNECT, ""},
                                                 {eeCONNECTED, ""},
                                                 {eeCHANGEDIR, "/www/shop"},
                                                 {eeCHANGEDIRED, "/www/shop"},
                                                 {eeUPLOAD, local},
                                                 {eeUPLOADED, local}}));
    // Logged out at the end.
    EXPECT_EQ(Server().Commands().last(), "QUIT");
}

TEST_F(FtpServerTest, TransferTypeIsSetOnEveryCall)
{
    const QString page = Local("order.html", "<p>page</p>\r\n");
    // The length is given explicitly because the bytes include a NUL that would otherwise end the
    // literal early. They also hold CR, LF and a high byte.
    const QByteArray imageBytes("\x89PNG\r\n\x1a\n\0\r\n\xff", 13);
    const QString image = Local("logo.png", imageBytes);
    FTP::TFtpClient client;
    TFtp ftp(client);
    ftp.Connect(Server().Host(), Server().User(), Server().Password(), Server().Port(), true);
    // The fourth argument picks the transfer mode: false sends TYPE A and true sends TYPE I, as
    // the command list below shows.
    ftp.Upload(page, "order.html", false, false);
    ftp.Upload(image, "logo.png", false, true);
    ftp.Upload(page, "again.html", false, false);
    ftp.Disconnect();

    // TYPE is sent before every STOR, including the switch back to text for the third file.
    EXPECT_EQ(Server().Commands({"TYPE", "STOR"}),
              QStringList({"TYPE A", "STOR order.html", "TYPE I", "STOR logo.png", "TYPE A", "STOR again.html"}));
    EXPECT_EQ(ReadFile(Server().Path("logo.png")), imageBytes);
    EXPECT_EQ(ReadFile(Server().Path("order.html")), "<p>page</p>\r\n");
    // One control connection for the whole session.
    EXPECT_EQ(Server().Commands({"USER"}).size(), 1);
}

// An empty file list still connects, changes folder and logs out, but stores nothing.
TEST_F(FtpServerTest, EmptyUploadStillConnectsChangesFolderAndLogsOut)
{
    QDir().mkpath(Server().Path("www"));
    Upload({}, "/www", true, true, false);
    EXPECT_EQ(FEvents, (std::vector<EventRecord>{
                           {eeCONNECT, ""}, {eeCONNECTED, ""}, {eeCHANGEDIR, "/www"}, {eeCHANGEDIRED, "/www"}}));
    EXPECT_TRUE(Server().Commands({"STOR"}).isEmpty());
    EXPECT_EQ(Server().Commands().last(), "QUIT");
}

// Only a name that matches in letter case counts as existing, so the order.rss upload does not ask
// about ORDER.RSS. Answering no skips that file and fires no events for it, while the other files
// still go up.
TEST_F(FtpServerTest, OverwriteQuestionOnlyForAFileOfExactlyThatName)
{
    WriteFile(Server().Path("www/order.html"), "old page");
    WriteFile(Server().Path("www/ORDER.RSS"), "other case");
    const QString page = Local("order.html", "new page");
    const QString feed = Local("order.rss", "new feed");
    QStringList asked;
    TFtpOptions options;
    options.AskOverwrite = [&](const QString &text) {
        asked.append(text);
        return false;
    };

    Upload({page, feed}, "/www", false, true, false, options);

    // The question text is the local path followed by a Japanese sentence.
    EXPECT_EQ(asked, QStringList{page + QStringLiteral("はすでに存在します。\r\n上書きしますか?")});
    EXPECT_EQ(ReadFile(Server().Path("www/order.html")), "old page");
    EXPECT_EQ(ReadFile(Server().Path("www/order.rss")), "new feed");
    EXPECT_EQ(ReadFile(Server().Path("www/ORDER.RSS")), "other case");
    // The skipped file fires no events.
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), EventRecord{eeUPLOAD, page}), 0);
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), EventRecord{eeUPLOAD, feed}), 1);

    // The second run answers yes, so the same file is asked about once and then replaced.
    asked.clear();
    options.AskOverwrite = [&](const QString &text) {
        asked.append(text);
        return true;
    };
    Upload({page}, "/www", false, true, false, options);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(ReadFile(Server().Path("www/order.html")), "new page");
}

// With the overwrite check off, AskOverwrite is never called and the file is replaced.
TEST_F(FtpServerTest, WithoutOverwriteQuestionExistingFilesAreReplaced)
{
    WriteFile(Server().Path("order.html"), "old");
    bool asked = false;
    TFtpOptions options;
    options.AskOverwrite = [&](const QString &) { return asked = true; };
    Upload({Local("order.html", "new")}, "/", true, false, false, options);
    EXPECT_FALSE(asked);
    EXPECT_EQ(ReadFile(Server().Path("order.html")), "new");
}

// No AskOverwrite handler is set, so the question counts as a no and the old file stays.
TEST_F(FtpServerTest, OverwriteQuestionWithoutAnAnswerSkips)
{
    WriteFile(Server().Path("order.html"), "old");
    Upload({Local("order.html", "new")}, "/", true, true, false);
    EXPECT_EQ(ReadFile(Server().Path("order.html")), "old");
}

// Missing parents are made with their own MKD commands but fire no events, so "/a/b" shows up only
// in the command list. "/a" already exists, which means no MKD and no events for it.
TEST_F(FtpServerTest, CreateDirectoriesMakesMissingParentsSilently)
{
    QDir().mkpath(Server().Path("a"));
    CreateDirectories({"/a/b/c", "/a", "/x"});

    EXPECT_TRUE(QFileInfo(Server().Path("a/b/c")).isDir());
    EXPECT_TRUE(QFileInfo(Server().Path("x")).isDir());
    EXPECT_EQ(FEvents, (std::vector<EventRecord>{{eeCONNECT, ""},
                                                 {eeCONNECTED, ""},
                                                 {eeMAKEDIR, "/a/b/c"},
                                                 {eeMAKEDDIR, "/a/b/c"},
                                                 {eeMAKEDIR, "/x"},
                                                 {eeMAKEDDIR, "/x"}}));
    EXPECT_EQ(Server().Commands({"MKD"}), QStringList({"MKD /a/b", "MKD /a/b/c", "MKD /x"}));
}

// "/file/sub" cannot be made because "file" is a plain file. That failure fires no MAKEDDIR and
// does not stop "/ok" from being made.
TEST_F(FtpServerTest, CreateDirectoriesGoesOnAfterAFolderThatCannotBeMade)
{
    WriteFile(Server().Path("file"), "a file where a folder should go");
    CreateDirectories({"/file/sub", "/ok"});
    EXPECT_FALSE(QFileInfo(Server().Path("file/sub")).exists());
    EXPECT_TRUE(QFileInfo(Server().Path("ok")).isDir());
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), EventRecord{eeMAKEDDIR, "/ok"}), 1);
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), EventRecord{eeMAKEDDIR, "/file/sub"}), 0);
}

TEST_F(FtpServerTest, CreateDirectoriesEndsAtTheRoot)
{
    // "/" and "" send no MKD at all.
    CreateDirectories({"/", "", "//"});
    // Only "//" is attempted (and refused): it is not reported as "//" by the server.
    EXPECT_EQ(Server().Commands({"MKD"}), QStringList{"MKD //"});
    EXPECT_EQ(std::count_if(FEvents.begin(), FEvents.end(), [](const auto &e) { return e.Event == eeMAKEDDIR; }), 0);
}

// The password is never quoted in status lines, including the login lines.
TEST_F(FtpServerTest, StatusLinesNeverCarryThePassword)
{
    QStringList lines;
    TFtpOptions options;
    options.OnStatus = [&](const QString &line) { lines.append(line); };
    Upload({Local("order.html", "page")}, "/", true, false, false, options);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(Server().Password())) << line.toStdString();
}

// TFtp::ChangeDir sends nothing when the target is already the current folder, whether that is "/"
// after login or "/www" asked for twice. The client tracks CurrentDir itself, including for "..",
// and a missing folder raises EFtpReplyError.
TEST_F(FtpServerTest, ChangeDirToTheCurrentFolderSendsNoChange)
{
    QDir().mkpath(Server().Path("www"));
    FTP::TFtpClient client;
    TFtp ftp(client);
    ftp.Connect(Server().Host(), Server().User(), Server().Password(), Server().Port(), true);
    ftp.ChangeDir("/");
    EXPECT_TRUE(Server().Commands({"CWD", "XCWD", "CDUP"}).isEmpty());
    ftp.ChangeDir("/www");
    ftp.ChangeDir("/www");
    EXPECT_EQ(Server().Commands({"CWD"}), QStringList{"CWD /www"});
    EXPECT_EQ(client.CurrentDir(), "/www");
    client.ChangeDir("..");
    EXPECT_EQ(client.CurrentDir(), "/");
    EXPECT_THROW(client.ChangeDir("/missing"), FTP::EFtpReplyError);
    ftp.Disconnect();
    EXPECT_FALSE(client.Connected());
}

// A refused login raises EFtpReplyError after only the eeCONNECT event, stores nothing, and its
// message does not contain the password.
TEST_F(FtpServerTest, WrongPasswordFailsAndUploadsNothing)
{
    const QString page = Local("order.html", "page");
    try {
        TFtp::Upload(Server().Host(), Server().User(), "wrong", Server().Port(), true, {page}, "/", true, false,
                     Recorder(), false);
        FAIL() << "no exception";
    } catch (const FTP::EFtpReplyError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_FALSE(e.Message().contains("wrong"));
    }
    EXPECT_TRUE(Server().Commands({"STOR"}).isEmpty());
    EXPECT_FALSE(QFile::exists(Server().Path("order.html")));
    EXPECT_EQ(FEvents, (std::vector<EventRecord>{{eeCONNECT, ""}}));
}

// No listener on the port gives a socket error rather than a reply error.
TEST_F(FtpServerTest, ClosedPortIsASocketError)
{
    EXPECT_THROW(TFtp::Upload("127.0.0.1", "u", "p", FtpTestServer::ClosedPort(), true, {}, "/", true, false,
                              nullptr, false),
                 FTP::EFtpSocketError);
}

// Both proxy variables point at a closed port, so the upload can only succeed if it ignores them.
// The variables are restored after the check, since EXPECT_NO_THROW does not leave the test.
TEST_F(FtpServerTest, EnvironmentProxyDoesNotApply)
{
    const QByteArray old = qgetenv("ftp_proxy");
    qputenv("ftp_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(FtpTestServer::ClosedPort()));
    qputenv("all_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(FtpTestServer::ClosedPort()));
    EXPECT_NO_THROW(Upload({Local("order.html", "page")}, "/", true, false, false));
    qunsetenv("all_proxy");
    if (old.isNull())
        qunsetenv("ftp_proxy");
    else
        qputenv("ftp_proxy", old);
    EXPECT_EQ(ReadFile(Server().Path("order.html")), "page");
}

// With passive false the server opens the data connection, so only EPRT/PORT may appear.
TEST_F(FtpServerTest, ActiveModeOpensTheDataConnectionFromTheServer)
{
    Upload({Local("order.html", "active page")}, "/", true, false, false, {}, false);
    EXPECT_EQ(ReadFile(Server().Path("order.html")), "active page");
    EXPECT_FALSE(Server().Commands({"EPRT", "PORT"}).isEmpty());
    EXPECT_TRUE(Server().Commands({"EPSV", "PASV"}).isEmpty());
}

TEST_F(FtpServerTest, PassiveModeOpensTheDataConnectionFromTheClient)
{
    Upload({Local("order.html", "passive page")}, "/", true, false, false, {}, true);
    EXPECT_EQ(ReadFile(Server().Path("order.html")), "passive page");
    EXPECT_FALSE(Server().Commands({"EPSV", "PASV"}).isEmpty());
    EXPECT_TRUE(Server().Commands({"EPRT", "PORT"}).isEmpty());
}

// The stop is requested before the call, so the upload aborts with EFtpAborted and the old remote
// file stays as it was.
TEST_F(FtpServerTest, StopRequestAbortsTheUpload)
{
    WriteFile(Server().Path("big.bin"), "old");
    TFtpOptions options;
    std::stop_source stop;
    stop.request_stop();
    options.StopToken = stop.get_token();
    EXPECT_THROW(Upload({Local("big.bin", QByteArray(1 << 20, 'x'))}, "/", true, false, true, options),
                 FTP::EFtpAborted);
    EXPECT_EQ(ReadFile(Server().Path("big.bin")), "old");
}

// "*.csv" matches letter case loosely (B.CSV is taken), while the folder folder.csv, the symlink
// link.csv and c.txt are skipped.
TEST_F(FtpServerTest, DownloadTakesMatchingPlainFilesOnly)
{
    WriteFile(Server().Path("in/a.csv"), "alpha");
    WriteFile(Server().Path("in/B.CSV"), "beta");
    WriteFile(Server().Path("in/c.txt"), "gamma");
    QDir().mkpath(Server().Path("in/folder.csv"));
    QFile::link(Server().Path("in/a.csv"), Server().Path("in/link.csv"));
    const QString dest = FLocal.filePath("down");
    QDir().mkpath(dest);
    WriteFile(dest + "/B.CSV", "local copy stays");

    // A local file of the same name is never overwritten.
    EXPECT_THROW(TFtp::Download(Server().Host(), Server().User(), Server().Password(), Server().Port(), true, "/in",
                                dest, "*.csv", Recorder()),
                 EFCreateError);
    // The failed first run may already have written a.csv, so both local files are removed before
    // the clean run.
    QFile::remove(dest + "/B.CSV");
    FEvents.clear();
    QFile::remove(dest + "/a.csv");
    const QStringList written = TFtp::Download(Server().Host(), Server().User(), Server().Password(),
                                               Server().Port(), true, "/in", dest, "*.csv", Recorder());
    QStringList sorted = written;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({dest + "/B.CSV", dest + "/a.csv"}));
    EXPECT_EQ(ReadFile(dest + "/a.csv"), "alpha");
    EXPECT_EQ(ReadFile(dest + "/B.CSV"), "beta");
    // Neither folders nor links, and no unfinished download left behind.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"B.CSV", "a.csv"}));
    EXPECT_EQ(std::count_if(FEvents.begin(), FEvents.end(), [](const auto &e) { return e.Event == eeDOWNLOAD; }), 2);
    EXPECT_EQ(std::count_if(FEvents.begin(), FEvents.end(), [](const auto &e) { return e.Event == eeDOWNLOADED; }),
              2);
}

// A downloaded file is on disk when Download reports it; one that cannot be synced is an error
// and leaves no file behind.
TEST_F(FtpServerTest, DownloadThatCannotBeSyncedLeavesNoFile)
{
    // A single file to download, so the sync fault below hits it.
    WriteFile(Server().Path("in/a.csv"), "alpha");
    const QString dest = FLocal.filePath("down");
    QDir().mkpath(dest);
    {
        // The fault makes the Sync step fail with EIO only while this object lives; the block ends
        // it before the folder is checked.
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::Sync, EIO);
        EXPECT_THROW(TFtp::Download(Server().Host(), Server().User(), Server().Password(), Server().Port(), true, "/in",
                                    dest, "*.csv", Recorder()),
                     EFCreateError);
    }
    // The destination folder must be completely empty: neither the file nor a partial copy is
    // left.
    EXPECT_EQ(SaveFaults::Entries(dest), QStringList());
}

// Names match the remote ones exactly. "keep.html" leaves Keep.html alone, and missing.html is
// skipped without an error, so only two DELE commands go out.
TEST_F(FtpServerTest, DeleteRemovesListedNamesOnly)
{
    WriteFile(Server().Path("d/one.html"), "1");
    WriteFile(Server().Path("d/two.html"), "2");
    WriteFile(Server().Path("d/Keep.html"), "3");
    TFtp::Delete(Server().Host(), Server().User(), Server().Password(), Server().Port(), true, "/d",
                 {"two.html", "keep.html", "missing.html", "one.html"}, Recorder());
    EXPECT_EQ(QDir(Server().Path("d")).entryList(QDir::Files), QStringList{"Keep.html"});
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), EventRecord{eeDELETED, "one.html"}), 1);
    EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), EventRecord{eeDELETED, "two.html"}), 1);
    EXPECT_EQ(Server().Commands({"DELE"}).size(), 2);
}

// With a list, the result is true if any name exists with exactly that letter case, and an empty
// list gives false. The single QString form behaves the same way.
TEST_F(FtpServerTest, ExistFileIsCaseSensitive)
{
    WriteFile(Server().Path("d/Order.html"), "1");
    auto exists = [this](const QStringList &names) {
        return TFtp::ExistFile(Server().Host(), Server().User(), Server().Password(), Server().Port(), true, "/d",
                               names, nullptr);
    };
    EXPECT_TRUE(exists({"x", "Order.html"}));
    EXPECT_FALSE(exists({"order.html"}));
    EXPECT_FALSE(exists({}));
    EXPECT_TRUE(TFtp::ExistFile(Server().Host(), Server().User(), Server().Password(), Server().Port(), true, "/d",
                                QString("Order.html"), nullptr));
}

// A remote name with a parent step, a subfolder or a CRLF is refused locally before any STOR or
// DELE is sent.
TEST_F(FtpServerTest, RemoteNamesThatLeaveTheFolderAreRefused)
{
    const QString local = Local("x.html", "x");
    FTP::TFtpClient client;
    TFtp ftp(client);
    ftp.Connect(Server().Host(), Server().User(), Server().Password(), Server().Port(), true);
    EXPECT_THROW(ftp.Upload(local, "../x.html", false, false), EArgumentException);
    EXPECT_THROW(ftp.Upload(local, "sub/x.html", false, false), EArgumentException);
    EXPECT_THROW(ftp.Upload(local, "x.html\r\nDELE y", false, false), EArgumentException);
    EXPECT_THROW(client.Delete(".."), EArgumentException);
    EXPECT_TRUE(Server().Commands({"STOR", "DELE"}).isEmpty());
}

// Blanks, '%', '#' and ";type=a" in folder and file names must reach the disk unchanged.
TEST_F(FtpServerTest, NamesWithBlanksPercentAndJapaneseTravelUnchanged)
{
    const QString dir = QStringLiteral("/注文 100%#;type=a");
    QDir().mkpath(Server().Root() + dir);
    const QString local = Local(QStringLiteral("注文 一覧%20.html"), "page");
    Upload({local}, dir, true, false, false);
    EXPECT_EQ(ReadFile(Server().Root() + dir + QStringLiteral("/注文 一覧%20.html")), "page");
}

// The same fixture with a server that drops the connection after 64 KiB.
class FtpDroppingServerTest : public FtpServerTest
{
protected:
    FtpServerOptions ServerOptions() const override
    {
        FtpServerOptions options;
        options.DropAfterBytes = 64 * 1024;
        return options;
    }
};

// The cut transfer to the temporary name raises EFtpError and never reaches the rename, so the old
// remote file keeps its content.
TEST_F(FtpDroppingServerTest, DroppedConnectionKeepsTheOldRemoteFile)
{
    WriteFile(Server().Path("www/order.html"), "old page");
    const QString local = Local("order.html", QByteArray(1 << 20, 'n'));
    EXPECT_THROW(Upload({local}, "/www", true, false, false), FTP::EFtpError);
    EXPECT_EQ(ReadFile(Server().Path("www/order.html")), "old page");
    EXPECT_TRUE(Server().Commands({"RNFR", "RNTO"}).isEmpty());
}

} // namespace
