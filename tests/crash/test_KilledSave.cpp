// A real save (a separate program committing two files as one change) killed with SIGKILL before
// each of its file operations in turn: the next save into the folder, by another process, removes
// the temporary and backup files the killed one left, never those of a save still running, and
// never a user's file beside them, however alike its name.

#include "quillane/receive/SaveMail.h"
#include "shared/SafeFile.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TSaverRun
{
    bool Killed = false;
    int ExitCode = -1;
    std::string Errors;
};

// Runs the saver on Folder; with At > 0 the shim kills it before its At-th file operation there
// (or under Watched, when given). Mail: it saves the text as a received mail instead of a page and
// a feed.
TSaverRun Save(const QString &Folder, const QByteArray &Text, int At = 0, const QString &Log = QString(),
               bool Mail = false, const QString &Watched = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (At > 0 || !Log.isEmpty()) {
        env.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        env.insert("CRASH_SHIM_PREFIX", Watched.isEmpty() ? Folder : Watched);
        env.insert("CRASH_SHIM_AT", QString::number(At));
        if (!Log.isEmpty())
            env.insert("CRASH_SHIM_LOG", Log);
    }
    process.setProcessEnvironment(env);
    QStringList arguments{Folder, QString::fromLatin1(Text)};
    if (Mail)
        arguments.prepend(QStringLiteral("--mail"));
    process.start(QStringLiteral(SAFE_SAVER), arguments);
    TSaverRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the saver did not end";
        return run;
    }
    run.Killed = process.exitStatus() == QProcess::CrashExit;
    run.ExitCode = run.Killed ? -1 : process.exitCode();
    run.Errors = process.readAllStandardError().toStdString();
    return run;
}

const QStringList kSaved = {"order.rss", "page.html"};

// A user's files in the folder, named as a save's leftovers are but not after a file it saves.
QStringList UserFiles()
{
    return {"notes.txt.~99999991-2.old", "photos.~2024-12.old",
            QStringLiteral("x.~%1-2.tmp").arg(SaveFaults::EndedProcess()), "page.~1-1.html"};
}

QStringList WithUserFiles(QStringList Names, const QStringList &User)
{
    Names << User;
    Names.sort();
    return Names;
}

TEST(KilledSave, NextSaveRemovesWhatAKilledSaveLeft)
{
    QStringList operations;
    {
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        ASSERT_EQ(Save(folder, "first").ExitCode, 0);
        QTemporaryDir logDir;
        const QString logFile = logDir.filePath("operations.log");
        const TSaverRun run = Save(folder, "second", 0, logFile);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        QFile file(logFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        operations = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    ASSERT_GE(operations.size(), 4) << "the shim saw no file operations";

    const QStringList user = UserFiles();
    const QStringList saved = WithUserFiles(kSaved, user);
    int leftBehind = 0;
    for (int at = 1; at <= operations.size(); ++at) {
        SCOPED_TRACE("killed before operation " + operations[at - 1].toStdString());
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        for (const QString &name : user)
            TestFiles::WriteFile(folder + '/' + name, "the user's");
        ASSERT_EQ(Save(folder, "first").ExitCode, 0);
        const TSaverRun killed = Save(folder, "second", at);
        EXPECT_TRUE(killed.Killed) << "exit code " << killed.ExitCode;
        if (SaveFaults::Entries(folder) != saved)
            ++leftBehind;

        const TSaverRun again = Save(folder, "third");
        ASSERT_FALSE(again.Killed);
        EXPECT_EQ(again.ExitCode, 0) << again.Errors;
        EXPECT_EQ(SaveFaults::Entries(folder), saved);
        for (const QString &name : user)
            EXPECT_EQ(TestFiles::ReadFile(folder + '/' + name), QByteArray("the user's")) << name.toStdString();
        EXPECT_EQ(TestFiles::ReadFile(folder + "/page.html"), "third");
        EXPECT_EQ(TestFiles::ReadFile(folder + "/order.rss"), "third");
    }
    EXPECT_GT(leftBehind, 0) << "no kill left a file behind: nothing was shown";
}

// The mails of a spool have unique names: what a killed save of one left goes at the save of the
// next mail into the spool, and the user's files stay.
TEST(KilledSave, NextMailSavedIntoTheSpoolRemovesWhatAKilledMailSaveLeft)
{
    QStringList operations;
    {
        QTemporaryDir dir;
        QTemporaryDir logDir;
        const QString logFile = logDir.filePath("operations.log");
        const TSaverRun run = Save(QFileInfo(dir.path()).canonicalFilePath(), "mail", 0, logFile, true);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        QFile file(logFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        operations = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    ASSERT_GE(operations.size(), 2) << "the shim saw no file operations";

    const QStringList user = UserFiles();
    const auto received = Sys::TDateTime::EncodeDateTime(2024, 12, 2, 9, 0, 0);
    int leftBehind = 0;
    for (int at = 1; at <= operations.size(); ++at) {
        SCOPED_TRACE("killed before operation " + operations[at - 1].toStdString());
        QTemporaryDir dir;
        const QString spool = QFileInfo(dir.path()).canonicalFilePath();
        for (const QString &name : user)
            TestFiles::WriteFile(spool + '/' + name, "the user's");
        const TSaverRun killed = Save(spool, "killed", at, QString(), true);
        EXPECT_TRUE(killed.Killed) << "exit code " << killed.ExitCode;
        QStringList mails = SaveFaults::Entries(spool).filter(QRegularExpression("^\\d{18}\\.eml$"));
        if (SaveFaults::Entries(spool) != WithUserFiles(mails, user))
            ++leftBehind;

        mails << QFileInfo(MailReceiver::TSaveMail::Save(spool, received, "next")).fileName();
        EXPECT_EQ(SaveFaults::Entries(spool), WithUserFiles(mails, user));
        for (const QString &name : user)
            EXPECT_EQ(TestFiles::ReadFile(spool + '/' + name), QByteArray("the user's")) << name.toStdString();
    }
    EXPECT_GT(leftBehind, 0) << "no kill left a file behind: nothing was shown";
}

// A mail saved into folders that are not there yet: each folder made is synced in the folder
// holding it before the mail is put in place, so that a crash cannot take the folder away with it.
TEST(KilledSave, FoldersMadeForAMailAreSyncedBeforeTheMailIsInPlace)
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString spool = root + QStringLiteral("/new/deeper");
    QTemporaryDir logDir;
    const QString logFile = logDir.filePath("operations.log");
    const TSaverRun run = Save(spool, "mail", 0, logFile, true, root);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList operations = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);

    QStringList syncedBefore;
    bool placed = false;
    for (const QString &line : operations) {
        const QString op = line.section(u' ', 1, 1);
        const QString path = line.section(u' ', 2);
        if (op == QLatin1String("fsync") || op == QLatin1String("fdatasync")) {
            syncedBefore << path;
        } else if (op.startsWith(QLatin1String("rename")) && path.startsWith(spool + u'/') &&
                   path.endsWith(QLatin1String(".eml"))) {
            placed = true;
            break;
        }
    }
    ASSERT_TRUE(placed) << operations.join(u'\n').toStdString();
    for (const QString &parent : {root, root + QStringLiteral("/new")})
        EXPECT_TRUE(syncedBefore.contains(parent)) << "not synced before the mail: " << parent.toStdString() << "\n"
                                                   << operations.join(u'\n').toStdString();
}

TEST(KilledSave, SaveOfAnotherRunningProcessIsNotDisturbed)
{
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_EQ(Save(folder, "first").ExitCode, 0);
    QTemporaryDir goDir;
    const QString goFile = goDir.filePath("go");

    // The other process has written its temporary files and waits before committing them.
    QProcess saver;
    saver.start(QStringLiteral(SAFE_SAVER), {folder, QStringLiteral("theirs"), goFile});
    ASSERT_TRUE(saver.waitForReadyRead(30000));
    ASSERT_EQ(saver.readAllStandardOutput(), "written\n");
    const QStringList during = SaveFaults::Entries(folder);
    ASSERT_EQ(during.size(), 4) << during.join(' ').toStdString();

    SafeFile::Save(folder + "/ours.html", "ours");
    EXPECT_EQ(SaveFaults::Entries(folder).size(), 5) << SaveFaults::Entries(folder).join(' ').toStdString();

    TestFiles::WriteFile(goFile, "go");
    ASSERT_TRUE(saver.waitForFinished(30000));
    EXPECT_EQ(saver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saver.exitCode(), 0) << saver.readAllStandardError().toStdString();
    EXPECT_EQ(SaveFaults::Entries(folder), (QStringList{"order.rss", "ours.html", "page.html"}));
    EXPECT_EQ(TestFiles::ReadFile(folder + "/page.html"), "theirs");
    EXPECT_EQ(TestFiles::ReadFile(folder + "/ours.html"), "ours");
}

} // namespace
