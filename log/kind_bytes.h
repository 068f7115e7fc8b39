// The bytes of a kind's files, encoded and decoded in one place: the save writes them in place,
// the save journal keeps a copy of them, and a reader takes a kind from a journal's copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/event_store.h"
#include "sys/hash64.h"

namespace tovikka {

// One data file's complete new content, from offset 0.
struct FileBytes {
  std::string name;  // one of the five data file names
  std::vector<unsigned char> bytes;
};

// The bytes that a save of `kind` writes into its files, in the order it writes them: the count
// and the times; for feeds also the durations and the breast codes.
std::vector<FileBytes> KindFileBytes(const EventStore& store, EventKind kind);

// One data file's new content as it lies in memory: for a list file its count, then its values,
// which on a little-endian machine are the store's own array (no copy is made for a save).
struct FileInMemory {
  const char* name = nullptr;
  bool hasCount = false;
  unsigned char count[4] = {};
  const unsigned char* values = nullptr;
  std::size_t valuesSize = 0;
  std::vector<unsigned char> encoded;  // the values' bytes, where the machine's order differs
};

// The files of a kind as KindFileBytes gives them, in the same order, pointing into `store`:
// valid while the store's lists stay as they are.
struct KindFilesInMemory {
  int fileCount = 0;
  std::array<FileInMemory, 3> files;
};
KindFilesInMemory KindFilesOf(const EventStore& store, EventKind kind);

// The hash of a kind's files, as tovikka.view keeps it: the Hash64List sum (sys/hash64.h) of
// each file's values, folded with the count. It covers what a save writes (count and entries,
// not stale tails), and FreshKind::Hash gives the same for the same entries read back.
std::uint64_t HashOfFiles(const KindFilesInMemory& files);

// HashOfFiles of memory's lists of a kind, kept up to date through a record (one entry in front,
// the oldest of a full list cut) instead of computed anew.
class KindHash {
 public:
  // In full, from memory's lists as they are now.
  static KindHash Of(const EventStore& store, EventKind kind);

  // The count of the lists it is the hash of.
  std::int32_t count() const { return count_; }
  std::uint64_t Value() const;

  // Records into memory as EventStore::RecordNow does and brings the hash, which must be that of
  // memory's lists before, up to date with it.
  void RecordNow(EventStore& store);

 private:
  KindHash(EventKind kind, std::int32_t count, int lists);

  EventKind kind_;
  std::int32_t count_;
  int listCount_;
  std::array<Hash64List, 3> lists_;  // times, then for feeds durations and breasts
};

// Puts a kind's files' contents, as KindFileBytes gives them, into memory; the kind is the one
// the first file name belongs to. Entries get new ids. Returns false (memory untouched) when the
// names are not those of one kind.
bool PutKindFileBytes(EventStore& store, const std::vector<FileBytes>& files);

}  // namespace tovikka
