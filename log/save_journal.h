// The save journal of earlier versions: one file in the data folder that held the complete new
// content of a kind's files while they were rewritten in place, so a program killed halfway
// left a journal to roll forward. The event log took its place (log/event_sync.h): a save that
// was cut is rebuilt from the events. A journal that an earlier version left behind is still
// rolled forward before its folder's files are imported, and read by a reader meanwhile.
//
//   offset 0   "TVKJ"
//   offset 4   payload length (32-bit little-endian)
//   offset 8   64-bit hash of the payload (sys/hash64.h; little-endian)
//   offset 16  payload: per file, name length (32-bit), name, content length (32-bit), content
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/event_store.h"
#include "log/kind_bytes.h"
#include "sys/file_system.h"

namespace tovikka {

inline constexpr const char* kSaveJournalFile = "tovikka.journal";

using JournalFile = FileBytes;

std::vector<unsigned char> EncodeJournal(const std::vector<JournalFile>& files);
// The files of a complete journal of one kind whose contents a save could have written; nullopt
// for anything else (cut short, a byte changed, another layout).
std::optional<std::vector<JournalFile>> DecodeJournal(const unsigned char* bytes, std::size_t size);

// Under the exclusive lock, when the data folder holds a journal: writes a complete one's files
// in place and removes it, or removes an incomplete one. Does nothing on a file system that no
// other program sees. Throws FileError when a step fails; the journal then stays for the next
// attempt.
void RecoverSaveJournal(EventStore& store);

// For a reader, which changes no file: the files of a complete journal, which are the truth for
// their kind whatever the data files hold; nullopt when there is none or it is cut short.
// Throws FileError when the journal is there but cannot be read.
std::optional<std::vector<FileBytes>> ReadCompleteJournal(const EventStore& store);

// Removes the journal without applying it (clearing all data). A missing one is fine.
void DiscardSaveJournal(EventStore& store);

}  // namespace tovikka
