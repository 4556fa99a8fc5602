/*
 * Tests the mail spool: the data folders under the home, the run folders that TMailReceive objects
 * make for each receive, the move of their mails to the unimported folders, the recovery of runs
 * left behind, and the moving and removing of mail files. A TMailReceive's temp directories are
 * type folders inside one run folder; TSaveMail::Save writes a mail there, and when the last
 * object holding the run goes, its mails move to the unimported folder of their order type under
 * names that never replace a file already there. RecoverSpool later does the same for runs whose
 * holder is gone, and reports how many mails it moved. The SaveFaults helpers record which folders
 * get synced, or make a chosen sync step fail with a chosen errno, so the tests can check
 * durability and failure reports.
 */
#include "quillane/receive/MailSpool.h"

#include "ReceiveTestSupport.h"
#include "quillane/receive/DataFolders.h"
#include "quillane/receive/MailReceive.h"
#include "quillane/receive/SaveMail.h"
#include "shared/ShellUtility.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Mall::Types::TOrderType;
using MailReceiver::TSaveMail;

namespace {

// Fixed receive time. A saved mail's name is this time as yyyyMMddhhmmss plus a four-digit
// counter, so the first mail is 202401151023450001.eml. A second mail of the same second gets
// 0002, and kTime.AddSeconds(1) starts again at 202401151023460001.
const Sys::TDateTime kTime = Sys::TDateTime::EncodeDateTime(2024, 1, 15, 10, 23, 45);

class MailSpoolTest : public TReceiveTestHome
{
protected:
    // Lists only *.eml files, sorted by name, so .tmp files and subfolders are not counted.
    static QStringList Mails(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    }
    // Each folder directly under the spool is one run.
    static QStringList Runs()
    {
        return QDir(MailReceiver::SpoolDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(MailSpoolTest, DataFolders)
{
    const QString data = MailReceiver::QuillaneDataDir();
    // The data folder lies under the test's home, and merely asking for it creates it.
    EXPECT_TRUE(data.startsWith(HomePath()));
    EXPECT_TRUE(data.endsWith(QStringLiteral("/クイラーン")));
    EXPECT_TRUE(QFileInfo(data).isDir());
    // Each order type has its own folder under unimported, and asking for it creates it too.
    EXPECT_EQ(MailReceiver::UnimportedDir(TOrderType::mtRakutenCancel), data + QStringLiteral("/unimported/rakuten-cancel"));
    EXPECT_TRUE(QFileInfo(MailReceiver::UnimportedDir(TOrderType::mtYahoo)).isDir());
    EXPECT_EQ(MailReceiver::FailedMailsDir(), data + QStringLiteral("/failed-mails"));
    EXPECT_TRUE(QFileInfo(MailReceiver::FailedMailsDir()).isDir());
    QStringList names;
    // The six order types 0 to 5 must map to six distinct folder names, or two types would share
    // an unimported folder.
    for (int i = 0; i <= 5; ++i)
        names << MailReceiver::OrderTypeFolderName(static_cast<TOrderType>(i));
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 6);
}

// A data folder that cannot be made fails every folder under it, and the spool of new settings,
// with the system's reason; the recovery at start finds nothing to recover.
struct TUnmakeableCase
{
    // Shown as the test name.
    const char *Name;
    // The errno that making the folder meets, whose system message must end every error.
    int Error;
};

void PrintTo(const TUnmakeableCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class UnmakeableDataFolder : public TReceiveTestHome, public ::testing::WithParamInterface<TUnmakeableCase>
{};

TEST_P(UnmakeableDataFolder, RaisesWithTheSystemsReason)
{
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/クイラーン");
    // For ENOTDIR, a regular file takes the data folder's place. Its parent is made first so that
    // only the last step fails.
    if (GetParam().Error == ENOTDIR) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(data).path()));
        TestFiles::WriteFile(data, "in the way");
    } else {
        // A home whose name is longer than a file name may be.
        qputenv("HOME", QFile::encodeName(HomePath() + '/' + QString(300, u'h')));
    }
    // Every error is the same fixed prefix followed by the system's text for the errno.
    const QString expected =
        QStringLiteral("一時ファイルの作成に失敗しました。") + StringUtility::TUtility::GetErrorMessage(GetParam().Error);
    // Each way of reaching the data folder, including constructing TMailReceive, must raise the
    // same EInOutError.
    const std::pair<const char *, std::function<void()>> makers[] = {
        {"QuillaneDataDir", [] { MailReceiver::QuillaneDataDir(); }},
        {"SpoolDir", [] { MailReceiver::SpoolDir(); }},
        {"UnimportedDir", [] { MailReceiver::UnimportedDir(TOrderType::mtRakuten); }},
        {"FailedMailsDir", [] { MailReceiver::FailedMailsDir(); }},
        {"TMailReceive", [] { TMailReceive settings; }},
    };
    for (const auto &[name, make] : makers) {
        // Names the maker in any failure, since all five run in one test.
        SCOPED_TRACE(name);
        try {
            make();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.Message(), expected);
        }
    }
    // Without a spool there is nothing to recover at start; the receive tells the failure.
    EXPECT_EQ(MailReceiver::RecoverSpool(), 0);
}

INSTANTIATE_TEST_SUITE_P(MailSpool, UnmakeableDataFolder,
                         ::testing::Values(TUnmakeableCase{"FileInItsPlace", ENOTDIR},
                                           TUnmakeableCase{"NameTooLong", ENAMETOOLONG}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Each folder made for the spool, and for the mails it leaves unimported, is synced in the folder
// holding it before a mail is saved there: a mail on disk is never in a folder a crash takes away.
TEST_F(MailSpoolTest, FoldersMadeForMailsAreSyncedInTheirParents)
{
    QStringList synced;
    QStringList made;
    {
        // The recorder collects every folder synced while it lives, and Take hands them over.
        const SaveFaults::TSyncedFolders recorder;
        // Makes a run folder with one folder per order type, returned in a map keyed by type.
        auto folders = MailReceiver::CreateSpoolDirectories();
        made = SaveFaults::FoldersUnder(HomePath());
        synced = recorder.Take();
        EXPECT_EQ(made.filter(QStringLiteral("/spool/run-")).size(), 5);
        // Clearing the map after a save releases the run. The yahoo mail then moves to unimported,
        // which makes the unimported folders, and a second recorder catches the syncs done for
        // that.
        TSaveMail::Save(folders.at(TOrderType::mtYahoo)->GetPath(), kTime, "mail");
        const SaveFaults::TSyncedFolders later;
        folders.clear();
        made << SaveFaults::FoldersUnder(HomePath());
        synced << later.Take();
    }
    made.removeDuplicates();
    EXPECT_EQ(made.filter(QStringLiteral("/unimported/")).size(), 4);
    // Each folder made during both steps must have been synced in its parent, the absolutePath of
    // the folder.
    for (const QString &folder : made)
        EXPECT_TRUE(synced.contains(QFileInfo(folder).absolutePath()))
            << "made and not synced in its parent: " << folder.toStdString();
}

TEST_F(MailSpoolTest, SettingsDestroyedWithMailLeaveItUnimported)
{
    QString spooled;
    QString runFolder;
    {
        TMailReceive settings;
        spooled = TSaveMail::Save(settings.GetTempDirectoryPath(TOrderType::mtGroupBuy), kTime, "group-buy mail");
        TSaveMail::Save(settings.GetTempDirectoryPath(TOrderType::mtRakutenCancel), kTime, "cancel mail");
        // The temp path ends in '/': chopped(1) removes it, and absolutePath then gives the run
        // folder that holds the type folder.
        runFolder = QFileInfo(settings.GetTempDirectoryPath(TOrderType::mtRakuten).chopped(1)).absolutePath();
        ASSERT_TRUE(QFileInfo::exists(spooled));
    }
    // Destroying the settings moves the spooled mail out, so its spool path no longer exists.
    EXPECT_FALSE(QFileInfo::exists(spooled));
    const QString unimported = MailReceiver::UnimportedDir(TOrderType::mtGroupBuy);
    EXPECT_EQ(Mails(unimported), QStringList{"202401151023450001.eml"});
    EXPECT_EQ(TestFiles::ReadFile(unimported + QStringLiteral("/202401151023450001.eml")), "group-buy mail");
    // Each mail goes to the unimported folder of its own type, and the empty rakuten folder adds
    // nothing there.
    EXPECT_EQ(Mails(MailReceiver::UnimportedDir(TOrderType::mtRakutenCancel)), QStringList{"202401151023450001.eml"});
    EXPECT_TRUE(Mails(MailReceiver::UnimportedDir(TOrderType::mtRakuten)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(runFolder)) << "the emptied run folder goes";
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(MailSpoolTest, CopyKeepsTheFolderUntilTheLastHolderGoes)
{
    // The copy made next shares the same run folder.
    auto settings = std::make_unique<TMailReceive>();
    const QString folder = settings->GetTempDirectoryPath(TOrderType::mtYahoo);
    auto copy = std::make_unique<TMailReceive>(*settings);
    TSaveMail::Save(folder, kTime, "yahoo mail");
    settings.reset();
    // Destroying the first holder moves nothing while the copy lives.
    EXPECT_EQ(Mails(folder), QStringList{"202401151023450001.eml"}) << "the copy still holds it";
    EXPECT_TRUE(Mails(MailReceiver::UnimportedDir(TOrderType::mtYahoo)).isEmpty());
    copy.reset();
    // The mails move only when the last holder, the copy, is destroyed.
    EXPECT_EQ(Mails(MailReceiver::UnimportedDir(TOrderType::mtYahoo)), QStringList{"202401151023450001.eml"});
}

TEST_F(MailSpoolTest, MovedMailsNeverReplaceUnimportedOnes)
{
    const QString unimported = MailReceiver::UnimportedDir(TOrderType::mtRakuten);
    // Names 0001 and 0001_2 are taken beforehand. The moved mail, which would also be 0001, takes
    // the next free suffix, _3, and both older files keep their contents.
    TestFiles::WriteFile(unimported + QStringLiteral("/202401151023450001.eml"), "older");
    TestFiles::WriteFile(unimported + QStringLiteral("/202401151023450001_2.eml"), "older 2");
    {
        TMailReceive settings;
        TSaveMail::Save(settings.GetTempDirectoryPath(TOrderType::mtRakuten), kTime, "newer");
    }
    EXPECT_EQ(Mails(unimported),
              QStringList({"202401151023450001.eml", "202401151023450001_2.eml", "202401151023450001_3.eml"}));
    EXPECT_EQ(TestFiles::ReadFile(unimported + QStringLiteral("/202401151023450001.eml")), "older");
    EXPECT_EQ(TestFiles::ReadFile(unimported + QStringLiteral("/202401151023450001_3.eml")), "newer");
}

TEST_F(MailSpoolTest, FolderStillHoldingMailIsNeverRemoved)
{
    // The unimported folder cannot be made: the mail must stay in the spool.
    QDir().mkpath(MailReceiver::QuillaneDataDir() + QStringLiteral("/unimported"));
    // A regular file named yahoo blocks the making of the yahoo unimported folder.
    TestFiles::WriteFile(MailReceiver::QuillaneDataDir() + QStringLiteral("/unimported/yahoo"), "in the way");
    QString spooled;
    {
        TMailReceive settings;
        spooled = TSaveMail::Save(settings.GetTempDirectoryPath(TOrderType::mtYahoo), kTime, "kept");
        // A .tmp file in the rakuten folder, which the spool does not treat as a mail.
        TestFiles::WriteFile(settings.GetTempDirectoryPath(TOrderType::mtRakuten) + QStringLiteral("x.tmp"), "cut off");
    }
    EXPECT_EQ(TestFiles::ReadFile(spooled), "kept");
    // Because the yahoo mail could not leave, the run folder is not removed.
    EXPECT_EQ(Runs().size(), 1);

    // Once the way is clear, the next start recovers it.
    ASSERT_TRUE(QFile::remove(MailReceiver::QuillaneDataDir() + QStringLiteral("/unimported/yahoo")));
    // The run's holder is gone, so recovery takes the run and counts only the one .eml file moved.
    EXPECT_EQ(MailReceiver::RecoverSpool(), 1);
    EXPECT_EQ(Mails(MailReceiver::UnimportedDir(TOrderType::mtYahoo)), QStringList{"202401151023450001.eml"});
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(MailSpoolTest, RecoveryAfterACrash)
{
    // A child process receives into its spool and dies without cleaning up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *settings = new TMailReceive();
        TSaveMail::Save(settings->GetTempDirectoryPath(TOrderType::mtYahoo), kTime, "yahoo 1");
        TSaveMail::Save(settings->GetTempDirectoryPath(TOrderType::mtYahoo), kTime, "yahoo 2");
        TSaveMail::Save(settings->GetTempDirectoryPath(TOrderType::mtRakuten), kTime, "rakuten");
        _exit(0);
    }
    int status = 0;
    // The child must have ended normally and left exactly one run before recovery is tried.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(Runs().size(), 1);

    // A live object of this process is left alone.
    TMailReceive live;
    // A second run, held by a live object of this process, with a mail one second later.
    TSaveMail::Save(live.GetTempDirectoryPath(TOrderType::mtYahoo), kTime.AddSeconds(1), "live");

    // Only the dead child's three mails are counted and moved. The two yahoo mails of the same
    // second keep their counters 0001 and 0002.
    EXPECT_EQ(MailReceiver::RecoverSpool(), 3);
    EXPECT_EQ(Mails(MailReceiver::UnimportedDir(TOrderType::mtYahoo)),
              QStringList({"202401151023450001.eml", "202401151023450002.eml"}));
    EXPECT_EQ(TestFiles::ReadFile(MailReceiver::UnimportedDir(TOrderType::mtRakuten) + "/202401151023450001.eml"),
              "rakuten");
    // The live run keeps its mail, and a second recovery finds nothing.
    EXPECT_EQ(Mails(live.GetTempDirectoryPath(TOrderType::mtYahoo)), QStringList{"202401151023460001.eml"});
    EXPECT_EQ(Runs().size(), 1) << "only the live run is left";
    EXPECT_EQ(MailReceiver::RecoverSpool(), 0);
}

TEST_F(MailSpoolTest, RunWithoutLockIsRecoveredUnlessStillBeingMade)
{
    // A run with type folders and no lock file is treated as abandoned.
    const QString abandoned = MailReceiver::SpoolDir() + QStringLiteral("/run-abandoned");
    TestFiles::WriteFile(abandoned + QStringLiteral("/rakuten/202401151023450001.eml"), "lost");
    // The .tmp file is not moved, so the recovery counts one mail.
    TestFiles::WriteFile(abandoned + QStringLiteral("/rakuten/202401151023450002.tmp"), "cut off");
    // A bare run folder with no lock and no type folders could be one still being made.
    const QString starting = MailReceiver::SpoolDir() + QStringLiteral("/run-starting");
    ASSERT_TRUE(QDir().mkpath(starting));

    EXPECT_EQ(MailReceiver::RecoverSpool(), 1);
    EXPECT_EQ(TestFiles::ReadFile(MailReceiver::UnimportedDir(TOrderType::mtRakuten) + "/202401151023450001.eml"),
              "lost");
    // The abandoned run folder is removed, .tmp file included.
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo(starting).isDir()) << "a young run folder without lock and type folders";
    EXPECT_TRUE(Mails(MailReceiver::UnimportedDir(TOrderType::mtRakuten)).size() == 1);
}

// A dead run's mail whose move cannot be synced in the unimported folder: the recovery goes on
// with the other runs and then tells the failure with the system's reason.
TEST_F(MailSpoolTest, RecoveryTellsAMoveThatCannotBeSynced)
{
    const QString spool = MailReceiver::SpoolDir();
    // Two dead runs, each with one rakuten mail.
    TestFiles::WriteFile(spool + QStringLiteral("/run-a/rakuten/202401151023450001.eml"), "a");
    TestFiles::WriteFile(spool + QStringLiteral("/run-b/rakuten/202401151023450002.eml"), "b");
    const QString unimported = MailReceiver::UnimportedDir(TOrderType::mtRakuten);
    try {
        // Every folder sync fails with EIO while the fault object lives.
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::SyncDirectory, EIO);
        MailReceiver::RecoverSpool();
        // Recovery must throw only after it has gone through both runs.
        ADD_FAILURE() << "the failed sync was not told";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("へ移動できません。"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("できません。") +
                                         StringUtility::TUtility::GetErrorMessage(EIO)))
            << e.Message().toStdString();
    }
    // Both mails are in unimported and both runs are gone despite the failed syncs. A second
    // recovery finds nothing.
    EXPECT_EQ(Mails(unimported), QStringList({"202401151023450001.eml", "202401151023450002.eml"}));
    EXPECT_TRUE(Runs().isEmpty());
    EXPECT_EQ(MailReceiver::RecoverSpool(), 0);
}

// The lock of a new run folder that cannot be made (no inode left for it) says why.
TEST_F(MailSpoolTest, RunFolderWhoseLockCannotBeMadeTellsTheReason)
{
    // A small file system with 64 inodes. Without the means to mount it, the test is skipped with
    // the reason.
    const SaveFaults::TSmallDisk disk("size=1m,nr_inodes=64");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    // With HOME on the small disk, the data folder and spool are made there.
    qputenv("HOME", QFile::encodeName(disk.Path()));
    const QString spool = MailReceiver::SpoolDir();
    // Every inode taken but one: the run folder gets it, its lock finds none.
    QStringList fillers;
    // Creating empty files until ENOSPC uses up the inodes. An fd below zero with any other errno
    // fails the test.
    for (int i = 0;; ++i) {
        const QString name = disk.FilePath(QStringLiteral("filler-%1").arg(i));
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC);
            break;
        }
        ::close(fd);
        fillers << name;
    }
    ASSERT_FALSE(fillers.isEmpty());
    // Freeing one inode lets the run folder be made, while its lock file then finds none.
    ASSERT_TRUE(QFile::remove(fillers.takeLast()));
    try {
        MailReceiver::CreateSpoolDirectories();
        ADD_FAILURE() << "the run folder was made without its lock";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("一時ファイルの作成に失敗しました。") +
                                   StringUtility::TUtility::GetErrorMessage(ENOSPC));
    }
    // A run folder whose lock failed must not be left in the spool.
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(MailSpoolTest, MoveMailsTakesOnlyMails)
{
    const QString from = HomePath() + QStringLiteral("/from");
    const QString to = HomePath() + QStringLiteral("/to/sub");
    TestFiles::WriteFile(from + QStringLiteral("/a.eml"), "a");
    TestFiles::WriteFile(from + QStringLiteral("/B.EML"), "b");
    TestFiles::WriteFile(from + QStringLiteral("/c.txt"), "c");
    // The target path to/sub does not exist yet, and MoveMails makes it.
    EXPECT_TRUE(MailReceiver::MoveMails(from, to));
    // The .eml match ignores case, so B.EML moves with a.eml and c.txt stays behind.
    EXPECT_EQ(QDir(to).entryList(QDir::Files, QDir::Name), QStringList({"B.EML", "a.eml"}));
    EXPECT_EQ(QDir(from).entryList(QDir::Files), QStringList{"c.txt"});
    // A source folder that does not exist is not an error.
    EXPECT_TRUE(MailReceiver::MoveMails(HomePath() + QStringLiteral("/missing"), to));
}

// Mails moved to another file system: each is whole and on disk at the target before it leaves
// the source; one whose copy cannot be synced stays where it was.
TEST_F(MailSpoolTest, MoveMailsToAnotherFileSystem)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/rondel-spool-XXXXXX"));
    struct stat home {};
    struct stat shm {};
    // The mails are moved across file systems only if /dev/shm is on another device than the home,
    // compared by st_dev. Otherwise the test is skipped.
    if (!other.isValid() || ::stat(QFile::encodeName(HomePath()).constData(), &home) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &shm) != 0 || home.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString from = other.filePath(QStringLiteral("from"));
    const QString to = HomePath() + QStringLiteral("/to");
    TestFiles::WriteFile(from + QStringLiteral("/a.eml"), "a");
    {
        // Syncing the copied file fails with EIO, so MoveMails reports false.
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::Sync, EIO);
        EXPECT_FALSE(MailReceiver::MoveMails(from, to));
    }
    // A mail whose copy was not synced stays in the source, and no partial file is left at the
    // target.
    EXPECT_EQ(TestFiles::ReadFile(from + QStringLiteral("/a.eml")), "a");
    EXPECT_EQ(SaveFaults::Entries(to), QStringList());

    // With a.eml already taken at the target, the moved mail becomes a_2.eml and the existing file
    // keeps its contents.
    TestFiles::WriteFile(to + QStringLiteral("/a.eml"), "taken");
    EXPECT_TRUE(MailReceiver::MoveMails(from, to));
    EXPECT_EQ(SaveFaults::Entries(from), QStringList());
    EXPECT_EQ(SaveFaults::Entries(to), QStringList({"a.eml", "a_2.eml"}));
    EXPECT_EQ(TestFiles::ReadFile(to + QStringLiteral("/a.eml")), "taken");
    EXPECT_EQ(TestFiles::ReadFile(to + QStringLiteral("/a_2.eml")), "a");
}

} // namespace

namespace {

// Removing the mails of saved orders: gone files count as removed; one that cannot be removed
// is reported and stays.
TEST_F(MailSpoolTest, RemoveMailsAfterTheOrdersAreSaved)
{
    const QString dir = HomePath() + QStringLiteral("/spool-test");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/a")));
    TestFiles::WriteFile(dir + QStringLiteral("/1.eml"), "one");
    TestFiles::WriteFile(dir + QStringLiteral("/a/2.eml"), "two");
    // gone.eml never existed, and a missing file counts as removed, so the call succeeds with
    // Error 0.
    const auto removed = MailReceiver::RemoveMails(
        {dir + QStringLiteral("/1.eml"), dir + QStringLiteral("/a/2.eml"), dir + QStringLiteral("/gone.eml")});
    EXPECT_TRUE(removed.Succeeded());
    EXPECT_EQ(removed.Error, 0);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/1.eml")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/a/2.eml")));

    // A folder in a mail's place cannot be unlinked: only it is kept, with the system's reason.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/3.eml")));
    TestFiles::WriteFile(dir + QStringLiteral("/4.eml"), "four");
    const auto kept = MailReceiver::RemoveMails({dir + QStringLiteral("/3.eml"), dir + QStringLiteral("/4.eml")});
    EXPECT_FALSE(kept.Succeeded());
    EXPECT_EQ(kept.Kept, QStringList{dir + QStringLiteral("/3.eml")});
    EXPECT_TRUE(kept.Unsynced.isEmpty());
    // Only the folder in 3.eml's place is kept, and Error carries the errno of that failure. 4.eml
    // is still removed after it.
    EXPECT_EQ(kept.Error, EISDIR);
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/3.eml")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/4.eml")));
}

// Removals whose folder cannot be synced: the files are gone and not kept; the folder is named, and
// a later removal syncs it; a folder that is gone by then needs no sync.
TEST_F(MailSpoolTest, RemovalWhoseFolderCannotBeSyncedNamesTheFolderOnly)
{
    const QString dir = HomePath() + QStringLiteral("/spool-test");
    TestFiles::WriteFile(dir + QStringLiteral("/1.eml"), "one");
    MailReceiver::TMailRemoval removal;
    {
        // Each folder sync fails with EIO while the fault lives, though the unlink itself works.
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::SyncDirectory, EIO);
        removal = MailReceiver::RemoveMails({dir + QStringLiteral("/1.eml")});
    }
    EXPECT_FALSE(removal.Succeeded());
    EXPECT_TRUE(removal.Kept.isEmpty());
    // The file is gone and not kept. Only its folder is listed as unsynced, with EIO as the
    // reason.
    EXPECT_EQ(removal.Unsynced, QStringList{dir});
    EXPECT_EQ(removal.Error, EIO);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/1.eml")));

    QStringList synced;
    {
        const SaveFaults::TSyncedFolders recorder;
        // With no files and the earlier Unsynced list as the second argument, the call only syncs
        // those folders, which the recorder confirms.
        EXPECT_TRUE(MailReceiver::RemoveMails({}, removal.Unsynced).Succeeded());
        synced = recorder.Take();
    }
    EXPECT_EQ(synced, QStringList{dir});

    ASSERT_TRUE(QDir(dir).removeRecursively());
    // Once the unsynced folder is removed, syncing it again is skipped and the call still
    // succeeds.
    EXPECT_TRUE(MailReceiver::RemoveMails({}, removal.Unsynced).Succeeded());
}

} // namespace
