#pragma once
// What a run of Pelmora's jobs reports to its tab and takes from it: log lines, progress, the
// error of a manual run, the clock and the stop.

#include "shared/DateTime.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace Model {

struct TRunReport
{
    // The log sink.
    std::function<void(const QString &Message)> OnLog;
    // Steps done (Position of Max).
    std::function<void(int Position, int Max)> OnProgress;
    // An error of a manual run, for a message box; without it the message is logged.
    std::function<void(const QString &Message)> OnError;
    // The current time, read afresh for every decision; the local time unless set.
    std::function<Sys::TDateTime()> Clock;
    // The run's stop: seen before each step, also when made before the run began; a transfer
    // in progress is aborted.
    std::stop_token StopToken;
    bool StopRequested() const { return StopToken.stop_requested(); }
};

} // namespace Model
