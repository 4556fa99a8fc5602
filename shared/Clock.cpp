/*
 * Holds the program-wide clock as an atomic pointer; Clock answers it, or the wall-clock instance
 * while the pointer is null.
 */
#include "shared/Clock.h"

#include <atomic>

namespace Ports {

namespace {
class TSystemClock final : public IClock
{
public:
    Sys::TDateTime Now() const override { return Sys::TDateTime::Now(); }
};

TSystemClock GSystemClock;
std::atomic<IClock *> GClock{nullptr};
} // namespace

IClock &Clock()
{
    IClock *clock = GClock.load();
    return clock ? *clock : GSystemClock;
}

void SetClock(IClock *Clock)
{
    GClock.store(Clock);
}

} // namespace Ports
