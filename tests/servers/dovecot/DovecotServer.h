/*
 * Runs a throwaway dovecot POP3 server for one test and lets the test fill and inspect its
 * mailboxes. Start must come first: it checks for root, the binaries and the nobody user, lays out
 * folders in a temporary directory, makes the certificate, users file and configuration, and
 * starts the master on two fresh loopback ports, with up to three attempts. That temporary folder
 * is the shared state: every later call either hands its dovecot.conf to doveadm or writes into
 * mail/<user>. Stop, also run by the destructor, ends the master found by its PID.
 */
#pragma once
// A private dovecot POP3/POP3S server for one test: its own configuration, base_dir, passwd-file
// users and self-signed certificate for localhost/127.0.0.1 in a temporary folder, free loopback
// ports, mails seeded with doveadm, stopped by its PID. Needs root (dovecot's master process).

#include "tests/servers/dovecot/LoopbackPorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestServers {

class TDovecotServer
{
public:
    // Users known from the start (user name, password).
    static constexpr const char *User1 = "alice";
    static constexpr const char *Password1 = "secret-1";
    static constexpr const char *User2 = "bob";
    static constexpr const char *Password2 = "secret-2";

    TDovecotServer() = default;
    ~TDovecotServer() { Stop(); }
    // Copying is deleted: two objects would hold one PID and both would stop the same server.
    TDovecotServer(const TDovecotServer &) = delete;
    TDovecotServer &operator=(const TDovecotServer &) = delete;

    // Starts the server; false with the reason in Error() when it cannot.
    bool Start()
    {
        // Checked first because dovecot's master needs root; geteuid gives the effective user.
        if (::geteuid() != 0)
            return Failed(QStringLiteral("dovecot needs root"));
        if (QStandardPathsFind("dovecot").isEmpty() || QStandardPathsFind("doveadm").isEmpty())
            return Failed(QStringLiteral("dovecot or doveadm is not installed"));
        // Mail folders and files are owned by nobody, and the userdb runs every user with that uid
        // and gid, so the mail processes can use them.
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            return Failed(QStringLiteral("no user nobody"));
        FMailUid = nobody->pw_uid;
        FMailGid = nobody->pw_gid;
        // QTemporaryDir creates its folder at construction; isValid is false if that failed.
        if (!FDir.isValid())
            return Failed(QStringLiteral("no temporary folder"));
        ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
        QDir(FDir.path()).mkpath(QStringLiteral("base"));
        QDir(FDir.path()).mkpath(QStringLiteral("state"));
        QDir(FDir.path()).mkpath(QStringLiteral("mail"));
        ::chown(QFile::encodeName(Path("mail")).constData(), FMailUid, FMailGid);

        if (!MakeCertificate())
            return false;
        WriteUsers();
        // Each attempt takes new ports, because a port free when probed may be taken before
        // dovecot binds it. A zero or two equal ports skip the attempt without starting anything.
        for (int attempt = 0; attempt < 3; ++attempt) {
            FPop3Port = FreeLoopbackPort();
            FPop3sPort = FreeLoopbackPort();
            if (FPop3Port == 0 || FPop3sPort == 0 || FPop3Port == FPop3sPort)
                continue;
            WriteConfig();
            QProcess process;
            process.start(QStringLiteral("dovecot"), {QStringLiteral("-c"), ConfigPath()});
            // The starting process exits once the master is in the background. A nonzero exit puts
            // its stderr in FError, which stays as the reason if no later attempt works.
            if (!process.waitForFinished(10000) || process.exitCode() != 0) {
                FError = QString::fromLocal8Bit(process.readAllStandardError());
                continue;
            }
            // The master writes its PID file after it has gone into the background.
            QElapsedTimer timer;
            timer.start();
            // Polls every 10 ms for up to 5 s, until the PID is read and both ports accept
            // connections. Each pass stores ReadPid's result in FPid.
            while (timer.elapsed() < 5000
                   && !((FPid = ReadPid()) > 0 && PortAccepts(FPop3Port) && PortAccepts(FPop3sPort)))
                QThread::msleep(10);
            if (FPid > 0) {
                // Stops the server should this process end without stopping it (a crash).
                QProcess::startDetached(QStringLiteral("sh"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; kill %2 2>/dev/null")
                                             .arg(::getpid())
                                             .arg(FPid)});
                // Checked again because the wait may have ended on the time limit with only the
                // PID file present.
                if (PortAccepts(FPop3Port) && PortAccepts(FPop3sPort))
                    return true;
            }
            FError = QStringLiteral("dovecot does not listen: ") + Log();
            // Stops the master that did start, so the next attempt begins without it.
            Stop();
        }
        // After three failed attempts FError holds the last reason.
        return false;
    }

    // Stops the master process by its PID and waits until it has gone.
    void Stop()
    {
        // Falls back to the PID file when no PID was recorded, for example after an attempt whose
        // wait timed out.
        if (FPid <= 0)
            FPid = ReadPid();
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGTERM);
        // Removed so a later ReadPid cannot return this stopped PID.
        QFile::remove(Path("base/master.pid"));
        QElapsedTimer timer;
        timer.start();
        // Signal 0 only tests whether the process still exists. After 5 s of waiting, SIGKILL ends
        // it.
        while (::kill(FPid, 0) == 0 && timer.elapsed() < 5000)
            QThread::msleep(10);
        if (::kill(FPid, 0) == 0)
            ::kill(FPid, SIGKILL);
        // Reset so a second Stop, such as the destructor's, finds no PID.
        FPid = 0;
    }

    const QString &Error() const { return FError; }
    quint16 Pop3Port() const { return FPop3Port; }
    quint16 Pop3sPort() const { return FPop3sPort; }
    // The server's certificate, to be trusted by a client that verifies it.
    QString CaFile() const { return Path("cert.pem"); }
    // Empty when the log cannot be opened, for example before dovecot has written it.
    QString Log() const
    {
        QFile file(Path("dovecot.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // Stores one mail (CR LF line ends: dovecot would turn bare LF into CR LF) in the user's INBOX.
    bool Save(const QString &user, const QByteArray &mail)
    {
        QProcess process;
        process.start(QStringLiteral("doveadm"),
                      {QStringLiteral("-c"), ConfigPath(), QStringLiteral("save"), QStringLiteral("-u"), user,
                       QStringLiteral("-m"), QStringLiteral("INBOX")});
        if (!process.waitForStarted(10000))
            return false;
        // The mail goes to doveadm's standard input. Closing the write channel ends that input so
        // doveadm can store the mail.
        process.write(mail);
        process.closeWriteChannel();
        // True only if doveadm ends normally within 30 s with exit code 0.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // Many mails at once, delivered straight into the user's Maildir (as a delivery agent would).
    bool SeedMaildir(const QString &user, const QList<QByteArray> &mails)
    {
        const QString root = Path("mail/") + user;
        // The Maildir root and its new, cur and tmp folders are created and given to the mail
        // user.
        for (const char *sub : {"", "/new", "/cur", "/tmp"}) {
            const QString dir = root + QLatin1String(sub);
            QDir().mkpath(dir);
            ::chown(QFile::encodeName(dir).constData(), FMailUid, FMailGid);
        }
        for (qsizetype i = 0; i < mails.size(); ++i) {
            // Names are unique across calls: the index counts up from 1000000, and FSeed rises
            // after each call. For example, the second mail of the first call is
            // new/1000001.seed0.localhost.
            const QString name = root + QStringLiteral("/new/%1.seed%2.localhost").arg(i + 1000000).arg(FSeed);
            QFile file(name);
            // Returns at the first mail that cannot be written whole; mails already written stay
            // in place.
            if (!file.open(QIODevice::WriteOnly) || file.write(mails.at(i)) != mails.at(i).size())
                return false;
            file.close();
            ::chown(QFile::encodeName(name).constData(), FMailUid, FMailGid);
        }
        ++FSeed;
        return true;
    }

    // The values of the header (e.g. "Subject") of the mails in the user's INBOX, in mailbox order;
    // empty when the mailbox is empty or cannot be read.
    QStringList Headers(const QString &user, const QString &header) const
    {
        QProcess process;
        process.start(QStringLiteral("doveadm"),
                      {QStringLiteral("-c"), ConfigPath(), QStringLiteral("-f"), QStringLiteral("flow"),
                       QStringLiteral("fetch"), QStringLiteral("-u"), user, QStringLiteral("hdr.") + header,
                       QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("ALL")});
        // The result is not checked, so a timeout or failure gives empty output and therefore an
        // empty list.
        process.waitForFinished(30000);
        QStringList values;
        // Expects lines of the form hdr.<header>=<value>, matched with the header lower-cased and
        // case-insensitively. For example, "hdr.subject=Hi" gives "Hi".
        const QString prefix = QStringLiteral("hdr.") + header.toLower() + QStringLiteral("=");
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(prefix, Qt::CaseInsensitive))
                values << trimmed.mid(prefix.size());
        }
        return values;
    }

    // Removes every mail of the user's INBOX (doveadm expunge).
    bool Clear(const QString &user)
    {
        QProcess process;
        process.start(QStringLiteral("doveadm"),
                      {QStringLiteral("-c"), ConfigPath(), QStringLiteral("expunge"), QStringLiteral("-u"), user,
                       QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("ALL")});
        // Allows up to 60 s, twice the wait of the other doveadm calls.
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }

    // The number of mails in the user's INBOX (doveadm search).
    int Count(const QString &user) const
    {
        QProcess process;
        process.start(QStringLiteral("doveadm"),
                      {QStringLiteral("-c"), ConfigPath(), QStringLiteral("search"), QStringLiteral("-u"), user,
                       QStringLiteral("mailbox"), QStringLiteral("INBOX"), QStringLiteral("ALL")});
        // -1 tells a failed search apart from an empty mailbox, which gives 0.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return -1;
        // The count is the number of non-empty output lines, one per mail found.
        return int(QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size());
    }

private:
    // Looks only in these four system folders, not PATH, and returns the full path of the first
    // match, or an empty string.
    static QString QStandardPathsFind(const char *program)
    {
        for (const char *dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
            if (QFile::exists(QLatin1String(dir) + QLatin1String(program)))
                return QLatin1String(dir) + QLatin1String(program);
        return {};
    }

    bool Failed(const QString &reason)
    {
        FError = reason;
        return false;
    }

    // Every path lies inside the temporary folder.
    QString Path(const char *name) const { return FDir.path() + u'/' + QLatin1String(name); }
    QString ConfigPath() const { return Path("dovecot.conf"); }

    // Returns 0 when the file is missing or its content is not a number; callers treat any value
    // <= 0 as no PID.
    int ReadPid() const
    {
        QFile file(Path("base/master.pid"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }

    bool MakeCertificate()
    {
        QProcess process;
        process.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), Path("key.pem"),
                       QStringLiteral("-out"), Path("cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return Failed(QStringLiteral("openssl: ") + QString::fromLocal8Bit(process.readAllStandardError()));
        return true;
    }

    // Plain passwords, matching scheme=PLAIN and auth_mechanisms = plain in the configuration.
    void WriteUsers()
    {
        QFile file(Path("users"));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(User1) + ":{PLAIN}" + Password1 + "\n");
        file.write(QByteArray(User2) + ":{PLAIN}" + Password2 + "\n");
    }

    // Rewritten on each Start attempt because the ports change. Both listeners bind to 127.0.0.1.
    // Plaintext authentication is allowed, so plain POP3 logins work without TLS. Every user is
    // mapped to the nobody uid and gid, with home and Maildir at mail/<user>.
    void WriteConfig()
    {
        const QByteArray dir = QFile::encodeName(FDir.path());
        QByteArray conf;
        conf += "base_dir = " + dir + "/base\n";
        conf += "state_dir = " + dir + "/state\n";
        conf += "log_path = " + dir + "/dovecot.log\n";
        conf += "protocols = pop3\n";
        conf += "listen = 127.0.0.1\n";
        conf += "ssl = yes\n";
        conf += "ssl_cert = <" + dir + "/cert.pem\n";
        conf += "ssl_key = <" + dir + "/key.pem\n";
        conf += "disable_plaintext_auth = no\n";
        conf += "auth_mechanisms = plain\n";
        conf += "mail_location = maildir:" + dir + "/mail/%u\n";
        conf += "mail_fsync = never\n";
        conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + dir + "/users\n}\n";
        conf += "userdb {\n  driver = static\n  args = uid=" + QByteArray::number(FMailUid)
            + " gid=" + QByteArray::number(FMailGid) + " home=" + dir + "/mail/%u\n}\n";
        conf += "service pop3-login {\n";
        conf += "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " + QByteArray::number(FPop3Port)
            + "\n  }\n";
        conf += "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " + QByteArray::number(FPop3sPort)
            + "\n    ssl = yes\n  }\n";
        conf += "}\n";
        QFile file(ConfigPath());
        file.open(QIODevice::WriteOnly);
        file.write(conf);
    }

    // Its folder holds the configuration, certificate, users file, PID file, log and mail.
    QTemporaryDir FDir;
    QString FError;
    // The master's PID, or 0 when none is known.
    int FPid = 0;
    quint16 FPop3Port = 0;
    quint16 FPop3sPort = 0;
    uid_t FMailUid = 0;
    gid_t FMailGid = 0;
    // Counts SeedMaildir calls, to keep file names unique.
    int FSeed = 0;
};

} // namespace TestServers
