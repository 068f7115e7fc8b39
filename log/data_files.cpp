#include "log/data_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "log/data_paths.h"
#include "log/kind_bytes.h"
#include "log/kind_list.h"
#include "log/save_journal.h"
#include "sys/coding.h"
#include "sys/device_paths.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

// Gives the bytes from `got` to `wanted` that a short file did not hold the reset value's, byte
// for byte, so a value cut inside keeps its low-order bytes from the file.
void ResetMissingBytes(unsigned char* bytes, std::size_t got, std::size_t wanted,
                       std::int32_t resetValue) {
  if (got >= wanted) return;
  if (resetValue == 0) {
    std::memset(bytes + got, 0, wanted - got);
    return;
  }
  for (std::size_t at = got; at < wanted; ++at) {
    bytes[at] =
        static_cast<unsigned char>(static_cast<std::uint32_t>(resetValue) >> (8 * (at % 4)));
  }
}

// Reads `count` values; what the file does not hold keeps the bytes of `resetValue`.
template <typename Array>
void ReadValues(BinaryFile& file, Array& values, int count, std::int32_t resetValue) {
  std::array<unsigned char, 4 * kStoreCapacity> bytes;
  const std::size_t wanted = 4 * static_cast<std::size_t>(count);
  ResetMissingBytes(bytes.data(), file.Read(bytes.data(), wanted), wanted, resetValue);
  for (int i = 0; i < count; ++i) values[i] = DecodeFixed32(&bytes[4 * i]);
}

// Writes one file of a kind in place, from its start: a list file as its count at 0 and its
// times from 4, the others in one piece.
void WriteInPlace(EventStore& store, const FileInMemory& file) {
  auto out = store.files().OpenBinary(KeptDataFilePath(store, file.name), FileAccess::kWrite);
  out->Seek(0);
  if (file.hasCount) {
    out->Write(file.count, sizeof file.count);
    out->Seek(4);
  }
  out->Write(file.values, file.valuesSize);
  out->Close();
}

// Reads a list file into count and times; the count is clamped to the capacity.
void LoadTimes(const EventStore& store, const char* fileName, std::int32_t& count,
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

void LoadValues(const EventStore& store, const char* fileName, int count,
                std::array<std::int32_t, kStoreCapacity>& values, std::int32_t resetValue) {
  auto file = store.files().OpenBinary(DataFilePath(store, fileName), FileAccess::kRead);
  file->Seek(0);
  ReadValues(*file, values, count, resetValue);
  file->Close();
}

// Reads a kind's files into its slots, which hold their reset values.
void ReadKindInto(EventStore& into, const EventStore& from, EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      LoadTimes(from, kFeedTimesFile, into.feedCount, into.feedTimes);
      LoadValues(from, kFeedDurationsFile, into.feedCount, into.feedDurations, 0);
      LoadValues(from, kFeedBreastsFile, into.feedCount, into.feedBreasts, kBreastNone);
      break;
    case EventKind::kPee:
      LoadTimes(from, kPeeTimesFile, into.peeCount, into.peeTimes);
      break;
    case EventKind::kPoop:
      LoadTimes(from, kPoopTimesFile, into.poopCount, into.poopTimes);
      break;
  }
  const EventListRef list = ListOf(into, kind);
  for (int i = 0; i < list.count; ++i) list.ids[i] = into.NewEntryId();
}

void SaveKindInPlace(EventStore& store, const KindFilesInMemory& files) {
  for (int i = 0; i < files.fileCount; ++i)
    WriteInPlace(store, files.files[static_cast<std::size_t>(i)]);
}

}  // namespace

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

// The in-place rewrite. A save that a kill cuts halfway leaves the kind torn on disk; the event
// log holds the change, and the next change or load rebuilds the files from it
// (log/event_sync.h).
std::uint64_t SaveKind(EventStore& store, EventKind kind) {
  // Written and hashed from memory's own arrays: a save copies none of its kind's bytes.
  const KindFilesInMemory files = KindFilesOf(store, kind);
  SaveKindInPlace(store, files);
  return HashOfFiles(files);
}

void WriteKind(EventStore& store, EventKind kind) {
  SaveKindInPlace(store, KindFilesOf(store, kind));
}

void SaveFeeds(EventStore& store) { SaveKind(store, EventKind::kFeed); }
void SavePees(EventStore& store) { SaveKind(store, EventKind::kPee); }
void SavePoops(EventStore& store) { SaveKind(store, EventKind::kPoop); }

void LoadAll(EventStore& store, bool withJournal) {
  // A complete journal is the truth for its kind: a reader takes the kind from it, without
  // touching that kind's files (which the killed save may have left torn or which may not take
  // the journal's bytes), and leaves the rolling forward to the next change. It is read first,
  // so that a journal that cannot be read stops the load before any kind is changed.
  const std::optional<std::vector<FileBytes>> journal =
      withJournal ? ReadCompleteJournal(store) : std::nullopt;
  for (EventKind kind : kAllKinds) {
    if (!(journal && FactsOf(kind).files[0] == (*journal)[0].name)) {
      ReadKindInto(store, store, kind);
    } else {
      PutKindFileBytes(store, *journal);
    }
  }
}

namespace {

// Reads up to `size` bytes of a data file into `bytes`; returns how many it held.
std::size_t ReadFreshBytes(const EventStore& store, const char* name, unsigned char* bytes,
                           std::size_t size) {
  auto file = store.files().OpenBinary(KeptDataFilePath(store, name), FileAccess::kRead);
  file->Seek(0);
  const std::size_t got = file->Read(bytes, size);
  file->Close();
  return got;
}

// Reads up to `size` bytes of a data file into `bytes`; what a short file does not hold keeps
// its reset value, byte for byte (a value cut inside keeps its low-order bytes from the file).
void ReadFreshFile(const EventStore& store, const char* name, unsigned char* bytes,
                   std::size_t size, std::int32_t resetValue) {
  ResetMissingBytes(bytes, ReadFreshBytes(store, name, bytes, size), size, resetValue);
}

}  // namespace

FreshKind::FreshKind(const EventStore& store, EventKind kind) : kind_(kind) {
  // The list file in one read: whatever its count says, it cannot hold more than this. Of the
  // bytes a short file lacks, only those of the count and of the entries it calls for are ever
  // looked at, so only those get their reset value.
  const std::size_t got =
      ReadFreshBytes(store, FactsOf(kind).files[0], times_.data(), times_.size());
  ResetMissingBytes(times_.data(), got, 4, 0);
  count_ = std::clamp(DecodeFixed32(times_.data()), 0, kStoreCapacity);
  ResetMissingBytes(times_.data(), std::max<std::size_t>(got, 4),
                    4 + 4 * static_cast<std::size_t>(count_), 0);
  if (kind == EventKind::kFeed) {
    const std::size_t size = 4 * static_cast<std::size_t>(count_);
    ReadFreshFile(store, kFeedDurationsFile, durations_.data(), size, 0);
    ReadFreshFile(store, kFeedBreastsFile, breasts_.data(), size, kBreastNone);
  }
}

KindList FreshKind::List() const {
  KindList list(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i) list[i].time = DecodeFixed32(&times_[4 + 4 * i]);
  if (kind_ == EventKind::kFeed) {
    for (int i = 0; i < count_; ++i) {
      list[i].duration = DecodeFixed32(&durations_[4 * i]);
      list[i].breast = DecodeFixed32(&breasts_[4 * i]);
    }
  }
  return list;
}

bool FreshKind::SameAsMemory(const EventStore& store) const {
  if (count_ != CountOf(store, kind_)) return false;
  const auto count = static_cast<std::size_t>(count_);
  if (!SameFixed32(&times_[4], TimesOf(store, kind_).data(), count)) return false;
  return kind_ != EventKind::kFeed ||
         (SameFixed32(durations_.data(), store.feedDurations.data(), count) &&
          SameFixed32(breasts_.data(), store.feedBreasts.data(), count));
}

std::uint64_t FreshKind::Hash() const {
  // The same bytes as memory's, in the same files: its hash, as HashOfFiles gives it.
  KindFilesInMemory files;
  files.fileCount = kind_ == EventKind::kFeed ? 3 : 1;
  files.files[0].hasCount = true;
  std::copy(times_.begin(), times_.begin() + 4, files.files[0].count);
  files.files[0].values = &times_[4];
  files.files[1].values = durations_.data();
  files.files[2].values = breasts_.data();
  for (FileInMemory& file : files.files) file.valuesSize = 4 * static_cast<std::size_t>(count_);
  return HashOfFiles(files);
}

void DeleteDataFiles(EventStore& store) {
  for (const char* name :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
    store.files().Delete(DataFilePath(store, name));  // false (already missing) is fine
  }
}

}  // namespace tovikka
