#pragma once
// TBatchRun: the batch and its step operations over the step windows and the project. It decides
// which steps run, saves the sections they changed, removes imported mail files once their orders
// are durably saved, and reports status texts and timer-log lines as it goes. It owns no widget;
// the main window shows what it reports. User-interface thread only.

#include "quillane/project/MailFile.h"
#include "quillane/ui/StepWindows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
class TProject;

namespace Ui {

enum class TBatchStep {
    None,
    TestData,        // demonstration orders
    SaveTestData,    // their section of the project file
    Receive,         // mail receive
    SaveMailReceive, // the receive state (UIDL memory) section
    Import,          // import of the received mails (its failure does not end the batch)
    SaveOrders,      // the order list section, then the removal of the imported mails
    Html,
    Upload,
};

struct TBatchResult
{
    bool Succeeded = false;
    TBatchStep FailedStep = TBatchStep::None;
    // Why it failed: the failure's status text, or the warning shown where the step sets none.
    QString Message;
    // The timer-log lines of this batch, in order.
    QStringList Log;
};

class TBatchRun
{
public:
    TBatchRun(IStepWindows &Windows, TProject &Project, QWidget *Owner);

    // The project's file; empty for a project never saved (then no section is written).
    void SetProjectFileName(const QString &FileName) { FProjectFileName = FileName; }
    const QString &ProjectFileName() const { return FProjectFileName; }

    // Status texts and timer-log lines, reported while the batch runs.
    std::function<void(const QString &)> OnStatus;
    std::function<void(const QString &)> OnLog;
    // The failures the batch goes on past (a mail file that cannot be removed, a failed mail of
    // the import), one text each with the system's reason where there is one, as they happen.
    std::function<void(const QString &)> OnPassedFailure;

    // Runs the enabled steps. In a timer run the step windows' errors are kept (the failure line
    // names the last one); otherwise each is shown as a warning at once. Exceptions of the steps
    // pass on to the caller.
    TBatchResult Run(bool TimerRun);

    // The step operations, also used by the single commands.
    bool ReceiveTestData();
    bool ReceiveMail(bool AutoMode);
    // Whether the last receive reached the server (it may have saved mails before failing).
    bool ReceiveRan() const { return FReceiveRan; }
    void SaveMailReceiveState();
    bool LoadReceivedMail(bool AutoClose);
    bool LoadEml(bool AutoClose, const TMailFolders &Folders, bool DeleteFiles);
    TMailFolders GetMailFolders() const;
    // Makes the page's folder when missing, then the page (the name must be set).
    bool MakeHtml();
    bool UploadHtml();
    void OnFtpError(const QString &Text);
    void OnMailReceiveError(const QString &Text);

    // After the project holding the orders was saved: removes the mail files whose orders it holds.
    // Returns the failure with the system's reason when a file could not be removed or a folder's
    // removals could not be synced; empty when all went.
    [[nodiscard]] QString RemoveSavedMails();
    // Mail files whose orders are in the project but not yet removed: still files, not read again.
    QStringList PendingMails() const { return MailFile::PathsOf(FPendingMails); }
    // The project was replaced: its imported mails stay files, for a later import.
    void ForgetPendingMails() { FPendingMails.clear(); }

    static QString MakeOrderCountSummary(std::vector<int> Counts);

private:
    TBatchResult RunSteps();
    // Forgets pending mails whose names no longer hold those very files (not those that cannot be
    // looked at).
    void DropGoneMails();
    void Status(const QString &Text);
    void Log(const QString &Text);
    void Warning(const QString &Text);
    void PassedFailure(const QString &Text);
    // Runs a section save; a failure is logged and reported in the result.
    bool Save(TBatchResult &Result, TBatchStep Step, const QString &Failure, const std::function<void()> &Write);

    IStepWindows &FWindows;
    TProject &FProject;
    QWidget *FOwner;
    QString FProjectFileName;
    std::vector<MailFile::TMailFile> FPendingMails;
    // Folders whose mail removals could not be synced: synced again at the next save.
    QStringList FUnsyncedFolders;
    bool FTimerRun = false;
    // Within Run: the lines logged and the last warning shown.
    QStringList *FLog = nullptr;
    QString FLastStatus;
    QString FLastWarning;
    QString FFtpErrorMessage;
    QString FMailReceiveErrorMessage;
    // The last ReceiveMail got as far as the receive window (its settings were valid).
    bool FReceiveRan = false;
};

} // namespace Ui
