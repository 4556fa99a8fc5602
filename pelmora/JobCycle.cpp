#include "pelmora/JobCycle.h"

#include "shared/Exceptions.h"

namespace Model {

struct TJobCycle::TState
{
    QList<TStep> Steps;
    TEnd OnEnd;
    TFailed OnStepFailed;
    TOutcome Outcome;
    int Current = -1; // the step running; -1 while idle
    bool Running = false;
    bool StopRequested = false;
    bool InCall = false;       // the current step's call has not returned yet
    bool CurrentEnded = false; // the current step reported its end during its call
    unsigned Generation = 0;   // tells a late Done of an earlier cycle from one of this cycle

    static void Run(const std::shared_ptr<TState> &State);
    static void StepEnded(const std::shared_ptr<TState> &State, int Step, const QString &Error);
};

TJobCycle::TJobCycle() : FState(std::make_shared<TState>()) {}

// A step still in its call sees its cycle gone: nothing of that cycle goes on.
TJobCycle::~TJobCycle()
{
    ++FState->Generation;
}

bool TJobCycle::Running() const
{
    return FState->Running;
}

bool TJobCycle::Start(QList<TStep> Steps, TEnd OnEnd, TFailed OnStepFailed)
{
    if (FState->Running)
        return false;
    const unsigned generation = FState->Generation + 1;
    *FState = TState{};
    FState->Steps = std::move(Steps);
    FState->OnEnd = std::move(OnEnd);
    FState->OnStepFailed = std::move(OnStepFailed);
    FState->Running = true;
    FState->Generation = generation;
    TState::Run(FState);
    return true;
}

void TJobCycle::Stop()
{
    if (FState->Running)
        FState->StopRequested = true;
}

// Starts the step after the current one, and the one after that while each ends within its own
// call: a step has ended only when its call has returned, so no step's call is ever nested in
// another's and the steps' function objects live until the cycle has ended.
void TJobCycle::TState::Run(const std::shared_ptr<TState> &State)
{
    // Held here, so that a step that destroys its cycle does not free the state under this loop.
    const std::shared_ptr<TState> keep = State;
    TState &state = *keep;
    const unsigned generation = state.Generation;
    for (;;) {
        const int step = state.Current + 1;
        if (state.StopRequested && step < state.Steps.size())
            state.Outcome.Stopped = true;
        if (state.StopRequested || step >= state.Steps.size()) {
            const TEnd onEnd = std::move(state.OnEnd);
            const TOutcome outcome = state.Outcome;
            state = TState{};
            state.Generation = generation;
            if (onEnd)
                onEnd(outcome);
            return;
        }
        state.Current = step;
        ++state.Outcome.Started;
        state.CurrentEnded = false;
        state.InCall = true;
        // Done counts once, only for its own step of this cycle, and not after the cycle is gone.
        const std::weak_ptr<TState> weak = keep;
        const TDone done = [weak, step, generation, called = std::make_shared<bool>(false)](const QString &Error) {
            const std::shared_ptr<TState> alive = weak.lock();
            if (*called || !alive || alive->Generation != generation)
                return;
            *called = true;
            StepEnded(alive, step, Error);
        };
        try {
            state.Steps.at(step)(done);
        } catch (...) {
            done(Sys::CurrentExceptionText());
        }
        state.InCall = false;
        if (state.Generation != generation || !state.CurrentEnded)
            return; // the cycle is gone, or the step ends later through Done
    }
}

void TJobCycle::TState::StepEnded(const std::shared_ptr<TState> &State, int Step, const QString &Error)
{
    TState &state = *State;
    if (!state.Running || state.Current != Step)
        return;
    if (!Error.isEmpty()) {
        state.Outcome.Errors.append(Error);
        if (state.OnStepFailed) {
            // A copy, which lives through its call whatever the handler does to the cycle.
            const TFailed failed = state.OnStepFailed;
            const unsigned generation = state.Generation;
            failed(Error);
            if (state.Generation != generation)
                return; // the handler destroyed the cycle: nothing of it goes on
        }
    }
    if (state.InCall)
        state.CurrentEnded = true; // Run goes on once the step's call has returned
    else
        Run(State);
}

} // namespace Model
