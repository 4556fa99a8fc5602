// Quillane: the order-mail program.

#include "quillane/receive/MailSpool.h"
#include "quillane/ui/Application.h"
#include "quillane/ui/FormMain.h"
#include "shared/widgets/ConfigBaseWidgets.h"
#include "shared/widgets/GuardedApplication.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ProgramSetup.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>

namespace {

// Notes how many errors had been shown when the window was asked to close: an error of the close
// itself (the settings or the project not saved) fails an unattended run.
class TCloseWatch final : public QObject
{
public:
    TCloseWatch(const Ports::TConsoleMessages &Console) : FConsole(Console) {}
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Close)
            FErrorsBefore = FConsole.Errors();
        return QObject::eventFilter(Watched, Event);
    }
    bool FailedInClose() const { return FConsole.Errors() > FErrorsBefore; }

private:
    const Ports::TConsoleMessages &FConsole;
    int FErrorsBefore = 0;
};

// Where the page and feed of an "-a" run went, for whoever started it.
void ReportOutput(const TFormMain &form)
{
    QTextStream out(stdout);
    const TProject &project = const_cast<TFormMain &>(form).Project();
    for (const QString &path : {project.HtmlFileName, project.RssConfig.FileName}) {
        if (!path.isEmpty() && QFileInfo(path).isFile())
            out << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << '\n';
    }
    if (!project.HtmlFileName.isEmpty()) {
        const QString script = QFileInfo(project.HtmlFileName).absoluteDir().filePath(QStringLiteral("jquery.min.js"));
        if (QFileInfo(script).isFile())
            out << script << '\n';
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display the program still runs its "-a" batch.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Qt warns on standard error when it has no runtime folder; the output is the program's own.
    Ports::EnsureRuntimeDir();
    Ports::TGuardedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QuillaneApp::SetUp(app);
    Ports::TConsoleMessages console;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        Ports::SetMessages(&console);
    else
        ConfigBase::InstallWarningBox();
    try {
        // Mails a crashed run had received but not imported go to the unimported folders.
        try {
            MailReceiver::RecoverSpool();
        } catch (const std::exception &e) {
            Ports::ShowException(nullptr, e);
        }
        TFormMain form;
        const bool unattended = QGuiApplication::platformName() == QLatin1String("offscreen");
        form.SetUnattended(unattended);
        TCloseWatch closeWatch(console);
        if (unattended)
            form.installEventFilter(&closeWatch);
        int exitCode = 0;
        QObject::connect(&form, &TFormMain::CloseAccepted, &app, [&](int code) {
            if (code == 0 && unattended && form.StartedWithAutoRun() && closeWatch.FailedInClose())
                code = 1;
            exitCode = code;
            if (form.StartedWithAutoRun() && code == 0)
                ReportOutput(form);
            if (code != 0 && !form.AutoRunError().isEmpty())
                Ports::TConsoleMessages::PrintError(form.AutoRunError());
            QCoreApplication::exit(code);
        });
        form.show();
        const QStringList arguments = app.arguments().mid(1);
        QTimer::singleShot(
            0, &form, [&form, arguments] { Ports::Guarded(&form, [&form, &arguments] { form.Startup(arguments); }); });
        const int result = app.exec();
        Ports::SetMessages(nullptr);
        return result != 0 ? result : exitCode;
    } catch (const std::exception &e) {
        Ports::ShowException(nullptr, e);
    } catch (...) {
        Ports::ShowException(nullptr, std::runtime_error(""));
    }
    return 1;
}
