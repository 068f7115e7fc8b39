// A kind's entries of an EventStore as a list of values, and back.
#pragma once

#include "log/event_store.h"
#include "log/stored_entry.h"

namespace tovikka {

// The first count entries of the kind, with their ids.
KindList ListOfKind(const EventStore& store, EventKind kind);
// The entry at `index`, which must be below the kind's count.
StoredEntry EntryOfKind(const EventStore& store, EventKind kind, int index);
// Replaces the kind's entries in memory; the slots after the list get their reset values.
void SetKindList(EventStore& store, EventKind kind, const KindList& list);

}  // namespace tovikka
