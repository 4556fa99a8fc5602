// The program itself: "quillane -a" on a copy of the demonstration project, headless.

#include "shared/IniFile.h"
#include "tests/common/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TRun
{
    // -1 until a run ends; RunQuillane stores -2 when the process does not exit normally, keeping
    // a crash apart from any real exit code.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Without a runtime folder as a root shell, a container or a CI machine has none; the temporary
// folder is then the test's own.
enum class TRuntimeDir { Set, Unset };

// Starts the program in dir with no display variables, so it cannot reach a screen, and with the
// config and data folders inside dir, so settings land under dir/config. Waits at most 120000 ms,
// that is two minutes, and returns the exit code and both output streams.
TRun RunQuillane(const QTemporaryDir &dir, const QStringList &arguments, TRuntimeDir runtime = TRuntimeDir::Set)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM"); // the program picks offscreen itself
    // XDG_CONFIG_HOME and XDG_DATA_HOME keep the program's settings and data inside the temporary
    // folder, away from the user's own.
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    if (runtime == TRuntimeDir::Set) {
        env.insert("XDG_RUNTIME_DIR", dir.path());
    } else {
        env.remove("XDG_RUNTIME_DIR");
        // TMPDIR points at a folder inside dir, so the temporary folder the run uses belongs to
        // this test.
        QDir().mkpath(dir.filePath("tmp"));
        env.insert("TMPDIR", dir.filePath("tmp"));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(QUILLANE_EXE), arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << "quillane did not end";
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(Program, AutoRunOnTheDemonstrationProjectWritesPageFeedAndScript)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("demo.QLM");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RONDEL_SOURCE_DIR "/examples/demo.QLM"), project));
    // QFile::copy carries over the source's permissions, which may be read-only; owner read and
    // write let the batch write into the copy.
    QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner);

    // The relative "demo.QLM" resolves against dir, the process's working directory.
    const TRun run = RunQuillane(dir, {"-a", "demo.QLM"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out.toStdString();
    const QString out = dir.filePath("demo-output");
    for (const char *name : {"order.html", "order.rss", "jquery.min.js"}) {
        EXPECT_TRUE(QFileInfo(out + '/' + name).size() > 0) << name;
        // The program prints the path of each file it writes on standard output.
        EXPECT_TRUE(run.Out.contains(out + '/' + name)) << run.Out.toStdString();
    }
    QFile page(out + "/order.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("123456-")) << "the demonstration orders are on the page";

    // The batch wrote the demonstration section; the settings file names the project.
    EXPECT_FALSE(Sys::TMemIniFile(project).ReadString("TEST_DATA", "LAST_MAKE_TIME", "").isEmpty());
    // The settings path follows XDG_CONFIG_HOME as set by RunQuillane.
    const QString settings = dir.filePath("config/Rondel/quillane/quillane.ini");
    ASSERT_TRUE(QFile::exists(settings));
    EXPECT_EQ(Sys::TMemIniFile(settings).ReadString("STARTUP", "LastProjectFile", ""), project);
}

TEST(Program, AutoRunWithoutARuntimeFolderPrintsOnlyItsThreePaths)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("demo.QLM");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RONDEL_SOURCE_DIR "/examples/demo.QLM"), project));
    QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner);

    const TRun run = RunQuillane(dir, {"-a", "demo.QLM"}, TRuntimeDir::Unset);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QString()) << "nothing on standard error";
    const QString out = dir.filePath("demo-output");
    // Standard output must be exactly the three written paths, in this order, with nothing else.
    EXPECT_EQ(run.Out.split('\n', Qt::SkipEmptyParts),
              QStringList({out + "/order.html", out + "/order.rss", out + "/jquery.min.js"}))
        << run.Out.toStdString();
}

TEST(Program, AutoRunWithAFailingStepExitsNonZero)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("bad.QLM");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RONDEL_SOURCE_DIR "/examples/demo.QLM"), project));
    QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner);
    // The page's folder cannot be made: a file stands in its way.
    Sys::TMemIniFile ini(project);
    // The page path lies under "blocker", which is then created as an ordinary file, so the page's
    // folder cannot be made and the HTML step fails.
    ini.WriteString("HTML", "DIR", dir.filePath("blocker/order.html"));
    ini.UpdateFile();
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The switch comes after the project here, an order the command line also accepts.
    const TRun run = RunQuillane(dir, {project, "-a"});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("demo-output/order.html")));
}

// A mail-receive rule the program cannot read: the run says so on standard error, does the rest
// and leaves the rule in the file as it was.
TEST(Program, AutoRunReportsAnUnreadableMailRuleAndKeepsIt)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("rule.QLM");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RONDEL_SOURCE_DIR "/examples/demo.QLM"), project));
    QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner);
    // The value is written as given, quotes included, and must still be there unchanged after the
    // run.
    const QString unreadable = QStringLiteral("rule,\"2,,件名,0,yes,1\"");
    {
        Sys::TMemIniFile ini(project);
        ini.WriteString("POP3", "RULE_1", unreadable);
        ini.UpdateFile();
    }

    const TRun run = RunQuillane(dir, {"-a", project});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("「POP3」の設定を読み込めなかった"))) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(dir.filePath("demo-output/order.html"))) << run.Out.toStdString();
    // The run leaves the unreadable rule in the file exactly as it was written.
    EXPECT_EQ(Sys::TMemIniFile(project).ReadString("POP3", "RULE_1", ""), unreadable);
}

} // namespace
