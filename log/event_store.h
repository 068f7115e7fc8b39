// The EventStore: every feed, pee and poop the parent recorded, newest first.
//
// Index 0 of each list is the most recent recording. The store keeps the order of recording and
// never sorts: when the clock was set back, a newer index can carry an older time, and the readers
// decide what such a span means. Every change is saved at once (log/data_files.h); nothing is
// written at exit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sys/clock.h"

namespace tovikka {

class FileSystem;

inline constexpr int kStoreCapacity = 2000;

// The breast code stored per feed.
using BreastSide = std::int32_t;
inline constexpr BreastSide kBreastNone = -1;  // the value of a reset slot
inline constexpr BreastSide kBreastBoth = 0;
inline constexpr BreastSide kBreastRight = 1;
inline constexpr BreastSide kBreastLeft = 2;

enum class EventKind { kFeed, kPee, kPoop };

// In memory only: a number given to each entry when it is recorded or loaded, which moves with
// the entry. It tells "the entry the last tap made" from another entry with the same time.
using EntryId = std::uint64_t;

// What a store knows of one kind's files on disk. The loads and saves of log/data_files.h keep
// it, so that a program sharing the data folder with another can tell the other's changes from
// its own (log/store_sync.h).
struct KindFilesState {
  // The stamp of the kind's files right after this store last read or wrote them; empty before
  // that, and always on a file system that cannot stamp files.
  std::optional<std::uint64_t> stamp;
  // Set from the start of a save (or of deleting the files) until the save completes: memory
  // holds what the files may not, so memory wins over the files.
  bool unsaved = false;
};

class EventStore {
 public:
  explicit EventStore(FileSystem& files);
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Insert at index 0 with the current time, dropping the entry at index 1999 of a full list,
  // then save the kind. A new feed has duration 0 and breast code 0.
  void RecordFeedNow();
  void RecordPeeNow();
  void RecordPoopNow();

  // Remove the entry at `index` and save the kind; an index outside the list does nothing and
  // saves nothing.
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

  // Entry identities, moved with their entries (see EntryId).
  std::array<EntryId, kStoreCapacity> feedIds{};
  std::array<EntryId, kStoreCapacity> peeIds{};
  std::array<EntryId, kStoreCapacity> poopIds{};
  EntryId NewEntryId() { return ++lastEntryId_; }

  // Per kind, indexed by EventKind.
  std::array<KindFilesState, 3> filesState{};
  KindFilesState& FilesState(EventKind kind) { return filesState[static_cast<int>(kind)]; }

 private:
  FileSystem* files_;
  EntryId lastEntryId_ = 0;
};

// The count, times and ids of one kind, for code that treats the kinds alike.
struct EventListRef {
  std::int32_t& count;
  std::array<Timestamp, kStoreCapacity>& times;
  std::array<EntryId, kStoreCapacity>& ids;
};
EventListRef ListOf(EventStore& store, EventKind kind);
// "feed", "pee" or "poop": the word tovikka-cli takes for a kind.
const char* KindName(EventKind kind);
std::int32_t CountOf(const EventStore& store, EventKind kind);
const std::array<Timestamp, kStoreCapacity>& TimesOf(const EventStore& store, EventKind kind);

}  // namespace tovikka
