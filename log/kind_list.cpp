#include "log/kind_list.h"

#include <cstddef>

namespace tovikka {

namespace {

// Fills `list` with the kind's entries, in the buffer it already has: a change copies the list
// on every tap, and a list of the same length is overwritten without a new allocation.
void CopyListOfKind(const EventStore& store, EventKind kind, KindList& list) {
  const auto count = static_cast<std::size_t>(CountOf(store, kind));
  list.resize(count);
  const EventListRef entries = ListOf(const_cast<EventStore&>(store), kind);
  const bool feeds = kind == EventKind::kFeed;
  for (std::size_t i = 0; i < count; ++i) {
    list[i] = StoredEntry{entries.times[i], feeds ? store.feedDurations[i] : 0,
                          feeds ? store.feedBreasts[i] : kBreastNone, entries.ids[i]};
  }
}

}  // namespace

KindList ListOfKind(const EventStore& store, EventKind kind) {
  KindList list;
  CopyListOfKind(store, kind, list);
  return list;
}

StoredEntry EntryOfKind(const EventStore& store, EventKind kind, int index) {
  const EventListRef entries = ListOf(const_cast<EventStore&>(store), kind);
  StoredEntry entry;
  entry.time = entries.times[index];
  entry.id = entries.ids[index];
  if (kind == EventKind::kFeed) {
    entry.duration = store.feedDurations[index];
    entry.breast = store.feedBreasts[index];
  }
  return entry;
}

const std::optional<KindList>& BaseOfKind(EventStore& store, EventKind kind) {
  KindSync& sync = store.Sync(kind);
  if (sync.baseIsMemory || sync.baseBelowNewest) {
    if (!sync.base) sync.base.emplace();
    CopyListOfKind(store, kind, *sync.base);
    if (sync.baseBelowNewest) {
      sync.base->erase(sync.base->begin());
      if (sync.droppedByRecord) sync.base->push_back(*sync.droppedByRecord);
    }
    sync.baseIsMemory = false;
    sync.baseBelowNewest = false;
    sync.droppedByRecord.reset();
  }
  return sync.base;
}

bool HasBase(const EventStore& store, EventKind kind) {
  const KindSync& sync = store.Sync(kind);
  return sync.baseIsMemory || sync.baseBelowNewest || sync.base.has_value();
}

bool SameAsBase(const KindList& list, const EventStore& store, EventKind kind) {
  const KindSync& sync = store.Sync(kind);
  if (sync.baseIsMemory) return SameAsMemory(list, store, kind);
  if (sync.baseBelowNewest) {
    const int count = CountOf(store, kind);
    const std::size_t size = static_cast<std::size_t>(count - 1) + (sync.droppedByRecord ? 1 : 0);
    if (count < 1 || list.size() != size) return false;
    for (int i = 1; i < count; ++i) {
      if (!list[i - 1].SameValue(EntryOfKind(store, kind, i))) return false;
    }
    return !sync.droppedByRecord || list.back().SameValue(*sync.droppedByRecord);
  }
  if (!sync.base || sync.base->size() != list.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].SameValue((*sync.base)[i])) return false;
  }
  return true;
}

void BaseIsMemory(EventStore& store, EventKind kind) {
  KindSync& sync = store.Sync(kind);
  sync.baseIsMemory = true;  // `base` keeps its buffer for the next change's copy
  sync.baseBelowNewest = false;
  sync.droppedByRecord.reset();
}

void KeepBaseForRecord(EventStore& store, EventKind kind, std::optional<StoredEntry> dropped) {
  KindSync& sync = store.Sync(kind);
  if (!sync.baseIsMemory) {
    BaseOfKind(store, kind);
    return;
  }
  sync.baseIsMemory = false;
  sync.baseBelowNewest = true;
  sync.droppedByRecord = dropped;
}

bool SameAsMemory(const KindList& list, const EventStore& store, EventKind kind) {
  if (static_cast<int>(list.size()) != CountOf(store, kind)) return false;
  const EventListRef entries = ListOf(const_cast<EventStore&>(store), kind);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].time != entries.times[i]) return false;
    if (kind == EventKind::kFeed &&
        (list[i].duration != store.feedDurations[i] || list[i].breast != store.feedBreasts[i])) {
      return false;
    }
  }
  return true;
}

void SetKindList(EventStore& store, EventKind kind, const KindList& list) {
  const EventListRef entries = ListOf(store, kind);
  const int count = static_cast<int>(list.size()) < kStoreCapacity ? static_cast<int>(list.size())
                                                                   : kStoreCapacity;
  entries.count = count;
  for (int i = 0; i < kStoreCapacity; ++i) {
    const bool used = i < count;
    entries.times[i] = used ? list[i].time : 0;
    entries.ids[i] = used ? list[i].id : 0;
    if (kind == EventKind::kFeed) {
      store.feedDurations[i] = used ? list[i].duration : 0;
      store.feedBreasts[i] = used ? list[i].breast : kBreastNone;
    }
  }
}

}  // namespace tovikka
