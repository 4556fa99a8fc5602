/*
 * Builds the widgets, then Setup resets the counts and progress bars and, unless NoAutoStart is
 * set, queues StartupIdle for the first idle moment. StartupIdle creates a TReceiveRun over this
 * window's own copies of the accounts and targets and the shared UIDL memory. It routes the run's
 * callbacks through the worker's Relay to the log tabs, label, bars and questions, then starts the
 * run on the worker. When the worker's Finished signal arrives, JvThread1Finish takes the final
 * state and counts, logs any worker error and swaps the progress panel for the close button.
 * Cancel, closing and Escape all go through ActionMailCancelExecute.
 */
#include "quillane/receive/widgets/FormEmlReceive.h"

#include "quillane/receive/ReceiveRun.h"
#include "shared/WorkerThread.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// Pop3Configs is copied and ReceiveTargets moved in, so the run works on the window's own data.
// The UIDL memory is only pointed to and must stay valid while the run uses it.
TFormEmlReceive::TFormEmlReceive(QWidget *Owner, bool AutoMode, bool NoAutoStart,
                                 std::vector<TReceiveTarget> ReceiveTargets, MailReceiver::TUidl *Uidl,
                                 const std::vector<TPop3Config> &Pop3Configs)
    : QDialog(Owner), FAutoMode(AutoMode), FPop3Configs(Pop3Configs), FReceiveTargets(std::move(ReceiveTargets)),
      FUidl(Uidl), FWorker(new Worker::TWorkerThread(this))
{
    setObjectName(QStringLiteral("FormEmlReceive"));
    setWindowTitle(QStringLiteral("メール受信"));
    resize(426, 190);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(51);
    LabelProgressStatus = new QLabel(PanelTop);
    LabelProgressStatus->setObjectName(QStringLiteral("LabelProgressStatus"));
    ProgressBarStatus = new QProgressBar(PanelTop);
    ProgressBarStatus->setObjectName(QStringLiteral("ProgressBarStatus"));
    ProgressBarStatus->setTextVisible(false);
    ProgressBarStatus->setRange(0, 100);
    ProgressBarStatus->setValue(0);
    ProgressBarPop3 = new QProgressBar(PanelTop);
    ProgressBarPop3->setObjectName(QStringLiteral("ProgressBarPop3"));
    ProgressBarPop3->setTextVisible(false);
    ActionMailCancel = new QAction(QStringLiteral("キャンセル"), this);
    ActionMailCancel->setObjectName(QStringLiteral("ActionMailCancel"));
    // The button takes the action's caption and only triggers the action, so every cancel request
    // ends in ActionMailCancelExecute.
    BitBtn1 = new QPushButton(ActionMailCancel->text(), PanelTop);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto *top = new QGridLayout(PanelTop);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(LabelProgressStatus, 0, 0);
    top->addWidget(ProgressBarStatus, 1, 0);
    top->addWidget(ProgressBarPop3, 2, 0);
    // The cancel button spans both progress rows, beside the two bars.
    top->addWidget(BitBtn1, 1, 1, 2, 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    MemoStatus = new QPlainTextEdit(TabSheet1);
    MemoStatus->setObjectName(QStringLiteral("MemoStatus"));
    MemoStatus->setReadOnly(true);
    MemoStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(TabSheet1))->addWidget(MemoStatus);
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("受信ログ"));
    MemoMailReceiveLog = new QPlainTextEdit(TabSheet2);
    MemoMailReceiveLog->setObjectName(QStringLiteral("MemoMailReceiveLog"));
    MemoMailReceiveLog->setReadOnly(true);
    // Long protocol lines wrap (anywhere when they have no blank), as in the connection test.
    MemoMailReceiveLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoMailReceiveLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    MemoMailReceiveLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMailReceiveLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (new QVBoxLayout(TabSheet2))->addWidget(MemoMailReceiveLog);
    PageControl1->addTab(TabSheet1, QStringLiteral("処理状況(&1)"));
    PageControl1->addTab(TabSheet2, QStringLiteral("受信ログ(&2)"));

    PanelButton = new QWidget(this);
    PanelButton->setObjectName(QStringLiteral("PanelButton"));
    PanelButton->setFixedHeight(41);
    BtnClose = new QPushButton(QStringLiteral("閉じる"), PanelButton);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    auto *bottom = new QHBoxLayout(PanelButton);
    bottom->addStretch();
    bottom->addWidget(BtnClose);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(PanelTop);
    // Stretch factor 1 gives the tabs all spare height; both panels have fixed heights.
    main->addWidget(PageControl1, 1);
    main->addWidget(PanelButton);

    connect(ActionMailCancel, &QAction::triggered, this, &TFormEmlReceive::ActionMailCancelExecute);
    connect(BitBtn1, &QPushButton::clicked, ActionMailCancel, &QAction::trigger);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    // JvThread1Finish is reached only through this signal, so the end-of-run step follows the
    // worker's own end.
    connect(FWorker, &Worker::TWorkerThread::Finished, this, &TFormEmlReceive::JvThread1Finish);

    // Setup runs last because it writes to the label, bars and log that must already exist.
    Setup(NoAutoStart);
}

TFormEmlReceive::~TFormEmlReceive()
{
    // The worker reads this window's copies and calls into it: it must have ended first.
    if (FWorker->IsRunning())
        FWorker->TerminateWaitFor();
}

void TFormEmlReceive::Setup(bool NoAutoStart)
{
    OnError = [this](const QString &Message) { ShowErrorMessage(Message); };
    // One zero per receive target, so ReceivedCounts has the right length even if no run ever
    // starts.
    ReceivedCounts.assign(FReceiveTargets.size(), 0);
    LabelProgressStatus->setText(TReceiveRun::MsgConnecting);
    // The close-button row stays hidden while receiving; JvThread1Finish shows it.
    PanelButton->hide();
    MemoMailReceiveLog->clear();
    // The account bar counts accounts: with 3 accounts it spans 0..3 and OnAccountProgress moves
    // it.
    ProgressBarPop3->setRange(0, int(FPop3Configs.size()));
    ProgressBarPop3->setValue(0);
    // A zero-delay timer starts the run only once the event loop runs, so OnError or
    // OnClientCreated set right after construction are still picked up.
    if (!NoAutoStart)
        QTimer::singleShot(0, this, &TFormEmlReceive::StartupIdle);
}

bool TFormEmlReceive::IsRunning() const
{
    return FWorker->IsRunning();
}

void TFormEmlReceive::ShowErrorMessage(const QString &Message)
{
    // In auto mode errors are not shown, so an unattended run never stops on a message box.
    if (!FAutoMode)
        Ports::Messages().Warning(this, Message);
}

// Every line goes to the receive-log tab; only non-detail lines also reach the status tab. Moving
// the cursor to the end keeps the newest line in view.
void TFormEmlReceive::Log(const QString &Text, bool Detail)
{
    MemoMailReceiveLog->appendPlainText(Text);
    MemoMailReceiveLog->moveCursor(QTextCursor::End);
    if (!Detail) {
        MemoStatus->appendPlainText(Text);
        MemoStatus->moveCursor(QTextCursor::End);
    }
}

void TFormEmlReceive::StartupIdle()
{
    // A second call while a run exists does nothing, and without a UIDL memory no run is created.
    if (FRun || !FUidl)
        return;
    FRun = std::make_unique<TReceiveRun>(FPop3Configs, FReceiveTargets, *FUidl, FAutoMode);
    TReceiveRun &run = *FRun;
    Worker::TWorkerThread &worker = *FWorker;
    // Everything the run shows or asks runs on the user-interface thread in the order produced.
    run.OnLog = worker.Relay<QString, bool>([this](const QString &Text, bool Detail) { Log(Text, Detail); });
    run.OnStatusText = worker.Relay<QString>([this](const QString &Text) { LabelProgressStatus->setText(Text); });
    run.OnAccountProgress = worker.Relay<int>([this](int Position) { ProgressBarPop3->setValue(Position); });
    // Each account's mail count resets the mail bar, e.g. 12 mails give a 0..12 range starting at
    // 0; OnMailIndex then advances it.
    run.OnMailCount = worker.Relay<int>([this](int Count) {
        ProgressBarStatus->setRange(0, Count);
        ProgressBarStatus->setValue(0);
    });
    run.OnMailIndex = worker.Relay<int>([this](int Index) { ProgressBarStatus->setValue(Index); });
    // OnError is read when the error arrives, so a handler replaced after the start is still used.
    run.OnError = worker.Relay<QString>([this](const QString &Message) {
        if (OnError)
            OnError(Message);
    });
    // The answer goes back to the run as a bool, true only for Yes.
    run.OnContinueQuestion = worker.Relay<QString>([this](const QString &Question) {
        return Ports::Messages().Confirm(this, Question, false) == Ports::TMsgResult::Yes;
    });
    // A stop check waits while the cancel question is open.
    run.OnStopCheck = [&worker] { worker.CheckTerminated(); };
    // Copied at start, so changing OnClientCreated later does not reach this run.
    run.OnClientCreated = OnClientCreated;
    ReceiveState = TReceiveRun::rsRunning;
    TReceiveRun *engine = FRun.get();
    // The task captures the run, not the window; FRun keeps it alive, and the destructor waits for
    // the worker before it is freed.
    FWorker->Execute([engine](Worker::TWorkerThread &Worker) { engine->Execute(Worker.StopToken()); });
}

void TFormEmlReceive::JvThread1Finish()
{
    if (FRun) {
        // A confirmed cancel stands whatever the worker did meanwhile.
        if (ReceiveState != TReceiveRun::rsCancelled)
            ReceiveState = FRun->ReceiveState();
        // The counts are taken from the run whatever way it ended.
        ReceivedCounts = FRun->ReceivedCounts();
        // A non-empty worker error is logged as "ERROR:" plus the text, on both tabs because
        // Detail defaults to false.
        if (!FWorker->ErrorMessage().isEmpty())
            Log(QStringLiteral("ERROR:") + FWorker->ErrorMessage());
    }
    PanelTop->hide();
    PanelButton->show();
    if (ReceiveState == TReceiveRun::rsCancelled)
        Log(TReceiveRun::MsgCancelled);
    // A completed run closes the window as Accepted by itself. In auto mode it closes whatever the
    // outcome; otherwise the window stays open with the log and the close button.
    if (ReceiveState == TReceiveRun::rsCompleted || FAutoMode) {
        hide();
        done(QDialog::Accepted);
    }
    // Emitted last, after any done(), so listeners see the final state and counts.
    emit RunFinished();
}

void TFormEmlReceive::ActionMailCancelExecute()
{
    // Ignored with no run, after the worker has ended, or while the question is already open;
    // FCancelAsking stops a second dialog when close or Escape arrive during the question.
    if (!FRun || !FWorker->IsRunning() || FCancelAsking)
        return;
    FCancelAsking = true;
    // The gate is released again on No; on Yes the worker is ended instead.
    FWorker->HoldGate();
    const bool yes = Ports::Messages().Confirm(this, TReceiveRun::MsgCancelQuestion, false) == Ports::TMsgResult::Yes;
    FCancelAsking = false;
    // The worker may have finished while the question was open; then there is nothing to cancel
    // and the run's own state stands.
    if (!yes || !FWorker->IsRunning()) {
        FWorker->ReleaseGate();
        return;
    }
    // Set before the worker ends, so JvThread1Finish keeps rsCancelled instead of the run's state.
    ReceiveState = TReceiveRun::rsCancelled;
    FWorker->TerminateWaitFor();
}

void TFormEmlReceive::closeEvent(QCloseEvent *Event)
{
    // Closing while the run goes on means Cancel; the window outlives its worker.
    if (FWorker->IsRunning()) {
        Event->ignore();
        ActionMailCancelExecute();
        return;
    }
    // The accounts are cleared only once no worker can read them.
    FPop3Configs.clear();
    QDialog::closeEvent(Event);
}

// Escape ends up here; while receiving it becomes a cancel request and the dialog stays open.
void TFormEmlReceive::reject()
{
    if (FWorker->IsRunning()) {
        ActionMailCancelExecute();
        return;
    }
    QDialog::reject();
}
