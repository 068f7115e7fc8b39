// The six figures of the main screen: per kind, the span between its two newest events and the
// number of its events in the 24 hours that end at the newest one.
//
// Both are measured from the newest recorded event, never from the current time, so they stay
// the same while the screen stands untouched.
#pragma once

#include <string>

#include "log/event_store.h"

namespace tovikka {

struct StatusTexts {
  std::string feedInterval;
  std::string feedCount;
  std::string peeInterval;
  std::string peeCount;
  std::string poopInterval;
  std::string poopCount;
};

// Reads only the counts and times of the three lists. Spans are 32-bit differences read as
// unsigned: an entry stamped later than the newest one (the clock was set back) gives a span near
// 2^32 seconds, shown as about 1193046 hours, and ends the 24-hour count.
StatusTexts ComputeStatusTexts(const EventStore& store);

}  // namespace tovikka
