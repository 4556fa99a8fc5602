#pragma once
// Message boxes, file dialogs, opening files and addresses, and help go through these ports, so that
// every window runs offscreen in tests and a test answers its questions. User-interface thread only.

#include "shared/Exceptions.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

class QWidget;

namespace Ports {

enum class TMsgResult { Ok, Yes, No, Cancel };

class IMessagePort
{
public:
    virtual ~IMessagePort() = default;
    // Warning icon, one OK button.
    virtual void Warning(QWidget *Parent, const QString &Text) = 0;
    // Information icon, one OK button.
    virtual void Notice(QWidget *Parent, const QString &Text) = 0;
    // Error icon, one OK button (exceptions shown to the user).
    virtual void Error(QWidget *Parent, const QString &Text) = 0;
    // Question icon with Yes and No, and Cancel when WithCancel; only Yes goes ahead. Enter picks
    // DefaultButton; a button that is not offered stands for the choice that does not go ahead.
    virtual TMsgResult Question(QWidget *Parent, const QString &Text, bool WithCancel, TMsgResult DefaultButton) = 0;
    // A question whose Enter picks the choice that does not go ahead.
    TMsgResult Confirm(QWidget *Parent, const QString &Text, bool WithCancel)
    {
        return Question(Parent, Text, WithCancel, NotGoingAhead(WithCancel));
    }
    // The choice that does not go ahead: No, or Cancel when offered.
    static TMsgResult NotGoingAhead(bool WithCancel) { return WithCancel ? TMsgResult::Cancel : TMsgResult::No; }
    // The button Enter presses in a question: DefaultButton when the box offers it, else the choice
    // that does not go ahead.
    static TMsgResult EnterButton(bool WithCancel, TMsgResult DefaultButton)
    {
        const bool offered = DefaultButton == TMsgResult::Yes || DefaultButton == TMsgResult::No ||
                             (DefaultButton == TMsgResult::Cancel && WithCancel);
        return offered ? DefaultButton : NotGoingAhead(WithCancel);
    }
};

// The message port of a run without a display: every text goes to standard error, line by line and
// made printable (texts from servers may hold ESC or NUL), and questions are answered with the
// choice that does not go ahead.
class TConsoleMessages final : public IMessagePort
{
public:
    void Warning(QWidget *, const QString &Text) override { PrintError(Text); }
    void Notice(QWidget *, const QString &Text) override { PrintError(Text); }
    void Error(QWidget *, const QString &Text) override
    {
        ++FErrors;
        PrintError(Text);
    }
    TMsgResult Question(QWidget *, const QString &Text, bool WithCancel, TMsgResult) override
    {
        PrintError(Text);
        return NotGoingAhead(WithCancel);
    }
    // Error boxes shown so far.
    int Errors() const { return FErrors; }

    // A text on standard error, each line made printable.
    static void PrintError(const QString &Text);

private:
    int FErrors = 0;
};

class IFileDialogPort
{
public:
    virtual ~IFileDialogPort() = default;
    // Each returns the chosen path, or "" when the user cancelled.
    virtual QString OpenFileName(QWidget *Parent, const QString &Caption, const QString &Dir,
                                 const QString &Filter) = 0;
    virtual QString SaveFileName(QWidget *Parent, const QString &Caption, const QString &Dir,
                                 const QString &Filter) = 0;
    virtual QString ExistingDirectory(QWidget *Parent, const QString &Caption, const QString &Dir) = 0;
};

class IDesktopPort
{
public:
    virtual ~IDesktopPort() = default;
    // Opens a local file or folder, or a web or mail address, with the desktop's handler.
    virtual void Open(const QString &FileOrUrl) = 0;
};

// True on the thread of the application object (or before there is one).
bool OnInterfaceThread();

// The window a message box asked with Parent belongs to: the modal window open above Parent's
// window (it is the one asking while it runs), else Parent.
QWidget *AskingWindow(QWidget *Parent);

// The program-wide ports: the Qt implementations unless a test set others (nullptr restores them).
IMessagePort &Messages();
IFileDialogPort &FileDialogs();
IDesktopPort &Desktop();
void SetMessages(IMessagePort *Port);
void SetFileDialogs(IFileDialogPort *Port);
void SetDesktop(IDesktopPort *Port);

// The text of an exception (the core's, for windows alike) and its error box.
using Sys::CurrentExceptionText;
using Sys::ExceptionText;
void ShowException(QWidget *Parent, const std::exception &E);
// Inside a catch block: the exception being handled, as an error box.
void ShowCurrentException(QWidget *Parent);

// Runs Fn; an exception that ends it is shown as an error box instead of leaving the slot.
template <class F>
void Guarded(QWidget *Parent, F &&Fn)
{
    try {
        std::forward<F>(Fn)();
    } catch (...) {
        ShowCurrentException(Parent);
    }
}

// Fn as a slot that runs under Guarded.
template <class F>
auto GuardedSlot(QWidget *Parent, F Fn)
{
    return [Parent, Fn] { Guarded(Parent, Fn); };
}

// Opens help page Context of Program: <prefix>/share/<program>/help/<context>.html beside the
// executable (or the source tree's help folder while not installed).
void ShowHelp(const QString &Program, int Context);
QString HelpPagePath(const QString &Program, int Context);
// The path of the named help page (Page without ".html"), or "" when it is not there.
QString HelpPagePath(const QString &Program, const QString &Page);

} // namespace Ports
