/*
 * Runs a child process to completion while keeping this process's event loop alive, and forwards
 * locale string mapping to MECSUtils under two namespaces.
 */
#include "shared/UtilityWindows.h"

#include <QCoreApplication>
#include <QProcess>

namespace Utility::Windows {

int TCreateProcess::ExecAndWait(const QString &Program, const QStringList &Arguments)
{
    if (Program.isEmpty())
        return -1;
    QProcess process;
    // The child shares this process's standard output, error and input.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(Program, Arguments);
    if (!process.waitForStarted(-1))
        return -1;
    // The loop also ends when waitForFinished fails but the process is no longer running.
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        // Events are processed only when an application object exists, and user input is held back
        // during the wait.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString TStringUtility::Convert(const QString &Text, quint32 dwMapFlags)
{
    return MECSUtils::MecsStrConv(Text, dwMapFlags);
}

} // namespace Utility::Windows

QString StringUtility::TUtility::Convert(const QString &Text, quint32 dwMapFlags)
{
    return Utility::Windows::TStringUtility::Convert(Text, dwMapFlags);
}
