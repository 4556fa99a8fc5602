#pragma once
// A worker on its own QThread: one run at a time, stop requests polled by the work, and calls that run
// on the user-interface thread while the worker waits. Widgets are never touched from the worker.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

class QThread;

namespace Worker {

// Runs a function on the user-interface thread and returns when it has run.
class ISyncBridge
{
public:
    virtual ~ISyncBridge() = default;
    virtual void Call(const std::function<void()> &Fn) = 0;
};

// Blocking queued call onto the thread of Context; a direct call when already on that thread.
class TQtSyncBridge final : public ISyncBridge
{
public:
    explicit TQtSyncBridge(QObject *Context);
    void Call(const std::function<void()> &Fn) override;

private:
    QObject *FContext;
};

// Calls the function at once on the calling thread (tests without an event loop).
class TDirectSyncBridge final : public ISyncBridge
{
public:
    void Call(const std::function<void()> &Fn) override { Fn(); }
};

class TWorkerThread : public QObject
{
    Q_OBJECT
public:
    using TExecute = std::function<void(TWorkerThread &)>;

    // Bridge: where Synchronize runs its calls; null means this object's own (creating) thread.
    explicit TWorkerThread(QObject *Parent = nullptr, std::shared_ptr<ISyncBridge> Bridge = {});
    ~TWorkerThread() override;

    // Starts Fn on a new thread; false (and nothing happens) while a run is active.
    bool Execute(TExecute Fn);
    bool IsRunning() const { return FRunning.load(); }

    // Stop request of the current run. The work polls Terminated() or hands StopToken() to the
    // engines and clients it drives, which check it at every wait.
    void Terminate();
    bool Terminated() const;
    // The current run's token; a new run gets a new one.
    std::stop_token StopToken() const;

    // Stop point: waits while the gate is held, then tells whether a stop was requested.
    bool CheckTerminated();
    // Runs Fn through the bridge while the worker waits; waits first while the gate is held.
    void Synchronize(const std::function<void()> &Fn);

    // A callback for an engine's report or question: it runs Fn with its arguments through
    // Synchronize, so Fn runs on the user-interface thread while the worker waits, and returns Fn's
    // result. Value arguments are copied; a reference argument (an answer Fn fills in) is passed on.
    template <typename... Args, typename Fn>
    auto Relay(Fn &&Callback)
    {
        using TFn = std::decay_t<Fn>;
        using TResult = std::invoke_result_t<const TFn &, Args &...>;
        return std::function<TResult(Args...)>([this, fn = TFn(std::forward<Fn>(Callback))](Args... args) -> TResult {
            if constexpr (std::is_void_v<TResult>) {
                Synchronize([&] { fn(args...); });
            } else {
                std::optional<TResult> result;
                Synchronize([&] { result.emplace(fn(args...)); });
                return std::move(*result);
            }
        });
    }

    // The user-interface side holds the worker at its next stop point or synchronised call
    // (for example while it asks whether to cancel) and releases it afterwards.
    void HoldGate();
    void ReleaseGate();

    // Requests the stop, releases the gate and waits for the end with the event loop alive.
    void TerminateWaitFor();
    // Waits for the end of the run with the event loop alive. Inside a synchronised call of this
    // worker (a question box, for example) it cannot wait, since the worker waits for that call:
    // it returns at once and the run ends after the call has returned.
    void WaitFor();
    // True on the user-interface thread while it serves a synchronised call of this worker.
    bool InSynchronizedCall() const { return FServing.load() > 0; }

    // Message of the exception that ended the last run, empty when it ended normally.
    QString ErrorMessage() const;

    // Number of runs active in the whole program.
    static int RunningCount();

signals:
    void Begin();
    void Finished();

private:
    void WaitAtGate();

    std::shared_ptr<ISyncBridge> FBridge;
    QThread *FThread = nullptr;
    std::atomic<bool> FRunning{false};
    mutable QMutex FStopMutex;
    std::stop_source FStop;
    mutable QMutex FMutex;
    QWaitCondition FGateOpen;
    bool FGateHeld = false;
    QString FErrorMessage;
    std::atomic<int> FServing{0};
};

} // namespace Worker
