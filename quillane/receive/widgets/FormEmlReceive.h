#pragma once
// The receive run's window: runs the receive engine on a worker thread, shows its progress and its
// two logs, asks before giving up on an account (unless unattended) and can be cancelled.

#include "quillane/receive/MailReceive.h"
#include "quillane/receive/Pop3Config.h"
#include "quillane/receive/Uidl.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TReceiveRun;

namespace Pop3 {
class TPop3Client;
}
namespace Worker {
class TWorkerThread;
}

class TFormEmlReceive : public QDialog
{
    Q_OBJECT
public:
    // Owner, auto mode, no-auto-start flag, receive targets, the UIDL memory (not owned), accounts.
    TFormEmlReceive(QWidget *Owner, bool AutoMode, bool NoAutoStart, std::vector<TReceiveTarget> ReceiveTargets,
                    MailReceiver::TUidl *Uidl, const std::vector<TPop3Config> &Pop3Configs);
    ~TFormEmlReceive() override;

    // 0 completed, 1 cancelled by the user, 2 running or ended early.
    int ReceiveState = 0;
    // Mails saved per receive target in this run.
    std::vector<int> ReceivedCounts;
    // How an error is reported; the window's own ShowErrorMessage unless replaced.
    std::function<void(const QString &Message)> OnError;
    // Called on the worker with every session's client before it connects (e.g. a CA file).
    std::function<void(Pop3::TPop3Client &)> OnClientCreated;

    // Starts the worker (done by itself on the first idle moment unless NoAutoStart).
    void StartupIdle();
    void ShowErrorMessage(const QString &Message);
    void Log(const QString &Text, bool Detail = false);
    bool IsRunning() const;

    QWidget *PanelTop;
    QLabel *LabelProgressStatus;
    QProgressBar *ProgressBarStatus;
    QProgressBar *ProgressBarPop3;
    QPushButton *BitBtn1;
    QAction *ActionMailCancel;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QPlainTextEdit *MemoStatus;
    QWidget *TabSheet2;
    QPlainTextEdit *MemoMailReceiveLog;
    QWidget *PanelButton;
    QPushButton *BtnClose;

public slots:
    void ActionMailCancelExecute();

signals:
    // The worker has ended and the end-of-run step has run.
    void RunFinished();

protected:
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    void Setup(bool NoAutoStart);
    void JvThread1Finish();

    bool FAutoMode;
    std::vector<TPop3Config> FPop3Configs;
    std::vector<TReceiveTarget> FReceiveTargets;
    MailReceiver::TUidl *FUidl;
    std::unique_ptr<TReceiveRun> FRun;
    Worker::TWorkerThread *FWorker;
    bool FCancelAsking = false;
};
