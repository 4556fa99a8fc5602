/*
 * Qt implementations of the message, file-dialog and desktop ports, kept as file-level objects
 * that Messages, FileDialogs and Desktop return unless a Set call has installed another port.
 * Every message box goes through Ask, which parents a TMessageBox to the window chosen by
 * AskingWindow; that box centres itself again at its final size through WindowPlacement. The three
 * file dialogs share Run, which applies FileDialogLook and returns the first chosen path, or ""
 * when nothing is chosen. Help pages are looked up in three folders in turn and opened through the
 * desktop port, and each accessor asserts the interface thread.
 */
#include "shared/widgets/Ports.h"

#include "shared/Exceptions.h"
#include "shared/ServerText.h"
#include "shared/StringUtility.h"
#include "shared/widgets/FileDialogLook.h"
#include "shared/widgets/WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QShowEvent>
#include <QTextStream>
#include <QThread>
#include <QUrl>

namespace Ports {

void TConsoleMessages::PrintError(const QString &Text)
{
    // Each line of Text is printed on its own line after ServerText::Printable, so a text of
    // several lines keeps its line breaks.
    QTextStream err(stderr);
    for (const QString &line : Text.split(u'\n'))
        err << ServerText::Printable(line) << '\n';
}

namespace {

// A message box sizes itself as it is shown (a long text is wrapped then), after the window
// placement centred it at its first size: it is centred again at its own size.
class TMessageBox final : public QMessageBox
{
public:
    TMessageBox(Icon Kind, const QString &Text, StandardButtons Buttons, QWidget *Parent)
        : QMessageBox(Kind, QCoreApplication::applicationName(), Text, Buttons, AskingWindow(Parent))
    {}

protected:
    void showEvent(QShowEvent *Event) override
    {
        QMessageBox::showEvent(Event);
        // Only a show requested by the program places the box again; a show that comes from the
        // window system is left alone.
        if (Event->spontaneous())
            return;
        // With WA_Moved cleared, Place centres the box over its owner at its current size instead
        // of only keeping it on the screen.
        setAttribute(Qt::WA_Moved, false);
        WindowPlacement::Place(*this);
    }
};

QMessageBox::StandardButton Ask(QMessageBox::Icon Kind, QWidget *Parent, const QString &Text,
                                QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton Default)
{
    // The box lives on the stack for the modal exec, and exec's result is read as the standard
    // button that was pressed.
    TMessageBox box(Kind, Text, Buttons, Parent);
    box.setDefaultButton(Default);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

class TQtMessagePort final : public IMessagePort
{
public:
    void Warning(QWidget *Parent, const QString &Text) override
    {
        Ask(QMessageBox::Warning, Parent, Text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void Notice(QWidget *Parent, const QString &Text) override
    {
        Ask(QMessageBox::Information, Parent, Text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void Error(QWidget *Parent, const QString &Text) override
    {
        Ask(QMessageBox::Critical, Parent, Text, QMessageBox::Ok, QMessageBox::Ok);
    }
    TMsgResult Question(QWidget *Parent, const QString &Text, bool WithCancel, TMsgResult DefaultButton) override
    {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (WithCancel)
            buttons |= QMessageBox::Cancel;
        // Cancel stays the Enter button when EnterButton returns neither Yes nor No. For example,
        // WithCancel false with DefaultButton Cancel gives No, and WithCancel true with
        // DefaultButton Ok gives Cancel.
        QMessageBox::StandardButton enter = QMessageBox::Cancel;
        switch (EnterButton(WithCancel, DefaultButton)) {
        case TMsgResult::Yes: enter = QMessageBox::Yes; break;
        case TMsgResult::No: enter = QMessageBox::No; break;
        default: break;
        }
        // Any result other than Yes or No is reported as Cancel.
        switch (Ask(QMessageBox::Question, Parent, Text, buttons, enter)) {
        case QMessageBox::Yes: return TMsgResult::Yes;
        case QMessageBox::No: return TMsgResult::No;
        default: return TMsgResult::Cancel;
        }
    }
};

class TQtFileDialogPort final : public IFileDialogPort
{
public:
    QString OpenFileName(QWidget *Parent, const QString &Caption, const QString &Dir, const QString &Filter) override
    {
        QFileDialog dialog(Parent, Caption, Dir, Filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return Run(dialog);
    }
    QString SaveFileName(QWidget *Parent, const QString &Caption, const QString &Dir, const QString &Filter) override
    {
        QFileDialog dialog(Parent, Caption, Dir, Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        return Run(dialog);
    }
    QString ExistingDirectory(QWidget *Parent, const QString &Caption, const QString &Dir) override
    {
        QFileDialog dialog(Parent, Caption, Dir);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        return Run(dialog);
    }

private:
    static QString Run(QFileDialog &Dialog)
    {
        FileDialogLook::Prepare(Dialog);
        // A rejected dialog, or one with no selection, yields "", which is the "cancelled" value
        // of the port interface.
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
            return QString();
        return Dialog.selectedFiles().constFirst();
    }
};

class TQtDesktopPort final : public IDesktopPort
{
public:
    void Open(const QString &FileOrUrl) override
    {
        const QUrl url(FileOrUrl);
        if (!url.scheme().isEmpty() && url.scheme().size() > 1) // "C:" style names are files
            QDesktopServices::openUrl(url);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(FileOrUrl));
    }
};

// These Qt ports are the defaults; the pointers below stay null until a Set call replaces a port.
TQtMessagePort GQtMessages;
TQtFileDialogPort GQtFileDialogs;
TQtDesktopPort GQtDesktop;
IMessagePort *GMessages = nullptr;
IFileDialogPort *GFileDialogs = nullptr;
IDesktopPort *GDesktop = nullptr;

} // namespace

// Walks up from the active modal window through its owners' windows. If Parent's window is on that
// chain, the modal window is the one asking. For example, with dialog D owned by main window M and
// Parent inside M, the walk goes D, then M, which matches, so D is returned. With only one of the
// two present, that one is returned.
QWidget *AskingWindow(QWidget *Parent)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!Parent || !modal)
        return Parent ? Parent : modal;
    const QWidget *asking = Parent->window();
    for (const QWidget *w = modal; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == asking)
            return modal;
    return Parent;
}

bool OnInterfaceThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Also true before the application object exists.
    return app == nullptr || QThread::currentThread() == app->thread();
}

IMessagePort &Messages()
{
    Q_ASSERT(OnInterfaceThread());
    return GMessages ? *GMessages : GQtMessages;
}

IFileDialogPort &FileDialogs()
{
    Q_ASSERT(OnInterfaceThread());
    return GFileDialogs ? *GFileDialogs : GQtFileDialogs;
}

IDesktopPort &Desktop()
{
    Q_ASSERT(OnInterfaceThread());
    return GDesktop ? *GDesktop : GQtDesktop;
}
// The pointer is stored but not owned, so the port must outlive its use; nullptr falls back to the
// Qt port.
void SetMessages(IMessagePort *Port)
{
    GMessages = Port;
}
void SetFileDialogs(IFileDialogPort *Port)
{
    GFileDialogs = Port;
}
void SetDesktop(IDesktopPort *Port)
{
    GDesktop = Port;
}

void ShowException(QWidget *Parent, const std::exception &E)
{
    Messages().Error(Parent, ExceptionText(E));
}

void ShowCurrentException(QWidget *Parent)
{
    Messages().Error(Parent, CurrentExceptionText());
}

QString HelpPagePath(const QString &Program, int Context)
{
    // The context number becomes the page name, so 120 becomes "120".
    return HelpPagePath(Program, QString::number(Context));
}

QString HelpPagePath(const QString &Program, const QString &Page)
{
    // For example, Program "foo" and Page "120" give "foo/help/120.html".
    const QString name = QStringLiteral("%1/help/%2.html").arg(Program, Page);
    const QString appDir = QCoreApplication::applicationDirPath();
    // The first existing file wins: ../share beside the executable, then share/ beside it, then
    // the source tree named by RONDEL_SOURCE_ROOT.
    const QStringList candidates = {
        QDir(appDir).filePath(QStringLiteral("../share/") + name),
        QDir(appDir).filePath(QStringLiteral("share/") + name),
        QStringLiteral(RONDEL_SOURCE_ROOT "/") + name,
    };
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile())
            return QFileInfo(path).absoluteFilePath();
    return QString();
}

void ShowHelp(const QString &Program, int Context)
{
    const QString path = HelpPagePath(Program, Context);
    // When no page is found, nothing is opened and no message is shown.
    if (!path.isEmpty())
        Desktop().Open(path);
}

} // namespace Ports
