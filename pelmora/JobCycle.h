#pragma once
// The timer's job cycle without widgets: its steps run one after another, each started when the
// previous one has ended; a step's failure is kept and the next step runs.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Model {

class TJobCycle
{
public:
    // Called once when a step's job has ended: empty, or the failure that ended it.
    using TDone = std::function<void(const QString &Error)>;
    // Starts a step's job. Done may be called within the step's call or later from the event
    // loop; either way the step has ended only once its call has returned, and the next step
    // starts then. A step that throws has ended as failed, with the text of what it threw.
    using TStep = std::function<void(const TDone &Done)>;

    struct TOutcome
    {
        int Started = 0;      // steps started
        QStringList Errors;   // the failures of the steps, in order
        bool Stopped = false; // Stop() kept the remaining steps from starting
    };
    using TEnd = std::function<void(const TOutcome &Outcome)>;
    // Called as a step has ended as failed, with its failure, before the next step starts: a
    // failure the step reported through Done and one it threw alike.
    using TFailed = std::function<void(const QString &Error)>;

    TJobCycle();
    ~TJobCycle();
    TJobCycle(const TJobCycle &) = delete;
    TJobCycle &operator=(const TJobCycle &) = delete;

    // Runs Steps in order, hands OnStepFailed each failure as its step ends and OnEnd what happened
    // after the last step has ended. False, and nothing starts, while a cycle runs.
    bool Start(QList<TStep> Steps, TEnd OnEnd, TFailed OnStepFailed = {});
    bool Running() const;
    // The running step ends as it will; no later step starts.
    void Stop();

private:
    struct TState;

    std::shared_ptr<TState> FState;
};

} // namespace Model
