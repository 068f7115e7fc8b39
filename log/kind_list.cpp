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
