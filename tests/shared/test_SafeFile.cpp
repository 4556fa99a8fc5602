/*
 * Tests SafeFile, which saves a whole file by writing a temporary beside the target and renaming
 * it into place, through Save, TrySave, TWriter, CommitAll, TryMove and MakePath. TFault makes one
 * TStep fail with a given errno, optionally after a number of calls that pass. The tests then
 * check that the old file's bytes, mode and owner are kept, that the error names the file and the
 * system error, and that Entries lists no temporary left behind. TSmallDisk gives real
 * out-of-space errors where the host allows it, and tests skip themselves where it does not. Later
 * sections cover saves that must not replace a file, moves across file systems, folder creation
 * with syncs, and removing what killed saves left without touching user files of similar names.
 */
#include "shared/SafeFile.h"

#include "shared/Exceptions.h"

#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using SafeFile::TWriter;
using SafeFile::Testing::TStep;
using SaveFaults::EndedProcess;
using SaveFaults::Entries;
using SaveFaults::TFault;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

// The length 21 takes every byte of the literal, the embedded NUL and the final NUL, so the
// comparisons check that binary content survives byte for byte.
const QByteArray OLD_BYTES = QByteArray("old contents\r\n\0 kept", 21);
const QByteArray NEW_BYTES = "new contents\n";

// Uses lstat, so a link is not followed. Returns the permission bits including setuid, setgid and
// sticky, or mode_t(-1) for a missing path, which never equals an expected mode.
mode_t ModeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

class SafeFileTest : public ::testing::Test
{
protected:
    // Each test gets a new temporary folder, which QTemporaryDir removes when the fixture is
    // destroyed.
    QTemporaryDir Root;
    QString Path(const QString &name) const { return Root.filePath(name); }
    // Clears any fault still set, for example after an assertion returned early, so it cannot
    // reach the next test.
    void TearDown() override { SafeFile::Testing::ClearFault(); }
};

// Sets the umask for the guard's lifetime.
class TUmask
{
public:
    // umask returns the previous mask, which the destructor puts back.
    explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~TUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

} // namespace

TEST_F(SafeFileTest, SaveCreatesAndReplacesWithoutLeavingTemporaries)
{
    const QString file = Path("page.html");
    SafeFile::Save(file, OLD_BYTES);
    EXPECT_EQ(ReadFile(file), OLD_BYTES);
    SafeFile::Save(file, NEW_BYTES);
    EXPECT_EQ(ReadFile(file), NEW_BYTES);
    SafeFile::Save(file, QByteArray());
    EXPECT_EQ(ReadFile(file), QByteArray());
    // After three saves, the empty one included, only the target is left in the folder.
    EXPECT_EQ(Entries(Root.path()), QStringList{"page.html"});
}

TEST_F(SafeFileTest, PermissionsOfTheNewFile)
{
    struct Case
    {
        const char *name;
        mode_t oldMode; // 0: no old file
        bool ownerOnly;
        mode_t expected;
    };
    // The umask is 027 while the cases run.
    const Case cases[] = {
        {"new file: 0666 less the umask", 0, false, 0640},
        {"new owner-only file", 0, true, 0600},
        {"old mode kept", 0604, false, 0604},
        {"old executable mode kept", 0755, false, 0755},
        {"owner-only replaces a readable file", 0644, true, 0600},
    };
    // With umask 027, a new file made as 0666 ends up 0640.
    const TUmask mask(027);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path("settings.ini");
        // Removing the file first makes every case start from its own oldMode.
        QFile::remove(file);
        if (c.oldMode != 0) {
            WriteFile(file, OLD_BYTES);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.oldMode), 0);
        }
        // ownerOnly always gives 0600, even over an old 0644 file. Otherwise an old file's mode is
        // kept exactly (0604, 0755), and the umask does not apply to it.
        SafeFile::Save(file, NEW_BYTES, c.ownerOnly);
        EXPECT_EQ(ModeOf(file), c.expected);
        EXPECT_EQ(ReadFile(file), NEW_BYTES);
    }
}

TEST_F(SafeFileTest, OwnerOnlyBytesAreNeverReadableByOthers)
{
    // The temporary file already has the final mode while the secret is written into it.
    const QString file = Path("secret.ini");
    WriteFile(file, OLD_BYTES);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // The second argument asks for an owner-only file.
    TWriter writer(file, true);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write(QByteArray("password=x")));
    // While writing, the folder holds the target and exactly one temporary, and the temporary must
    // already be 0600.
    const QStringList names = Entries(Root.path());
    ASSERT_EQ(names.size(), 2) << names.join(u' ').toStdString();
    for (const QString &name : names) {
        if (name != QStringLiteral("secret.ini")) {
            EXPECT_EQ(ModeOf(Path(name)), mode_t(0600)) << name.toStdString();
        }
    }
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ModeOf(file), mode_t(0600));
}

TEST_F(SafeFileTest, OwnerOfAReplacedFileIsKept)
{
    // Giving a file to another user needs root, so the test skips itself for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const QString file = Path("users.ini");
    WriteFile(file, OLD_BYTES);
    // 4321 is only an owner other than the test's own user.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4321, 4321), 0);
    SafeFile::Save(file, NEW_BYTES, true);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, uid_t(4321));
    EXPECT_EQ(info.st_gid, gid_t(4321));
    // The owner and group of the replaced file are kept, while owner-only still forces mode 0600.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
}

// ---- a failed step keeps the old file

struct StepCase
{
    const char *name;
    // The step TFault makes fail.
    TStep step;
    // The errno the failing step reports.
    int error;
};

class FailedStep : public SafeFileTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(FailedStep, KeepsTheOldFileAndReportsTheFailure)
{
    // Each failing step is tried both over an existing file and where no file existed.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "old file" : "new file");
        const QString file = Path("order.rss");
        QFile::remove(file);
        if (existed)
            WriteFile(file, OLD_BYTES);
        QString error;
        {
            // The fault lasts only for this block, so the checks after it see the real file
            // system.
            const TFault fault(GetParam().step, GetParam().error);
            EXPECT_FALSE(SafeFile::TrySave(file, NEW_BYTES + QByteArray(100000, 'x'), error));
        }
        // ReadFile gives "<missing>" for a file that does not exist, so a new file must not appear
        // after a failed save.
        EXPECT_EQ(ReadFile(file), existed ? OLD_BYTES : QByteArray("<missing>"));
        // The message is the fixed prefix with the path, followed by strerror of the injected
        // errno.
        EXPECT_EQ(error, QStringLiteral("ファイル %1 を保存できません。%2")
                             .arg(file, QString::fromLocal8Bit(std::strerror(GetParam().error))));
        // A failed save leaves no temporary; where no file existed, the folder stays empty.
        EXPECT_EQ(Entries(Root.path()), existed ? QStringList{"order.rss"} : QStringList{});
        // Save raises the same message.
        {
            // The first fault has ended, so a new one is set for the Save call.
            const TFault fault(GetParam().step, GetParam().error);
            try {
                SafeFile::Save(file, NEW_BYTES);
                ADD_FAILURE() << "no exception";
            } catch (const EFCreateError &e) {
                EXPECT_EQ(e.Message(), error);
            }
        }
        EXPECT_EQ(ReadFile(file), existed ? OLD_BYTES : QByteArray("<missing>"));
    }
}

// A late EIO from close must count as a failure; EXDEV on rename stands for a target on another
// file system.
const StepCase kStepCases[] = {
    {"CreateTemporary", TStep::Open, EACCES},   {"Write", TStep::Write, ENOSPC},
    {"WriteQuota", TStep::Write, EDQUOT},       {"Sync", TStep::Sync, EIO},
    {"CloseReportsLateError", TStep::Close, EIO}, {"Rename", TStep::Rename, EXDEV},
};

INSTANTIATE_TEST_SUITE_P(SafeFile, FailedStep, ::testing::ValuesIn(kStepCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SafeFileTest, AFailedWriteFailsEveryLaterStep)
{
    const QString file = Path("list.csv");
    WriteFile(file, OLD_BYTES);
    TWriter writer(file);
    ASSERT_TRUE(writer.Open());
    {
        const TFault fault(TStep::Write, ENOSPC);
        EXPECT_FALSE(writer.Write(QByteArray("a")));
    }
    // The first failure's text is kept to compare with what the later calls report.
    const QString first = writer.ErrorString();
    EXPECT_FALSE(writer.Write(QByteArray("b")));
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(writer.Commit());
    EXPECT_FALSE(writer.IsCommitted());
    // Once a write has failed, every later call fails without running, and the first failure stays
    // the one reported.
    EXPECT_EQ(writer.ErrorString(), first) << "the first failure is the one reported";
    EXPECT_EQ(ReadFile(file), OLD_BYTES);
}

TEST_F(SafeFileTest, FolderSyncFailureAfterTheRenameIsStillAFailure)
{
    const QString file = Path("page.html");
    WriteFile(file, OLD_BYTES);
    QString error;
    const TFault fault(TStep::SyncDirectory, EIO);
    // The directory sync runs after the rename, so only the result and the error text are checked,
    // not the file's contents.
    EXPECT_FALSE(SafeFile::TrySave(file, NEW_BYTES, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SafeFileTest, WriterDroppedWithoutCommitLeavesTheOldFile)
{
    const QString file = Path("page.html");
    WriteFile(file, OLD_BYTES);
    {
        TWriter writer(file);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write(NEW_BYTES));
        ASSERT_TRUE(writer.Finish());
    }
    // When a writer is destroyed without Commit, its temporary is removed and the old file stays.
    EXPECT_EQ(ReadFile(file), OLD_BYTES);
    EXPECT_EQ(Entries(Root.path()), QStringList{"page.html"});
}

TEST_F(SafeFileTest, TargetsThatCannotBeSaved)
{
    ASSERT_TRUE(QDir(Root.path()).mkdir("folder.html"));
    const SaveFaults::TFullDevice full;
    struct Case
    {
        const char *name;
        QString file;
    };
    const Case cases[] = {
        {"missing folder", Path("no/such/page.html")},
        {"a folder", Path("folder.html")},
        {"empty name", QString()},
        {"a full device", full.Path()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SafeFile::TrySave(c.file, NEW_BYTES, error));
        // Every case fails with the usual prefix; the path is placed in the message even when it
        // is empty.
        EXPECT_TRUE(error.startsWith(QStringLiteral("ファイル %1 を保存できません。").arg(c.file))) << error.toStdString();
    }
    // None of the failed saves left anything in the folder.
    EXPECT_EQ(Entries(Root.path()), QStringList{"folder.html"});
}

TEST_F(SafeFileTest, ReadOnlyFileIsNotReplaced)
{
    // Root can write to any file, so the test skips itself for root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const QString file = Path("locked.ini");
    WriteFile(file, OLD_BYTES);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    QString error;
    // The folder is writable, so a rename could replace the 0444 file; SafeFile must still refuse
    // and keep its contents.
    EXPECT_FALSE(SafeFile::TrySave(file, NEW_BYTES, error));
    EXPECT_EQ(ReadFile(file), OLD_BYTES);
}

TEST_F(SafeFileTest, DeviceIsWrittenInPlace)
{
    QString error;
    // A device cannot be replaced by a rename; the save must write into it and succeed.
    EXPECT_TRUE(SafeFile::TrySave(QStringLiteral("/dev/null"), NEW_BYTES, error)) << error.toStdString();
}

TEST_F(SafeFileTest, PipeWithoutReaderFailsInsteadOfWaiting)
{
    const QString fifo = Path("feed.rss");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    // Opening a FIFO with no reader for writing can block; the save must fail with an error
    // instead.
    EXPECT_FALSE(SafeFile::TrySave(fifo, NEW_BYTES, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SafeFileTest, LinkIsFollowedAndKept)
{
    ASSERT_TRUE(QDir(Root.path()).mkdir("real"));
    const QString real = Path("real/page.html");
    WriteFile(real, OLD_BYTES);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = Path("page.html");
    ASSERT_TRUE(QFile::link(real, link));
    SafeFile::Save(link, NEW_BYTES);
    // The link stays a link, and the file it points to gets the new bytes and keeps mode 0640.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(real), NEW_BYTES);
    EXPECT_EQ(ModeOf(real), mode_t(0640));
    // No temporary is left beside the real file either.
    EXPECT_EQ(Entries(Path("real")), QStringList{"page.html"});

    // A dangling link names the file to create.
    const QString dangling = Path("feed.rss");
    ASSERT_TRUE(QFile::link(Path("real/feed.rss"), dangling));
    // Saving through a link whose target is missing creates that target, and the link is kept.
    SafeFile::Save(dangling, NEW_BYTES);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(ReadFile(Path("real/feed.rss")), NEW_BYTES);
}

TEST_F(SafeFileTest, LongestFileNameCanBeSaved)
{
    // 255 characters is the longest name common Linux file systems allow, so the temporary's name
    // has to be cut to fit.
    const QString file = Path(QString(255, u'n'));
    SafeFile::Save(file, OLD_BYTES);
    SafeFile::Save(file, NEW_BYTES);
    EXPECT_EQ(ReadFile(file), NEW_BYTES);
    EXPECT_EQ(Entries(Root.path()).size(), 1);
}

TEST_F(SafeFileTest, FullDiskKeepsTheOldFile)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString file = disk.FilePath("page.html");
    WriteFile(file, OLD_BYTES);
    // More than the disk holds; then a few bytes on a disk that is full already.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "too big");
        if (full)
            disk.Fill();
        QString error;
        // First 256 KiB, more than the disk holds; then a few bytes onto a disk that is already
        // full. Both must fail with ENOSPC.
        EXPECT_FALSE(SafeFile::TrySave(file, full ? NEW_BYTES : QByteArray(256 * 1024, 'p'), error));
        EXPECT_EQ(error, QStringLiteral("ファイル %1 を保存できません。%2").arg(file, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        EXPECT_EQ(ReadFile(file), OLD_BYTES);
        EXPECT_EQ(Entries(disk.Path()), QStringList{"page.html"});
    }
    // Once there is room the save goes through.
    disk.Unfill();
    QString error;
    EXPECT_TRUE(SafeFile::TrySave(file, NEW_BYTES, error));
    EXPECT_EQ(ReadFile(file), NEW_BYTES);
}

// ---- several files as one change

struct PairCase
{
    const char *name;
    bool firstExisted;
    bool secondExisted;
    // Changes to the step that fails, for the second file.
    TStep step; // fails for the second file
    // The number of calls of the step that pass before it fails.
    int skip;   // calls of the step that pass before it
};

class FailedPair : public SafeFileTest, public ::testing::WithParamInterface<PairCase>
{
};

TEST_P(FailedPair, RestoresTheFirstFile)
{
    const PairCase &c = GetParam();
    const QString page = Path("page.html");
    const QString feed = Path("order.rss");
    if (c.firstExisted) {
        WriteFile(page, OLD_BYTES);
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0604), 0);
    }
    if (c.secondExisted)
        WriteFile(feed, "old feed");
    const QStringList before = Entries(Root.path());

    TWriter first(page);
    TWriter second(feed);
    TWriter third(Path("third.txt"));
    for (TWriter *writer : {&first, &second, &third})
        ASSERT_TRUE(writer->Open() && writer->Write(NEW_BYTES));
    QString error;
    {
        // With skip 1 the step passes for the first file and fails for the second.
        const TFault fault(c.step, EIO, c.skip);
        EXPECT_FALSE(SafeFile::CommitAll({&first, &second, &third}, error));
    }
    // CommitAll reports the second writer's own error.
    EXPECT_EQ(error, second.ErrorString());
    EXPECT_TRUE(error.contains(feed)) << error.toStdString();
    // Even where the first file was already renamed into place, it must be put back and must not
    // count as committed.
    EXPECT_FALSE(first.IsCommitted());
    EXPECT_EQ(ReadFile(page), c.firstExisted ? OLD_BYTES : QByteArray("<missing>"));
    if (c.firstExisted) {
        // The restored first file keeps its 0604 mode.
        EXPECT_EQ(ModeOf(page), mode_t(0604));
    }
    EXPECT_EQ(ReadFile(feed), c.secondExisted ? QByteArray("old feed") : QByteArray("<missing>"));
    // The folder holds exactly what it held before: no temporaries or backups, and third.txt was
    // never created.
    EXPECT_EQ(Entries(Root.path()), before);
}

// Link is the step that keeps the old file before it is replaced; the SyncDirectory cases fail
// after the second rename has already happened.
const PairCase kPairCases[] = {
    {"SyncOfSecond", true, true, TStep::Sync, 1},
    {"RenameOfSecond", true, true, TStep::Rename, 1},
    {"RenameOfSecondAfterANewFirst", false, true, TStep::Rename, 1},
    {"RenameOfANewSecond", true, false, TStep::Rename, 1},
    {"KeepingTheSecondsOldFile", true, true, TStep::Link, 1},
    {"FolderSyncAfterTheSecondsRename", true, true, TStep::SyncDirectory, 1},
    {"FolderSyncAfterANewSecond", false, false, TStep::SyncDirectory, 1},
};

INSTANTIATE_TEST_SUITE_P(SafeFile, FailedPair, ::testing::ValuesIn(kPairCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SafeFileTest, CommitAllPutsEveryFileInPlace)
{
    const QString page = Path("page.html");
    WriteFile(page, OLD_BYTES);
    TWriter first(page);
    TWriter second(Path("order.rss"));
    ASSERT_TRUE(first.Open() && first.Write(NEW_BYTES));
    ASSERT_TRUE(second.Open() && second.Write("feed"));
    QString error;
    EXPECT_TRUE(SafeFile::CommitAll({&first, &second}, error)) << error.toStdString();
    EXPECT_TRUE(first.IsCommitted() && second.IsCommitted());
    EXPECT_EQ(ReadFile(page), NEW_BYTES);
    EXPECT_EQ(ReadFile(Path("order.rss")), QByteArray("feed"));
    // Both files are in place and no other entry is left.
    EXPECT_EQ(Entries(Root.path()), (QStringList{"order.rss", "page.html"}));
}

TEST_F(SafeFileTest, CommitAllWhereTheFileSystemHasNoLinks)
{
    // The old first file is kept as a copy; the second's rename fails because a folder took its
    // name after it was opened.
    const QString page = Path("page.html");
    WriteFile(page, OLD_BYTES);
    ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0640), 0);
    const QString feed = Path("order.rss");
    TWriter first(page);
    TWriter second(feed);
    ASSERT_TRUE(first.Open() && first.Write(NEW_BYTES));
    ASSERT_TRUE(second.Open() && second.Write("feed"));
    ASSERT_TRUE(QDir(Root.path()).mkpath("order.rss/inside"));
    QString error;
    {
        // Link fails with EPERM, so the old first file has to be kept by copying instead.
        const TFault fault(TStep::Link, EPERM);
        EXPECT_FALSE(SafeFile::CommitAll({&first, &second}, error));
    }
    EXPECT_TRUE(error.contains(feed)) << error.toStdString();
    EXPECT_EQ(ReadFile(page), OLD_BYTES);
    // The first file's contents and its 0640 mode are restored from the copy.
    EXPECT_EQ(ModeOf(page), mode_t(0640));
    // order.rss is still the folder that took the name.
    EXPECT_EQ(Entries(Root.path()), (QStringList{"order.rss", "page.html"}));

    // Without the folder in the way, the same set goes through.
    ASSERT_TRUE(QDir(feed).removeRecursively());
    TWriter again(page);
    TWriter againFeed(feed);
    ASSERT_TRUE(again.Open() && again.Write(NEW_BYTES));
    ASSERT_TRUE(againFeed.Open() && againFeed.Write("feed"));
    // The fault lasts to the end of the test, so this whole CommitAll runs with copies instead of
    // links.
    const TFault fault(TStep::Link, EPERM);
    EXPECT_TRUE(SafeFile::CommitAll({&again, &againFeed}, error)) << error.toStdString();
    EXPECT_EQ(ReadFile(page), NEW_BYTES);
    EXPECT_EQ(Entries(Root.path()), (QStringList{"order.rss", "page.html"}));
}

TEST_F(SafeFileTest, CommitAllOnAFullDisk)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString page = disk.FilePath("page.html");
    const QString feed = disk.FilePath("order.rss");
    WriteFile(page, OLD_BYTES);
    WriteFile(feed, "old feed");
    TWriter first(page);
    TWriter second(feed);
    ASSERT_TRUE(first.Open() && first.Write(NEW_BYTES));
    ASSERT_TRUE(second.Open());
    // The second write fails for lack of room, before CommitAll is called.
    EXPECT_FALSE(second.Write(QByteArray(256 * 1024, 'f')));
    QString error;
    // A writer that already failed makes CommitAll refuse the whole set and report that writer's
    // error; neither old file is touched.
    EXPECT_FALSE(SafeFile::CommitAll({&first, &second}, error));
    EXPECT_EQ(error, second.ErrorString());
    EXPECT_EQ(ReadFile(page), OLD_BYTES);
    EXPECT_EQ(ReadFile(feed), QByteArray("old feed"));
    EXPECT_EQ(Entries(disk.Path()), (QStringList{"order.rss", "page.html"}));
}

// ---- saves that never replace a file

struct NoReplaceCase
{
    // Used as the test name.
    const char *name;
    const char *before;  // "", "file" or "link": what stands under the name at Open
    bool takenAfterOpen; // a file takes the name between Open and Commit
};

class NoReplace : public SafeFileTest, public ::testing::WithParamInterface<NoReplaceCase>
{
};

TEST_P(NoReplace, SavesOnlyUnderAFreeName)
{
    const NoReplaceCase &c = GetParam();
    const QString file = Path("mail.eml");
    const QString before = QString::fromLatin1(c.before);
    if (before == "file") {
        WriteFile(file, OLD_BYTES);
    } else if (before == "link") {
        ASSERT_TRUE(QFile::link(Path("elsewhere"), file));
    }

    TWriter writer(file);
    // The commit must not replace anything that stands under the name.
    writer.SetNoReplace();
    const bool opened = writer.Open() && writer.Write(NEW_BYTES);
    // Another file takes the name after Open, before Commit.
    if (c.takenAfterOpen)
        WriteFile(file, OLD_BYTES);
    const bool saved = opened && writer.Commit();
    // The save may succeed only if the name was free at Open and stayed free.
    const bool free = before.isEmpty() && !c.takenAfterOpen;
    EXPECT_EQ(saved, free) << writer.ErrorString().toStdString();
    // A refused save reports EEXIST.
    EXPECT_EQ(writer.ErrorNumber(), free ? 0 : EEXIST);
    // A dangling link counts as taken: it stays a link and is not followed, so elsewhere is never
    // created.
    if (before == "link") {
        EXPECT_TRUE(QFileInfo(file).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(Path("elsewhere")));
    } else {
        EXPECT_EQ(ReadFile(file), free ? NEW_BYTES : OLD_BYTES);
    }
    // After a failed commit, Discard removes the temporary.
    writer.Discard();
    EXPECT_EQ(Entries(Root.path()), QStringList{"mail.eml"}) << "no temporary file is left";
}

const NoReplaceCase kNoReplaceCases[] = {
    {"FreeName", "", false},
    {"FileThere", "file", false},
    {"DanglingLinkThere", "link", false},
    {"TakenWhileWriting", "", true},
};

INSTANTIATE_TEST_SUITE_P(SafeFile, NoReplace, ::testing::ValuesIn(kNoReplaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- moving files

struct MoveCase
{
    const char *name;
    bool otherFileSystem; // the rename is refused with EXDEV: the file is copied
    bool targetExists;
    bool noReplace;
};

class Move : public SafeFileTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(Move, MovesWholeOrLeavesTheSource)
{
    const MoveCase &c = GetParam();
    const QString source = Path("from/a.eml");
    const QString target = Path("to/b.eml");
    ASSERT_TRUE(QDir().mkpath(Path("from")) && QDir().mkpath(Path("to")));
    WriteFile(source, NEW_BYTES);
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);
    if (c.targetExists)
        WriteFile(target, OLD_BYTES);

    QString error;
    bool exists = true;
    bool moved = false;
    {
        // The rename fails with EXDEV only in the cases that stand for another file system, which
        // makes the move copy the file.
        std::optional<TFault> fault;
        if (c.otherFileSystem)
            fault.emplace(TStep::Rename, EXDEV);
        // exists reports whether the target was already there; a successful move sets it to false.
        moved = SafeFile::TryMove(source, target, error, c.noReplace, &exists);
    }
    // A move is refused only when noReplace is set and the target exists.
    const bool refused = c.noReplace && c.targetExists;
    EXPECT_EQ(moved, !refused) << error.toStdString();
    EXPECT_EQ(exists, refused);
    EXPECT_EQ(ReadFile(target), refused ? OLD_BYTES : NEW_BYTES);
    EXPECT_EQ(QFileInfo::exists(source), refused);
    if (!refused) {
        // A moved file keeps its 0640 mode, also when it was copied.
        EXPECT_EQ(ModeOf(target), mode_t(0640));
    }
    EXPECT_EQ(Entries(Path("to")), QStringList{"b.eml"});
    // A move that succeeds leaves nothing behind in either folder, and the source is gone.
    EXPECT_EQ(Entries(Path("from")), refused ? QStringList{"a.eml"} : QStringList());
}

const MoveCase kMoveCases[] = {
    {"Rename", false, false, false},
    {"RenameOverAFile", false, true, false},
    {"RenameRefusedByAFile", false, true, true},
    {"CopyToAnotherFileSystem", true, false, true},
    {"CopyOverAFile", true, true, false},
    {"CopyRefusedByAFile", true, true, true},
};

INSTANTIATE_TEST_SUITE_P(SafeFile, Move, ::testing::ValuesIn(kMoveCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each folder MakePath makes is synced in the folder holding it; a folder that was there is left
// alone. A folder that cannot be made or synced is a failure with the system's error.
TEST_F(SafeFileTest, MakePathSyncsTheFolderHoldingEachNewOne)
{
    const QString deep = Path("a/b/c");
    QStringList synced;
    {
        const SaveFaults::TSyncedFolders recorder;
        // A trailing slash is accepted.
        ASSERT_TRUE(SafeFile::MakePath(deep + '/'));
        // Calling again for folders that already exist makes and syncs nothing.
        ASSERT_TRUE(SafeFile::MakePath(deep));
        synced = recorder.Take();
    }
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // The sync for each new folder is done on its parent: the root for a, a for b, a/b for c.
    EXPECT_EQ(synced, (QStringList{Root.path(), Path("a"), Path("a/b")}));

    WriteFile(Path("file"), "x");
    // errno is reset so the check sees the value MakePath left.
    errno = 0;
    // Both a path through a file and a path that is a file fail with ENOTDIR.
    EXPECT_FALSE(SafeFile::MakePath(Path("file/sub")));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(SafeFile::MakePath(Path("file")));
    EXPECT_EQ(errno, ENOTDIR);
}

// A folder whose parent cannot be synced does not stay to look made: the next call makes it again
// and syncs its parent. The folders before it were synced and stay.
TEST_F(SafeFileTest, MakePathRemovesAFolderWhoseParentCannotBeSynced)
{
    {
        // With skip 1 the root's sync for d passes, and the sync of d for e fails.
        const TFault fault(TStep::SyncDirectory, EIO, 1);
        errno = 0;
        EXPECT_FALSE(SafeFile::MakePath(Path("d/e/f")));
        EXPECT_EQ(errno, EIO);
    }
    EXPECT_TRUE(QFileInfo(Path("d")).isDir());
    // d stays because its parent was synced; e is removed because its parent's sync failed, and f
    // was never made.
    EXPECT_FALSE(QFileInfo::exists(Path("d/e")));

    QStringList synced;
    {
        const SaveFaults::TSyncedFolders recorder;
        EXPECT_TRUE(SafeFile::MakePath(Path("d/e/f")));
        synced = recorder.Take();
    }
    EXPECT_TRUE(QFileInfo(Path("d/e/f")).isDir());
    // The root is not synced again because d already existed; only the parents of the new e and f
    // are.
    EXPECT_EQ(synced, (QStringList{Path("d"), Path("d/e")}));

    // A folder that was there before is not removed for a failed sync.
    {
        // With skip 0 the very first sync, of d/e/f for g, fails.
        const TFault fault(TStep::SyncDirectory, EIO, 0);
        EXPECT_FALSE(SafeFile::MakePath(Path("d/e/f/g")));
    }
    EXPECT_TRUE(QFileInfo(Path("d/e/f")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path("d/e/f/g")));
}

// ---- files left by saves that were killed

namespace {

QString Sibling(const QString &name, pid_t pid, qint64 n, const char *tag)
{
    // Builds the name a save leaves: the file's name, .~, the process number, -, a counter, then .
    // and the tag. For example page.html, 123, 1 and tmp give page.html.~123-1.tmp.
    return QStringLiteral("%1.~%2-%3.%4").arg(name).arg(pid).arg(n).arg(QLatin1String(tag));
}

// The name a save of the file leaves, its own name cut where the whole would pass 255 bytes.
QString CutSibling(const QString &name, pid_t pid, qint64 n, const char *tag)
{
    const QString suffix = Sibling(QString(), pid, n, tag);
    // Counts characters as bytes, which holds for the ASCII names used here. A suffix of
    // .~4194303-4294967295.old has 24 characters, so a 250-character name is cut to 231.
    return name.left(255 - suffix.size()) + suffix;
}

// The largest process number Linux can give, which no process here has.
constexpr pid_t kNoProcess = 4194303;

} // namespace

TEST_F(SafeFileTest, SaveRemovesWhatKilledSavesOfTheFileLeftInItsFolder)
{
    // EndedProcess gives the number of a process that has already exited.
    const pid_t ended = EndedProcess();
    const QString out = Path("out");
    ASSERT_TRUE(QDir().mkpath(out) && QDir().mkpath(Path("elsewhere")));
    const QString deadTemp = Sibling("page.html", ended, 1, "tmp");
    const QString deadBackup = Sibling("page.html", ended, 7, "old");
    // Carries this process's number but a counter this process never used, so it counts as left by
    // an earlier process and is removed.
    const QString ownPast = Sibling("page.html", ::getpid(), 999999, "tmp"); // an earlier process of our number
    // The parent process is alive, so its temporary must stay.
    const QString liveOther = Sibling("page.html", ::getppid(), 1, "tmp");
    // A lock held on the file marks a save that is still running, even though its number looks
    // ended; it must stay.
    const QString lockedDead = Sibling("page.html", ended, 2, "tmp"); // a save seen from another namespace
    const QString otherFile = Sibling("order.rss", ended, 3, "old");  // goes when order.rss is saved
    for (const QString &name : {deadTemp, deadBackup, ownPast, liveOther, lockedDead, otherFile})
        WriteFile(out + '/' + name, "partial");
    // The same name in another folder, which this save does not clean.
    WriteFile(Path("elsewhere/") + deadTemp, "partial");
    const int lock = ::open(QFile::encodeName(out + '/' + lockedDead).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    // A save of this process that is still running.
    TWriter running(out + "/page.html");
    // This process's own unfinished save, whose temporary must survive the cleanup.
    ASSERT_TRUE(running.Open() && running.Write(OLD_BYTES));

    SafeFile::Save(out + "/page.html", NEW_BYTES);
    ::close(lock);

    QStringList expected = {"page.html", liveOther, lockedDead, otherFile};
    QStringList entries = Entries(out);
    // Drops the entries of this process's running save, whose numbers the test does not know.
    entries.removeIf([&](const QString &name) { return name.startsWith("page.html.~" + QString::number(::getpid())); });
    expected.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Entries(Path("elsewhere")), QStringList{deadTemp}) << "only the folder saved into is cleaned";
    // The running save can still commit after the cleanup, and since it commits last its bytes are
    // the ones left in the file.
    EXPECT_TRUE(running.Commit()) << running.ErrorString().toStdString();
    EXPECT_EQ(ReadFile(out + "/page.html"), OLD_BYTES);

    // Saving order.rss removes the leftover of order.rss that the first save left alone.
    SafeFile::Save(out + "/order.rss", NEW_BYTES);
    expected.removeOne(otherFile);
    expected.append("order.rss");
    expected.sort();
    EXPECT_EQ(Entries(out), expected);
}

// The temporary name of a file of a long name is cut to fit: it is still the file's own, with
// numbers of any length a save writes.
TEST_F(SafeFileTest, SaveOfALongNameRemovesItsCutLeftovers)
{
    const pid_t ended = EndedProcess();
    for (const int length : {255, 250, 240}) {
        SCOPED_TRACE(length);
        const QString folder = Path(QString::number(length));
        const QString target = folder + '/' + QString(length, u'n');
        const QStringList left = {CutSibling(QString(length, u'n'), ended, 1, "tmp"),
                                  CutSibling(QString(length, u'n'), kNoProcess, 4294967295, "old")};
        // 100 characters are not a cut of any of these names, so this belongs to another file and
        // stays.
        const QString shorter = QString(100, u'n') + Sibling(QString(), ended, 1, "tmp"); // of another file
        for (const QString &name : left)
            WriteFile(folder + '/' + name, "partial");
        WriteFile(folder + '/' + shorter, "the user's");
        SafeFile::Save(target, NEW_BYTES);
        // Only the folder's other file and the target remain.
        EXPECT_EQ(Entries(folder), (QStringList{shorter, QString(length, u'n')}));
    }
}

// A spool's mails have unique names of one shape, declared by the caller: a save of one removes
// what killed saves of any of them left, and nothing of another shape.
TEST_F(SafeFileTest, SaveOfDeclaredNamesRemovesWhatKilledSavesOfAnyOfThemLeft)
{
    const pid_t ended = EndedProcess();
    const QString spool = Path("spool");
    ASSERT_TRUE(QDir().mkpath(spool));
    // 600 mails, each named by 14 digits and a four-digit number, 18 digits in all.
    for (int i = 1; i <= 600; ++i)
        WriteFile(spool + QStringLiteral("/20241201123045%1.eml").arg(i, 4, 10, QLatin1Char('0')), "mail");
    // Mail 0601 does not exist, yet its leftover is removed because its name has the declared
    // shape.
    const QStringList left = {Sibling("202412011230450601.eml", ended, 1, "tmp"),
                              Sibling("202412011230450003.eml", ended, 2, "old")};
    // Kept: a name of another shape, 19 digits, a leading letter, and a name that is not in the
    // leftover form.
    const QStringList user = {Sibling("notes.eml", ended, 1, "tmp"),
                              Sibling("2024120112304500012.eml", ended, 1, "tmp"),
                              Sibling("x202412011230450001.eml", ended, 1, "tmp"), "photos.~2024-12.old"};
    for (const QString &name : left + user)
        WriteFile(spool + '/' + name, "partial");

    // Not anchored: the whole name must match all the same.
    static const QRegularExpression mailName(QStringLiteral("\\d{18}\\.eml"));
    TWriter writer(spool + "/202412011230450602.eml");
    // Declares the shape of the names whose leftovers this save may remove.
    writer.SetOwnNames(mailName);
    ASSERT_TRUE(writer.Open() && writer.Write(NEW_BYTES) && writer.Commit()) << writer.ErrorString().toStdString();

    const QStringList entries = Entries(spool);
    // The 600 mails plus 0602 make 601, and every user file is still there.
    EXPECT_EQ(entries.size(), 601 + user.size());
    for (const QString &name : left)
        EXPECT_FALSE(entries.contains(name)) << name.toStdString();
    for (const QString &name : user)
        EXPECT_TRUE(entries.contains(name)) << name.toStdString();
}

// Saving many files into one folder reads it for leftovers once, at the first save: the later saves
// find there what killed saves of their files left without reading it again.
TEST_F(SafeFileTest, SavingManyFilesIntoOneFolderReadsItOnce)
{
    const QString folder = Path("many");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString left = Sibling("file-150.txt", EndedProcess(), 1, "tmp");
    WriteFile(folder + '/' + left, "partial");
    // FolderReads counts how often SafeFile has read a folder for leftovers.
    const int before = SafeFile::Testing::FolderReads();
    for (int i = 1; i <= 200; ++i)
        SafeFile::Save(folder + QStringLiteral("/file-%1.txt").arg(i), NEW_BYTES);
    // 200 saves into one folder must read it exactly once.
    EXPECT_EQ(SafeFile::Testing::FolderReads() - before, 1);
    EXPECT_EQ(Entries(folder).size(), 200);
    // The leftover of file-150 is removed at its own save, long after the single read.
    EXPECT_FALSE(QFile::exists(folder + '/' + left));
}

// A user's file beside a file we save is never removed, however much its name looks like what a
// killed save leaves; what killed saves of that file left goes. In the names "{dead}" stands for
// the number of a process that has ended, "{c*n}" for n times c and "{c...}" for as many c as make
// the name 255 bytes long. The file saved is "page.html" unless the case names another.
struct UserFileCase
{
    const char *name;
    const char *file;
    // The file saved, unless the case names another.
    const char *target = "page.html";
};

void PrintTo(const UserFileCase &Case, std::ostream *Out)
{
    *Out << Case.file << " beside " << Case.target;
}

// Replaces {dead} first, then each {c*n} with n copies of c, then one {c...} with enough c to make
// 255 characters. With a five-digit dead number, page.~{dead}-{9...}.tmp has 16 other characters,
// so it gets 239 nines.
QString ExpandName(const char *Shape, const QString &Dead)
{
    static const QRegularExpression repeat(QStringLiteral("\\{(.)\\*(\\d+)\\}"));
    static const QRegularExpression fill(QStringLiteral("\\{(.)\\.\\.\\.\\}"));
    QString name = QString::fromUtf8(Shape).replace("{dead}", Dead);
    // Matches again after each replacement, because the replacement moves everything that follows
    // it.
    for (QRegularExpressionMatch m = repeat.match(name); m.hasMatch(); m = repeat.match(name))
        name.replace(m.capturedStart(), m.capturedLength(), QString(m.captured(2).toInt(), m.captured(1).at(0)));
    // Only the first fill is expanded.
    if (const QRegularExpressionMatch m = fill.match(name); m.hasMatch())
        name.replace(m.capturedStart(), m.capturedLength(),
                     QString(255 - (name.size() - m.capturedLength()), m.captured(1).at(0)));
    return name;
}

class UserFileBeside : public SafeFileTest, public ::testing::WithParamInterface<UserFileCase>
{};

TEST_P(UserFileBeside, SurvivesASaveThatRemovesTheLeftovers)
{
    const pid_t ended = EndedProcess();
    const QString dead = QString::number(ended);
    const QString user = ExpandName(GetParam().file, dead);
    const QString target = ExpandName(GetParam().target, dead);
    const QString out = Path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    WriteFile(out + '/' + user, "the user's");
    // Leftovers that really come from killed saves of the target, cut as a save would cut them;
    // these must be removed.
    const QString leftTemp = CutSibling(target, ended, 3, "tmp");
    const QString leftBackup = CutSibling(target, ended, 4, "old");
    WriteFile(out + '/' + leftTemp, "partial");
    WriteFile(out + '/' + leftBackup, "old page");

    SafeFile::Save(out + '/' + target, NEW_BYTES);

    QStringList expected = {target, user};
    expected.sort();
    // Only the target and the user's file remain, and the user's file keeps its contents.
    EXPECT_EQ(Entries(out), expected);
    EXPECT_EQ(ReadFile(out + '/' + user), "the user's");
}

// Each name differs from a real leftover of the target in one point: the owning name, case,
// separator, suffix, digits, or a number too long or above the Linux limit of 4194303.
const UserFileCase kUserFileCases[] = {
    {"DatedBackup", "photos.~2024-12.old"},
    {"BackupOfAnotherFile", "notes.txt.~99999991-2.old"},
    {"FileWeDoNotWrite", "x.~{dead}-2.tmp"},
    {"NameOneLetterShort", "page.htm.~{dead}-1.tmp"},
    {"NameInOtherCase", "Page.html.~{dead}-1.tmp"},
    {"NameEndingInOurs", "old.page.html.~{dead}-1.tmp"},
    {"NameBeginningWithOurs", "page.html.bak.~{dead}-1.old"},
    {"NoNumberOfProcess", "page.html.~-1.tmp"},
    {"LetterInNumberOfProcess", "page.html.~x{dead}-1.tmp"},
    {"NoCounter", "page.html.~{dead}.tmp"},
    {"NoDotBeforeTilde", "page.html~{dead}-1.tmp"},
    {"ExtraSuffix", "page.html.~{dead}-1.tmp.bak"},
    {"TildeAfterSuffix", "page.html.~{dead}-1.old~"},
    {"SuffixInCapitals", "page.html.~{dead}-1.TMP"},
    {"OverlongNumberOfProcess", "page.html.~99999994-1.tmp"},
    // Seven digits, but above the highest process number Linux can give.
    {"NumberOfProcessAtLinuxLimit", "page.html.~4194304-1.tmp"},
    {"NumberOfProcessAboveLinuxLimit", "page.html.~4194305-1.tmp"},
    {"LargestSevenDigitNumberOfProcess", "page.html.~9999999-1.old"},
    {"OverlongCounter", "page.html.~{dead}-12345678901.old"},
    // A name as long as a cut one, beginning with part of a name that a save did not cut.
    {"PrefixOfAShortNameFilledWithTheCounter", "page.~{dead}-{9...}.tmp"},
    // Beside a long name that a save cuts: only its real cut leftovers go.
    {"PrefixOfALongNameWithAHugeCounter", "{p*20}.~99999994-{9*220}.tmp", "{p*250}"},
    {"PrefixOfALongNameWithACounterTooLong", "{p...}.~{dead}-12345678901.tmp", "{p*250}"},
    {"PrefixOfALongNameWithAProcessTooLong", "{p...}.~99999994-1.tmp", "{p*250}"},
    {"PrefixOfALongNameWithAProcessAboveLinuxLimit", "{p...}.~5000000-1.tmp", "{p*250}"},
    {"LongNameOfAnotherFile", "{q...}.~{dead}-1.tmp", "{p*250}"},
};

INSTANTIATE_TEST_SUITE_P(SafeFile, UserFileBeside, ::testing::ValuesIn(kUserFileCases),
                         [](const auto &info) { return std::string(info.param.name); });
