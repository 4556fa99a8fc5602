#pragma once
// The clock behind timers and due tests, replaceable in tests.

#include "shared/DateTime.h"

namespace Ports {

class IClock
{
public:
    virtual ~IClock() = default;
    virtual Sys::TDateTime Now() const = 0;
};

// The program-wide clock: the wall clock unless a test set another. SetClock(nullptr) restores it.
IClock &Clock();
void SetClock(IClock *Clock);

} // namespace Ports
