#pragma once
// Work run on several threads at once.

#include <atomic>
#include <thread>
#include <vector>

namespace TestThreads {

// Runs Work(t) for t from 0 to Count - 1, each on a thread of its own; none starts its work before
// all are running, so that they meet on what they share. Returns when all are done.
template <typename TWork>
void RunTogether(int Count, TWork Work)
{
    std::atomic<int> waiting{Count};
    std::vector<std::thread> running;
    running.reserve(size_t(Count));
    for (int t = 0; t < Count; ++t) {
        running.emplace_back([&waiting, &Work, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            Work(t);
        });
    }
    for (std::thread &thread : running)
        thread.join();
}

} // namespace TestThreads
