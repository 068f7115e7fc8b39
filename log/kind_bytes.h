// The bytes of a kind's files, encoded and decoded in one place: the save writes them in place,
// the save journal keeps a copy of them, and a reader takes a kind from a journal's copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/event_store.h"

namespace tovikka {

// One data file's complete new content, from offset 0.
struct FileBytes {
  std::string name;  // one of the five data file names
  std::vector<unsigned char> bytes;
};

// The bytes that a save of `kind` writes into its files, in the order it writes them: the count
// and the times; for feeds also the durations and the breast codes.
std::vector<FileBytes> KindFileBytes(const EventStore& store, EventKind kind);

// The hash of a kind's files as KindFileBytes gives them (sys/hash64.h): what tovikka.view
// keeps of them, and what FreshKind::Hash gives for the same entries read back.
std::uint64_t HashOfFileBytes(const std::vector<FileBytes>& files);

// Puts a kind's files' contents, as KindFileBytes gives them, into memory; the kind is the one
// the first file name belongs to. Entries get new ids. Returns false (memory untouched) when the
// names are not those of one kind.
bool PutKindFileBytes(EventStore& store, const std::vector<FileBytes>& files);

}  // namespace tovikka
