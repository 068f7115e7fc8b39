#include "log/data_files.h"

#include <algorithm>

#include "log/coding.h"
#include "log/save_journal.h"
#include "sys/device_paths.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

// The bytes of one list, encoded on the stack: nothing is allocated per save.
using ListBytes = std::array<unsigned char, 4 * kStoreCapacity>;

template <typename Array>
void WriteValues(BinaryFile& file, const Array& values, int count) {
  ListBytes bytes;
  for (int i = 0; i < count; ++i) EncodeFixed32(&bytes[4 * i], values[i]);
  file.Write(bytes.data(), 4 * static_cast<std::size_t>(count));
}

// Reads `count` values; what the file does not hold keeps the bytes of `resetValue`.
template <typename Array>
void ReadValues(BinaryFile& file, Array& values, int count, std::int32_t resetValue) {
  ListBytes bytes;
  for (int i = 0; i < count; ++i) EncodeFixed32(&bytes[4 * i], resetValue);
  file.Read(bytes.data(), 4 * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values[i] = DecodeFixed32(&bytes[4 * i]);
}

// Writes a list file: the count at 0, the times from 4.
void SaveTimes(EventStore& store, const char* fileName, int count,
               const std::array<Timestamp, kStoreCapacity>& times) {
  auto file = store.files().OpenBinary(DataFilePath(store, fileName), FileAccess::kWrite);
  unsigned char header[4];
  EncodeFixed32(header, count);
  file->Seek(0);
  file->Write(header, sizeof header);
  file->Seek(4);
  WriteValues(*file, times, count);
  file->Close();
}

void SaveValues(EventStore& store, const char* fileName, int count,
                const std::array<std::int32_t, kStoreCapacity>& values) {
  auto file = store.files().OpenBinary(DataFilePath(store, fileName), FileAccess::kWrite);
  file->Seek(0);
  WriteValues(*file, values, count);
  file->Close();
}

// Reads a list file into count and times; returns the count, clamped to the capacity.
void LoadTimes(EventStore& store, const char* fileName, std::int32_t& count,
               std::array<Timestamp, kStoreCapacity>& times) {
  auto file = store.files().OpenBinary(DataFilePath(store, fileName), FileAccess::kRead);
  unsigned char header[4];
  EncodeFixed32(header, 0);
  file->Seek(0);
  file->Read(header, sizeof header);
  // A count outside the capacity cannot come from this program; clamping keeps every read
  // inside the arrays and loads whatever entries the file does hold.
  count = std::clamp(DecodeFixed32(header), 0, kStoreCapacity);
  file->Seek(4);
  ReadValues(*file, times, count, 0);
  file->Close();
}

void LoadValues(EventStore& store, const char* fileName, int count,
                std::array<std::int32_t, kStoreCapacity>& values, std::int32_t resetValue) {
  auto file = store.files().OpenBinary(DataFilePath(store, fileName), FileAccess::kRead);
  file->Seek(0);
  ReadValues(*file, values, count, resetValue);
  file->Close();
}

void AssignIds(EventStore& store, std::array<EntryId, kStoreCapacity>& ids, int count) {
  for (int i = 0; i < count; ++i) ids[i] = store.NewEntryId();
}

void LoadFeeds(EventStore& store) {
  LoadTimes(store, kFeedTimesFile, store.feedCount, store.feedTimes);
  LoadValues(store, kFeedDurationsFile, store.feedCount, store.feedDurations, 0);
  LoadValues(store, kFeedBreastsFile, store.feedCount, store.feedBreasts, kBreastNone);
  AssignIds(store, store.feedIds, store.feedCount);
  NoteKindRead(store, EventKind::kFeed);
}

void LoadPees(EventStore& store) {
  LoadTimes(store, kPeeTimesFile, store.peeCount, store.peeTimes);
  AssignIds(store, store.peeIds, store.peeCount);
  NoteKindRead(store, EventKind::kPee);
}

void LoadPoops(EventStore& store) {
  LoadTimes(store, kPoopTimesFile, store.poopCount, store.poopTimes);
  AssignIds(store, store.poopIds, store.poopCount);
  NoteKindRead(store, EventKind::kPoop);
}

}  // namespace

std::string DataFilePath(const EventStore& store, const char* fileName) {
  return store.dataFolder + fileName;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DataFolderForProgram(const std::string& programPath) {
  const std::string folder = FolderOfPath(programPath);
  if (!folder.empty() && folder.size() > 3 && folder.back() == '\\') return folder;
  return kFallbackDataFolder;
}

void ChooseDataFolder(EventStore& store) {
  store.dataFolder = DataFolderForProgram(ProgramDevicePath());
}

// On files that other programs share, each save goes through the save journal, so a program
// killed halfway leaves the kind whole (log/save_journal.h); elsewhere it is the plain rewrite.
void SaveFeeds(EventStore& store) {
  JournaledSave save(store, EventKind::kFeed);
  SaveTimes(store, kFeedTimesFile, store.feedCount, store.feedTimes);
  SaveValues(store, kFeedDurationsFile, store.feedCount, store.feedDurations);
  SaveValues(store, kFeedBreastsFile, store.feedCount, store.feedBreasts);
  save.Completed();
}

void SavePees(EventStore& store) {
  JournaledSave save(store, EventKind::kPee);
  SaveTimes(store, kPeeTimesFile, store.peeCount, store.peeTimes);
  save.Completed();
}

void SavePoops(EventStore& store) {
  JournaledSave save(store, EventKind::kPoop);
  SaveTimes(store, kPoopTimesFile, store.poopCount, store.poopTimes);
  save.Completed();
}

void SaveKind(EventStore& store, EventKind kind) {
  switch (kind) {
    case EventKind::kFeed: return SaveFeeds(store);
    case EventKind::kPee: return SavePees(store);
    case EventKind::kPoop: return SavePoops(store);
  }
}

void LoadAll(EventStore& store) {
  RecoverSaveJournal(store);
  LoadFeeds(store);
  LoadPees(store);
  LoadPoops(store);
}

void ReloadKind(EventStore& store, EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      store.feedCount = 0;
      store.feedTimes.fill(0);
      store.feedDurations.fill(0);
      store.feedBreasts.fill(kBreastNone);
      store.feedIds.fill(0);
      return LoadFeeds(store);
    case EventKind::kPee:
      store.peeCount = 0;
      store.peeTimes.fill(0);
      store.peeIds.fill(0);
      return LoadPees(store);
    case EventKind::kPoop:
      store.poopCount = 0;
      store.poopTimes.fill(0);
      store.poopIds.fill(0);
      return LoadPoops(store);
  }
}

void DeleteDataFiles(EventStore& store) {
  // From here until each kind is saved again, the files lack what memory holds.
  for (KindFilesState& state : store.filesState) state.unsaved = true;
  for (const char* name :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
    store.files().Delete(DataFilePath(store, name));  // false (already missing) is fine
  }
}

}  // namespace tovikka
