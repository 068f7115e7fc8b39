// The five data files of the EventStore, in the DataFolder.
//
// Every number is a signed 32-bit little-endian integer; entries are stored newest first.
//
//   DFeed.rvk   offset 0: feedCount; offset 4: feedTimes[0 .. feedCount-1]
//   TFeed.rvk   offset 0: feedDurations[0 .. feedCount-1] (seconds)   -- no header
//   BFeed.rvk   offset 0: feedBreasts[0 .. feedCount-1] (-1, 0, 1, 2)  -- no header
//   DPees.rvk   offset 0: peeCount;  offset 4: peeTimes[...]
//   DPoop.rvk   offset 0: poopCount; offset 4: poopTimes[...]
//
// Files are written in place from their start and never truncated, so bytes of an earlier,
// longer content may follow the entries; readers take exactly what the count calls for. Every
// file is opened (created when missing, also for reading), handled and closed before the next
// one is opened.
// A file operation that fails throws FileError and ends the operation at that step: files
// handled before it stay written, files after it are untouched.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "log/event_store.h"

namespace tovikka {

inline constexpr const char* kFallbackDataFolder = "\\Program Files\\Tovikka\\";

// The path cut after its last backslash, keeping it; empty when there is none.
std::string FolderOfPath(const std::string& path);
// The data folder for a program at `programPath`: its folder when that is longer than three
// characters and ends in a backslash, else kFallbackDataFolder.
std::string DataFolderForProgram(const std::string& programPath);
// Sets store.dataFolder from the running program's device path.
void ChooseDataFolder(EventStore& store);

// Writes a kind's files in place from memory. Only the change path calls these in the programs
// (log/change_path.h).
void SaveFeeds(EventStore& store);
void SavePees(EventStore& store);
void SavePoops(EventStore& store);
// SaveKind returns the hash of what it wrote, as KindFilesHash (log/view_record.h) gives it;
// WriteKind only writes.
std::uint64_t SaveKind(EventStore& store, EventKind kind);
void WriteKind(EventStore& store, EventKind kind);

// Reads the five files into a store that ResetStore has just cleared. A short file gives what
// is there: a value cut inside keeps its reset value in the bytes that are missing. A count
// outside 0 to 2000 is clamped into that range. A complete save journal of an earlier version
// stands in for the files of its kind, unless `withJournal` is false.
void LoadAll(EventStore& store, bool withJournal = true);
// A kind's files as they are now, read afresh (one read per file) and kept as their bytes;
// memory is not touched, so a read that fails (FileError) leaves it as it was. A short file
// gives what is there, as at a load.
class FreshKind {
 public:
  FreshKind(const EventStore& store, EventKind kind);

  // The entries, in a fresh list (ids 0).
  KindList List() const;
  // Whether memory holds the same entries (compared without building the list: most changes
  // find the files as this program left them).
  bool SameAsMemory(const EventStore& store) const;
  // The hash of the count and entries, as KindFilesHash (log/view_record.h) gives it for the
  // same entries in memory; bytes a short file lacks count with their reset values.
  std::uint64_t Hash() const;

 private:
  EventKind kind_;
  int count_ = 0;
  std::array<unsigned char, 4 + 4 * kStoreCapacity> times_;  // with the count
  std::array<unsigned char, 4 * kStoreCapacity> durations_;  // feeds only
  std::array<unsigned char, 4 * kStoreCapacity> breasts_;    // feeds only
};

// Deletes the five files in order; a file that is already missing counts as deleted.
void DeleteDataFiles(EventStore& store);

}  // namespace tovikka
