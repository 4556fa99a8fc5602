/*
 * Tests how TSaveMail and TMailBatch save received mail into a temporary folder. Save names each
 * mail from the receive time to the second plus a four-digit counter, and Backup writes under
 * fresh upper-case .EML names. A batch picks its names and writes its bytes at Add, but puts its
 * files in place only at Commit. Each test gets its own SaveMailTest fixture and QTemporaryDir, so
 * no folder state carries over. SaveFaults objects are kept in inner blocks, and the folder is
 * checked only after those blocks end.
 */
#include "quillane/receive/SaveMail.h"

#include "ReceiveTestSupport.h"
#include "shared/Exceptions.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using MailReceiver::TMailBatch;
using MailReceiver::TSaveMail;

namespace {

const Sys::TDateTime kTime = Sys::TDateTime::EncodeDateTime(2014, 2, 15, 12, 30, 5);
// The length is given explicitly so that the zero byte and the bytes after it stay in the array.
// The CRLF lines, the line starting with dots and the non-text bytes must all come back byte for
// byte.
const QByteArray kMail("Subject: x\r\n\r\n..line\r\n\x00\xff\x1b$B\r\n", 26);

class SaveMailTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // SetUp does not create this folder, so every save must make it unless a test calls mkpath
    // first.
    QString Folder() const { return FDir.path() + QStringLiteral("/受信"); }
    // Hidden files are listed so that a leftover temporary file starting with a dot still shows
    // up. Sorting by name lets the tests compare whole lists in order.
    QStringList Files() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir FDir;
};

TEST_F(SaveMailTest, NameFromReceiveTimeAndCounterWithExactBytes)
{
    const QString path = TSaveMail::Save(Folder(), kTime, kMail);
    EXPECT_EQ(path, Folder() + QStringLiteral("/201402151230050001.eml"));
    // The name has 22 characters: 14 digits for the time to the second, a 4-digit counter, and the
    // 4 characters of ".eml".
    EXPECT_EQ(QFileInfo(path).fileName().size(), 22);
    EXPECT_EQ(TestFiles::ReadFile(path), kMail);
    EXPECT_EQ(Files(), QStringList{"201402151230050001.eml"}) << "no temporary file is left";
}

TEST_F(SaveMailTest, CountersWithinOneSecondAndGapsFilledFirst)
{
    // Trace: "1" takes 0001, and the trailing slash still names the same folder, so "2" takes
    // 0002. The next second restarts at 0001. Removing 0001 frees it, so "4" takes the lowest free
    // counter, and "5" then skips the taken 0001 and 0002 to get 0003.
    EXPECT_TRUE(TSaveMail::Save(Folder(), kTime, "1").endsWith(QStringLiteral("/201402151230050001.eml")));
    EXPECT_TRUE(TSaveMail::Save(Folder() + QLatin1Char('/'), kTime, "2").endsWith(QStringLiteral("/201402151230050002.eml")));
    EXPECT_TRUE(TSaveMail::Save(Folder(), kTime.AddSeconds(1), "3").endsWith(QStringLiteral("/201402151230060001.eml")));
    ASSERT_TRUE(QFile::remove(Folder() + QStringLiteral("/201402151230050001.eml")));
    EXPECT_TRUE(TSaveMail::Save(Folder(), kTime, "4").endsWith(QStringLiteral("/201402151230050001.eml")));
    EXPECT_TRUE(TSaveMail::Save(Folder(), kTime, "5").endsWith(QStringLiteral("/201402151230050003.eml")));
    EXPECT_EQ(TestFiles::ReadFile(Folder() + QStringLiteral("/201402151230050002.eml")), "2");
}

TEST_F(SaveMailTest, AllThousandNamesTakenRaisesAndWritesNothing)
{
    QDir().mkpath(Folder());
    // Padding to four digits turns i = 1..1000 into counters 0001..1000, which fills every name
    // this second can have.
    for (int i = 1; i <= 1000; ++i)
        TestFiles::WriteFile(Folder() + QStringLiteral("/20140215123005%1.eml").arg(i, 4, 10, QLatin1Char('0')), "old");
    try {
        TSaveMail::Save(Folder(), kTime, kMail);
        FAIL() << "saved although every name was taken";
    } catch (const EInOutError &e) {
        // Running out of counters gives the general save-failure message rather than a system
        // reason.
        EXPECT_EQ(e.Message(), QStringLiteral("メールの保存に失敗しました。"));
    }
    EXPECT_EQ(Files().size(), 1000);
    EXPECT_EQ(TestFiles::ReadFile(Folder() + QStringLiteral("/201402151230051000.eml")), "old");
    // Only the one second is exhausted; the next second starts again at 0001.
    EXPECT_TRUE(TSaveMail::Save(Folder(), kTime.AddSeconds(1), kMail).endsWith(QStringLiteral("0001.eml")));
}

TEST_F(SaveMailTest, WholeBufferWhateverItsPosition)
{
    QByteArray bytes = kMail;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.readAll();
    ASSERT_TRUE(buffer.atEnd());
    // The buffer is already at its end, yet the saved file holds all of kMail, so Save writes the
    // device's whole contents rather than reading on from its position.
    EXPECT_EQ(TestFiles::ReadFile(TSaveMail::Save(Folder(), kTime, buffer)), kMail);
}

// A mail whose bytes cannot be written or synced is an error, and no file is left: neither a
// saved nor a backup mail, nor a temporary file.
struct FailedSaveCase
{
    const char *name;
    bool backup;
    SafeFile::Testing::TStep step;
};

class FailedMailSave : public SaveMailTest, public ::testing::WithParamInterface<FailedSaveCase>
{
};

TEST_P(FailedMailSave, RaisesAndLeavesNoFile)
{
    const FailedSaveCase &c = GetParam();
    {
        // The fault makes the chosen step fail with EIO. The inner block ends it before Files()
        // looks at the folder.
        const SaveFaults::TFault fault(c.step, EIO);
        if (c.backup)
            EXPECT_THROW(TSaveMail::Backup(Folder(), kMail), EFCreateError);
        else
            EXPECT_THROW(TSaveMail::Save(Folder(), kTime, kMail), EFCreateError);
    }
    // Because hidden files are listed, an empty list also shows that no temporary file is left.
    EXPECT_EQ(Files(), QStringList());
}

const FailedSaveCase kFailedSaveCases[] = {
    {"SaveWrite", false, SafeFile::Testing::TStep::Write},
    {"SaveSync", false, SafeFile::Testing::TStep::Sync},
    {"BackupWrite", true, SafeFile::Testing::TStep::Write},
    {"BackupSync", true, SafeFile::Testing::TStep::Sync},
};

INSTANTIATE_TEST_SUITE_P(SaveMail, FailedMailSave, ::testing::ValuesIn(kFailedSaveCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveMailTest, FolderThatCannotBeMadeRaisesWithTheReason)
{
    // A plain file sits where the folder's parent should be, so making the folder fails with
    // ENOTDIR. The message must carry both the folder and the system's text for that error.
    TestFiles::WriteFile(FDir.path() + QStringLiteral("/file"), "x");
    const QString folder = FDir.path() + QStringLiteral("/file/sub");
    try {
        TSaveMail::Save(folder, kTime, kMail);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("フォルダ %1 を作成できません。%2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    }
}

// Each folder a mail save makes is synced in the folder holding it, so that the saved mail is not
// in a folder that a crash may take away.
TEST_F(SaveMailTest, FoldersMadeForAMailAreSyncedInTheirParents)
{
    // Nested sits two levels below Folder(), so a save makes three folders: Folder(), a and b.
    const QString nested = Folder() + QStringLiteral("/a/b");
    const struct
    {
        const char *name;
        void (*save)(const QString &Folder);
    } cases[] = {
        {"Save", [](const QString &Folder) { TSaveMail::Save(Folder, kTime, kMail); }},
        {"Backup", [](const QString &Folder) { TSaveMail::Backup(Folder, kMail); }},
        {"Batch",
         [](const QString &Folder) {
             TMailBatch batch;
             batch.Add(Folder, kTime, kMail);
             ASSERT_EQ(batch.Commit().at(0).Error, QString());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without Folder(), so it has to make all three folders itself.
        ASSERT_TRUE(QDir(Folder()).removeRecursively());
        QStringList synced;
        {
            const SaveFaults::TSyncedFolders recorder;
            c.save(nested);
            // The synced folders are taken while the recorder is still alive, inside its block.
            synced = recorder.Take();
        }
        const QStringList made = SaveFaults::FoldersUnder(FDir.path());
        // The counted folders must be exactly the three made by the save.
        ASSERT_EQ(made.size(), 3);
        for (const QString &folder : made)
            EXPECT_TRUE(synced.contains(QFileInfo(folder).absolutePath()))
                << "made and not synced in its parent: " << folder.toStdString();
    }
}

// A name that cannot be looked at is not taken: the save ends at once, with the system's reason.
struct UnreadableNameCase
{
    const char *name;
    int error;
    void (*spoil)(const QString &Folder); // after the batch made the folder
};

void PrintTo(const UnreadableNameCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class BatchNameUnreadable : public SaveMailTest, public ::testing::WithParamInterface<UnreadableNameCase>
{};

TEST_P(BatchNameUnreadable, RaisesWithTheReason)
{
    const UnreadableNameCase &c = GetParam();
    TMailBatch batch;
    // The first Add makes the folder. Discard then drops that mail, so only the folder remains for
    // spoil to change.
    batch.Add(Folder(), kTime, kMail);
    batch.Discard();
    c.spoil(Folder());
    try {
        batch.Add(Folder(), kTime, kMail);
        FAIL() << "added a mail";
    } catch (const EInOutError &e) {
        // The system's text for the case's errno must appear in the message.
        const QString reason = QString::fromLocal8Bit(std::strerror(c.error));
        EXPECT_TRUE(e.Message().contains(reason)) << e.Message().toStdString();
        // The message must not be the counters-exhausted one, so the two failures stay apart.
        EXPECT_NE(e.Message(), QStringLiteral("メールの保存に失敗しました。"));
    }
    // A failed Add leaves the batch empty.
    EXPECT_EQ(batch.Count(), 0);
}

const UnreadableNameCase kUnreadableNameCases[] = {
    {"FolderNowAFile", ENOTDIR,
     [](const QString &Folder) {
         ASSERT_TRUE(QDir(Folder).removeRecursively());
         TestFiles::WriteFile(Folder, "x");
     }},
    {"FolderNowALinkToItself", ELOOP,
     [](const QString &Folder) {
         ASSERT_TRUE(QDir(Folder).removeRecursively());
         // The link points at its own path, so resolving it fails with ELOOP.
         ASSERT_EQ(::symlink(QFile::encodeName(Folder).constData(), QFile::encodeName(Folder).constData()), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(SaveMail, BatchNameUnreadable, ::testing::ValuesIn(kUnreadableNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveMailTest, SymbolicLinkNameCountsAsTaken)
{
    QDir().mkpath(Folder());
    // A dangling link takes counter 0001. Save must treat it as taken and must not write through
    // it to the link's target.
    ASSERT_TRUE(QFile::link(FDir.path() + QStringLiteral("/elsewhere"), Folder() + QStringLiteral("/201402151230050001.eml")));
    EXPECT_TRUE(TSaveMail::Save(Folder(), kTime, kMail).endsWith(QStringLiteral("0002.eml")));
    EXPECT_FALSE(QFileInfo::exists(FDir.path() + QStringLiteral("/elsewhere")));
}

TEST_F(SaveMailTest, BackupUnderFreshUpperCaseEmlNames)
{
    QByteArray bytes = kMail;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Even after seeking to position 5, Backup saves the whole buffer, just as Save does.
    buffer.seek(5);
    TSaveMail::Backup(Folder(), buffer);
    TSaveMail::Backup(Folder(), QByteArray("second"));
    const QStringList files = Files();
    ASSERT_EQ(files.size(), 2);
    QByteArrayList contents;
    for (const QString &name : files) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".EML"))) << name.toStdString();
        // Exactly one dot means the fresh name adds no further dots before the extension.
        EXPECT_EQ(name.count(QLatin1Char('.')), 1) << name.toStdString();
        contents << TestFiles::ReadFile(Folder() + QLatin1Char('/') + name);
    }
    EXPECT_TRUE(contents.contains(kMail));
    EXPECT_TRUE(contents.contains("second"));
}

// A batch names its mails as Save does, counting on from the names it gave in that second, and
// nothing is in place before Commit.
TEST_F(SaveMailTest, BatchNamesAsSaveAndCommitsTogether)
{
    QDir().mkpath(Folder());
    TestFiles::WriteFile(Folder() + QStringLiteral("/201402151230050002.eml"), "old");
    TMailBatch batch;
    // Add returns the mail's index in the batch. The first mail gets 0001. The second skips the
    // existing 0002 and gets 0003. A later second restarts at 0001, and so does another folder.
    EXPECT_EQ(batch.Add(Folder(), kTime, "1"), 0);
    EXPECT_EQ(batch.Add(Folder() + QLatin1Char('/'), kTime, "2"), 1);
    EXPECT_EQ(batch.Add(Folder(), kTime.AddSeconds(1), "3"), 2);
    EXPECT_EQ(batch.Add(FDir.path() + QStringLiteral("/other"), kTime, "4"), 3);
    EXPECT_EQ(batch.Count(), 4);
    // Before Commit, the only .eml file is the one written in advance; any other files must not
    // carry that extension.
    for (const QString &name : Files())
        EXPECT_FALSE(name.endsWith(QStringLiteral(".eml")) && name != QStringLiteral("201402151230050002.eml"))
            << "in place before Commit: " << name.toStdString();

    const std::vector<TMailBatch::TSaved> saved = batch.Commit();
    // Commit empties the batch and returns one result per mail, in Add order.
    EXPECT_EQ(batch.Count(), 0);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0].Path, Folder() + QStringLiteral("/201402151230050001.eml"));
    EXPECT_EQ(saved[1].Path, Folder() + QStringLiteral("/201402151230050003.eml"));
    EXPECT_EQ(saved[2].Path, Folder() + QStringLiteral("/201402151230060001.eml"));
    EXPECT_EQ(saved[3].Path, FDir.path() + QStringLiteral("/other/201402151230050001.eml"));
    for (const auto &one : saved)
        EXPECT_TRUE(one.Error.isEmpty()) << one.Error.toStdString();
    EXPECT_EQ(TestFiles::ReadFile(saved[1].Path), "2");
    // The file that existed before the batch keeps its contents.
    EXPECT_EQ(TestFiles::ReadFile(Folder() + QStringLiteral("/201402151230050002.eml")), "old");
    EXPECT_EQ(Files(), QStringList({"201402151230050001.eml", "201402151230050002.eml", "201402151230050003.eml",
                                    "201402151230060001.eml"}))
        << "no temporary file is left";

    // A later batch goes on after the names it gave; a name taken since Add passes to the next.
    EXPECT_EQ(batch.Add(Folder(), kTime, "5"), 0);
    // This name is taken after Add picked it. Commit must move on to 0005 and leave the other file
    // untouched.
    TestFiles::WriteFile(Folder() + QStringLiteral("/201402151230050004.eml"), "taken meanwhile");
    const std::vector<TMailBatch::TSaved> later = batch.Commit();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].Path, Folder() + QStringLiteral("/201402151230050005.eml"));
    EXPECT_EQ(TestFiles::ReadFile(Folder() + QStringLiteral("/201402151230050004.eml")), "taken meanwhile");
}

// Each mail of a batch stands on its own: one whose bytes cannot be synced is not saved and leaves
// no file, the others are saved; dropped mails leave nothing either.
TEST_F(SaveMailTest, BatchMailThatCannotBeSyncedIsNotSavedAndTheOthersAre)
{
    TMailBatch batch;
    batch.Add(Folder(), kTime, "1");
    batch.Add(Folder(), kTime, "2");
    batch.Add(Folder(), kTime, "3");
    std::vector<TMailBatch::TSaved> saved;
    {
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::Sync, EIO, 1);
        // Commit keeps going after one mail fails and reports each mail's path or error on its
        // own.
        saved = batch.Commit();
    }
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_FALSE(saved[0].Path.isEmpty());
    EXPECT_TRUE(saved[1].Path.isEmpty());
    EXPECT_TRUE(saved[1].Error.contains(QStringLiteral("を保存できません。"))) << saved[1].Error.toStdString();
    EXPECT_FALSE(saved[2].Path.isEmpty());
    // The failed mail's name 0002 stays unused, and the third mail keeps the 0003 chosen for it at
    // Add.
    EXPECT_EQ(Files(), QStringList({"201402151230050001.eml", "201402151230050003.eml"}));
    EXPECT_EQ(TestFiles::ReadFile(saved[2].Path), "3");

    batch.Add(Folder(), kTime, "4");
    // Neither Discard nor a batch destroyed without Commit leaves a file behind.
    batch.Discard();
    {
        TMailBatch dropped;
        dropped.Add(Folder(), kTime, "5");
    }
    EXPECT_EQ(Files(), QStringList({"201402151230050001.eml", "201402151230050003.eml"}));
}

TEST_F(SaveMailTest, BatchAddThatCannotWriteRaisesAndAddsNothing)
{
    TestFiles::WriteFile(FDir.path() + QStringLiteral("/file"), "x");
    TMailBatch batch;
    // If the folder cannot be made, Add raises at once.
    EXPECT_THROW(batch.Add(FDir.path() + QStringLiteral("/file/sub"), kTime, kMail), EInOutError);
    {
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::Write, ENOSPC);
        // A write failure surfaces at Add, so Add already writes the mail's bytes.
        EXPECT_THROW(batch.Add(Folder(), kTime, kMail), EFCreateError);
    }
    EXPECT_EQ(batch.Count(), 0);
    EXPECT_EQ(Files(), QStringList());
    QDir().mkpath(Folder());
    for (int i = 1; i <= 1000; ++i)
        TestFiles::WriteFile(Folder() + QStringLiteral("/20140215123005%1.eml").arg(i, 4, 10, QLatin1Char('0')), "old");
    // With every counter for the second taken, Add raises too, after the earlier failures added
    // nothing.
    EXPECT_THROW(batch.Add(Folder(), kTime, kMail), EInOutError);
}

} // namespace
