#include "pelmora/JobCycle.h"

#include "pelmora/BannerUpload.h"
#include "shared/Exceptions.h"

#include <exception>

namespace Model {

struct TJobCycle::TState
{
    QList<TStep> Steps;
    TEnd OnEnd;
    TOutcome Outcome;
    int Current = -1; // the step running; -1 while idle
    bool Running = false;
    bool StopRequested = false;
    unsigned Generation = 0; // tells a late Done of an earlier cycle from one of this cycle
};

TJobCycle::TJobCycle() : FState(std::make_shared<TState>()) {}

TJobCycle::~TJobCycle() = default;

bool TJobCycle::Running() const
{
    return FState->Running;
}

bool TJobCycle::Start(QList<TStep> Steps, TEnd OnEnd)
{
    if (FState->Running)
        return false;
    const unsigned generation = FState->Generation + 1;
    *FState = TState{std::move(Steps), std::move(OnEnd), {}, -1, true, false, generation};
    Next();
    return true;
}

void TJobCycle::Stop()
{
    if (FState->Running)
        FState->StopRequested = true;
}

void TJobCycle::Next()
{
    TState &state = *FState;
    const int step = state.Current + 1;
    if (state.StopRequested && step < state.Steps.size())
        state.Outcome.Stopped = true;
    if (state.StopRequested || step >= state.Steps.size()) {
        const TEnd onEnd = std::move(state.OnEnd);
        const TOutcome outcome = state.Outcome;
        const unsigned generation = state.Generation;
        state = TState{};
        state.Generation = generation;
        if (onEnd)
            onEnd(outcome);
        return;
    }
    state.Current = step;
    ++state.Outcome.Started;
    // Done counts once, only for its own step of this cycle, and not after the cycle is gone.
    const std::weak_ptr<TState> weak = FState;
    auto done = [this, weak, step, generation = state.Generation,
                 called = std::make_shared<bool>(false)](const QString &Error) {
        const std::shared_ptr<TState> alive = weak.lock();
        if (*called || !alive || alive->Generation != generation)
            return;
        *called = true;
        StepEnded(step, Error);
    };
    try {
        state.Steps[step](done);
    } catch (const std::exception &e) {
        done(Sys::ExceptionText(e));
    }
}

void TJobCycle::StepEnded(int Step, const QString &Error)
{
    TState &state = *FState;
    if (!state.Running || state.Current != Step)
        return;
    if (!Error.isEmpty())
        state.Outcome.Errors.append(Error);
    Next();
}

} // namespace Model
