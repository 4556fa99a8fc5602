// "quillane -a" against a POP3 server that misbehaves: the mails it did give reach the orders
// once, stay on disk at most once, and are never lost.

#include "quillane/project/Project.h"
#include "tests/common/QtPrinters.h"
#include "tests/common/QuillaneRuns.h"
#include "tests/servers/fakepop3/FakePop3Server.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

QByteArray OrderNumber(int i)
{
    return "20240115-" + QByteArray::number(7000 + i).rightJustified(7, '0');
}

QByteArray OrderMail(int i)
{
    return QuillaneRuns::OrderMail(OrderNumber(i));
}

// Order mails 1 to Count as the fake server serves them, under the UIDLs u1 to uCount.
QJsonArray OrderMessages(int Count)
{
    QJsonArray messages;
    for (int i = 1; i <= Count; ++i)
        messages.append(
            QJsonObject{{"uidl", QStringLiteral("u%1").arg(i)}, {"data", QString::fromLatin1(OrderMail(i))}});
    return messages;
}

QList<QByteArray> Numbers(int Count)
{
    QList<QByteArray> numbers;
    for (int i = 1; i <= Count; ++i)
        numbers << OrderNumber(i);
    return numbers;
}

struct TRun
{
    int ExitCode = -1;
    QString Errors;
    qint64 Elapsed = 0;
};

// One program's world: its data and settings folders, a project receiving from the server.
class TReceiveWorld
{
public:
    // Messages: (UIDL, mail); Faults: the server's faults on every connection.
    bool Start(const QJsonArray &Messages, const QJsonObject &Faults)
    {
        if (!FDir.isValid())
            return false;
        FRoot = QFileInfo(FDir.path()).canonicalFilePath();
        if (!FServer.Start(QJsonObject{{"user", "shop"},
                                       {"password", "secret"},
                                       {"lifetime", 300},
                                       {"messages", Messages},
                                       {"always", Faults}}))
            return false;
        // The project's own objects make spool folders: in this world, not the tester's.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot + "/data"));
        {
            TProject project;
            QuillaneRuns::SetUpReceiveOnly(project, FServer.Port());
            project.SaveToFile(ProjectFile());
        }
        qputenv("XDG_DATA_HOME", oldData);
        return true;
    }

    const TestServers::TFakePop3Server &Server() const { return FServer; }
    QString ProjectFile() const { return FRoot + "/shop.QLM"; }

    QString Root() const { return FRoot; }

    // Extra: variables added to the program's environment.
    TRun Run(const QProcessEnvironment &Extra = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QuillaneRuns::Environment(FRoot);
        env.insert(Extra);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FRoot);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(QUILLANE_EXE), {QStringLiteral("-a"), ProjectFile()});
        // A hang guard, far above what a sound run takes.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "quillane did not end";
            return {};
        }
        TRun run;
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
        run.Elapsed = timer.elapsed();
        return run;
    }

    // Orders of the project file per order number.
    std::map<QByteArray, int> Orders(int Count) const { return QuillaneRuns::Orders(ProjectFile(), Numbers(Count)); }

    // Mail files anywhere under the data folder, per order number they hold.
    std::map<QByteArray, int> MailFiles(int Count) const
    {
        return QuillaneRuns::MailFiles(FRoot + "/data", Numbers(Count));
    }

private:
    QTemporaryDir FDir;
    QString FRoot;
    TestServers::TFakePop3Server FServer;
};

#define START_WORLD(world, messages, faults)                                                                           \
    do {                                                                                                               \
        if (!(world).Start(messages, faults)) {                                                                        \
            if (qgetenv("CI") == "true")                                                                               \
                FAIL() << "fake POP3 server: " << (world).Server().Error().toStdString();                              \
            GTEST_SKIP() << "fake POP3 server: " << (world).Server().Error().toStdString();                            \
        }                                                                                                              \
    } while (0)

// The connection drops at every DELE: each run fails and says why, but the mails it got are
// imported once and stored once, and the next runs neither fetch nor store them again.
TEST(ReceiveFaults, ServerDroppingAtEveryDeleFailsTheRunsButImportsEachMailOnce)
{
    constexpr int Count = 3;
    const QJsonArray messages = OrderMessages(Count);
    TReceiveWorld world;
    START_WORLD(world, messages, (QJsonObject{{"drop_on", "DELE"}}));

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const TRun run = world.Run();
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Errors.contains(QStringLiteral("メールの受信に失敗しました。"))) << run.Errors.toStdString();

        const std::map<QByteArray, int> orders = world.Orders(Count);
        const std::map<QByteArray, int> files = world.MailFiles(Count);
        for (int i = 1; i <= Count; ++i) {
            const QByteArray number = OrderNumber(i);
            const int order = orders.count(number) ? orders.at(number) : 0;
            const int file = files.count(number) ? files.at(number) : 0;
            EXPECT_LE(file, 1) << number.constData();
            EXPECT_LE(order, 1) << number.constData();
            // Imported by the first run, the second at the latest; until then a file (and on the server).
            if (round >= 2)
                EXPECT_EQ(order, 1) << number.constData();
            else
                EXPECT_EQ(order + file, 1) << number.constData();
        }
    }
    const QStringList transcript = world.Server().Transcript();
    // Nothing was deleted (every DELE dropped the line), and each mail was fetched once in all.
    EXPECT_TRUE(transcript.filter("DELETED").isEmpty());
    for (int i = 1; i <= Count; ++i)
        EXPECT_EQ(transcript.filter(QRegularExpression(QStringLiteral("^\\d+ RETR %1$").arg(i))).size(), 1) << i;
    // Every run still tried the deletions again.
    EXPECT_FALSE(transcript.filter(QRegularExpression("^[2-9]\\d* DELE 1$")).isEmpty());
}

// A server listing 100,000 mails of which it gives only 10: the run ends soon with the 10
// received, imported and deleted from the server.
TEST(ReceiveFaults, ServerRefusingAlmostEveryListedMailEndsSoonWithTheOthersImported)
{
    constexpr int Count = 10;
    constexpr int Listed = 100000;
    QJsonArray messages;
    QJsonArray served;
    int real = 0;
    for (int i = 1; i <= Listed; ++i) {
        const QString uidl = QStringLiteral("m%1").arg(i);
        if (i % (Listed / Count) == 1) {
            messages.append(QJsonObject{{"uidl", uidl}, {"data", QString::fromLatin1(OrderMail(++real))}});
            served.append(uidl);
        } else {
            messages.append(QJsonObject{{"uidl", uidl}, {"data", "x\r\n"}});
        }
    }
    ASSERT_EQ(real, Count);
    TReceiveWorld world;
    START_WORLD(world, messages, (QJsonObject{{"retr_error_except", served}}));

    const TRun run = world.Run();
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The list is read once, on one connection; the time is a hang guard.
    const QStringList transcript = world.Server().Transcript();
    EXPECT_EQ(transcript.filter("CONNECT").size(), 1);
    EXPECT_EQ(transcript.filter(QRegularExpression("^\\d+ UIDL$")).size(), 1);
    EXPECT_LT(run.Elapsed, 90000);
    const std::map<QByteArray, int> orders = world.Orders(Count);
    for (int i = 1; i <= Count; ++i)
        EXPECT_EQ(orders.count(OrderNumber(i)) ? orders.at(OrderNumber(i)) : 0, 1) << i;
    EXPECT_TRUE(world.MailFiles(Count).empty());
    QStringList uidls;
    for (const QJsonValue &uidl : served)
        uidls << uidl.toString();
    EXPECT_TRUE(transcript.contains("0 DELETED " + uidls.join(' ')));
}

// A server whose first 25 listed mails break the connection at their RETR, before 10 it gives:
// the 10 become orders by the second run at the latest, once each, the 25 stay on the server, and
// the later runs end well.
TEST(ReceiveFaults, MailsThatBreakTheConnectionDoNotHoldBackTheOthersRunAfterRun)
{
    constexpr int Undeliverable = 25;
    constexpr int Count = Undeliverable + 10;
    const QJsonArray messages = OrderMessages(Count);
    QJsonArray undeliverable;
    for (int i = 1; i <= Undeliverable; ++i)
        undeliverable.append(QStringLiteral("u%1").arg(i));
    TReceiveWorld world;
    START_WORLD(world, messages, (QJsonObject{{"drop_on_retr_of", undeliverable}}));

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const TRun run = world.Run();
        if (round >= 2) {
            EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        }
        const std::map<QByteArray, int> orders = world.Orders(Count);
        const std::map<QByteArray, int> files = world.MailFiles(Count);
        for (int i = 1; i <= Count; ++i) {
            const QByteArray number = OrderNumber(i);
            const int order = orders.count(number) ? orders.at(number) : 0;
            const int file = files.count(number) ? files.at(number) : 0;
            if (i <= Undeliverable) {
                EXPECT_EQ(order + file, 0) << number.constData();
            } else if (round >= 2) {
                EXPECT_EQ(order, 1) << number.constData();
            }
            EXPECT_LE(order + file, 1) << number.constData();
        }
    }
    // Only the 10 left the server, each fetched once.
    const QStringList transcript = world.Server().Transcript();
    QStringList deleted;
    for (const QString &line : transcript.filter(" DELETED "))
        deleted << line.section(u' ', 2).split(u' ');
    EXPECT_EQ(deleted.size(), Count - Undeliverable) << deleted.join(' ').toStdString();
    for (int i = Undeliverable + 1; i <= Count; ++i) {
        EXPECT_TRUE(deleted.contains(QStringLiteral("u%1").arg(i))) << i;
        EXPECT_EQ(transcript.filter(QRegularExpression(QStringLiteral("^\\d+ RETR %1$").arg(i))).size(), 1) << i;
    }
}

// fsync fails with EIO under the data folder, on every file or on the mails' files only: no mail
// is ever saved for good, so the run ends by itself within three connections with the system's
// reason and deletes nothing; the next run without the fault imports every mail once.
struct TSyncFault
{
    const char *Name;
    // Only the paths holding this text fail ("" for all under the data folder).
    const char *Paths;
    // Connections of the failing run: Exactly of them, or at most Connections when not Exactly.
    int Connections;
    bool Exactly;
};

class SyncFailing : public testing::TestWithParam<TSyncFault>
{};

TEST_P(SyncFailing, EndsTheRunAndTheNextImportsEveryMail)
{
    const TSyncFault &fault = GetParam();
    constexpr int Count = 10;
    TReceiveWorld world;
    START_WORLD(world, OrderMessages(Count), QJsonObject{});

    QProcessEnvironment failingSync;
    failingSync.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
    // A sanitized program accepts the shim in front of its runtime.
    failingSync.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    failingSync.insert("CRASH_SHIM_PREFIX", world.Root() + "/data");
    failingSync.insert("CRASH_SHIM_CONTAINS", QString::fromLatin1(fault.Paths));
    failingSync.insert("CRASH_SHIM_AT", "1");
    failingSync.insert("CRASH_SHIM_MODE", "fail");
    failingSync.insert("CRASH_SHIM_OPS", "fsync,fdatasync");
    failingSync.insert("CRASH_SHIM_ERRNO", QString::number(EIO));
    const TRun failed = world.Run(failingSync);
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_TRUE(failed.Errors.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << failed.Errors.toStdString();
    QStringList transcript = world.Server().Transcript();
    const qsizetype connections = transcript.filter(QRegularExpression("^\\d+ CONNECT$")).size();
    if (fault.Exactly)
        EXPECT_EQ(connections, fault.Connections);
    else
        EXPECT_LE(connections, fault.Connections);
    EXPECT_TRUE(transcript.filter(" DELETED ").isEmpty());
    EXPECT_TRUE(world.Orders(Count).empty());
    EXPECT_TRUE(world.MailFiles(Count).empty());

    const TRun next = world.Run();
    EXPECT_EQ(next.ExitCode, 0) << next.Errors.toStdString();
    const std::map<QByteArray, int> orders = world.Orders(Count);
    for (int i = 1; i <= Count; ++i)
        EXPECT_EQ(orders.count(OrderNumber(i)) ? orders.at(OrderNumber(i)) : 0, 1) << i;
    EXPECT_TRUE(world.MailFiles(Count).empty());
    transcript = world.Server().Transcript();
    QStringList uidls;
    for (int i = 1; i <= Count; ++i)
        uidls << QStringLiteral("u%1").arg(i);
    EXPECT_TRUE(transcript.filter(QRegularExpression(" DELETED " + uidls.join(' ') + "$")).size() == 1)
        << transcript.filter("DELETED").join('\n').toStdString();
}

// The mails' files fail at the batch commit, after each connection fetched them; the whole data
// folder fails already when the receive folders are made, before any connection.
INSTANTIATE_TEST_SUITE_P(ReceiveFaults, SyncFailing,
                         testing::Values(TSyncFault{"MailFiles", ".eml.~", 3, true},
                                         TSyncFault{"WholeDataFolder", "", 3, false}),
                         [](const testing::TestParamInfo<TSyncFault> &Info) { return std::string(Info.param.Name); });

// fsync fails with EIO on exactly the program's data folder, which holds the spool folder still to
// be made: the new spool folder could not be made durable, so the run fails before any connection
// with the system's reason and leaves no spool folder that would look made. The next run makes and
// syncs it and imports every mail.
TEST(ReceiveFaults, DataFolderThatCannotBeSyncedFailsTheRunAndTheNextMakesItsSpool)
{
    constexpr int Count = 10;
    TReceiveWorld world;
    START_WORLD(world, OrderMessages(Count), QJsonObject{});
    const QString data = world.Root() + QStringLiteral("/data/クイラーン");
    ASSERT_TRUE(QDir(data + "/spool").removeRecursively());

    const QString log = world.Root() + "/shim.log";
    QProcessEnvironment shim;
    shim.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
    shim.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    shim.insert("CRASH_SHIM_PREFIX", data);
    shim.insert("CRASH_SHIM_EXACT", "1");
    shim.insert("CRASH_SHIM_OPS", "fsync,fdatasync");
    shim.insert("CRASH_SHIM_LOG", log);
    QProcessEnvironment failingSync = shim;
    failingSync.insert("CRASH_SHIM_AT", "1");
    failingSync.insert("CRASH_SHIM_MODE", "fail");
    failingSync.insert("CRASH_SHIM_ERRNO", QString::number(EIO));
    const TRun failed = world.Run(failingSync);
    EXPECT_EQ(failed.ExitCode, 1);
    // Told once: by the receive, which needs the folder.
    EXPECT_EQ(
        failed.Errors.count(
            QStringLiteral("一時ファイルの作成に失敗しました。%1").arg(QString::fromLocal8Bit(std::strerror(EIO)))),
        1)
        << failed.Errors.toStdString();
    EXPECT_TRUE(world.Server().Transcript().filter(QRegularExpression("^\\d+ CONNECT$")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data + "/spool"));
    EXPECT_TRUE(world.Orders(Count).empty());

    // Counted only: the data folder is synced once the spool folder is made in it.
    ASSERT_TRUE(QFile::remove(log));
    const TRun next = world.Run(shim);
    EXPECT_EQ(next.ExitCode, 0) << next.Errors.toStdString();
    QFile synced(log);
    ASSERT_TRUE(synced.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(synced.readAll()).contains(QStringLiteral("fsync ") + data + '\n'));
    const std::map<QByteArray, int> orders = world.Orders(Count);
    for (int i = 1; i <= Count; ++i)
        EXPECT_EQ(orders.count(OrderNumber(i)) ? orders.at(OrderNumber(i)) : 0, 1) << i;
    EXPECT_TRUE(world.MailFiles(Count).empty());
    EXPECT_EQ(world.Server().Transcript().filter(" DELETED ").size(), 1);
}

// An order mail's header with a body that holds no order, marked with its own text.
QByteArray NoOrderMail(const QByteArray &Marker)
{
    const QByteArray mail = OrderMail(1);
    return mail.left(mail.indexOf("\r\n\r\n") + 4) + "no order here: " + Marker + "\r\n";
}

// fsync fails with EIO on exactly the failed-mails folder while three mails that give no order are
// kept there: their copies stand, but not durably, so their originals stay. The next run syncs
// that folder before it removes any original, and then each mail has exactly one copy.
TEST(ReceiveFaults, FailedMailsGoOnlyOnceTheirCopiesFolderIsSynced)
{
    constexpr int Count = 3;
    QJsonArray messages;
    QList<QByteArray> markers;
    for (int i = 1; i <= Count; ++i) {
        markers << "no-order-" + QByteArray::number(i);
        messages.append(QJsonObject{{"uidl", QStringLiteral("n%1").arg(i)},
                                    {"data", QString::fromLatin1(NoOrderMail(markers.last()))}});
    }
    TReceiveWorld world;
    START_WORLD(world, messages, QJsonObject{});
    const QString data = world.Root() + QStringLiteral("/data/クイラーン");
    const QString failed = data + QStringLiteral("/failed-mails");
    const auto copies = [&world, &markers] { return QuillaneRuns::MailFiles(world.Root() + "/data", markers); };

    QProcessEnvironment shim;
    shim.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
    shim.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    QProcessEnvironment failingSync = shim;
    failingSync.insert("CRASH_SHIM_PREFIX", failed);
    failingSync.insert("CRASH_SHIM_EXACT", "1");
    failingSync.insert("CRASH_SHIM_OPS", "fsync,fdatasync");
    failingSync.insert("CRASH_SHIM_AT", "1");
    failingSync.insert("CRASH_SHIM_MODE", "fail");
    failingSync.insert("CRASH_SHIM_ERRNO", QString::number(EIO));
    const TRun first = world.Run(failingSync);
    EXPECT_NE(first.ExitCode, -1) << first.Errors.toStdString();
    // Each mail stands twice: its original and its copy, whose name may not be on disk.
    for (const QByteArray &marker : markers)
        EXPECT_EQ(copies()[marker], 2) << marker.constData();

    // Counted only: the folder of the copies is synced before the first original goes.
    const QString log = world.Root() + "/shim.log";
    QProcessEnvironment counting = shim;
    counting.insert("CRASH_SHIM_PREFIX", data);
    counting.insert("CRASH_SHIM_OPS", "fsync,fdatasync,unlink,unlinkat");
    counting.insert("CRASH_SHIM_LOG", log);
    const TRun next = world.Run(counting);
    EXPECT_EQ(next.ExitCode, 0) << next.Errors.toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList operations = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const auto first_of = [&operations](const QRegularExpression &pattern) {
        for (qsizetype i = 0; i < operations.size(); ++i) {
            if (pattern.match(operations[i]).hasMatch())
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype sync = first_of(QRegularExpression("^\\d+ fsync " + QRegularExpression::escape(failed) + "$"));
    const qsizetype removal =
        first_of(QRegularExpression("^\\d+ unlink(at)? " + QRegularExpression::escape(data + "/unimported/")));
    ASSERT_GE(sync, 0) << operations.join(u'\n').toStdString();
    ASSERT_GE(removal, 0) << operations.join(u'\n').toStdString();
    EXPECT_LT(sync, removal) << operations.join(u'\n').toStdString();
    for (const QByteArray &marker : markers)
        EXPECT_EQ(copies()[marker], 1) << marker.constData();
    EXPECT_EQ(QDir(failed).entryList(QDir::Files).size(), Count);
}

// A file operation fails with EIO where the batch goes on (the removals after the order save, the
// copies of mails that gave no order): the run ends with 0, and standard error names each failure
// with the system's reason for whoever started it (cron reads no status line).
struct TPassedFault
{
    const char *Name;
    // The server gives order mails, else mails that give no order.
    bool OrderMails;
    // The shim's prefix below the program's data folder, and its other settings.
    const char *Under;
    bool Exact;
    const char *Contains;
    const char *Ops;
    const char *After;
    // What standard error tells, before the reason.
    const char *Failure;
};

void PrintTo(const TPassedFault &Fault, std::ostream *os) { *os << Fault.Name; }

class PassedFailure : public testing::TestWithParam<TPassedFault>
{};

TEST_P(PassedFailure, RunEndsWellAndStandardErrorTellsIt)
{
    const TPassedFault &fault = GetParam();
    constexpr int Count = 2;
    QJsonArray messages;
    for (int i = 1; i <= Count; ++i) {
        const QByteArray mail = fault.OrderMails ? OrderMail(i) : NoOrderMail("no-order-" + QByteArray::number(i));
        messages.append(QJsonObject{{"uidl", QStringLiteral("u%1").arg(i)}, {"data", QString::fromLatin1(mail)}});
    }
    TReceiveWorld world;
    START_WORLD(world, messages, QJsonObject{});

    QProcessEnvironment failing;
    failing.insert("LD_PRELOAD", QStringLiteral(CRASH_SHIM));
    failing.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    failing.insert("LANG", "C");
    failing.insert("LC_ALL", "C");
    failing.insert("CRASH_SHIM_PREFIX", world.Root() + QStringLiteral("/data/クイラーン/") + fault.Under);
    failing.insert("CRASH_SHIM_EXACT", fault.Exact ? "1" : "0");
    failing.insert("CRASH_SHIM_CONTAINS", QString::fromLatin1(fault.Contains));
    failing.insert("CRASH_SHIM_OPS", QString::fromLatin1(fault.Ops));
    failing.insert("CRASH_SHIM_AFTER", QString::fromLatin1(fault.After));
    failing.insert("CRASH_SHIM_AT", "1");
    failing.insert("CRASH_SHIM_MODE", "fail");
    failing.insert("CRASH_SHIM_ERRNO", QString::number(EIO));
    const TRun run = world.Run(failing);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QStringList told = run.Errors.split(u'\n').filter(QString::fromUtf8(fault.Failure));
    ASSERT_FALSE(told.isEmpty()) << run.Errors.toStdString();
    for (const QString &line : told)
        EXPECT_TRUE(line.endsWith(QStringLiteral("Input/output error"))) << line.toStdString();
    // Each once: not also as a warning.
    EXPECT_EQ(QStringList(told).removeDuplicates(), 0) << run.Errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ReceiveFaults, PassedFailure,
    testing::Values(TPassedFault{"SavedMailsCannotBeUnlinked", true, "spool/", false, ".eml", "unlink,unlinkat", "",
                                 "メールファイルの削除に失敗しました。"},
                    // The save folder's first sync after a removal: the receive synced it before.
                    TPassedFault{"SaveFolderCannotBeSyncedAtTheRemovals", true, "spool/", false, "", "fsync,fdatasync",
                                 "unlink", "メールファイルの削除に失敗しました。"},
                    TPassedFault{"FailedMailsFolderCannotBeSynced", false, "failed-mails", true, "",
                                 "fsync,fdatasync", "", "を保存できません。"}),
    [](const testing::TestParamInfo<TPassedFault> &Info) { return std::string(Info.param.Name); });

// A server that drops the connection right after each mail it gives: every mail becomes an order,
// the run ends well, and standard error tells the lost connections in one line.
TEST(ReceiveFaults, ServerDroppingAfterEachMailIsToldOnce)
{
    constexpr int Count = 20;
    const QJsonArray messages = OrderMessages(Count);
    TReceiveWorld world;
    START_WORLD(world, messages, (QJsonObject{{"drop_after_retr", true}}));

    const TRun run = world.Run();
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QStringList lines = run.Errors.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QStringLiteral("接続")).size(), 1) << run.Errors.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("メールの受信に失敗しました。")).isEmpty()) << run.Errors.toStdString();
    const std::map<QByteArray, int> orders = world.Orders(Count);
    for (int i = 1; i <= Count; ++i)
        EXPECT_EQ(orders.count(OrderNumber(i)) ? orders.at(OrderNumber(i)) : 0, 1) << i;
    EXPECT_TRUE(world.MailFiles(Count).empty());
    EXPECT_EQ(world.Server().Transcript().filter("CONNECT").size(), Count + 1);
    EXPECT_EQ(world.Server().Transcript().filter(" DELETED ").size(), 1);
}

} // namespace
