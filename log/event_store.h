// The EventStore: every feed, pee and poop the parent recorded, newest first.
//
// Index 0 of each list is the most recent recording. The store keeps the order of recording and
// never sorts: when the clock was set back, a newer index can carry an older time, and the readers
// decide what such a span means. The store itself only holds the lists: every change reaches
// the files through the one change path (log/change_path.h), which appends it to the event log
// and saves it at once; nothing is written at exit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/kinds.h"
#include "log/stored_entry.h"
#include "sys/clock.h"

namespace tovikka {

class FileSystem;

struct EventLogState;

class EventStore {
 public:
  explicit EventStore(FileSystem& files);
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Insert at index 0 with the current time, dropping the entry at index 1999 of a full list.
  // A new feed has duration 0 and breast code 0. Memory only, as are the removals.
  void RecordFeedNow();
  void RecordPeeNow();
  void RecordPoopNow();

  // Remove the entry at `index`; an index outside the list does nothing.
  void RemoveFeedAt(int index);
  void RemovePeeAt(int index);
  void RemovePoopAt(int index);

  // The same, for code that treats the kinds alike (the history's Delete, tovikka-cli).
  void RecordNow(EventKind kind);
  void RemoveAt(EventKind kind, int index);

  // Counts 0, times 0, durations 0, breast codes -1. Neither saves nor deletes files.
  void ResetStore();

  FileSystem& files() const { return *files_; }

  // The fields; readers use them directly. Only the first `count` slots of a list are entries.
  std::int32_t feedCount = 0;
  std::int32_t peeCount = 0;
  std::int32_t poopCount = 0;
  std::array<Timestamp, kStoreCapacity> feedTimes{};
  std::array<Timestamp, kStoreCapacity> peeTimes{};
  std::array<Timestamp, kStoreCapacity> poopTimes{};
  std::array<std::int32_t, kStoreCapacity> feedDurations{};  // seconds; 0 = no end recorded
  std::array<BreastSide, kStoreCapacity> feedBreasts{};

  // The folder of the data files, ending in a backslash; set before the first load.
  std::string dataFolder;

  // Entry handles, moved with their entries (see EntryId).
  std::array<EntryId, kStoreCapacity> feedIds{};
  std::array<EntryId, kStoreCapacity> peeIds{};
  std::array<EntryId, kStoreCapacity> poopIds{};
  EntryId NewEntryId() { return ++lastEntryId_; }

  // What this program knows of the data folder's event logs (log/event_sync.h).
  EventLogState& events() const { return *events_; }

 private:
  FileSystem* files_;
  EntryId lastEntryId_ = 0;
  std::unique_ptr<EventLogState> events_;
};

// The count, times and ids of one kind, for code that treats the kinds alike.
struct EventListRef {
  std::int32_t& count;
  std::array<Timestamp, kStoreCapacity>& times;
  std::array<EntryId, kStoreCapacity>& ids;
};
EventListRef ListOf(EventStore& store, EventKind kind);
std::int32_t CountOf(const EventStore& store, EventKind kind);
const std::array<Timestamp, kStoreCapacity>& TimesOf(const EventStore& store, EventKind kind);

// The device path of a file in the store's data folder.
inline std::string DataFilePath(const EventStore& store, const char* fileName) {
  return store.dataFolder + fileName;
}

}  // namespace tovikka
