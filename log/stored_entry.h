// One entry of a kind as a value: what a slot of the lists holds, with its handle.
#pragma once

#include <vector>

#include "log/kinds.h"
#include "sys/clock.h"

namespace tovikka {

struct StoredEntry {
  Timestamp time = 0;
  // Feeds only; a pee or a poop keeps 0 and kBreastNone.
  std::int32_t duration = 0;
  BreastSide breast = kBreastNone;
  EntryId id = 0;

  // Whether the files would hold the same: the handle lives in memory only.
  bool SameValue(const StoredEntry& other) const {
    return time == other.time && duration == other.duration && breast == other.breast;
  }
};

// A kind's entries, newest first, at most kStoreCapacity.
using KindList = std::vector<StoredEntry>;

}  // namespace tovikka
