/*
 * Runs the mail-parsing engine FEngine on the worker JvThread1 and shows its progress in a modal
 * dialog. The constructor wraps each engine callback with the worker's Relay before handing them
 * to FEngine, and the callbacks update the bars, labels and error box. StartWorker runs
 * FEngine.Execute with the worker's stop token; when the worker ends, JvThread1Finish records the
 * counts, settles the bars and either shows the error or closes on auto close. Cancel, Esc and the
 * close box all go through BtnCancelClick, which asks before stopping a running worker and closes
 * the window once the worker has ended.
 */
#include "quillane/project/widgets/FormEmlLoad.h"

#include "shared/WorkerThread.h"
#include "shared/widgets/Ports.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

const QString TFormEmlLoad::SUPPORT_ADDRESS = QStringLiteral("support@rondel.example");

namespace {

// Gives the box a vertical layout, so callers add widgets through layout().
QGroupBox *Group(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

} // namespace

TFormEmlLoad::TFormEmlLoad(QWidget *owner, bool deleteFiles, bool autoClose, TOrderList *orderList,
                           const TEmlLoad::TFolders *folders)
    : TWorkerDialog(owner), FEngine(deleteFiles, autoClose, orderList, folders)
{
    setObjectName(QStringLiteral("FormEmlLoad"));
    setWindowTitle(QStringLiteral("メール解析"));
    setModal(true);

    auto *mall = Group(QStringLiteral("モール"), this);
    ProgressBarMall = new QProgressBar(mall);
    ProgressBarMall->setObjectName(QStringLiteral("ProgressBarMall"));
    // One step per folder; StepMall advances it by one.
    ProgressBarMall->setRange(0, FEngine.FolderCount());
    ProgressBarMall->setValue(0);
    LabelMall = new QLabel(mall);
    LabelMall->setObjectName(QStringLiteral("LabelMall"));
    mall->layout()->addWidget(ProgressBarMall);
    mall->layout()->addWidget(LabelMall);

    auto *mail = Group(QStringLiteral("メール"), this);
    ProgressBarMail = new QProgressBar(mail);
    ProgressBarMail->setObjectName(QStringLiteral("ProgressBarMail"));
    // A 0..0 range shows a busy bar until MailProgress sets a real maximum.
    ProgressBarMail->setRange(0, 0);
    ProgressBarMail->setValue(0);
    LabelMail = new QLabel(mail);
    LabelMail->setObjectName(QStringLiteral("LabelMail"));
    mail->layout()->addWidget(ProgressBarMail);
    mail->layout()->addWidget(LabelMail);

    auto *errors = Group(QStringLiteral("解析エラー"), this);
    MemoError = new QPlainTextEdit(errors);
    MemoError->setObjectName(QStringLiteral("MemoError"));
    MemoError->setReadOnly(true);
    MemoError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    errors->layout()->addWidget(MemoError);

    BtnShowErrorMail = new QPushButton(QStringLiteral("解析エラーの報告"), this);
    BtnShowErrorMail->setObjectName(QStringLiteral("BtnShowErrorMail"));
    BtnShowErrorMail->setToolTip(QStringLiteral("エラーメールを表示し、メールソフトを起動します。"));
    BtnShowErrorMail->setStatusTip(BtnShowErrorMail->toolTip());
    // Enabled only once the engine reports through ReportReady.
    BtnShowErrorMail->setEnabled(false);
    BtnShowErrorMail->setAutoDefault(false);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mall);
    layout->addWidget(mail);
    layout->addWidget(errors, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnShowErrorMail);
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(480, 420);

    connect(BtnCancel, &QPushButton::clicked, this, &TFormEmlLoad::BtnCancelClick);
    connect(BtnShowErrorMail, &QPushButton::clicked, this, &TFormEmlLoad::BtnShowErrorMailClick);

    // The end of the worker drives JvThread1Finish.
    connect(JvThread1, &Worker::TWorkerThread::Finished, this, &TFormEmlLoad::JvThread1Finish);

    Worker::TWorkerThread &worker = *JvThread1;
    TEmlLoad::TCallbacks callbacks;
    callbacks.AddErrorLine = worker.Relay<QString>([this](const QString &text) { MemoError->appendPlainText(text); });
    callbacks.SetMallStatus = worker.Relay<QString>([this](const QString &text) { LabelMall->setText(text); });
    callbacks.SetMailStatus = worker.Relay<QString>([this](const QString &text) { LabelMail->setText(text); });
    callbacks.StepMall = worker.Relay<QString>([this](const QString &text) {
        ProgressBarMall->setValue(ProgressBarMall->value() + 1);
        LabelMall->setText(text);
    });
    // Each call sets both range and value, e.g. (3, 10) shows 3 of 10.
    callbacks.MailProgress = worker.Relay<int, int>([this](int position, int maximum) {
        ProgressBarMail->setRange(0, maximum);
        ProgressBarMail->setValue(position);
    });
    callbacks.ShowWarning =
        worker.Relay<QString>([this](const QString &text) { Ports::Messages().Warning(this, text); });
    callbacks.ReportReady = worker.Relay<>([this] { BtnShowErrorMail->setEnabled(true); });
    FEngine.SetCallbacks(std::move(callbacks));
}

TFormEmlLoad::~TFormEmlLoad()
{
    // The worker uses this window's members: it ends before they go.
    StopWorker();
}

void TFormEmlLoad::SetExportCsvListMap(const Project::TOrderTypeRakutenExportCsvListMap *map)
{
    FEngine.SetExportCsvListMap(map);
}

// All four must hold: the worker finished, no cancel, and the engine reports both completion and
// success.
bool TFormEmlLoad::IsSucceeded() const
{
    // A run succeeds only when a parsed folder was completed: not an empty map, not the
    // cancellation folder alone.
    return FFinished && !FCancelled && FEngine.IsCompleted() && FEngine.IsSucceeded();
}

void TFormEmlLoad::StartWorker()
{
    JvThread1->Execute([this](Worker::TWorkerThread &worker) { FEngine.Execute(worker.StopToken()); });
}

void TFormEmlLoad::BtnCancelClick()
{
    if (!JvThread1->IsRunning()) {
        // The worker has ended (or never started): the button closes the window.
        QDialog::done(QDialog::Rejected);
        return;
    }
    // FAsking stops a second question, e.g. Esc pressed while the first one is open.
    if (FAsking)
        return;
    FAsking = true;
    // The gate is held while the question is open and released if the run goes on.
    JvThread1->HoldGate();
    const bool stop =
        Ports::Messages().Confirm(this, QStringLiteral("処理を中断しますか？"), false) == Ports::TMsgResult::Yes;
    // Re-checks IsRunning because the worker may have ended while the question was open.
    if (stop && JvThread1->IsRunning()) {
        JvThread1CancelExecute();
        JvThread1->TerminateWaitFor();
    } else {
        JvThread1->ReleaseGate();
    }
    FAsking = false;
}

void TFormEmlLoad::JvThread1CancelExecute()
{
    // FCancelled makes IsSucceeded false and keeps JvThread1Finish from filling the bars.
    FCancelled = true;
    FEngine.SetCancelled();
}

void TFormEmlLoad::JvThread1Finish()
{
    FFinished = true;
    LoadedCounts = FEngine.LoadedCounts;
    BtnCancel->setText(QStringLiteral("閉じる"));
    // Nothing is in progress any more: no busy bar, no phase text such as "CSVファイルの作成中...".
    const bool complete = !FCancelled && JvThread1->ErrorMessage().isEmpty();
    for (QProgressBar *bar : {ProgressBarMall, ProgressBarMail}) {
        // A bar still busy (maximum 0) gets a 0..1 range so it stops showing as busy; a complete
        // run fills both bars.
        if (bar->maximum() == 0)
            bar->setRange(0, 1);
        if (complete)
            bar->setValue(bar->maximum());
    }
    // A status text ending in "..." names a phase in progress, so it is cleared.
    if (LabelMail->text().endsWith(QStringLiteral("...")))
        LabelMail->clear();
    const QString error = JvThread1->ErrorMessage();
    if (!error.isEmpty()) {
        // The worker ended on an error: shown, and the window stays open even with auto close.
        Ports::Messages().Error(this, error);
        return;
    }
    // Reached only without an error; auto close then hides the window and accepts.
    if (FEngine.AutoClose()) {
        hide();
        QDialog::done(QDialog::Accepted);
    }
}

void TFormEmlLoad::BtnShowErrorMailClick()
{
    // Does nothing when the engine has no report folder.
    if (FEngine.ReportFolder().isEmpty())
        return;
    Ports::Messages().Notice(this, QStringLiteral("変換に失敗したメールを表示します。\n"
                                                  "メールに添付して送信してください。\n"
                                                  "ご協力ありがとうございます。"));
    // Opens the report folder first, then a new mail to the support address with a fixed subject.
    Ports::Desktop().Open(FEngine.ReportFolder());
    Ports::Desktop().Open(QStringLiteral("mailto:") + SUPPORT_ADDRESS +
                          QStringLiteral("?subject=[クイラーン]解析エラーメール"));
}

void TFormEmlLoad::reject()
{
    // Esc and the close box are the cancel button.
    BtnCancelClick();
}

void TFormEmlLoad::closeEvent(QCloseEvent *event)
{
    // Closing while the worker runs is refused and turned into the cancel question.
    if (JvThread1->IsRunning()) {
        event->ignore();
        BtnCancelClick();
        return;
    }
    QDialog::closeEvent(event);
}
