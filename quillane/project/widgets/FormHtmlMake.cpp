/*
 * Shows a modal progress dialog around a THtmlMakeWork, whose Run executes on the worker. Its
 * progress and error callbacks are relayed to the user-interface thread. StartWorker runs the work
 * unless a cancel came first. JvThread1Finish sets FFinished, hides the dialog, and accepts or
 * rejects by the work's result. Cancel sets a flag and asks the worker to stop, and the dialog
 * closes only once the worker has ended; until then reject and closeEvent do not close it.
 */
#include "quillane/project/widgets/FormHtmlMake.h"

#include "shared/WorkerThread.h"
#include "shared/widgets/Ports.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFormHtmlMake::TFormHtmlMake(QWidget *owner) : TWorkerDialog(owner)
{
    setObjectName(QStringLiteral("FormHtmlMake"));
    setWindowTitle(QStringLiteral("HTMLファイル作成"));
    // CustomizeWindowHint with only the title and close hints leaves a title bar without minimise
    // or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("HTMLファイルの作成中..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // The page script shipped beside the program, else the system's copy.
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(THtmlMakeWork::SCRIPT_FILE_NAME);
    // Without a shipped file, ScriptSource keeps the engine's own default.
    if (QFileInfo(shipped).isFile())
        FWork.ScriptSource = shipped;

    connect(JvThread1, &Worker::TWorkerThread::Finished, this, &TFormHtmlMake::JvThread1Finish);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormHtmlMake::BtnCancelClick);

    Worker::TWorkerThread &worker = *JvThread1;
    // A new maximum restarts the bar; a maximum of 40, for example, gives 0..40 at 0, and each
    // relayed step then adds one.
    FWork.OnProgressMax = worker.Relay<int>([this](int maximum) {
        ProgressBar1->setRange(0, maximum);
        ProgressBar1->setValue(0);
    });
    FWork.OnProgressStep = worker.Relay<>([this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
    FWork.OnError = worker.Relay<QString>([this](const QString &message) { Ports::Messages().Warning(this, message); });
}

TFormHtmlMake::~TFormHtmlMake()
{
    // The worker uses this window's members: it ends before they go.
    StopWorker();
}

void TFormHtmlMake::SetHtmlFile(const QString &fileName, quint16 codePage)
{
    FWork.SetHtmlFile(fileName, codePage);
}

void TFormHtmlMake::Setup(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
                          Sys::TDateTime makeTime, const TProductList &excludeProducts,
                          const TProject::TRssConfig &rssConfig)
{
    FWork.Setup(htmlTemplate, orders, products, makeTime, excludeProducts, rssConfig);
}

bool TFormHtmlMake::IsSucceeded() const
{
    return FFinished && FWork.IsSucceeded();
}

bool TFormHtmlMake::IsCancelled() const
{
    return FCancelled || FWork.IsCancelled();
}

void TFormHtmlMake::StartWorker()
{
    if (FCancelled) {
        // Cancelled before the make began: nothing is made.
        JvThread1Finish();
        return;
    }
    JvThread1->Execute([this](Worker::TWorkerThread &worker) { FWork.Run(worker.StopToken()); });
}

void TFormHtmlMake::Cancel()
{
    // The make stops at its next check; the window closes when the worker has ended.
    FCancelled = true;
    JvThread1->Terminate();
}

void TFormHtmlMake::BtnCancelClick()
{
    Cancel();
    // If the worker has already ended, the dialog closes now; otherwise JvThread1Finish closes it
    // when the worker ends.
    if (!JvThread1->IsRunning() && FFinished)
        QDialog::reject();
}

void TFormHtmlMake::JvThread1Finish()
{
    FFinished = true;
    hide();
    if (FWork.IsSucceeded())
        QDialog::accept();
    else
        QDialog::reject();
}

void TFormHtmlMake::reject()
{
    // Esc and the close box cancel; the window closes when the worker has ended.
    Cancel();
    // Closes at once only when nothing runs and the make has either finished or never started.
    if (!JvThread1->IsRunning() && (FFinished || !Started()))
        QDialog::reject();
}

void TFormHtmlMake::closeEvent(QCloseEvent *event)
{
    // A close while the worker runs is refused and turned into a cancel.
    if (JvThread1->IsRunning()) {
        Cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
