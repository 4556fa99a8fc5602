/*
 * Ties one worker thread to the dialog: the start-on-show hook calls StartWorker unless the worker
 * already runs or FFinished is set, and the destructor ends a running worker.
 */
#include "shared/widgets/WorkerDialog.h"

#include "shared/WorkerThread.h"
#include "shared/widgets/Dialogs.h"

TWorkerDialog::TWorkerDialog(QWidget *Owner)
    : QDialog(Owner), JvThread1(new Worker::TWorkerThread(this)), FStart(new Dialogs::TStartOnShow(this, [this] {
          if (!JvThread1->IsRunning() && !FFinished)
              StartWorker();
      }))
{
    JvThread1->setObjectName(QStringLiteral("JvThread1"));
}

TWorkerDialog::~TWorkerDialog()
{
    // Runs before QDialog's destructor, so a running worker ends while the window still exists.
    StopWorker();
}

bool TWorkerDialog::Started() const
{
    return FStart->Shown();
}

void TWorkerDialog::StopWorker()
{
    if (JvThread1->IsRunning())
        JvThread1->TerminateWaitFor();
}
