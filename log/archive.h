// The archive: every entry that a full list (kStoreCapacity entries) dropped to make room for a
// new one, so the whole record outlives the lists.
//
// "tovikka-archive.tsv" in the data folder, UTF-8, one line per dropped entry, oldest first,
// only ever appended to:
//
//   KIND<TAB>SECONDS<TAB>DURATION<TAB>BREAST<LF>
//
// KIND is feed, pee or poop; SECONDS the stored time as a decimal int32; for a feed DURATION is
// its stored duration and BREAST is both, right, left or the stored code as a number when it is
// none of those; both are empty for a pee or a poop ("pee\t1078821000\t\t\n").
//
// The archive is written from the events (log/event_sync.h): an entry goes there once, when
// the event that archives it is in the log, whatever its value, so twins are both kept and no
// entry is in a list and the archive at once. Lines are appended with one write call under the
// folder lock. A last line without its LF (cut by a crash) is ignored by readers, and the next
// append starts a new line after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/event_store.h"

namespace tovikka {

inline constexpr const char* kArchiveFile = "tovikka-archive.tsv";

// One entry with its kind and values, wherever it is kept (a list slot or an archive line): a
// StoredEntry (log/stored_entry.h) that carries its kind and no id. A pee or a poop has duration
// 0 and breast kBreastNone.
struct KindEntry {
  EventKind kind = EventKind::kPee;
  Timestamp time = 0;
  std::int32_t duration = 0;
  BreastSide breast = kBreastNone;
  friend bool operator==(const KindEntry&, const KindEntry&) = default;
};

// Entry `i` of `kind`'s list.
KindEntry KindEntryAt(const EventStore& store, EventKind kind, std::int32_t i);
inline KindEntry WithKind(EventKind kind, const StoredEntry& entry) {
  return KindEntry{kind, entry.time, entry.duration, entry.breast};
}

// The line of `entry`, ending in its LF.
std::string ArchiveLine(const KindEntry& entry);
// The entry of one line given without its LF; nullopt for a line that is not well formed.
std::optional<KindEntry> ParseArchiveLine(std::string_view line);

// The device path of the archive beside the data files.
std::string ArchivePath(const EventStore& store);

// Appends the lines of `entries` in one write and returns the archive's size after it; with no
// entries, creates nothing and returns the size (0 without an archive). Only the change path
// calls it, under the folder's lock. Throws FileError.
std::uint64_t AppendArchiveLines(EventStore& store, const std::vector<KindEntry>& entries);
// Cuts the archive back to `size` bytes when it is longer (lines that a cut save of ours
// appended before the view that names them was saved). Throws FileError.
void TruncateArchive(EventStore& store, std::uint64_t size);

struct ArchiveContents {
  std::vector<KindEntry> entries;  // oldest first, as in the file
  std::int64_t skippedLines = 0;   // damaged lines, and a last line without its LF
};

// Every readable line of the archive; no archive gives no entries. Creates nothing. Throws
// FileError when the archive is there but cannot be read.
ArchiveContents ReadArchive(const EventStore& store);

// Deletes the archive; false when there was none. Throws FileError.
bool DeleteArchive(EventStore& store);

}  // namespace tovikka
