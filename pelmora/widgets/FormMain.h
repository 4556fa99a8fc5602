#pragma once
// Pelmora's main window: the database opened on the first idle moment, the four tabs, the timer
// cycle that runs the three jobs in a fixed order, the tray and the log.

#include "pelmora/JobCycle.h"
#include "pelmora/UnitDM.h"

#include <QDialog>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace PelmoraUi {

class TFrameBanner;
class TFrameKeywordSearchCondition;
class TFrameShopPlaza;

class TFormAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAboutBox(QWidget *Parent = nullptr);
};

// The help menu's items: help, a separator, and the web pages whose addresses are not empty.
void AddMenuTo(QMenu *Menu, const QString &ProductUrl, const QString &MailMagazineUrl);

class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    // The log keeps at most this many lines, dropping the oldest.
    static constexpr int MaxLogLines = 10000;

    explicit TFormMain(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);
    ~TFormMain() override;

    // The database file; Model::GetDatabaseFileName() unless set before the first idle moment.
    void SetDatabaseFileName(const QString &FileName) { FDatabaseFileName = FileName; }
    // Runs once: connects the database, fills the tabs, starts the timer when asked to.
    void ApplicationFirstIdle();
    bool Connected() const { return FConnected; }

    void AddLog(const QString &Message);
    QStringList LogLines() const;

    void ActionTimerStartExecute();
    // Stops the timer and the running cycle: its running step ends as it would, no later one starts.
    void ActionTimerStopExecute();
    void SetConfigActionEnabled(bool Enabled);
    // One tick: starts the job cycle and returns; skipped while one runs, a modal window is
    // open (logged) or a worker runs. A step's error is logged as the step ends, whatever it
    // threw, and the next step runs.
    void Timer1Timer();
    bool TickRunning() const { return FCycle.Running(); }
    void ApplicationEvents1Minimize();
    void HideToTray();
    void ApplicationEvents1Restore();

    TFrameBanner *FrameBanner1;
    TFrameKeywordSearchCondition *FrameKeywordSearchCondition1;
    TFrameShopPlaza *FrameShopPlaza1;
    QTimer *Timer1;
    QTabWidget *PageControl1;
    QPlainTextEdit *MemoLog;
    QWidget *PanelSearching;
    QWidget *PanelShopPlaza;
    QWidget *PanelBannerUpload;
    QSystemTrayIcon *TrayIcon1;
    QAction *ActionTimerStart;
    QAction *ActionTimerStop;
    QAction *ActionConfigShopEdit;
    QAction *ActionConfigSystemEdit;
    QAction *ActionHelpAbout;

signals:
    // The first idle work ended (Connected() tells how).
    void Ready();

protected:
    void changeEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    // The timer cycle's steps, in their order: the changed banner pages, the keyword search due at
    // SearchHour, the shop-plaza pages due at PlazaHour. Tests replace steps.
    virtual QList<Model::TJobCycle::TStep> TimerSteps(int SearchHour, int PlazaHour);
    // The cycle's step that starts a tab's timer job (Start: false when none started) and ends
    // with the tab's RunEnded(). What Start throws ends the step as failed, and the cycle logs it.
    template <class TFrame>
    Model::TJobCycle::TStep FrameStep(TFrame *Frame, std::function<bool()> Start);

private:
    void ActionConfigShopEditExecute();
    void ActionConfigSystemEditExecute();
    void InitTabs();
    void CreateActions();
    QWidget *CreateLogTab();
    void CreateMenus();
    void ConnectFrames(QWidget *LogTab);
    void ConnectActions();
    void PageControl1Change(int Index);

    UnitDM::TDataModule1 &FDM;
    QString FDatabaseFileName;
    bool FFirstIdleDone = false;
    bool FConnected = false;
    Model::TJobCycle FCycle;
    bool FClosing = false;
    QMenu *MenuHelp;
};

} // namespace PelmoraUi
