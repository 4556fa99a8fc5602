#pragma once
// Work done once, on whichever thread asks first, the others waiting for it.
//
// std::call_once on glibc makes a futex system call each time a flag is set, which a mail's many
// lazily made parts pay once each; this flag costs no system call unless threads meet on it.

#include <QMutex>

#include <atomic>
#include <utility>

class TOnceFlag
{
public:
    TOnceFlag() = default;
    TOnceFlag(const TOnceFlag &) = delete;
    TOnceFlag &operator=(const TOnceFlag &) = delete;

    // Runs Work unless it ran to its end before; an exception leaves the flag unset for the next
    // call, as std::call_once does.
    template <typename TWork>
    void Call(TWork &&Work)
    {
        if (FDone.load(std::memory_order_acquire))
            return;
        const QMutexLocker lock(&FLock);
        if (FDone.load(std::memory_order_relaxed))
            return;
        std::forward<TWork>(Work)();
        FDone.store(true, std::memory_order_release);
    }

    bool Done() const { return FDone.load(std::memory_order_acquire); }

private:
    std::atomic<bool> FDone{false};
    QBasicMutex FLock;
};
