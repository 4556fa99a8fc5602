// "quillane -a" receiving mails from a POP3 server and importing them, killed with SIGKILL before
// each of its file operations (and before the QUIT that commits the deletions) in turn, then run
// again: no mail may be lost (each is an order of the project, a mail file of the data folders, a
// row of the cancellation CSV or still on the server) and no order may be doubled.

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenExportField.h"
#include "quillane/project/Project.h"
#include "shared/IniFile.h"
#include "tests/common/QuillaneRuns.h"
#include "tests/servers/fakepop3/FakePop3Server.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int MailCount = 3;

QByteArray OrderNumber(int i)
{
    return "20240115-" + QByteArray::number(9000 + i).rightJustified(7, '0');
}

// The cancellation mail: only exported, never an order.
const QByteArray CancelNumber = "20240115-0009999";

QByteArray OrderMail(int i)
{
    return QuillaneRuns::OrderMail(OrderNumber(i));
}

// The numbers a run's mails hold: the orders' and the cancellation's.
QList<QByteArray> Numbers()
{
    QList<QByteArray> numbers;
    for (int i = 1; i <= MailCount; ++i)
        numbers << OrderNumber(i);
    return numbers << CancelNumber;
}

struct TRun
{
    bool Killed = false;
    int ExitCode = -1;
    QString Errors;
    QString Out;
};

// One program run's world: its own data and settings folders, a project and a POP3 server.
class TWorld
{
public:
    TWorld()
    {
        EXPECT_TRUE(FDir.isValid());
        FRoot = QFileInfo(FDir.path()).canonicalFilePath();
        QJsonArray messages;
        for (int i = 1; i <= MailCount; ++i)
            messages.append(QJsonObject{{"uidl", QStringLiteral("u%1").arg(i)},
                                        {"data", QString::fromLatin1(OrderMail(i))}});
        messages.append(QJsonObject{
            {"uidl", "cancel"},
            {"data", QString::fromLatin1(QuillaneRuns::FixtureMail("rakuten_cancel_attachment.eml", "20240115-0000124", CancelNumber))}});
        const bool started = FServer.Start(QJsonObject{
            {"user", "shop"}, {"password", "secret"}, {"lifetime", 120}, {"messages", messages}});
        EXPECT_TRUE(started) << FServer.Error().toStdString();

        // The project's own objects make spool folders: in this world, not the tester's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot + "/data"));
        TProject project;
        QuillaneRuns::SetUpReceiveOnly(project, FServer.Port());
        project.GetOrderExportCsvList()->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
            FRoot + "/orders.csv", Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
        project.GetCancelExportCsvList()->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
            CancelCsv(), Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
        project.SaveToFile(ProjectFile());
    }

    QString ProjectFile() const { return FRoot + "/shop.QLM"; }
    QString CancelCsv() const { return FRoot + "/cancel.csv"; }
    QString SettingsFile() const { return FRoot + "/config/Rondel/quillane/quillane.ini"; }
    QString PageFile() const { return FRoot + "/out/order.html"; }

    bool CancelExported() const
    {
        QFile file(CancelCsv());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(CancelNumber);
    }
    QString DataDir() const { return FRoot + QStringLiteral("/data/クイラーン"); }

    // Runs the program with "-a"; with At > 0 under the shim, which acts on the At-th operation.
    // Prefix: the paths whose operations count (the whole world when empty).
    TRun Run(int At, const QString &Mode = QStringLiteral("kill"), const QString &Log = QString(),
             const QString &Prefix = QString(), int TimeoutMs = 60000) const
    {
        QProcess process;
        QProcessEnvironment env = QuillaneRuns::Environment(FRoot);
        if (At > 0 || !Log.isEmpty()) {
            env.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
            // A sanitized program accepts the shim in front of its runtime.
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
            env.insert("CRASH_SHIM_PREFIX", Prefix.isEmpty() ? FRoot : Prefix);
            env.insert("CRASH_SHIM_AT", QString::number(At));
            env.insert("CRASH_SHIM_MODE", Mode);
            // In the whole world, the POP3 QUIT that commits the deletions is an operation too.
            if (Prefix.isEmpty())
                env.insert("CRASH_SHIM_QUIT", "1");
            if (!Log.isEmpty())
                env.insert("CRASH_SHIM_LOG", Log);
        }
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FRoot);
        process.start(QStringLiteral(QUILLANE_EXE), {QStringLiteral("-a"), ProjectFile()});
        if (!process.waitForFinished(TimeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "quillane did not end";
            return {};
        }
        TRun run;
        run.Killed = process.exitStatus() == QProcess::CrashExit;
        run.ExitCode = run.Killed ? -1 : process.exitCode();
        run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
        run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
        return run;
    }

    // Orders of the project file per order number; Stored counts the records in the file itself.
    std::map<QByteArray, int> Orders(int &Stored) const
    {
        const std::map<QByteArray, int> orders = QuillaneRuns::Orders(ProjectFile(), Numbers());
        Stored = Sys::TMemIniFile(ProjectFile()).ReadInteger(QStringLiteral("ORDER"), QStringLiteral("COUNT"), 0);
        return orders;
    }

    // Mail files under the data folders (spool, unimported, ...), by the order number they hold.
    std::map<QByteArray, int> MailFiles() const { return QuillaneRuns::MailFiles(DataDir(), Numbers()); }

    // Temporary and backup files of saves anywhere in the world.
    QStringList LeftBySaves() const
    {
        static const QRegularExpression pattern(QStringLiteral("\\.~\\d+-\\d+\\.(tmp|old)$"));
        QStringList left;
        QDirIterator it(FRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (pattern.match(path).hasMatch())
                left << path.mid(FRoot.size() + 1);
        }
        return left;
    }

    // Mails the server has deleted for good.
    QSet<QByteArray> DeletedOnServer() const
    {
        QSet<QByteArray> gone;
        for (const QString &line : FServer.Transcript()) {
            const QStringList words = line.split(u' ');
            if (words.size() > 2 && words[1] == QLatin1String("DELETED")) {
                for (const QString &uidl : words.mid(2))
                    gone.insert(uidl == QLatin1String("cancel") ? CancelNumber : OrderNumber(uidl.mid(1).toInt()));
            }
        }
        return gone;
    }

private:
    QTemporaryDir FDir;
    QString FRoot;
    TestServers::TFakePop3Server FServer;
};

QString Describe(const std::map<QByteArray, int> &counts)
{
    QStringList parts;
    for (const auto &[number, count] : counts)
        parts << QString::fromLatin1(number) + QStringLiteral("×%1").arg(count);
    return parts.join(u' ');
}

// The mails are synced as a batch, late but before the QUIT that commits their deletion: every
// mail put in place in the spool had its bytes synced under its temporary name before, and its
// folder is synced after it and before the next QUIT.
void ExpectMailsDurableBeforeEachQuit(const QStringList &operations)
{
    QStringList synced;
    std::map<QString, QString> placed; // mail file -> its folder, not synced since
    int quits = 0;
    for (const QString &line : operations) {
        const QString op = line.section(u' ', 1, 1);
        const QString path = line.section(u' ', 2);
        if (op == QLatin1String("fsync") || op == QLatin1String("fdatasync")) {
            synced << path;
            std::erase_if(placed, [&path](const auto &entry) { return entry.second == path; });
        } else if (op.startsWith(QLatin1String("rename")) && path.contains(QLatin1String("/spool/")) &&
                   path.endsWith(QLatin1String(".eml"))) {
            EXPECT_FALSE(synced.filter(path + QStringLiteral(".~")).isEmpty()) << "put in place unsynced: " << line.toStdString();
            placed[path] = path.left(path.lastIndexOf(u'/'));
        } else if (op == QLatin1String("quit")) {
            ++quits;
            QStringList left;
            for (const auto &entry : placed)
                left << entry.first;
            EXPECT_TRUE(left.isEmpty()) << "folder not synced before QUIT: " << left.join(' ').toStdString();
        }
    }
    EXPECT_GE(quits, 1) << "the shim saw no QUIT";
}

TEST(Crash, NoMailLostNoOrderDoubledWhenKilledAtAnyFileOperation)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    QStringList operations;
    {
        // A run without a kill: which operations there are, and that it imports every mail.
        TWorld world;
        QTemporaryDir logDir;
        const QString log = logDir.filePath("operations.log");
        const TRun run = world.Run(0, QStringLiteral("kill"), log);
        ASSERT_FALSE(run.Killed);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        operations = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        int stored = 0;
        EXPECT_EQ(world.Orders(stored).size(), size_t(MailCount));
        EXPECT_TRUE(world.MailFiles().empty());
        EXPECT_TRUE(world.CancelExported());
    }
    ASSERT_GT(operations.size(), MailCount) << "the shim saw no file operations";
    ExpectMailsDurableBeforeEachQuit(operations);
    // Bounded: a run of a handful of mails has a few dozen operations.
    ASSERT_LT(operations.size(), 400);

    for (int at = 1; at <= operations.size(); ++at) {
        SCOPED_TRACE("killed before operation " + operations[at - 1].toStdString());
        TWorld world;
        const TRun killed = world.Run(at);
        EXPECT_TRUE(killed.Killed) << "exit code " << killed.ExitCode;

        // At the instant of the kill every mail is somewhere.
        int stored = 0;
        const auto orders = world.Orders(stored);
        const auto files = world.MailFiles();
        const QSet<QByteArray> gone = world.DeletedOnServer();
        for (int i = 1; i <= MailCount; ++i) {
            const QByteArray number = OrderNumber(i);
            EXPECT_TRUE(orders.count(number) || files.count(number) || !gone.contains(number))
                << number.toStdString() << " lost; orders " << Describe(orders).toStdString() << "; files "
                << Describe(files).toStdString();
        }
        EXPECT_EQ(stored, int(orders.size()));
        EXPECT_TRUE(world.CancelExported() || files.count(CancelNumber) || !gone.contains(CancelNumber))
            << "the cancellation mail is lost";

        // The next run brings every mail into the project once, and leaves no mail file behind.
        const TRun again = world.Run(0);
        ASSERT_FALSE(again.Killed);
        EXPECT_EQ(again.ExitCode, 0) << again.Errors.toStdString();
        const auto final = world.Orders(stored);
        EXPECT_EQ(stored, MailCount);
        for (int i = 1; i <= MailCount; ++i)
            EXPECT_EQ(final.count(OrderNumber(i)) ? final.at(OrderNumber(i)) : 0, 1) << OrderNumber(i).toStdString();
        EXPECT_TRUE(world.MailFiles().empty()) << Describe(world.MailFiles()).toStdString();
        EXPECT_EQ(world.LeftBySaves(), QStringList()) << "temporary or backup files of the killed run stay";
    }
    qputenv("XDG_DATA_HOME", oldData);
}

// A project file that cannot be replaced (as in a read-only folder): the unattended run ends with
// exit code 1 and says why on standard error, instead of waiting for a close that never comes.
TEST(Crash, UnattendedRunWhoseProjectCannotBeSavedEndsWithItsReason)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    TWorld world;
    const TRun run = world.Run(1, QStringLiteral("fail"), QString(), world.ProjectFile(), 30000);
    EXPECT_FALSE(run.Killed);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("受信状態の保存に失敗しました。"))) << run.Errors.toStdString();
    // The received mails are still there to be imported.
    EXPECT_EQ(world.MailFiles().size(), size_t(MailCount + 1));
    qputenv("XDG_DATA_HOME", oldData);
}

QByteArray Contents(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings are saved as the window closes: when that fails, the unattended run has failed
// too. It ends with exit code 1 and the reason, keeps the old settings file and does not list the
// page as made.
TEST(Crash, UnattendedRunWhoseSettingsCannotBeSavedExitsOne)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    TWorld world;
    {
        TProject project;
        project.LoadFromFile(world.ProjectFile());
        project.HtmlFileName = world.PageFile();
        project.BatchProcessConfig.SetHtmlMake(true);
        project.SaveToFile(world.ProjectFile());
    }
    const TRun first = world.Run(0);
    ASSERT_EQ(first.ExitCode, 0) << first.Errors.toStdString();
    ASSERT_TRUE(first.Out.contains(world.PageFile())) << first.Out.toStdString();
    const QByteArray settings = Contents(world.SettingsFile());
    ASSERT_FALSE(settings.isEmpty());

    const TRun run = world.Run(1, QStringLiteral("fail"), QString(), world.SettingsFile(), 30000);
    EXPECT_FALSE(run.Killed);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(world.SettingsFile())) << run.Errors.toStdString();
    EXPECT_FALSE(run.Out.contains(world.PageFile())) << run.Out.toStdString();
    EXPECT_EQ(Contents(world.SettingsFile()), settings);
    qputenv("XDG_DATA_HOME", oldData);
}

} // namespace
