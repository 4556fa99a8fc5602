#pragma once
// TFormMain: Quillane's main window. Owns the open project and the program's settings, runs the
// file commands, the batch (by hand, on the timer, or once with "-a"), the tray and the commands
// of the menus, tool bar, button panel and category list.

#include "quillane/project/Config.h"
#include "quillane/project/Project.h"
#include "quillane/ui/BatchRun.h"
#include "quillane/ui/CommandLine.h"
#include "quillane/ui/StepWindows.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class QLabel;
class TFormTimerLog;

namespace Ui {

// The tray icon, replaceable in tests.
class ITray
{
public:
    virtual ~ITray() = default;
    virtual bool IsAvailable() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool Visible) = 0;
    virtual void ShowMessage(const QString &Title, const QString &Text, int TimeoutMs) = 0;
};

} // namespace Ui

class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    // Settings file, step windows and tray may be replaced (tests); empty/null take the program's.
    explicit TFormMain(std::unique_ptr<Ui::IStepWindows> StepWindows = nullptr,
                       std::unique_ptr<Ui::ITray> Tray = nullptr, const QString &ConfigFileName = QString());
    ~TFormMain() override;

    // The start-up work: window place, then the command line (arguments without the program name).
    void Startup(const QStringList &Arguments);

    void OpenProject(const QString &FileName);
    void SaveProject();
    // Tells a failed removal of saved mails after a save (nothing when empty).
    void ShowRemovalFailure(const QString &Failure);
    void SetProjectFileName(const QString &FileName);
    void RefreshActionStates();
    void SetTimerActive(bool On);

    // Step operations of the batch and of the single commands.
    bool ReceiveTestData();
    bool ReceiveMail(bool AutoMode);
    void SaveMailReceiveState();
    bool LoadReceivedMail(bool AutoClose);
    bool LoadEml(bool AutoClose, const Ui::TMailFolders &Folders, bool DeleteFiles);
    Ui::TMailFolders GetMailFolders() const;
    static QString MakeOrderCountSummary(std::vector<int> Counts);
    bool MakeHtml();
    bool UploadHtml();
    void TimerLog(const QString &Text);
    void OnFtpError(const QString &Text);
    void OnMailReceiveError(const QString &Text);

    // The batch; true when no step failed.
    bool RunBatch();
    // A timer tick; dropped while a batch or any command runs or a modal window is open.
    void TimerExecTaskAllTimer();
    // The timer's interval for a number of minutes, kept within the timer's range.
    static int TimerInterval(int Minutes);

    TProject &Project() { return FProject; }
    TConfig &Config() { return *FConfig; }
    const QString &ProjectFileName() const { return FProjectFileName; }
    // "-a" still waiting for its batch (it applies to the first batch only).
    bool AutoRun() const { return FAutoRun; }
    // The program was started with "-a" and a project.
    bool StartedWithAutoRun() const { return FStartedWithAutoRun; }
    // Why the "-a" run failed; empty while it has not.
    const QString &AutoRunError() const { return FAutoRunError; }
    // Mail files whose orders are in the project but not yet in its file.
    QStringList PendingMails() const { return FBatch.PendingMails(); }
    bool TimerProcessing() const { return FTimerProcessing; }
    bool BatchRunning() const { return FBatchRunning; }
    QTimer *Timer() const { return TimerExecTaskAll; }
    TFormTimerLog *FormTimerLog() const { return FFormTimerLog; }
    QString StatusText() const;
    QAction *Action(const QString &Name) const;
    QMenu *MenuFileReOpen() const { return FMenuFileReOpen; }
    // Rebuilds the recent-file submenu (done whenever the File menu opens).
    void MenuFileClick();
    // Nobody can answer a box or close the window (no display): a failing "-a" run then ends the
    // program with exit code 1 instead of staying open.
    void SetUnattended(bool Unattended) { FUnattended = Unattended; }
    // Exit code for the program: non-zero after a failed batch of an "-a" run.
    int ExitCode() const { return FExitCode; }

signals:
    // The close was accepted: the program ends with this code.
    void CloseAccepted(int ExitCode);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void CreateActions();
    void NewActions();
    void SetActionIcons();
    void CreatePopupMenus();
    void CreateMenus();
    void CreatePanels();
    QAction *NewAction(const char *Name, const QString &Category, const QString &Caption, const QString &Hint,
                       void (TFormMain::*Handler)());
    // Runs a command: timer ticks are dropped meanwhile.
    void Command(const std::function<void()> &Fn);
    // The "-a" run has failed: the reason is kept, and without a display the program ends.
    void FailAutoRun(const QString &Reason);
    void SetStatus(const QString &Text);
    // The parts of the opened file that could not be read, as a warning (standard error when
    // nobody would answer it).
    void ShowLoadWarnings(const QString &FileName);

    // Command handlers.
    void ActionTestDataReceiveExecute();
    void ActionEmlReceiveExecute();
    void ActionHtmlMakeExecute();
    void ActionFtpUploadExecute();
    void ActionFileNewExecute();
    void ActionFileOpenExecute();
    void ActionFileSaveExecute();
    void ActionFileSaveAsExecute();
    void ActionFileMakeAutoExecBatchFileExecute();
    void ActionFileCloseExecute();
    void ActionConfigGeneralExecute();
    void ActionLoadMakeUpdateExecute();
    void ActionHelpAboutExecute();
    void ActionHelpHelpExecute();
    void ActionViewOrderListExecute();
    void ActionViewProductListExecute();
    void ActionConfigPop3Execute();
    void ActionConfigFtpExecute();
    void ActionConfigTestDataExecute();
    void ActionConfigHtmlMakeExecute();
    void ActionConfigBatchProcessExecute();
    void ActionConfigTimerExecute();
    void ActionExecTimerExecute();
    void ActionWindowRestoreExecute();
    void ActionViewTimerLogExecute();
    void ActionHelpWebSiteExecute();
    void ActionHelpShowVersionupMailmagazineExecute();
    void ActionEmlLoadExecute();
    void ActionConfigRssExecute();
    void ActionViewDirHtmlExecute();
    void ActionViewHtmlFileExecute();
    void ActionConfigCsvOrderExecute();
    void ActionConfigCsvCancelExecute();
    void ActionConfigCsvExecute();
    void MenuFileReOpenItemClick(int Index);

    std::unique_ptr<TConfig> FConfig;
    QString FConfigFileName;
    TProject FProject;
    QString FProjectFileName;
    bool FAutoRun = false;
    bool FStartedWithAutoRun = false;
    bool FUnattended = false;
    QString FAutoRunError;
    int FCommandDepth = 0;
    bool FTimerProcessing = false;
    bool FBatchRunning = false;
    // The batch started by "-a" is running.
    bool FAutoRunBatch = false;
    bool FAutoRunClosing = false;
    int FExitCode = 0;
    std::unique_ptr<Ui::IStepWindows> FStepWindows;
    Ui::TBatchRun FBatch;
    std::unique_ptr<Ui::ITray> FTray;
    TFormTimerLog *FFormTimerLog = nullptr;
    // The actions, each with its name as objectName.
    QAction *ActionTestDataReceive = nullptr;
    QAction *ActionEmlReceive = nullptr;
    QAction *ActionHtmlMake = nullptr;
    QAction *ActionFtpUpload = nullptr;
    QAction *ActionFileNew = nullptr;
    QAction *ActionFileOpen = nullptr;
    QAction *ActionFileSave = nullptr;
    QAction *ActionFileSaveAs = nullptr;
    QAction *ActionFileMakeAutoExecBatchFile = nullptr;
    QAction *ActionFileClose = nullptr;
    QAction *ActionConfigGeneral = nullptr;
    QAction *ActionLoadMakeUpdate = nullptr;
    QAction *ActionHelpAbout = nullptr;
    QAction *ActionHelpHelp = nullptr;
    QAction *ActionViewOrderList = nullptr;
    QAction *ActionViewProductList = nullptr;
    QAction *ActionConfigPop3 = nullptr;
    QAction *ActionConfigFtp = nullptr;
    QAction *ActionConfigTestData = nullptr;
    QAction *ActionConfigHtmlMake = nullptr;
    QAction *ActionConfigBatchProcess = nullptr;
    QAction *ActionConfigTimer = nullptr;
    QAction *ActionExecTimer = nullptr;
    QAction *ActionWindowRestore = nullptr;
    QAction *ActionViewTimerLog = nullptr;
    QAction *ActionHelpWebSite = nullptr;
    QAction *ActionHelpShowVersionupMailmagazine = nullptr;
    QAction *ActionEmlLoad = nullptr;
    QAction *ActionConfigRss = nullptr;
    QAction *ActionViewDirHtml = nullptr;
    QAction *ActionViewHtmlFile = nullptr;
    QAction *ActionConfigCsvOrder = nullptr;
    QAction *ActionConfigCsvCancel = nullptr;
    QAction *ActionConfigCsv = nullptr;
    QTimer *TimerExecTaskAll = nullptr;
    QLabel *FStatusLabel = nullptr;
    QMenu *FMenuFile = nullptr;
    QMenu *FMenuFileReOpen = nullptr;
    QMenu *FPopupMenuTrayIcon = nullptr;
    QMenu *FPopupMenuConfigCsv = nullptr;
    QString FLastSaveDir;
};
