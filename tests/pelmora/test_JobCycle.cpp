#include "pelmora/JobCycle.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using Model::TJobCycle;

namespace {

// Steps whose jobs end when the test says so; the order in which they were started is kept.
class JobCycleTest : public testing::Test
{
protected:
    TJobCycle::TStep Pending(const QString &Name)
    {
        return [this, Name](const TJobCycle::TDone &done) {
            FStarted.append(Name);
            FDone.append(done);
        };
    }
    TJobCycle::TStep Ending(const QString &Name, const QString &Error = QString())
    {
        return [this, Name, Error](const TJobCycle::TDone &done) {
            FStarted.append(Name);
            done(Error);
        };
    }
    bool Start(QList<TJobCycle::TStep> steps)
    {
        return FCycle.Start(std::move(steps), [this](const TJobCycle::TOutcome &outcome) {
            EXPECT_FALSE(FOutcome) << "the end is reported once";
            EXPECT_FALSE(FCycle.Running());
            FOutcome = outcome;
        });
    }

    TJobCycle FCycle;
    QStringList FStarted;
    QList<TJobCycle::TDone> FDone;
    std::optional<TJobCycle::TOutcome> FOutcome;
};

} // namespace

TEST_F(JobCycleTest, EachStepStartsOnlyWhenThePreviousOneHasEnded)
{
    ASSERT_TRUE(Start(
        {Pending(QStringLiteral("banner")), Pending(QStringLiteral("search")), Pending(QStringLiteral("plaza"))}));
    EXPECT_EQ(FStarted, QStringList{QStringLiteral("banner")});
    EXPECT_TRUE(FCycle.Running());
    // A second tick while the first one waits starts nothing.
    EXPECT_FALSE(Start({Ending(QStringLiteral("other"))}));
    FDone[0](QString());
    EXPECT_EQ(FStarted, (QStringList{QStringLiteral("banner"), QStringLiteral("search")}));
    FDone[1](QStringLiteral("search failed"));
    EXPECT_EQ(FStarted.size(), 3);
    EXPECT_FALSE(FOutcome);
    FDone[2](QStringLiteral("plaza failed"));
    ASSERT_TRUE(FOutcome);
    EXPECT_EQ(FOutcome->Started, 3);
    EXPECT_EQ(FOutcome->Errors, (QStringList{QStringLiteral("search failed"), QStringLiteral("plaza failed")}));
    EXPECT_FALSE(FOutcome->Stopped);
    EXPECT_FALSE(FCycle.Running());
}

TEST_F(JobCycleTest, StepsThatEndAtOnceOrThrowLetTheNextOneRun)
{
    ASSERT_TRUE(Start({Ending(QStringLiteral("a"), QStringLiteral("a failed")),
                       [this](const TJobCycle::TDone &) {
                           FStarted.append(QStringLiteral("b"));
                           throw Exception(QStringLiteral("b threw"));
                       },
                       [this](const TJobCycle::TDone &) {
                           FStarted.append(QStringLiteral("c"));
                           throw std::runtime_error("c threw");
                       },
                       Ending(QStringLiteral("d"))}));
    EXPECT_EQ(FStarted,
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    ASSERT_TRUE(FOutcome);
    EXPECT_EQ(FOutcome->Started, 4);
    EXPECT_EQ(FOutcome->Errors,
              (QStringList{QStringLiteral("a failed"), QStringLiteral("b threw"), QStringLiteral("c threw")}));
    // The next cycle starts afresh.
    FOutcome.reset();
    ASSERT_TRUE(Start({Ending(QStringLiteral("e"))}));
    ASSERT_TRUE(FOutcome);
    EXPECT_EQ(FOutcome->Started, 1);
    EXPECT_TRUE(FOutcome->Errors.isEmpty());
}

// Something thrown that is no std::exception ends its step as failed too, whether the step was
// started by Start or by the end of the step before it; the cycle ends and the next one starts.
TEST_F(JobCycleTest, StepThatThrowsWhatIsNoStdExceptionEndsAsFailed)
{
    const auto throws42 = [this](const QString &name) -> TJobCycle::TStep {
        return [this, name](const TJobCycle::TDone &) {
            FStarted.append(name);
            throw 42;
        };
    };
    EXPECT_NO_THROW(
        Start({throws42(QStringLiteral("a")), Pending(QStringLiteral("b")), throws42(QStringLiteral("c"))}));
    EXPECT_EQ(FStarted, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(FDone.size(), 1);
    EXPECT_NO_THROW(FDone[0](QString()));
    EXPECT_EQ(FStarted, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    ASSERT_TRUE(FOutcome);
    EXPECT_EQ(FOutcome->Started, 3);
    EXPECT_EQ(FOutcome->Errors, QStringList(2, QStringLiteral("不明なエラーが発生しました。")));
    EXPECT_FALSE(FCycle.Running());
    FOutcome.reset();
    EXPECT_TRUE(Start({Ending(QStringLiteral("d"))}));
    ASSERT_TRUE(FOutcome);
    EXPECT_TRUE(FOutcome->Errors.isEmpty());
}

// Each failure reaches the failure handler as its step ends, before the next step starts: one
// reported through Done, a thrown standard exception and something thrown that is no
// std::exception alike; a step that ends well reports nothing.
TEST_F(JobCycleTest, EveryFailedStepIsReportedAsItEnds)
{
    QStringList reports;
    const auto started = [this] { return FStarted.join(u','); };
    ASSERT_TRUE(FCycle.Start(
        {Ending(QStringLiteral("a"), QStringLiteral("a failed")), Ending(QStringLiteral("b")),
         [this](const TJobCycle::TDone &) {
             FStarted.append(QStringLiteral("c"));
             throw std::runtime_error("c threw");
         },
         [this](const TJobCycle::TDone &) {
             FStarted.append(QStringLiteral("d"));
             throw 42;
         },
         Pending(QStringLiteral("e")), Ending(QStringLiteral("f"))},
        [this](const TJobCycle::TOutcome &outcome) { FOutcome = outcome; },
        [&reports, &started](const QString &error) { reports << error + QStringLiteral(" after ") + started(); }));
    EXPECT_EQ(reports, (QStringList{QStringLiteral("a failed after a"), QStringLiteral("c threw after a,b,c"),
                                    QStringLiteral("不明なエラーが発生しました。 after a,b,c,d")}));
    ASSERT_EQ(FDone.size(), 1);
    FDone[0](QStringLiteral("e failed"));
    EXPECT_EQ(reports.size(), 4);
    EXPECT_EQ(reports.value(3), QStringLiteral("e failed after a,b,c,d,e"));
    ASSERT_TRUE(FOutcome);
    EXPECT_EQ(FOutcome->Errors,
              (QStringList{QStringLiteral("a failed"), QStringLiteral("c threw"),
                           QStringLiteral("不明なエラーが発生しました。"), QStringLiteral("e failed")}));
    // A late or repeated end reports nothing.
    FDone[0](QStringLiteral("again"));
    EXPECT_EQ(reports.size(), 4);
}

// A failure handler that destroys its cycle ends it there: no later step starts.
TEST(JobCycle, FailureHandlerThatDestroysTheCycleEndsIt)
{
    auto cycle = std::make_unique<TJobCycle>();
    bool second = false;
    bool ended = false;
    cycle->Start(
        {[](const TJobCycle::TDone &) { throw 42; },
         [&second](const TJobCycle::TDone &d) {
             second = true;
             d(QString());
         }},
        [&ended](const TJobCycle::TOutcome &) { ended = true; }, [&cycle](const QString &) { cycle.reset(); });
    EXPECT_FALSE(cycle);
    EXPECT_FALSE(second);
    EXPECT_FALSE(ended);
}

// A step that reports its end within its own call has ended when the call returns: only then
// does the next step start, or the cycle end. Until then the cycle runs and a tick is dropped.
TEST_F(JobCycleTest, StepThatEndsWithinItsCallHasEndedWhenTheCallReturns)
{
    // Captures too large for the function object's own storage: they live on the heap.
    const QString after = QStringLiteral(" went on after its end");
    auto endsWithin = [this, after](const QString &name) -> TJobCycle::TStep {
        return [this, name, after](const TJobCycle::TDone &done) {
            FStarted.append(name);
            done(name + QStringLiteral(" failed"));
            FStarted.append(name + after);
            EXPECT_TRUE(FCycle.Running()) << name.toStdString();
            EXPECT_FALSE(FOutcome) << name.toStdString();
            EXPECT_FALSE(Start({Ending(QStringLiteral("tick"))})) << name.toStdString();
        };
    };
    ASSERT_TRUE(Start({endsWithin(QStringLiteral("a")), endsWithin(QStringLiteral("b"))}));
    EXPECT_EQ(FStarted, (QStringList{QStringLiteral("a"), QStringLiteral("a") + after, QStringLiteral("b"),
                                     QStringLiteral("b") + after}));
    ASSERT_TRUE(FOutcome);
    EXPECT_EQ(FOutcome->Started, 2);
    EXPECT_EQ(FOutcome->Errors, (QStringList{QStringLiteral("a failed"), QStringLiteral("b failed")}));
    EXPECT_FALSE(FCycle.Running());
}

// A stop asked for by a step after its own end keeps the next step from starting.
TEST_F(JobCycleTest, StopWithinAStepAfterItsEndStartsNoFurtherStep)
{
    ASSERT_TRUE(Start({[this](const TJobCycle::TDone &done) {
                           FStarted.append(QStringLiteral("a"));
                           done(QString());
                           FCycle.Stop();
                       },
                       Ending(QStringLiteral("b"))}));
    EXPECT_EQ(FStarted, QStringList{QStringLiteral("a")});
    ASSERT_TRUE(FOutcome);
    EXPECT_TRUE(FOutcome->Stopped);
    EXPECT_EQ(FOutcome->Started, 1);
}

TEST_F(JobCycleTest, StopLetsTheRunningStepEndAndStartsNoOther)
{
    ASSERT_TRUE(Start({Pending(QStringLiteral("a")), Pending(QStringLiteral("b"))}));
    FCycle.Stop();
    EXPECT_TRUE(FCycle.Running());
    EXPECT_FALSE(FOutcome);
    FDone[0](QStringLiteral("stopped"));
    EXPECT_EQ(FStarted, QStringList{QStringLiteral("a")});
    ASSERT_TRUE(FOutcome);
    EXPECT_TRUE(FOutcome->Stopped);
    EXPECT_EQ(FOutcome->Started, 1);
    EXPECT_EQ(FOutcome->Errors, QStringList{QStringLiteral("stopped")});
    // A stop while idle is no stop of the next cycle.
    FCycle.Stop();
    FOutcome.reset();
    ASSERT_TRUE(Start({Ending(QStringLiteral("c"))}));
    ASSERT_TRUE(FOutcome);
    EXPECT_FALSE(FOutcome->Stopped);
}

TEST_F(JobCycleTest, LateOrRepeatedEndsAreIgnored)
{
    ASSERT_TRUE(Start({Pending(QStringLiteral("a")), Pending(QStringLiteral("b"))}));
    FDone[0](QString());
    FDone[0](QStringLiteral("again")); // step a ended already: b still runs
    EXPECT_FALSE(FOutcome);
    FDone[1](QString());
    ASSERT_TRUE(FOutcome);
    EXPECT_TRUE(FOutcome->Errors.isEmpty());

    // An end of the earlier cycle's step does not end the same step of the next cycle.
    FOutcome.reset();
    ASSERT_TRUE(Start({Pending(QStringLiteral("c"))}));
    FDone[0](QStringLiteral("late"));
    EXPECT_FALSE(FOutcome);
    EXPECT_TRUE(FCycle.Running());
    FDone[2](QString());
    ASSERT_TRUE(FOutcome);
    EXPECT_TRUE(FOutcome->Errors.isEmpty());
}

TEST(JobCycle, EndAfterTheCycleIsGoneIsHarmless)
{
    TJobCycle::TDone done;
    bool ended = false;
    {
        TJobCycle cycle;
        cycle.Start({[&done](const TJobCycle::TDone &d) { done = d; }},
                    [&ended](const TJobCycle::TOutcome &) { ended = true; });
    }
    done(QStringLiteral("late"));
    EXPECT_FALSE(ended);

    // A cycle destroyed by its own step starts nothing more.
    auto cycle = std::make_unique<TJobCycle>();
    bool second = false;
    cycle->Start({[&cycle](const TJobCycle::TDone &d) {
                      cycle.reset();
                      d(QString());
                  },
                  [&second](const TJobCycle::TDone &d) {
                      second = true;
                      d(QString());
                  }},
                 [&ended](const TJobCycle::TOutcome &) { ended = true; });
    EXPECT_FALSE(second);
    EXPECT_FALSE(ended);
}
