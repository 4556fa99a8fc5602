// Pelmora's entry: the application object, the driver check, the data module, then the main
// window, whose first idle moment opens the database.

#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Application.h"
#include "pelmora/widgets/FormMain.h"
#include "shared/widgets/GuardedApplication.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ProgramSetup.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT end the program through its event loop, so that the window's workers stop
// and the database is closed. The handler only writes a byte into a pipe the loop watches.
int QuitPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(QuitPipe[1], &byte, 1);
    errno = saved;
}

// Installs (again) the handlers of both signals. The database engine puts its own handlers in
// place when the database is opened, so this runs once more after that.
void InstallQuitHandlers()
{
    struct sigaction action
    {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool HasNoDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display the program runs offscreen and reports on standard error.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Before anything else: a signal that comes while the program starts waits in the pipe.
    if (::pipe2(QuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        QTextStream(stderr) << QStringLiteral("シグナルを受け取る準備ができません。") << '\n';
        return 1;
    }
    InstallQuitHandlers();

    // Qt warns on standard error when it has no runtime folder; the output is the program's own.
    Ports::EnsureRuntimeDir();
    Ports::TGuardedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PelmoraApp::SetUp(app);
    Ports::TConsoleMessages console;
    if (HasNoDisplay())
        Ports::SetMessages(&console);

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        Ports::Messages().Warning(nullptr,
                                  QStringLiteral("データベースドライバー (Qt の QIBASE) "
                                                 "が見つかりません。libqt6sql6-ibase をインストールしてください。"));
        Ports::SetMessages(nullptr);
        return 1;
    }

    UnitDM::TDataModule1 dataModule;
    UnitDM::DataModule1 = &dataModule;
    dataModule.OnWarning = [](const QString &message) { Ports::Messages().Warning(nullptr, message); };
    dataModule.OnTerminate = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };

    int result = 0;
    {
        PelmoraUi::TFormMain formMain(dataModule);
        bool startFailed = false;
        QSocketNotifier quitNotifier(QuitPipe[0], QSocketNotifier::Read);
        QObject::connect(&quitNotifier, &QSocketNotifier::activated, &formMain, [&formMain] {
            char bytes[16];
            while (::read(QuitPipe[0], bytes, sizeof(bytes)) > 0) {
            }
            formMain.close();
        });
        QObject::connect(&formMain, &PelmoraUi::TFormMain::Ready, &formMain, [&formMain, &startFailed] {
            InstallQuitHandlers();
            startFailed = !formMain.Connected();
            // For the start-up checks: say when the window is ready, and quit then when asked to.
            if (formMain.Connected() && (qEnvironmentVariableIntValue("PELMORA_QUIT_WHEN_READY") == 1 ||
                                         qEnvironmentVariableIntValue("PELMORA_REPORT_READY") == 1))
                fputs("Pelmora: ready\n", stderr);
        });
        if (qEnvironmentVariableIntValue("PELMORA_QUIT_WHEN_READY") == 1)
            QObject::connect(
                &formMain, &PelmoraUi::TFormMain::Ready, &formMain,
                [&formMain] {
                    if (formMain.Connected())
                        formMain.close();
                },
                Qt::QueuedConnection);
        formMain.show();
        result = app.exec();
        if (startFailed && result == 0)
            result = 1;
    }
    UnitDM::DataModule1 = nullptr;
    Ports::SetMessages(nullptr);
    return result;
}
