#include "log/kind_list.h"

#include <cstddef>

namespace tovikka {

KindList ListOfKind(const EventStore& store, EventKind kind) {
  const int count = CountOf(store, kind);
  KindList list(static_cast<std::size_t>(count));
  const EventListRef entries = ListOf(const_cast<EventStore&>(store), kind);
  for (int i = 0; i < count; ++i) {
    list[i].time = entries.times[i];
    list[i].id = entries.ids[i];
  }
  if (kind == EventKind::kFeed) {
    for (int i = 0; i < count; ++i) {
      list[i].duration = store.feedDurations[i];
      list[i].breast = store.feedBreasts[i];
    }
  }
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
  if (sync.baseIsMemory) {
    sync.base = ListOfKind(store, kind);
    sync.baseIsMemory = false;
  }
  return sync.base;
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
