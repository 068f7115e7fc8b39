// One entry of a kind as a value, and the pending changes a program keeps until they reach the
// files. The change path (log/change_path.h) uses them to merge this program's changes with the
// files that another program changed meanwhile.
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

  // Entries are matched by what the files hold; the id lives in memory only.
  bool SameValue(const StoredEntry& other) const {
    return time == other.time && duration == other.duration && breast == other.breast;
  }
};

// A kind's entries, newest first, at most kStoreCapacity.
using KindList = std::vector<StoredEntry>;

struct PendingChange {
  enum class Type { kRecord, kEndFeed, kRemove, kClear };
  Type type = Type::kRecord;
  // kRecord: the new entry. kEndFeed and kRemove: the entry as it was before the change.
  StoredEntry entry;
  // kEndFeed and kRemove: the entry's index when the change was made.
  int index = 0;
  // kEndFeed: what it set.
  std::int32_t duration = 0;
  BreastSide breast = kBreastNone;
  // kClear: the entries it removed.
  KindList cleared;
};

}  // namespace tovikka
