#pragma once
// Runs one of Pelmora's jobs on a tab's worker: the engine on a connection of the worker's own,
// its clock and stop set, its reports relayed to the user-interface thread; and the end of a run.

#include "pelmora/Db.h"
#include "pelmora/RunReport.h"
#include "pelmora/widgets/Common.h"
#include "shared/WorkerThread.h"
#include "shared/widgets/Ports.h"

#include <QProgressBar>

#include <functional>

namespace PelmoraUi {

// A tab's handlers of a run's reports, called on the user-interface thread; empty ones stay unset.
struct TRunHandlers
{
    std::function<void(const QString &Message)> Log;
    std::function<void(int Position, int Max)> Progress;
    std::function<void(const QString &Message)> Error;
};

// Shows Position of Max on the tab's bar, when it has one.
inline void ShowProgress(QProgressBar *Bar, int Position, int Max)
{
    if (Bar) {
        Bar->setMaximum(Max);
        Bar->setValue(Position);
    }
}

// Starts Body with a TRun on Worker; false while Worker runs.
template <class TRun>
bool RunOnWorker(Worker::TWorkerThread &Worker, const Db::TConnectionParams &Params, const TRunHandlers &Handlers,
                 const std::function<void(TRun &Run, Worker::TWorkerThread &Worker)> &Body)
{
    return Worker.Execute([Params, Handlers, Body](Worker::TWorkerThread &worker) {
        Db::TConnection connection;
        connection.Open(Params);
        Db::TQuery query(connection);
        TRun run(connection, query);
        run.Clock = [] { return Now(); };
        run.StopToken = worker.StopToken();
        if (Handlers.Log)
            run.OnLog = worker.Relay<QString>(Handlers.Log);
        if (Handlers.Progress)
            run.OnProgress = worker.Relay<int, int>(Handlers.Progress);
        if (Handlers.Error)
            run.OnError = worker.Relay<QString>(Handlers.Error);
        Body(run, worker);
    });
}

// The error that ended Worker's last run: logged after Prefix for a timer run, else shown.
inline void ReportRunError(QWidget *Tab, const Worker::TWorkerThread &Worker, bool TimerRun, const QString &Prefix,
                           const TAddLogEvent &AddLog)
{
    const QString error = Worker.ErrorMessage();
    if (error.isEmpty())
        return;
    if (!TimerRun)
        Ports::Messages().Error(Tab, error);
    else if (AddLog)
        AddLog(Prefix + error.trimmed());
}

// A member of Tab as a slot under Ports::Guarded.
template <class TTab>
auto GuardedMember(TTab *Tab, void (TTab::*Slot)())
{
    return Ports::GuardedSlot(Tab, [Tab, Slot] { (Tab->*Slot)(); });
}

} // namespace PelmoraUi
