// Receiving 1,000 order mails of about 10 KB from a local dovecot, over POP3 and POP3S, with
// DeleteMail on, into spool folders through the whole receive run (UIDL, RETR, parse, the four
// default rules, durable save, DELE, QUIT); and getmail6 fetching the same 1,000 mails from the
// same server into a Maildir with delete on, in the same run. Needs root (dovecot) and getmail.
// BM_SaveMails saves the same 1,000 mails into four folders without a server: one synced save per
// mail, the receive run's batches synced in one pass, and plain unsynced writes (the floor
// without durability), so that the price of a durable mail shows apart from the rest.
//
//   bench_receive                       all benchmarks
//   bench/run_receive_bench.sh          a release build's run with the comparison printed

#include "quillane/receive/MailReceive.h"
#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/ReceiveRun.h"
#include "quillane/receive/SaveMail.h"
#include "quillane/receive/Uidl.h"
#include "tests/servers/dovecot/DovecotServer.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kMailCount = 1000;
constexpr qsizetype kMailSize = 10 * 1024;

QString FixtureFolder()
{
    return QStringLiteral(RONDEL_SOURCE_DIR "/tests/fixtures/orders-mail");
}

// The subject each sample gets, so that the default rule of its order type takes it.
QByteArray SubjectFor(const QString &sample)
{
    QString subject;
    if (sample.startsWith(QLatin1String("groupbuy")))
        subject = QStringLiteral("【楽天市場】共同購入内容ご確認（自動配信メール）");
    else if (sample.startsWith(QLatin1String("yahoo")))
        subject = QStringLiteral("店舗「ベンチ」ご注文確認");
    else if (sample.contains(QLatin1String("cancel")))
        subject = QStringLiteral("【楽天市場】ご注文のキャンセルについて");
    else
        subject = QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）");
    return "Subject: =?UTF-8?B?" + subject.toUtf8().toBase64() + "?=\r\n";
}

// The sample order mails in turn, CR LF line ends, each with its own Message-ID, the subject of
// its order type, and padded with an epilogue of text lines to about 10 KB.
QList<QByteArray> MakeMails()
{
    const QDir fixtures(FixtureFolder());
    QList<QByteArray> samples;
    for (const QString &name : fixtures.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray mail = file.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
        // The first Subject line is replaced; folded lines after it go with it.
        const qsizetype start = mail.startsWith("Subject:") ? 0 : mail.indexOf("\r\nSubject:") + 2;
        if (start >= 2 || mail.startsWith("Subject:")) {
            qsizetype end = mail.indexOf("\r\n", start) + 2;
            while (end < mail.size() && (mail.at(end) == ' ' || mail.at(end) == '\t'))
                end = mail.indexOf("\r\n", end) + 2;
            mail.replace(start, end - start, SubjectFor(name));
        }
        samples << mail;
    }
    QList<QByteArray> mails;
    for (int i = 0; i < kMailCount && !samples.isEmpty(); ++i) {
        QByteArray mail = "Message-ID: <bench-" + QByteArray::number(i) + "@example.com>\r\n"
            + samples.at(i % samples.size());
        if (!mail.endsWith("\r\n"))
            mail += "\r\n";
        int line = 0;
        while (mail.size() < kMailSize)
            mail += "padding line " + QByteArray::number(line++) + " of the bench mail, plain ASCII text.\r\n";
        mails << mail;
    }
    return mails;
}

struct TEnvironment
{
    TestServers::TDovecotServer Server;
    QList<QByteArray> Mails;
    bool Ready = false;
    QString Error;
};

TEnvironment &Environment()
{
    // Destroyed at exit, which stops the server.
    static TEnvironment environment;
    static const bool started = [] {
        environment.Mails = MakeMails();
        if (environment.Mails.size() != kMailCount)
            environment.Error = QStringLiteral("no sample mails");
        else if (!environment.Server.Start())
            environment.Error = environment.Server.Error();
        else
            environment.Ready = true;
        return environment.Ready;
    }();
    (void)started;
    return environment;
}

const char *User = TestServers::TDovecotServer::User1;

// Seeds the mails; false (with the benchmark skipped) when the server is not there.
bool Seed(benchmark::State &state)
{
    TEnvironment &env = Environment();
    if (!env.Ready) {
        state.SkipWithError(("dovecot: " + env.Error).toStdString().c_str());
        return false;
    }
    if (!env.Server.SeedMaildir(QString::fromLatin1(User), env.Mails) || env.Server.Count(User) != kMailCount) {
        state.SkipWithError("could not seed the mails");
        return false;
    }
    return true;
}

void BM_ReceiveRun(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    TEnvironment &env = Environment();
    std::vector<TFilterRule> rules;
    for (const auto type : TMailReceive::ReceiveOrderTypes)
        rules.push_back(TMailReceive::DefaultFilterRule(type));
    for (auto _ : state) {
        state.PauseTiming();
        if (!Seed(state))
            return;
        QTemporaryDir spool;
        std::vector<TReceiveTarget> targets;
        for (size_t i = 0; i < rules.size(); ++i)
            targets.emplace_back(&rules[i], spool.path() + QStringLiteral("/%1/").arg(i), QString());
        MailReceiver::TUidl uidl;
        const TPop3Config account("bench", QStringLiteral("127.0.0.1"), QString::fromLatin1(User),
                                  QString::fromLatin1(TestServers::TDovecotServer::Password1),
                                  tls ? env.Server.Pop3sPort() : env.Server.Pop3Port(), tls, true, true);
        TReceiveRun run({account}, targets, uidl, true);
        qint64 logged = 0;
        run.OnLog = [&](const QString &text, bool) { logged += text.size(); }; // a log sink, as the window has
        run.OnClientCreated = [&](Pop3::TPop3Client &client) { client.CaFile = env.Server.CaFile(); };
        state.ResumeTiming();

        run.Execute();

        state.PauseTiming();
        int saved = 0;
        for (int count : run.ReceivedCounts())
            saved += count;
        if (run.ReceiveState() != 0 || saved == 0 || env.Server.Count(User) != kMailCount - saved) {
            state.SkipWithError(("receive run failed: " + run.ErrorMessage()).toStdString().c_str());
            return;
        }
        env.Server.Clear(User); // mails no rule took stay on the server
        state.counters["saved"] = saved;
        state.ResumeTiming();
    }
    state.counters["mails_per_s"] = benchmark::Counter(double(kMailCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReceiveRun)->ArgName("pop3s")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveMails(benchmark::State &state)
{
    const int method = int(state.range(0));
    const QList<QByteArray> mails = MakeMails();
    if (mails.size() != kMailCount) {
        state.SkipWithError("no sample mails");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir spool;
        MailReceiver::TMailBatch batch;
        state.ResumeTiming();
        for (int i = 0; i < kMailCount; ++i) {
            const QString folder = spool.path() + QStringLiteral("/%1/").arg(i % 4);
            const Sys::TDateTime now = Sys::TDateTime::Now();
            if (method == 0) {
                MailReceiver::TSaveMail::Save(folder, now, mails.at(i));
            } else if (method == 1) {
                batch.Add(folder, now, mails.at(i));
                if (batch.Count() >= MailReceiver::TMailBatch::MaxMails)
                    batch.Commit();
            } else {
                QDir().mkpath(folder);
                QFile file(folder + QString::number(i) + QStringLiteral(".eml"));
                if (!file.open(QIODevice::WriteOnly) || file.write(mails.at(i)) != mails.at(i).size()) {
                    state.SkipWithError("cannot write");
                    return;
                }
            }
        }
        batch.Commit();
    }
    state.counters["mails_per_s"] = benchmark::Counter(double(kMailCount), benchmark::Counter::kIsIterationInvariantRate);
}
// 0: TSaveMail::Save per mail; 1: the run's batches (TMailBatch); 2: unsynced writes.
BENCHMARK(BM_SaveMails)->ArgName("method")->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Getmail(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    TEnvironment &env = Environment();
    for (auto _ : state) {
        state.PauseTiming();
        if (!Seed(state))
            return;
        // getmail refuses to deliver as root: it runs as the unprivileged user nobody, as a user would.
        QTemporaryDir work;
        const passwd *nobody = ::getpwnam("nobody");
        for (const char *sub : {"", "/Maildir", "/Maildir/new", "/Maildir/cur", "/Maildir/tmp", "/state"}) {
            const QString dir = work.path() + QLatin1String(sub);
            QDir().mkpath(dir);
            if (nobody && ::chown(QFile::encodeName(dir).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                break;
        }
        QByteArray rc = "[retriever]\n";
        rc += tls ? "type = SimplePOP3SSLRetriever\n" : "type = SimplePOP3Retriever\n";
        rc += "server = 127.0.0.1\nport = " + QByteArray::number(tls ? env.Server.Pop3sPort() : env.Server.Pop3Port()) + "\n";
        rc += "username = " + QByteArray(User) + "\npassword = " + TestServers::TDovecotServer::Password1 + "\ntimeout = 5\n";
        if (tls)
            rc += "ca_certs = " + QFile::encodeName(env.Server.CaFile()) + "\n";
        rc += "[destination]\ntype = Maildir\npath = " + QFile::encodeName(work.path()) + "/Maildir/\n";
        rc += "[options]\ndelete = true\nread_all = true\nverbose = 0\n";
        QFile file(work.filePath(QStringLiteral("getmailrc")));
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(rc);
        file.close();
        if (nobody && ::chown(QFile::encodeName(file.fileName()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            state.SkipWithError("cannot hand the getmail files to nobody");
            return;
        }
        state.ResumeTiming();

        // getmail's Maildir delivery forks a child per mail and can miss the child's end when the
        // machine is busy; it then gives up after its time-out (5 s here) and is run again, as a
        // cron job would, until the mailbox is empty. Those runs count in its time.
        int runs = 0;
        QByteArray errors;
        while (runs < 30) {
            ++runs;
            QProcess getmail;
            getmail.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"), QStringLiteral("getmail"),
                           QStringLiteral("--rcfile=") + file.fileName(),
                           QStringLiteral("--getmaildir=") + work.filePath(QStringLiteral("state"))});
            const bool finished = getmail.waitForFinished(600000);
            errors = getmail.readAllStandardError();
            if (finished && getmail.exitCode() == 0)
                break;
            state.PauseTiming();
            const bool empty = env.Server.Count(User) == 0;
            state.ResumeTiming();
            if (empty)
                break;
        }

        state.PauseTiming();
        const qsizetype got = QDir(work.filePath(QStringLiteral("Maildir/new"))).entryList(QDir::Files).size();
        if (got < kMailCount || env.Server.Count(User) != 0) {
            env.Server.Clear(User);
            state.SkipWithError(("getmail failed: " + errors).toStdString().c_str());
            return;
        }
        state.counters["getmail_runs"] = runs;
        state.counters["duplicates"] = double(got - kMailCount);
        state.ResumeTiming();
    }
    state.counters["mails_per_s"] = benchmark::Counter(double(kMailCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Getmail)->ArgName("pop3s")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
