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
//
// A line of the format has at most kArchiveLineLimit bytes; any longer run is damage, and a
// reader goes over a damaged run once, keeping no more of it than a line. Readers take the
// archive as a snapshot (ArchiveSnapshot): opened and measured under the folder's shared lock,
// read after the lock is let go, so no writer waits for a reader's parse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/event_store.h"
#include "sys/file_system.h"

namespace tovikka {

inline constexpr const char* kArchiveFile = "tovikka-archive.tsv";

// The longest line that the format allows, with its LF, and some room: the longest real one,
// "feed\t-2147483648\t-2147483648\t-2147483648\n", has 41 bytes.
inline constexpr std::size_t kArchiveLineLimit = 64;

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
// Replaces the archive by the lines of `entries` (a new file renamed over it) and returns its
// size. Under the folder's lock. Throws FileError.
std::uint64_t RewriteArchive(EventStore& store, const std::vector<KindEntry>& entries);
// Whether the last line of the archive's first `size` bytes is `entry`'s. Throws FileError.
bool ArchiveEndsWith(const EventStore& store, std::uint64_t size, const KindEntry& entry);
// Cuts the archive back to `size` bytes when it is longer (lines that a cut save of ours
// appended before the view that names them was saved). Throws FileError.
void TruncateArchive(EventStore& store, std::uint64_t size);

// The archive as it was when it was opened: its open file and the size it had then. The archive
// is only ever appended to under the lock, so its first size() bytes stay what they were, and a
// clear that removes it, or a rewrite renamed over it, leaves this snapshot the file it opened.
// Reading it needs no lock.
class ArchiveSnapshot {
 public:
  // No archive: no entries.
  ArchiveSnapshot() = default;
  ArchiveSnapshot(std::unique_ptr<AppendFile> file, std::uint64_t size);
  ArchiveSnapshot(ArchiveSnapshot&&) noexcept;
  ArchiveSnapshot& operator=(ArchiveSnapshot&&) noexcept;
  ~ArchiveSnapshot();

  std::uint64_t size() const { return size_; }

  // Calls `visit` with each entry of the snapshot (of `kind` only, when one is given), the last
  // line first, reading the file backward in blocks: memory stays bounded whatever the size,
  // and a hole of a sparse file is passed over, not read. Damaged lines (over-long ones too) and
  // a last line without its LF are skipped and counted: skippedLines() is the count of the last
  // pass. Throws FileError when the file cannot be read.
  void ForEachNewestFirst(const std::function<void(const KindEntry&)>& visit,
                          std::optional<EventKind> kind = std::nullopt);
  std::int64_t skippedLines() const { return skippedLines_; }

 private:
  std::unique_ptr<AppendFile> file_;
  std::uint64_t size_ = 0;
  std::int64_t skippedLines_ = 0;
};

// Opens the archive's snapshot; no archive gives an empty one. Creates nothing. The caller holds
// the folder's lock (shared will do). Throws FileError when the archive is there but cannot be
// opened.
ArchiveSnapshot OpenArchiveSnapshot(const EventStore& store);

struct ArchiveContents {
  std::vector<KindEntry> entries;  // oldest first, as in the file
  std::int64_t skippedLines = 0;   // damaged lines, and a last line without its LF
};

// Every readable line of the archive, all at once (for tests and small archives; the programs'
// readers stream a snapshot). No archive gives no entries. Creates nothing. Throws FileError
// when the archive is there but cannot be read.
ArchiveContents ReadArchive(const EventStore& store);
ArchiveContents ReadArchive(ArchiveSnapshot& snapshot);

// Deletes the archive; false when there was none. Throws FileError.
bool DeleteArchive(EventStore& store);

}  // namespace tovikka
