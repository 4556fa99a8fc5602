#pragma once
// The shell of a modal progress window over one worker thread: the work starts on the first idle
// moment after the window opens, once, and a running worker ends before the window goes.

#include <QDialog>

namespace Dialogs {
class TStartOnShow;
}
namespace Worker {
class TWorkerThread;
}

class TWorkerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TWorkerDialog(QWidget *Owner);
    // A window whose worker uses its own members calls StopWorker in its destructor.
    ~TWorkerDialog() override;

protected:
    // Starts the work on JvThread1; called on the first idle moment after the window opened, unless
    // the worker runs or has finished by then.
    virtual void StartWorker() = 0;
    // Stops a running worker and waits for it; its synchronised calls are served meanwhile.
    void StopWorker();
    // The window has been shown (its work is started or about to be).
    bool Started() const;

    Worker::TWorkerThread *JvThread1;
    // Set by the window when its work has ended.
    bool FFinished = false;

private:
    Dialogs::TStartOnShow *FStart;
};
