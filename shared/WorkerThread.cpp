/*
 * Runs one function at a time on a fresh QThread and reports its end on this object's own thread.
 * Execute resets the stop source, the error text and the gate, then starts the thread. The thread
 * runs the function, stores any exception's text under FMutex, and posts a queued call that clears
 * FRunning, lowers the program-wide count and emits Finished. The work polls CheckTerminated and
 * calls Synchronize, and both first block while the user-interface side holds the gate. FStopMutex
 * guards the stop source; FMutex guards the gate flag and the error text.
 */
#include "shared/WorkerThread.h"

#include "shared/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

namespace Worker {

namespace {
// Active runs across every TWorkerThread: raised in Execute, lowered by the queued end call, read
// by RunningCount.
std::atomic<int> GRunning{0};
}

TQtSyncBridge::TQtSyncBridge(QObject *Context) : FContext(Context) {}

void TQtSyncBridge::Call(const std::function<void()> &Fn)
{
    // A blocking queued call to the thread already running would wait for itself, so the function
    // runs directly instead.
    if (QThread::currentThread() == FContext->thread())
        Fn();
    else
        QMetaObject::invokeMethod(FContext, Fn, Qt::BlockingQueuedConnection);
}

TWorkerThread::TWorkerThread(QObject *Parent, std::shared_ptr<ISyncBridge> Bridge)
    : QObject(Parent), FBridge(std::move(Bridge))
{
    if (!FBridge)
        FBridge = std::make_shared<TQtSyncBridge>(this);
}

TWorkerThread::~TWorkerThread()
{
    if (FThread) {
        TerminateWaitFor();
        delete FThread;
    }
}

bool TWorkerThread::Execute(TExecute Fn)
{
    // FRunning is cleared only by the queued end call, so a run whose end has not been delivered
    // yet still refuses a new one.
    if (FRunning.load())
        return false;
    if (FThread) {
        FThread->wait(); // the previous run has ended: its thread is only finishing
        delete FThread;
        FThread = nullptr;
    }
    {
        QMutexLocker lock(&FStopMutex);
        // A new stop source, so a stop requested for the last run does not carry over; tokens
        // handed out earlier keep the old one.
        FStop = std::stop_source();
    }
    {
        QMutexLocker lock(&FMutex);
        FErrorMessage.clear();
        FGateHeld = false;
    }
    FRunning.store(true);
    ++GRunning;
    emit Begin();
    FThread = QThread::create([this, Fn = std::move(Fn)] {
        QString error;
        try {
            Fn(*this);
        } catch (...) {
            error = Sys::CurrentExceptionText();
        }
        {
            QMutexLocker lock(&FMutex);
            FErrorMessage = error;
        }
        // Queued, so FRunning, the count and Finished change on this object's thread and not on
        // the worker's.
        QMetaObject::invokeMethod(
            this,
            [this] {
                FRunning.store(false);
                --GRunning;
                emit Finished();
            },
            Qt::QueuedConnection);
    });
    FThread->start();
    return true;
}

void TWorkerThread::Terminate()
{
    QMutexLocker lock(&FStopMutex);
    FStop.request_stop();
}

bool TWorkerThread::Terminated() const
{
    QMutexLocker lock(&FStopMutex);
    return FStop.stop_requested();
}

std::stop_token TWorkerThread::StopToken() const
{
    QMutexLocker lock(&FStopMutex);
    return FStop.get_token();
}

void TWorkerThread::WaitAtGate()
{
    QMutexLocker lock(&FMutex);
    while (FGateHeld)
        FGateOpen.wait(&FMutex);
}

bool TWorkerThread::CheckTerminated()
{
    WaitAtGate();
    return Terminated();
}

void TWorkerThread::Synchronize(const std::function<void()> &Fn)
{
    WaitAtGate();
    if (QThread::currentThread() == thread()) {
        FBridge->Call(Fn);
        return;
    }
    // FServing is raised only around calls made from another thread; TServing's destructor lowers
    // it again even if Fn throws.
    FBridge->Call([this, &Fn] {
        struct TServing
        {
            std::atomic<int> &Count;
            explicit TServing(std::atomic<int> &count) : Count(count) { ++Count; }
            ~TServing() { --Count; }
        } serving(FServing);
        Fn();
    });
}

void TWorkerThread::HoldGate()
{
    QMutexLocker lock(&FMutex);
    FGateHeld = true;
}

void TWorkerThread::ReleaseGate()
{
    QMutexLocker lock(&FMutex);
    FGateHeld = false;
    FGateOpen.wakeAll();
}

void TWorkerThread::TerminateWaitFor()
{
    Terminate();
    ReleaseGate();
    WaitFor();
}

void TWorkerThread::WaitFor()
{
    // The worker is blocked waiting for this very call, so waiting for the run's end here would
    // never return.
    if (InSynchronizedCall() && QThread::currentThread() == thread())
        return;
    // Calls the worker queued before this wait began: a nested loop started while a posted event is
    // being handled would not deliver them, and worker and window would wait for each other.
    QCoreApplication::sendPostedEvents();
    if (FRunning.load()) {
        QEventLoop loop;
        connect(this, &TWorkerThread::Finished, &loop, &QEventLoop::quit);
        // Checked again after connecting, so an end that came in first does not leave the loop
        // waiting for a signal already sent.
        if (FRunning.load())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (FThread)
        FThread->wait(); // the run has ended; only the thread's own exit remains
}

QString TWorkerThread::ErrorMessage() const
{
    QMutexLocker lock(&FMutex);
    return FErrorMessage;
}

int TWorkerThread::RunningCount()
{
    return GRunning.load();
}

} // namespace Worker
