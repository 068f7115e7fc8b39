// A kind's entries of an EventStore as a list of values, and back.
#pragma once

#include "log/event_store.h"
#include "log/stored_entry.h"

namespace tovikka {

// The first count entries of the kind, with their ids.
KindList ListOfKind(const EventStore& store, EventKind kind);
// The entry at `index`, which must be below the kind's count.
StoredEntry EntryOfKind(const EventStore& store, EventKind kind, int index);
// The kind's base (KindSync::base), copied from memory first when it is memory's.
const std::optional<KindList>& BaseOfKind(EventStore& store, EventKind kind);
// Whether `list` holds the same values as the kind's entries in memory.
bool SameAsMemory(const KindList& list, const EventStore& store, EventKind kind);
// Whether the kind has a base: its files were read or written since the load.
bool HasBase(const EventStore& store, EventKind kind);
// Whether `list` holds the same values as the kind's base, wherever that is kept; false without
// a base.
bool SameAsBase(const KindList& list, const EventStore& store, EventKind kind);
// Marks the base as what memory holds now (after a read or a write of the kind's files).
void BaseIsMemory(EventStore& store, EventKind kind);
// Before a record: the base stays what memory holds now without a copy (KindSync::
// baseBelowNewest) when it is memory's, and is kept apart otherwise. `dropped` is the entry that
// the record will push out of a full list.
void KeepBaseForRecord(EventStore& store, EventKind kind, std::optional<StoredEntry> dropped);

// Replaces the kind's entries in memory; the slots after the list get their reset values.
void SetKindList(EventStore& store, EventKind kind, const KindList& list);

}  // namespace tovikka
