// Action sequences that change the store, shared by the window program and tovikka-cli so both
// change the files in exactly the same steps.
#pragma once

#include "log/event_store.h"

namespace tovikka {

// What the newest feed slot held before an end of feed changed it; undo puts it back.
struct FeedEndUndo {
  std::int32_t duration = 0;
  BreastSide breast = kBreastNone;
  EntryId feedId = 0;         // the feed that was ended
  std::int32_t measured = 0;  // the duration the end stores
  EntryId endId = 0;          // the end itself, once made (KindChange::EndFeed)
};

// The first steps of an end of feed: keeps slot 0's duration and breast code, then sets the
// duration to the time since the feed started when that is positive. Slot 0 is used even when no
// feed is stored; it stays invisible then.
FeedEndUndo MeasureFeedEnd(EventStore& store);

// The last step once the breast is known: stores it on slot 0. The change path saves the feed
// files (log/change_path.h).
void StoreFeedBreast(EventStore& store, BreastSide side);

// Erases all data: reset, delete the five files, write them again empty, delete the archive.
// The change path runs it under the lock (ClearAllThroughChangePath).
void ClearAllData(EventStore& store);

}  // namespace tovikka
