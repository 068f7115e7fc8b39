// The files of this computer that say what the five data files show.
//
// tovikka.device (never shared) holds this computer's DEVICE and what identifies the data
// folder here (the machine's id, the folder's device and inode numbers). When that no longer
// matches (the folder was copied to another computer, or restored elsewhere), a new DEVICE is
// made before the first append, so two folders or two computers never share an id.
//
// tovikka.view (never shared) records, after every save of the view, which events the five
// files show: the newest SEQ of each log, the hash of each kind's count and entries as written
// (not of stale tails), and how much of the archive the view wrote. It vouches for the files
// only while the logs hold nothing newer and each file's hash matches: then a difference in a
// file is another program's change; anything else (a save of ours that was cut) has the files
// rebuilt from the events.
//
// The five files and tovikka.view are not flushed when they are written: a power cut may keep
// any part of them. So the record also names the boot it was written in, and vouches for the
// files only in that boot, when what a reader sees is what was written; after a reboot the view
// is rebuilt from the events, whose log is flushed before a change is acknowledged.
//
// Layout: two slots of kViewSlotBytes, written in turn, so a save cut in the middle of one
// leaves the other. A slot, all numbers little-endian:
//   "TVKV", version (u32), generation (u64), DEVICE (u64), kinds behind (u32), log count (u32),
//   per log DEVICE and newest SEQ (u64, u64) for at most kViewMaxLogs logs,
//   per kind its count (u32) and hash (u64), archive bytes (u64), archived entries (u64),
//   from version 2 the hash of the boot id (u64), from version 3 per kind the identity of its
//   files (u64), CRC-32 of the bytes before it (u32).
// A slot of version 1 names no boot: it never vouches (it was written before anything was
// flushed). A slot of version 2 names no file identities: it reads as one that cannot tell.
// A slot of version 3 has the same layout, with hashes of another function (lanes of FNV over
// the bytes): it reads with every kind behind, as a record of another boot, so the files are
// rebuilt from the events and never diffed.
//
// The identity of a kind's files (their device and inode numbers) tells how they were written:
// our saves write them in place and keep it, while a sync tool writes a new file and renames it
// over (the other computer's files, when the whole data folder is shared). A kind whose files
// have another identity than the record names were replaced whole by someone else: they are
// never taken for an in-place change of ours or another program's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "log/event_store.h"

namespace tovikka {

inline constexpr const char* kDeviceFile = "tovikka.device";
inline constexpr const char* kViewFile = "tovikka.view";
inline constexpr std::size_t kViewSlotBytes = 512;
inline constexpr std::size_t kViewMaxLogs = 24;

struct ViewRecord {
  std::uint64_t generation = 0;
  std::uint64_t device = 0;
  // The newest SEQ of each log (DEVICE -> SEQ) when the view was saved.
  std::map<std::uint64_t, std::uint64_t> newest;
  // Kinds (bit 1 << kind) whose files did not show every event of `newest` then: their save
  // was left for their next change (their files could not be written, say).
  std::uint32_t kindsBehind = 0;
  std::array<std::int32_t, 3> counts{};
  std::array<std::uint64_t, 3> hashes{};
  std::uint64_t archiveBytes = 0;
  std::uint64_t archivedEntries = 0;
  // The hash of the boot id (FileSystem::BootId) when it was written; 0 for none.
  std::uint64_t boot = 0;
  // Per kind, KindFilesIdentity as the save left the files; 0 where it cannot be told.
  std::array<std::uint64_t, 3> identities{};
  friend bool operator==(const ViewRecord&, const ViewRecord&) = default;
};

// The newest valid slot of tovikka.view; nullopt when there is none (no file, or both slots
// damaged). A record of another boot comes with every kind behind: it cannot vouch for files
// that were never flushed. Throws FileError when the file is there but cannot be read.
std::optional<ViewRecord> ReadViewRecord(const EventStore& store);
// Writes `record` into the slot after the one of `previous` (generation + 1); returns it as
// written, with its generation.
ViewRecord WriteViewRecord(EventStore& store, ViewRecord record,
                           const std::optional<ViewRecord>& previous);

// What ViewRecord::boot holds for this boot.
std::uint64_t BootOf(const EventStore& store);

// The hash of a kind's files as a save writes them (KindFileBytes): count and entries only.
std::uint64_t KindFilesHash(const EventStore& store, EventKind kind);

// The identity of a kind's files as they are now (FileSystem::FileIdentity of each, folded);
// 0 when one is missing or cannot be told.
std::uint64_t KindFilesIdentity(const EventStore& store, EventKind kind);

// This computer's DEVICE for the store's data folder: read from tovikka.device, or made anew
// (and written) when it is missing or names another folder or machine. Throws FileError.
std::uint64_t DeviceOfFolder(EventStore& store);
// The same without making or writing anything; 0 when there is none that fits.
std::uint64_t ExistingDeviceOfFolder(const EventStore& store);

}  // namespace tovikka
