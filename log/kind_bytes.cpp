/*
 * Turns the lists of one kind of event into the bytes of its files and back, and hashes them.
 * KindFileBytes makes owned copies, while KindFilesOf describes the same files, where possible by
 * pointing into the store. Both hash paths start from KindFilesOf and end in FoldKindHash, so a
 * full pass and a hash kept up to date through records come to the same value. PutKindFileBytes
 * goes the other way: it finds the kind from the file names, resets that list and then fills it.
 */
#include "log/kind_bytes.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "log/kind_list.h"
#include "sys/coding.h"
#include "sys/hash64.h"

namespace tovikka {
namespace {

template <typename Array>
std::vector<unsigned char> ValueBytes(const Array& values, int count, bool withCount) {
  // With three entries, a file with a count takes 4 * 3 + 4 = 16 bytes and one without takes 12.
  std::vector<unsigned char> bytes(4 * static_cast<std::size_t>(count) + (withCount ? 4 : 0));
  unsigned char* at = bytes.data();
  if (withCount) {
    EncodeFixed32(at, count);
    at += 4;
  }
  EncodeFixed32Run(at, values.data(), static_cast<std::size_t>(count));
  return bytes;
}

// Reads up to `count` values from `bytes`; the slots it does not reach keep their values.
template <typename Array>
void TakeValues(const std::vector<unsigned char>& bytes, std::size_t from, Array& values,
                int count) {
  for (int i = 0; i < count; ++i) {
    const std::size_t at = from + 4 * static_cast<std::size_t>(i);
    // A value cut off at the end is not read: with 10 bytes and `from` 4, the value at 4 fits, but
    // the one at 8 would need 12 bytes.
    if (at + 4 > bytes.size()) return;
    values[i] = DecodeFixed32(bytes.data() + at);
  }
}

std::optional<EventKind> KindOfFiles(const std::vector<FileBytes>& files) {
  for (const KindFacts& facts : kKindFacts) {
    // Comparing the sizes first keeps the loop below off the nullptr names that fill up the
    // table's shorter rows.
    if (files.size() != static_cast<std::size_t>(facts.fileCount)) continue;
    bool same = true;
    for (std::size_t i = 0; i < files.size(); ++i) same = same && files[i].name == facts.files[i];
    if (same) return facts.kind;
  }
  return std::nullopt;
}

}  // namespace

std::vector<FileBytes> KindFileBytes(const EventStore& store, EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return {{kFeedTimesFile, ValueBytes(store.feedTimes, store.feedCount, true)},
              {kFeedDurationsFile, ValueBytes(store.feedDurations, store.feedCount, false)},
              {kFeedBreastsFile, ValueBytes(store.feedBreasts, store.feedCount, false)}};
    case EventKind::kPee:
      return {{kPeeTimesFile, ValueBytes(store.peeTimes, store.peeCount, true)}};
    case EventKind::kPoop:
      break;
  }
  return {{kPoopTimesFile, ValueBytes(store.poopTimes, store.poopCount, true)}};
}

namespace {

// The result may borrow the array of `values`, so it must not outlive the store. In the other
// branch `values` points into the result's own `encoded`: moving the result keeps that pointer
// good, but a copy would still point into the source's buffer.
FileInMemory InMemory(const char* name, const std::array<std::int32_t, kStoreCapacity>& values,
                      int count, bool withCount) {
  FileInMemory file;
  file.name = name;
  file.hasCount = withCount;
  if (withCount) EncodeFixed32(file.count, count);
  file.valuesSize = 4 * static_cast<std::size_t>(count);
  // The files hold little-endian values, so on such a machine the array's memory already has the
  // file's bytes.
  if constexpr (std::endian::native == std::endian::little) {
    file.values = reinterpret_cast<const unsigned char*>(values.data());
  } else {
    file.encoded.resize(file.valuesSize);
    EncodeFixed32Run(file.encoded.data(), values.data(), static_cast<std::size_t>(count));
    file.values = file.encoded.data();
  }
  return file;
}

}  // namespace

KindFilesInMemory KindFilesOf(const EventStore& store, EventKind kind) {
  KindFilesInMemory files;
  switch (kind) {
    case EventKind::kFeed:
      files.fileCount = 3;
      files.files[0] = InMemory(kFeedTimesFile, store.feedTimes, store.feedCount, true);
      files.files[1] = InMemory(kFeedDurationsFile, store.feedDurations, store.feedCount, false);
      files.files[2] = InMemory(kFeedBreastsFile, store.feedBreasts, store.feedCount, false);
      break;
    case EventKind::kPee:
      files.fileCount = 1;
      files.files[0] = InMemory(kPeeTimesFile, store.peeTimes, store.peeCount, true);
      break;
    case EventKind::kPoop:
      files.fileCount = 1;
      files.files[0] = InMemory(kPoopTimesFile, store.poopTimes, store.poopCount, true);
      break;
  }
  return files;
}

namespace {

// The count, then each file's sum.
std::uint64_t FoldKindHash(std::int32_t count, const std::uint64_t* sums, int files) {
  std::uint64_t hash = Hash64MixWord(kHash64Start, static_cast<std::uint32_t>(count));
  for (int i = 0; i < files; ++i) hash = Hash64MixWord(hash, sums[i]);
  return hash;
}

std::int32_t CountOfFiles(const KindFilesInMemory& files) {
  return DecodeFixed32(files.files[0].count);
}

}  // namespace

std::uint64_t HashOfFiles(const KindFilesInMemory& files) {
  // The count as the file holds it, and the values it calls for (at most the capacity).
  const std::size_t count = files.files[0].valuesSize / 4;
  std::uint64_t sums[3] = {};
  for (int i = 0; i < files.fileCount; ++i) {
    // One count serves all files of the kind, because KindFilesOf sizes each of them from the same
    // store count.
    sums[i] = Hash64ValueSum(files.files[static_cast<std::size_t>(i)].values, count);
  }
  return FoldKindHash(CountOfFiles(files), sums, files.fileCount);
}

KindHash::KindHash(EventKind kind, std::int32_t count, int lists)
    : kind_(kind), count_(count), listCount_(lists) {}

KindHash KindHash::Of(const EventStore& store, EventKind kind) {
  const KindFilesInMemory files = KindFilesOf(store, kind);
  KindHash hash(kind, CountOfFiles(files), files.fileCount);
  for (int i = 0; i < files.fileCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    hash.lists_[at] = Hash64List::Of(files.files[at].values, static_cast<std::size_t>(hash.count_));
  }
  return hash;
}

std::uint64_t KindHash::Value() const {
  std::uint64_t sums[3] = {};
  // Sums past listCount_ stay 0 and are not folded in, just as in HashOfFiles.
  for (int i = 0; i < listCount_; ++i) sums[i] = lists_[static_cast<std::size_t>(i)].Value();
  return FoldKindHash(count_, sums, listCount_);
}

void KindHash::RecordNow(EventStore& store) {
  // Lists of another length than the hash's are not the ones it was made of.
  if (count_ != CountOf(store, kind_)) *this = Of(store, kind_);
  // What the record moves: on a full list the oldest value, which is cut.
  const bool full = count_ == kStoreCapacity;
  std::array<std::uint32_t, 3> last{};
  if (full) {
    // Must come before the store's record: `before` can point at the live arrays, where the record
    // overwrites the last slot. That slot is index 1999, at byte 7996.
    const KindFilesInMemory before = KindFilesOf(store, kind_);
    for (int i = 0; i < listCount_; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      last[at] = Hash64Value(before.files[at].values + 4 * (kStoreCapacity - 1));
    }
  }
  store.RecordNow(kind_);
  // Taken anew because the count and the sizes are fixed when the description is made.
  const KindFilesInMemory after = KindFilesOf(store, kind_);
  for (int i = 0; i < listCount_; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    lists_[at].Insert(Hash64Value(after.files[at].values));
    // The insertion moves the old last value from index 1999 to 2000, outside the list, so it is
    // replaced by 0 there.
    if (full) lists_[at].Set(kStoreCapacity, last[at], 0);
  }
  count_ = CountOfFiles(after);
}

bool PutKindFileBytes(EventStore& store, const std::vector<FileBytes>& files) {
  const std::optional<EventKind> kind = KindOfFiles(files);
  // Both checks come before the first change to the store, and the size check keeps the decoding
  // of the count within the bytes.
  if (!kind || files[0].bytes.size() < 4) return false;
  // The count comes from the file and bounds the writes into fixed arrays: 2500 becomes 2000, and
  // -3 becomes 0.
  const int count = std::clamp(DecodeFixed32(files[0].bytes.data()), 0, kStoreCapacity);
  // Resets all slots first, so that those a short file does not reach hold 0, or kBreastNone for
  // the breast codes, instead of values from the former list. It also sets the count to 0, so the
  // new one is stored after it.
  SetKindList(store, *kind, KindList());
  EventListRef list = ListOf(store, *kind);
  list.count = count;
  TakeValues(files[0].bytes, 4, list.times, count);
  if (*kind == EventKind::kFeed) {
    TakeValues(files[1].bytes, 0, store.feedDurations, count);
    TakeValues(files[2].bytes, 0, store.feedBreasts, count);
  }
  for (int i = 0; i < count; ++i) list.ids[i] = store.NewEntryId();
  return true;
}

}  // namespace tovikka
