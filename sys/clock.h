// The clock: the current time as the device counts it.
#pragma once

#include <cstdint>
#include <functional>

namespace tovikka {

// A signed 32-bit count of seconds since 1970-01-01 00:00:00 UTC, as stored in the data files.
using Timestamp = std::int32_t;

// The current time. Reads the system clock unless a test installed a source.
Timestamp CurrentTime();

// Test seam: while installed, CurrentTime() returns what `source` returns. An empty function
// restores the system clock. Tests install one with ScopedFakeClock (testing/fake_clock.h).
void SetTimeSourceForTesting(std::function<Timestamp()> source);

}  // namespace tovikka
