/*
 * Runs the Python fixture server as a child process and talks to it only through files in its own
 * temporary folder. Start writes the JSON script there, passes the paths of the script, a request
 * log and a port file, then polls the port file until the child writes a positive number. Tests
 * build URLs from BaseUrl and read back what the server received through Requests, which parses
 * the log as one JSON object per line. Answer and Body build the answer objects that go into a
 * script's route lists. The destructor calls Stop, so the child never outlives the object.
 */
#pragma once
// Starts the scripted HTTP fixture server (server.py beside this header) on a free 127.0.0.1
// port in a temporary folder of its own, and stops it by its PID.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace TestServers {

class THttpFixtureServer
{
public:
    // Root: the folder the answers' "file" entries are read from.
    explicit THttpFixtureServer(const QString &root) : FRoot(root) {}
    ~THttpFixtureServer() { Stop(); }
    THttpFixtureServer(const THttpFixtureServer &) = delete;
    THttpFixtureServer &operator=(const THttpFixtureServer &) = delete;

    // The script: {"routes": {path: [answer, ...]}} (see server.py). Returns false with
    // Error() set when the server does not come up.
    bool Start(const QJsonObject &script)
    {
        // The script, the log and the port file all live in this folder, so nothing can go on
        // without it.
        if (!FDir.isValid()) {
            FError = QStringLiteral("no temporary folder");
            return false;
        }
        const QString scriptFile = FDir.filePath(QStringLiteral("script.json"));
        QFile file(scriptFile);
        // A negative write result means the JSON never reached the file, and the child would read
        // an empty script.
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(script).toJson()) < 0) {
            FError = QStringLiteral("cannot write the script");
            return false;
        }
        // Closing flushes the script to disk before the child is started and reads it.
        file.close();
        const QString portFile = FDir.filePath(QStringLiteral("port"));
        FProcess.setProgram(QStringLiteral("python3"));
        FProcess.setArguments({ServerScript(), QStringLiteral("--root"), FRoot, QStringLiteral("--script"), scriptFile,
                               QStringLiteral("--log"), LogFile(), QStringLiteral("--port-file"), portFile});
        // The child's stderr goes straight to the test's own stderr, so Python tracebacks show up
        // in the test output.
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
        if (!FProcess.waitForStarted(5000)) {
            FError = QStringLiteral("python3 did not start: ") + FProcess.errorString();
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        // Polls for up to 10 s in 10 ms steps. The file may exist but still be empty when read;
        // toInt then gives 0 and the loop tries again. For example, "8123\n" trims to 8123 and
        // Start returns true.
        while (timer.elapsed() < 10000) {
            QFile port(portFile);
            if (port.open(QIODevice::ReadOnly)) {
                FPort = port.readAll().trimmed().toInt();
                if (FPort > 0)
                    return true;
            }
            // A child that has exited will never write the port, so waiting stops at once instead
            // of using the full 10 s.
            if (FProcess.state() == QProcess::NotRunning)
                break;
            QThread::msleep(10);
        }
        FError = QStringLiteral("the HTTP fixture server did not report its port");
        // Kills a child that is still running but never reported, so a failed Start leaves no
        // process behind.
        Stop();
        return false;
    }

    void Stop()
    {
        // Covers never started and already exited, which makes the destructor's call harmless
        // after an explicit Stop.
        if (FProcess.state() == QProcess::NotRunning)
            return;
        const qint64 pid = FProcess.processId();
        // SIGTERM first lets the server shut down on its own. After 5 s, SIGKILL cannot be
        // ignored, and the second wait collects the ended child.
        if (pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!FProcess.waitForFinished(5000)) {
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            FProcess.waitForFinished(5000);
        }
    }

    // Stays 0 until Start reads a positive number from the port file.
    int Port() const { return FPort; }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    const QString &Error() const { return FError; }

    // The requests logged so far, oldest first.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> result;
        QFile file(LogFile());
        if (!file.open(QIODevice::ReadOnly))
            return result;
        // Blank lines, such as the one after the final newline, are skipped. A line that is not a
        // JSON object still adds an empty QJsonObject.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                result.append(QJsonDocument::fromJson(line).object());
        }
        return result;
    }
    QStringList RequestPaths() const
    {
        QStringList paths;
        for (const QJsonObject &request : Requests())
            paths.append(request.value(QStringLiteral("path")).toString());
        return paths;
    }

    // One answer of a route's list.
    static QJsonObject Answer(const QString &file, const QString &encoding = QStringLiteral("utf-8"),
                              const QString &contentType = QStringLiteral("text/html"))
    {
        // Encoding and content type default to UTF-8 HTML.
        return QJsonObject{{QStringLiteral("file"), file},
                           {QStringLiteral("encoding"), encoding},
                           {QStringLiteral("content_type"), contentType}};
    }
    static QJsonObject Body(const QString &body, int status = 200)
    {
        // The body text is given inline with its status code, instead of naming a file under the
        // root.
        return QJsonObject{{QStringLiteral("body"), body}, {QStringLiteral("status"), status}};
    }

private:
    static QString ServerScript() { return QStringLiteral(RONDEL_SOURCE_DIR "/tests/servers/http/server.py"); }
    QString LogFile() const { return FDir.filePath(QStringLiteral("requests.log")); }

    QString FRoot;
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
    QString FError;
};

// A missing server fails under CI and skips elsewhere.
inline bool HttpServerMustRun()
{
    const QByteArray ci = qgetenv("CI");
    // Any CI value except empty, "0" or "false" (in any case) counts, e.g. CI=1 or CI=true, so a
    // server that cannot start fails the test instead of skipping it.
    return !ci.isEmpty() && ci != "0" && ci.toLower() != "false";
}

} // namespace TestServers

// Starts `server` with `script`; fails the test under CI, skips it otherwise, when it cannot.
#define START_HTTP_FIXTURE_SERVER(server, script)                                                   \
    do {                                                                                            \
        if (!(server).Start(script)) {                                                              \
            if (TestServers::HttpServerMustRun())                                                    \
                FAIL() << (server).Error().toStdString();                                           \
            else                                                                                    \
                GTEST_SKIP() << (server).Error().toStdString();                                     \
        }                                                                                           \
    } while (false)
