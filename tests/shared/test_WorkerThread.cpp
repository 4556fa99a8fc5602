/*
 * Tests TWorkerThread. Execute runs a callable on another thread, emitting Begin and Finished, and
 * refuses a second run while one is active. WaitFor and TerminateWaitFor block until the run ends.
 * Synchronize and Relay run calls on the test's thread while the worker waits, and a gate held by
 * HoldGate stops the work inside CheckTerminated. An exception ends a run with its message, and
 * each run gets a fresh stop token.
 */
#include "shared/Exceptions.h"
#include "shared/WorkerThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

using Worker::TWorkerThread;

namespace {

// Processes events until Done() holds or five seconds have passed.
template <typename F> bool SpinUntil(F Done)
{
    // The loop pumps this thread's events in 10 ms slices so calls queued to it can run. Done() is
    // asked once more at the end, so a condition met right at the five-second limit still counts.
    QElapsedTimer timer;
    timer.start();
    while (!Done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

} // namespace

TEST(WorkerThread, RunsOnItsOwnThreadAndSignalsBeginAndFinish)
{
    TWorkerThread worker;
    int begins = 0, finishes = 0;
    QObject::connect(&worker, &TWorkerThread::Begin, [&] { ++begins; });
    QObject::connect(&worker, &TWorkerThread::Finished, [&] { ++finishes; });
    // The value is atomic because the worker thread writes it and this thread reads it.
    std::atomic<QThread *> ranOn{nullptr};
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &) { ranOn = QThread::currentThread(); }));
    worker.WaitFor();
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.ErrorMessage().isEmpty());
}

TEST(WorkerThread, IsExclusiveAndCanRunAgainAfterItsEnd)
{
    TWorkerThread worker;
    std::atomic<bool> release{false};
    // The work spins until release is set, keeping the run active so exclusiveness can be checked.
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &) {
        while (!release.load())
            QThread::msleep(1);
    }));
    // RunningCount is static: it counts active runs and falls back to 0 once WaitFor has returned.
    EXPECT_EQ(TWorkerThread::RunningCount(), 1);
    EXPECT_FALSE(worker.Execute([](TWorkerThread &) {}));
    release = true;
    worker.WaitFor();
    EXPECT_EQ(TWorkerThread::RunningCount(), 0);
    std::atomic<int> second{0};
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &) { second = 1; }));
    worker.WaitFor();
    EXPECT_EQ(second.load(), 1);
}

TEST(WorkerThread, SynchronizeRunsOnTheUserInterfaceThreadWhileTheWorkerWaits)
{
    TWorkerThread worker;
    std::atomic<QThread *> syncThread{nullptr};
    std::atomic<bool> afterSync{false};
    // A plain int is enough here: the synchronized call writes it, and the worker reads it only
    // after Synchronize has returned.
    int value = 0;
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) {
        w.Synchronize([&] {
            syncThread = QThread::currentThread();
            value = 42;
        });
        afterSync = value == 42; // the call has run before Synchronize returns
    }));
    worker.WaitFor();
    EXPECT_EQ(syncThread.load(), QThread::currentThread());
    EXPECT_TRUE(afterSync.load());
}

TEST(WorkerThread, HeldGateStopsTheWorkerAtItsNextStopPointUntilReleased)
{
    TWorkerThread worker;
    std::atomic<int> steps{0};
    std::atomic<bool> go{false};
    worker.HoldGate();
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) {
        while (!go.load())
            QThread::msleep(1);
        for (int i = 0; i < 3; ++i) {
            if (w.CheckTerminated())
                return;
            ++steps;
        }
    }));
    // Execute opens the gate of a new run: hold it now, while the work has not reached a stop point.
    worker.HoldGate();
    go = true;
    // The 50 ms give the worker time to pass go and block at its first CheckTerminated, so steps
    // must still be 0.
    QThread::msleep(50);
    EXPECT_EQ(steps.load(), 0);
    // Terminating a held run ends it: CheckTerminated returns true, and the loop returns before
    // any step.
    worker.TerminateWaitFor();
    EXPECT_EQ(steps.load(), 0);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerThread, ReleasedGateLetsTheWorkGoOn)
{
    TWorkerThread worker;
    std::atomic<int> steps{0};
    std::atomic<bool> go{false};
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) {
        while (!go.load())
            QThread::msleep(1);
        for (int i = 0; i < 3; ++i) {
            if (w.CheckTerminated())
                return;
            ++steps;
        }
    }));
    worker.HoldGate();
    go = true;
    QThread::msleep(20);
    EXPECT_EQ(steps.load(), 0);
    // Releasing the gate lets each of the three CheckTerminated calls return false, so steps
    // reaches 3.
    worker.ReleaseGate();
    worker.WaitFor();
    EXPECT_EQ(steps.load(), 3);
}

TEST(WorkerThread, AnExceptionEndsTheRunWithItsMessage)
{
    TWorkerThread worker;
    ASSERT_TRUE(worker.Execute([](TWorkerThread &) { throw EArgumentException(QStringLiteral("失敗しました。")); }));
    worker.WaitFor();
    EXPECT_EQ(worker.ErrorMessage(), QStringLiteral("失敗しました。"));
    // A new run clears the previous run's error message.
    ASSERT_TRUE(worker.Execute([](TWorkerThread &) {}));
    worker.WaitFor();
    EXPECT_TRUE(worker.ErrorMessage().isEmpty());
}

TEST(WorkerThread, DestroyingARunningWorkerStopsAndWaitsForIt)
{
    std::atomic<bool> ended{false};
    {
        TWorkerThread worker;
        ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) {
            while (!w.CheckTerminated())
                QThread::msleep(1);
            ended = true;
        }));
        // The test waits until the run has really started, so the destructor meets a live run.
        EXPECT_TRUE(SpinUntil([&] { return worker.IsRunning(); }));
    }
    EXPECT_TRUE(ended.load());
}

TEST(WorkerThread, TerminateReachesTheRunsTokenAndANewRunGetsAFreshOne)
{
    TWorkerThread worker;
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) {
        const std::stop_token token = w.StopToken();
        while (!token.stop_requested())
            QThread::msleep(1);
        sawStop = true;
    }));
    worker.TerminateWaitFor();
    EXPECT_TRUE(sawStop.load());
    EXPECT_TRUE(worker.Terminated());

    std::atomic<bool> stoppedAtStart{true};
    // A run that starts after a terminated one must see a token with no stop requested, and
    // Terminated must read false again.
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) { stoppedAtStart = w.StopToken().stop_requested(); }));
    worker.WaitFor();
    EXPECT_FALSE(stoppedAtStart.load());
    EXPECT_FALSE(worker.Terminated());
}

TEST(WorkerThread, RelayRunsTheReportOnTheUserInterfaceThreadWithItsArguments)
{
    TWorkerThread worker;
    QStringList seen;
    QThread *ranOn = nullptr;
    // Relay wraps a report so the worker can call it with arguments; each call runs on the test
    // thread in order.
    const auto report = worker.Relay<const QString &, int>([&](const QString &text, int n) {
        seen << text + QString::number(n);
        ranOn = QThread::currentThread();
    });
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &) {
        report(QStringLiteral("a"), 1);
        report(QStringLiteral("b"), 2);
    }));
    worker.WaitFor();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a1"), QStringLiteral("b2")}));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(WorkerThread, RelayReturnsTheAnswerAndFillsAReferenceArgument)
{
    TWorkerThread worker;
    // A relayed call's return value reaches the worker, and a reference argument is changed in
    // place: "order" becomes "order.html".
    const auto ask = worker.Relay<QString>([](const QString &question) { return question == QStringLiteral("ok?"); });
    const auto name = worker.Relay<QString &>([](QString &text) {
        text += QStringLiteral(".html");
        return true;
    });
    bool answer = false;
    bool named = false;
    QString text = QStringLiteral("order");
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &) {
        answer = ask(QStringLiteral("ok?"));
        named = name(text);
    }));
    worker.WaitFor();
    EXPECT_TRUE(answer);
    EXPECT_TRUE(named);
    EXPECT_EQ(text, QStringLiteral("order.html"));
}

// A window asked to cancel from inside a call the worker waits for (a question box the worker
// showed) cannot wait for the worker there: the stop is requested, and the run ends once the
// call has returned.
TEST(WorkerThread, TerminateWaitForInsideASynchronizedCallReturnsAndTheRunEndsAfterIt)
{
    TWorkerThread worker;
    std::atomic<bool> stoppedAfterTheCall{false};
    bool insideCall = false;
    bool returned = false;
    const auto question = worker.Relay<>([&] {
        insideCall = worker.InSynchronizedCall();
        worker.TerminateWaitFor();
        returned = true;
    });
    ASSERT_TRUE(worker.Execute([&](TWorkerThread &w) {
        question();
        stoppedAfterTheCall = w.StopToken().stop_requested();
    }));
    EXPECT_TRUE(SpinUntil([&] { return !worker.IsRunning(); }));
    EXPECT_TRUE(insideCall);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(stoppedAfterTheCall.load());
    // The synchronized call is over once the run has ended, so InSynchronizedCall reads false
    // again.
    EXPECT_FALSE(worker.InSynchronizedCall());
}
