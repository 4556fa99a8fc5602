#pragma once
// A pyftpdlib FTP server for tests: 127.0.0.1, a free port, one user, a root in a temporary folder,
// a passive port range and a log of every command the client sent. Stopped by its PID.
//
//   FtpTestServer server;
//   RONDEL_REQUIRE_FTP_SERVER(server);          // skips locally, fails under CI when it cannot start
//   ... server.Port(), server.Root(), server.Commands() ...

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace TestServers {

struct FtpServerOptions
{
    QString User = QStringLiteral("shop");
    QString Password = QStringLiteral("s3cret pass");
    // Closes the connections of an upload once the server has received this many bytes.
    int DropAfterBytes = -1;
    // LIST answers with this many bytes of listing lines.
    qint64 ListBytes = -1;
    // LIST answers with one line every ListDribbleMs milliseconds, ListLines of them.
    int ListDribbleMs = -1;
    int ListLines = 30;
    // With ListDribbleMs: one byte every ListDribbleMs milliseconds instead of a line.
    bool ListDribbleBytes = false;
    // RNTO is refused with a reply holding control characters.
    bool RefuseRename = false;
    // A command the server never answers (it logs it, then stays silent), e.g. "CWD".
    QString SilentOn;
};

class FtpTestServer
{
public:
    explicit FtpTestServer(const FtpServerOptions &options = {}) : FOptions(options)
    {
        if (!FTemp.isValid())
            return;
        QDir().mkpath(Root());
        FProcess = std::make_unique<QProcess>();
        FProcess->setProgram(QStringLiteral("/usr/bin/python3"));
        const int passiveFrom = 40000 + int(QRandomGenerator::global()->bounded(20000));
        QStringList args{QStringLiteral(RONDEL_SOURCE_DIR "/tests/servers/ftp/ftp_server.py"),
                         QStringLiteral("--root"), Root(),
                         QStringLiteral("--user"), options.User,
                         QStringLiteral("--password"), options.Password,
                         QStringLiteral("--log"), LogPath(),
                         QStringLiteral("--passive-from"), QString::number(passiveFrom)};
        if (options.DropAfterBytes >= 0)
            args << QStringLiteral("--drop-after") << QString::number(options.DropAfterBytes);
        if (options.ListBytes >= 0)
            args << QStringLiteral("--list-bytes") << QString::number(options.ListBytes);
        if (options.ListDribbleMs >= 0)
            args << QStringLiteral("--list-dribble-ms") << QString::number(options.ListDribbleMs)
                 << QStringLiteral("--list-lines") << QString::number(options.ListLines);
        if (options.ListDribbleBytes)
            args << QStringLiteral("--list-dribble-bytes");
        if (options.RefuseRename)
            args << QStringLiteral("--refuse-rnto");
        if (!options.SilentOn.isEmpty())
            args << QStringLiteral("--silent-on") << options.SilentOn;
        FProcess->setArguments(args);
        FProcess->setStandardErrorFile(FTemp.filePath(QStringLiteral("server.err")));
        FProcess->start();
        if (!FProcess->waitForStarted(5000))
            return;
        QByteArray line;
        while (!line.contains('\n') && FProcess->waitForReadyRead(10000))
            line += FProcess->readAllStandardOutput();
        if (line.startsWith("PORT "))
            FPort = quint16(line.mid(5).trimmed().toUInt());
    }

    ~FtpTestServer() { Stop(); }
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    bool IsRunning() const { return FPort != 0; }
    // Why the server is not running, for the skip or failure message.
    QString Failure() const
    {
        QFile err(FTemp.filePath(QStringLiteral("server.err")));
        QString text = QStringLiteral("FTP test server (python3-pyftpdlib) did not start");
        if (err.open(QIODevice::ReadOnly))
            text += QStringLiteral(": ") + QString::fromUtf8(err.readAll().right(2000));
        return text;
    }

    quint16 Port() const { return FPort; }
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    const QString &User() const { return FOptions.User; }
    const QString &Password() const { return FOptions.Password; }
    // The folder the user logs in to: "/" on the wire.
    QString Root() const { return FTemp.filePath(QStringLiteral("root")); }
    QString Path(const QString &remote) const { return Root() + QLatin1Char('/') + remote; }
    QString LogPath() const { return FTemp.filePath(QStringLiteral("commands.log")); }

    // Every command line the client sent so far, in order (PASS masked).
    QStringList Commands() const
    {
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines;
    }
    // The commands whose verb is one of `verbs`.
    QStringList Commands(const QStringList &verbs) const
    {
        QStringList result;
        for (const QString &line : Commands()) {
            if (verbs.contains(line.section(QLatin1Char(' '), 0, 0).toUpper()))
                result.append(line);
        }
        return result;
    }
    void ClearLog() const { QFile(LogPath()).resize(0); }

    void Stop()
    {
        if (FProcess && FProcess->state() != QProcess::NotRunning) {
            FProcess->kill(); // SIGKILL to the server's PID
            FProcess->waitForFinished(5000);
        }
        FProcess.reset();
        FPort = 0;
    }

    // A 127.0.0.1 port on which nothing listens (bound for a moment, then released).
    static quint16 ClosedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        quint16 port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

private:
    FtpServerOptions FOptions;
    QTemporaryDir FTemp;
    std::unique_ptr<QProcess> FProcess;
    quint16 FPort = 0;
};

inline bool RunningUnderCi()
{
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "0" && ci.toLower() != "false";
}

} // namespace TestServers

// A missing server fails the test under CI and skips it elsewhere.
#define RONDEL_REQUIRE_FTP_SERVER(server)                                                   \
    do {                                                                                     \
        if (!(server).IsRunning()) {                                                         \
            if (::TestServers::RunningUnderCi())                                             \
                FAIL() << (server).Failure().toStdString();                                  \
            else                                                                             \
                GTEST_SKIP() << (server).Failure().toStdString();                            \
        }                                                                                    \
    } while (false)
