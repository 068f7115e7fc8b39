// The save journal: one file in the data folder that holds the complete new content of a kind's
// files while they are rewritten in place.
//
// The data files are rewritten from their start, never truncated, in several steps (a count,
// then the times, then for feeds two more files). A program killed between two of those steps,
// or inside one write that spans pages, leaves a kind's files half old and half new: a count
// without its times, or durations that no longer belong to their feeds. So a save first writes
// the new bytes of every file of its kind into the journal, then changes the files in place,
// then marks the journal empty. Whoever next takes the data folder's lock rolls a complete
// journal forward (the files then hold the new content, whatever the killed save had reached);
// an incomplete one is none (the killed save never touched the files). The five data files
// keep their format byte for byte.
//
//   offset 0   "TVKJ"
//   offset 4   payload length (32-bit little-endian)
//   offset 8   64-bit hash of the payload (FNV-1a over 8-byte words; little-endian)
//   offset 16  payload: per file, name length (32-bit), name, content length (32-bit), content
//
// The journal is not synced to the disk: the failure it guards against is a killed program,
// and the page cache outlives a program; every later reader sees the journal complete before
// the first in-place write. Guarding against a power cut as well would need a disk flush of
// the journal, of every data file and of the folder on every tap, which the files never had.
//
// Only files that other programs see (FileSystem::Shared) keep a journal; on the others a save
// is the plain in-place rewrite. The journal's file stays between saves, marked empty: a save
// then costs no file creation and removal.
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

// Whether the data folder holds a complete journal, one that the next change rolls forward.
bool JournalPending(const EventStore& store);

// Whether the journal holds exactly what memory holds for `kind`: after a save that failed in
// the middle, the files will be made to hold it by whoever next takes the lock.
bool JournalHoldsMemory(const EventStore& store, EventKind kind);

// One save of a kind, from its start to Completed(). The constructor marks the kind unsaved
// and writes the journal; InPlace() says that the data files are about to change; Completed()
// marks the journal empty and clears the mark. The journal's file stays in the data folder
// between saves.
//
// A save never starts unprotected: when the journal cannot be written (a full disk), the
// constructor removes what it wrote of it and throws before any data file is touched, so a
// failed save can never leave durations and breasts shifted against their feeds. When the
// save ends by an exception later, the journal stays only when the save had begun to change
// the files (the next lock holder completes it); otherwise it is marked empty. A journal that
// cannot be marked empty after a good save is reported by Completed(), which throws after the
// files are known to hold the new content.
class JournaledSave {
 public:
  // `files` are the bytes that the save is about to write (KindFileBytes of the kind).
  JournaledSave(EventStore& store, EventKind kind, const std::vector<FileBytes>& files);
  ~JournaledSave();
  JournaledSave(const JournaledSave&) = delete;
  JournaledSave& operator=(const JournaledSave&) = delete;

  void InPlace();
  void Completed();

 private:
  EventStore& store_;
  EventKind kind_;
  std::unique_ptr<BinaryFile> journal_;
  bool inPlace_ = false;
  bool completed_ = false;
};

}  // namespace tovikka
