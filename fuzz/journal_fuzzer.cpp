// Fuzz target: the recovery of a save journal. A journal of random bytes, or one encoded from
// random files and then changed or cut, lies beside random data files; a load reads the folder
// (a journal that decodes stands in for its kind's files) and a record through the change path
// recovers it (rolls a journal that decodes forward, leaves the other kinds' files alone). Never
// a crash, never a kind longer than its capacity, and the record reads back as memory holds it.
//
// Input:
//   offset 0   what the journal is: 0 the bytes that follow the data files, as they are; 1 a
//              journal encoded from the files given there; 2 that, with one byte changed;
//              3 that, cut short
//   offset 1   16-bit position of the changed byte or length of the cut (modulo the size)
//   offset 3   five 16-bit lengths (DFeed, TFeed, BFeed, DPees, DPoop; 0xffff: missing), then
//              the files' bytes
//   then       mode 0: the journal's bytes. Otherwise: which files (0 feeds, 1 pees, 2 poops, 3
//              the pee file under the name of another), a 16-bit count (values above 2000 stay
//              in the journal as they are), then the values, 4 bytes each, as far as they go
//              (the durations and breasts of feeds follow the times)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fresh_store.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/save_journal.h"
#include "sys/clock.h"
#include "sys/coding.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

using Bytes = MemoryFileSystem::Bytes;
constexpr std::uint16_t kMissing = 0xffff;
const char* const kDataFiles[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile,
                                  kPeeTimesFile, kPoopTimesFile};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Take16() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  Bytes Take(std::size_t n) {
    n = std::min(n, size_ - at_);
    Bytes bytes(data_ + at_, data_ + at_ + n);
    at_ += n;
    return bytes;
  }
  Bytes Rest() { return Take(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string PathOf(const std::string& name) { return std::string(kFallbackDataFolder) + name; }

// The files of a journal as a save of one kind would write them, from the input.
std::vector<JournalFile> JournalFiles(Reader& in) {
  const std::uint8_t which = in.Byte() % 4;
  const std::uint16_t count = in.Take16();
  const int stored = std::min<int>(count, kStoreCapacity);
  Bytes list(4);
  EncodeFixed32(list.data(), count);
  const Bytes times = in.Take(4 * static_cast<std::size_t>(stored));
  list.insert(list.end(), times.begin(), times.end());
  switch (which) {
    case 0: {
      const Bytes durations = in.Take(4 * static_cast<std::size_t>(stored));
      const Bytes breasts = in.Take(4 * static_cast<std::size_t>(stored));
      return {{kFeedTimesFile, list}, {kFeedDurationsFile, durations}, {kFeedBreastsFile, breasts}};
    }
    case 1:
      return {{kPeeTimesFile, list}};
    case 2:
      return {{kPoopTimesFile, list}};
    default:
      return {{kFeedDurationsFile, list}};
  }
}

Bytes Journal(Reader& in, std::uint8_t mode, std::uint16_t where) {
  if (mode == 0) return in.Rest();
  Bytes journal = EncodeJournal(JournalFiles(in));
  if (mode == 2) journal[where % journal.size()] ^= static_cast<unsigned char>(1 + (where >> 8));
  if (mode == 3) journal.resize(where % journal.size());
  return journal;
}

// The stores' storage, which lives from one input to the next; the folder and both stores are
// made anew for each input (fuzz/fresh_store.h).
struct Harness {
  std::optional<EventStore> store;
  std::optional<EventStore> reread;
};

Harness& TheHarness() {
  static Harness* harness = new Harness;
  return *harness;
}

void CheckCounts(const EventStore& store) {
  for (std::int32_t count : {store.feedCount, store.peeCount, store.poopCount}) {
    if (count < 0 || count > kStoreCapacity) __builtin_trap();
  }
}

// The first `count` values of a kind's lists in the store, as the bytes a file would hold.
Bytes StoredBytes(const EventStore& store, const std::string& name) {
  const auto values = [&](const auto& array, std::int32_t count, bool withCount) {
    const std::size_t start = withCount ? 4 : 0;
    Bytes bytes(start + 4 * static_cast<std::size_t>(count));
    if (withCount) EncodeFixed32(bytes.data(), count);
    for (std::int32_t i = 0; i < count; ++i) EncodeFixed32(&bytes[start + 4 * i], array[i]);
    return bytes;
  };
  if (name == kFeedTimesFile) return values(store.feedTimes, store.feedCount, true);
  if (name == kFeedDurationsFile) return values(store.feedDurations, store.feedCount, false);
  if (name == kFeedBreastsFile) return values(store.feedBreasts, store.feedCount, false);
  if (name == kPeeTimesFile) return values(store.peeTimes, store.peeCount, true);
  return values(store.poopTimes, store.poopCount, true);
}

std::vector<const char*> FilesOf(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile};
    case EventKind::kPee:
      return {kPeeTimesFile};
    case EventKind::kPoop:
      return {kPoopTimesFile};
  }
  return {};
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tovikka::SetTimeSourceForTesting([] { return tovikka::Timestamp{1'078'000'000}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  Harness& h = TheHarness();
  SharedMemoryFileSystem files;
  Reader in(data, size);
  const std::uint8_t mode = in.Byte() % 4;
  const std::uint16_t where = in.Take16();
  std::uint16_t lengths[5];
  for (std::uint16_t& length : lengths) length = in.Take16();
  for (int i = 0; i < 5; ++i) {
    if (lengths[i] != kMissing) files.SetContents(PathOf(kDataFiles[i]), in.Take(lengths[i]));
  }
  const Bytes journal = Journal(in, mode, where);
  files.SetContents(PathOf(kSaveJournalFile), journal);
  const auto before = files.files();
  const std::optional<std::vector<JournalFile>> complete =
      DecodeJournal(journal.data(), journal.size());

  // A reader changes no file: a complete journal stands in for its kind's files.
  const FreshStore fresh(h.store, files);
  EventStore& store = *fresh;
  LoadStore(store);
  CheckCounts(store);
  for (const auto& [path, bytes] : before) {
    if (files.Contents(path) != bytes) __builtin_trap();
  }
  if (complete) {
    for (const JournalFile& file : *complete) {
      if (StoredBytes(store, file.name) != file.bytes) __builtin_trap();
    }
  }

  // The next change rolls it forward (each file then starts with the journal's bytes) or, when
  // it is none, leaves every data file as it was; then saves through the journal, which reads
  // back as memory holds it and leaves no journal pending.
  const auto kind = static_cast<EventKind>(where % 3);
  RecordThroughChangePath(store, kind);
  CheckCounts(store);
  if (complete) {
    for (const JournalFile& file : *complete) {
      const Bytes now = files.Contents(PathOf(file.name));
      if (now.size() < file.bytes.size()) __builtin_trap();
    }
  }
  for (const char* name : kDataFiles) {
    bool ofKind = false;
    for (const char* own : FilesOf(kind)) ofKind |= std::string(own) == name;
    const bool journaled =
        complete && std::any_of(complete->begin(), complete->end(),
                                [&](const JournalFile& file) { return file.name == name; });
    auto it = before.find(PathOf(name));
    if (!ofKind && !journaled && it != before.end() && files.Contents(PathOf(name)) != it->second)
      __builtin_trap();
  }
  // The first change of a folder from before rolls an earlier version's journal forward.
  if (ReadCompleteJournal(store).has_value()) __builtin_trap();
  const FreshStore freshReread(h.reread, files);
  EventStore& reread = *freshReread;
  LoadStore(reread);
  for (const char* name : FilesOf(kind)) {
    if (StoredBytes(store, name) != StoredBytes(reread, name)) __builtin_trap();
  }
  return 0;
}
