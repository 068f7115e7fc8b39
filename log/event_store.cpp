/*
 * Keeps each list as parallel arrays in which one index means one entry. Recording opens slot 0 by
 * shifting the arrays, removing closes the gap the same way, and an array left out of a shift
 * would pair an entry with another's data. The calls by kind forward to these, and ListOf hands
 * out references into the store, so writing through them changes it.
 */
#include "log/event_store.h"

#include "log/event_sync.h"

namespace tovikka {
namespace {

// Moves slots [0, n-2] one place toward the end, from the back, so nothing is overwritten first.
template <typename Array>
void ShiftDown(Array& values, int n) {
  // n is the new count: for 3, slot 1 goes to 2 and 0 to 1. In a full list the last entry is
  // overwritten.
  for (int i = n - 1; i > 0; --i) values[i] = values[i - 1];
}

// Moves slots [index+1, count-1] one place toward the front, from the front.
template <typename Array>
void ShiftUp(Array& values, int index, int count) {
  // The last slot keeps its old value; only the lowered count takes it out of the list.
  for (int i = index; i < count - 1; ++i) values[i] = values[i + 1];
}

int GrownCount(int count) { return count + 1 > kStoreCapacity ? kStoreCapacity : count + 1; }

}  // namespace

EventStore::EventStore(FileSystem& files)
    : files_(&files), events_(std::make_unique<EventLogState>()) {
  // Needs events_, which the initializers have made by now; also sets the breast codes to
  // kBreastNone.
  ResetStore();
}

// Defined here, where EventLogState is complete, as the unique_ptr must delete one.
EventStore::~EventStore() = default;

void EventStore::RecordFeedNow() {
  const int n = GrownCount(feedCount);
  feedCount = n;
  ShiftDown(feedTimes, n);
  ShiftDown(feedDurations, n);
  ShiftDown(feedBreasts, n);
  ShiftDown(feedIds, n);
  feedTimes[0] = CurrentTime();
  feedDurations[0] = 0;
  feedBreasts[0] = kBreastBoth;
  feedIds[0] = NewEntryId();
}

void EventStore::RecordPeeNow() {
  const int n = GrownCount(peeCount);
  peeCount = n;
  ShiftDown(peeTimes, n);
  ShiftDown(peeIds, n);
  peeTimes[0] = CurrentTime();
  peeIds[0] = NewEntryId();
}

void EventStore::RecordPoopNow() {
  const int n = GrownCount(poopCount);
  poopCount = n;
  ShiftDown(poopTimes, n);
  ShiftDown(poopIds, n);
  poopTimes[0] = CurrentTime();
  poopIds[0] = NewEntryId();
}

void EventStore::RemoveFeedAt(int index) {
  // ShiftUp checks nothing itself; a negative index would write before the array.
  if (index < 0 || index >= feedCount) return;
  ShiftUp(feedTimes, index, feedCount);
  ShiftUp(feedDurations, index, feedCount);
  ShiftUp(feedBreasts, index, feedCount);
  ShiftUp(feedIds, index, feedCount);
  // Lowered last, since the shifts need the old count.
  feedCount = feedCount - 1;
}

void EventStore::RemovePeeAt(int index) {
  if (index < 0 || index >= peeCount) return;
  ShiftUp(peeTimes, index, peeCount);
  ShiftUp(peeIds, index, peeCount);
  peeCount = peeCount - 1;
}

void EventStore::RemovePoopAt(int index) {
  if (index < 0 || index >= poopCount) return;
  ShiftUp(poopTimes, index, poopCount);
  ShiftUp(poopIds, index, poopCount);
  poopCount = poopCount - 1;
}

void EventStore::RecordNow(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return RecordFeedNow();
    case EventKind::kPee:
      return RecordPeeNow();
    case EventKind::kPoop:
      return RecordPoopNow();
  }
}

void EventStore::RemoveAt(EventKind kind, int index) {
  switch (kind) {
    case EventKind::kFeed:
      return RemoveFeedAt(index);
    case EventKind::kPee:
      return RemovePeeAt(index);
    case EventKind::kPoop:
      return RemovePoopAt(index);
  }
}

// lastEntryId_ runs on, so ids handed out before a reset are not given again.
void EventStore::ResetStore() {
  // What the change path kept of the lists (their hashes) is of lists that are gone.
  events_->memoryHash = {};
  feedCount = 0;
  peeCount = 0;
  poopCount = 0;
  feedTimes.fill(0);
  peeTimes.fill(0);
  poopTimes.fill(0);
  feedDurations.fill(0);
  feedBreasts.fill(kBreastNone);
  feedIds.fill(0);
  peeIds.fill(0);
  poopIds.fill(0);
}

EventListRef ListOf(EventStore& store, EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return {store.feedCount, store.feedTimes, store.feedIds};
    case EventKind::kPee:
      return {store.peeCount, store.peeTimes, store.peeIds};
    case EventKind::kPoop:
      break;
  }
  return {store.poopCount, store.poopTimes, store.poopIds};
}

std::int32_t CountOf(const EventStore& store, EventKind kind) {
  return ListOf(const_cast<EventStore&>(store), kind).count;
}

const std::array<Timestamp, kStoreCapacity>& TimesOf(const EventStore& store, EventKind kind) {
  // The reference outlives the temporary EventListRef, because it names the store's own array.
  return ListOf(const_cast<EventStore&>(store), kind).times;
}

}  // namespace tovikka
