// A real save (a separate program committing two files as one change) killed with SIGKILL before
// each of its file operations in turn: the next save into the folder, by another process, removes
// the temporary and backup files the killed one left, and never those of a save still running.

#include "shared/SafeFile.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TSaverRun
{
    bool Killed = false;
    int ExitCode = -1;
    std::string Errors;
};

// Runs the saver on Folder; with At > 0 the shim kills it before its At-th file operation there.
TSaverRun Save(const QString &Folder, const QByteArray &Text, int At = 0, const QString &Log = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (At > 0 || !Log.isEmpty()) {
        env.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        env.insert("CRASH_SHIM_PREFIX", Folder);
        env.insert("CRASH_SHIM_AT", QString::number(At));
        if (!Log.isEmpty())
            env.insert("CRASH_SHIM_LOG", Log);
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SAFE_SAVER), {Folder, QString::fromLatin1(Text)});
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

    int leftBehind = 0;
    for (int at = 1; at <= operations.size(); ++at) {
        SCOPED_TRACE("killed before operation " + operations[at - 1].toStdString());
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        ASSERT_EQ(Save(folder, "first").ExitCode, 0);
        const TSaverRun killed = Save(folder, "second", at);
        EXPECT_TRUE(killed.Killed) << "exit code " << killed.ExitCode;
        if (SaveFaults::Entries(folder) != kSaved)
            ++leftBehind;

        const TSaverRun again = Save(folder, "third");
        ASSERT_FALSE(again.Killed);
        EXPECT_EQ(again.ExitCode, 0) << again.Errors;
        EXPECT_EQ(SaveFaults::Entries(folder), kSaved);
        EXPECT_EQ(TestFiles::ReadFile(folder + "/page.html"), "third");
        EXPECT_EQ(TestFiles::ReadFile(folder + "/order.rss"), "third");
    }
    EXPECT_GT(leftBehind, 0) << "no kill left a file behind: nothing was shown";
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
