#pragma once
// The scripted fault-injecting POP3 server (fakepop3.py) on a free 127.0.0.1 port, with the
// transcript of the commands it got; stopped by its PID, and it ends by itself after its lifetime.

#include "tests/servers/dovecot/LoopbackPorts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#ifndef RONDEL_SOURCE_DIR
#error "RONDEL_SOURCE_DIR must name the source tree"
#endif

namespace TestServers {

class TFakePop3Server
{
public:
    TFakePop3Server() = default;
    ~TFakePop3Server() { Stop(); }
    TFakePop3Server(const TFakePop3Server &) = delete;
    TFakePop3Server &operator=(const TFakePop3Server &) = delete;

    // Starts the server with the script (see fakepop3.py); false with Error() when it cannot.
    bool Start(const QJsonObject &script)
    {
        if (!FDir.isValid()) {
            FError = QStringLiteral("no temporary folder");
            return false;
        }
        QFile file(FDir.filePath(QStringLiteral("script.json")));
        if (!file.open(QIODevice::WriteOnly)) {
            FError = QStringLiteral("cannot write the script");
            return false;
        }
        file.write(QJsonDocument(script).toJson());
        file.close();
        // The system's interpreter, not a version manager's wrapper script in front of it.
        FProcess.setProgram(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                            : QStringLiteral("python3"));
        FProcess.setArguments({QStringLiteral(RONDEL_SOURCE_DIR "/tests/servers/fakepop3/fakepop3.py"),
                               file.fileName(), TranscriptPath()});
        FProcess.start();
        if (!FProcess.waitForStarted(10000) || !FProcess.waitForReadyRead(10000)) {
            FError = QStringLiteral("fakepop3.py did not start: ") + QString::fromLocal8Bit(FProcess.readAllStandardError());
            return false;
        }
        FPort = quint16(FProcess.readLine().trimmed().toUInt());
        return FPort != 0;
    }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate(); // SIGTERM to its PID
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }

    quint16 Port() const { return FPort; }
    const QString &Error() const { return FError; }

    // Every line of the transcript ("<connection> <command>", CONNECT, CLOSED, DELETED ...).
    QStringList Transcript() const
    {
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The command lines of all connections, without the connection numbers and the events.
    QStringList Commands() const
    {
        QStringList commands;
        for (const QString &line : Transcript()) {
            const QString text = line.section(u' ', 1);
            if (text != QLatin1String("CONNECT") && text != QLatin1String("CLOSED") && !text.startsWith(QLatin1String("DELETED ")))
                commands << text;
        }
        return commands;
    }

private:
    QString TranscriptPath() const { return FDir.filePath(QStringLiteral("transcript.txt")); }

    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
    QString FError;
};

} // namespace TestServers
