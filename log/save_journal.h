// The save journal: one file in the data folder that holds the complete new content of a kind's
// files while they are rewritten in place.
//
// The data files are rewritten from their start, never truncated, in several steps (a count,
// then the times, then for feeds two more files). A program killed between two of those steps,
// or inside one write that spans pages, leaves a kind's files half old and half new: a count
// without its times, or durations that no longer belong to their feeds. So a save first writes
// the new bytes of every file of its kind into the journal, then changes the files in place,
// then removes the journal. Whoever next takes the data folder's lock rolls a complete journal
// forward (the files then hold the new content, whatever the killed save had reached) and
// throws an incomplete one away (the killed save never touched the files). The five data files
// keep their format byte for byte.
//
//   offset 0   "TVKJ"
//   offset 4   payload length (32-bit little-endian)
//   offset 8   FNV-1a 64-bit hash of the payload (little-endian)
//   offset 16  payload: per file, name length (32-bit), name, content length (32-bit), content
//
// The journal is not synced to the disk: the failure it guards against is a killed program,
// and the page cache outlives a program; every later reader sees the journal complete before
// the first in-place write. Guarding against a power cut as well would need a disk flush of
// the journal, of every data file and of the folder on every tap, which the files never had.
//
// Only a file system that can stamp files (platform/file_system.h) keeps a journal; on the
// others a save is the plain in-place rewrite.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "log/event_store.h"

namespace tovikka {

inline constexpr const char* kSaveJournalFile = "tovikka.journal";

struct JournalFile {
  std::string name;  // one of the five data file names
  std::vector<unsigned char> bytes;
};

// The bytes that a save of `kind` writes into its files, from offset 0, in the order it writes
// them: the count and the times; for feeds also the durations and the breast codes.
std::vector<JournalFile> KindFileBytes(const EventStore& store, EventKind kind);

std::vector<unsigned char> EncodeJournal(const std::vector<JournalFile>& files);
// The files of a complete journal of one kind whose contents a save could have written; nullopt
// for anything else (cut short, a byte changed, another layout).
std::optional<std::vector<JournalFile>> DecodeJournal(const unsigned char* bytes, std::size_t size);

// The stamp of all files of `kind` together; nullopt on a file system that cannot stamp.
std::optional<std::uint64_t> KindStamp(const EventStore& store, EventKind kind);

// When the data folder holds a journal: writes a complete one's files in place and removes it,
// or removes an incomplete one. Does nothing on a file system that cannot stamp files. Throws
// FileError when a step fails; the journal then stays for the next attempt.
void RecoverSaveJournal(EventStore& store);

// One save of a kind, from its start to Completed(). The constructor marks the kind unsaved
// and writes the journal; Completed() removes the journal, stamps the kind's files and clears
// the mark. When the save ends by an exception instead, the kind stays unsaved, and the journal
// stays only when the save had already changed the files (the next lock holder completes it);
// otherwise it is removed and the files stay as they were.
//
// The journal only adds safety: when it cannot be written (a full disk still takes in-place
// writes over existing bytes), the save goes on without one. It fails early only when a stale
// journal could neither be replaced nor removed, since rolling that forward later would undo
// this save.
class JournaledSave {
 public:
  JournaledSave(EventStore& store, EventKind kind);
  ~JournaledSave();
  JournaledSave(const JournaledSave&) = delete;
  JournaledSave& operator=(const JournaledSave&) = delete;

  void Completed();

 private:
  EventStore& store_;
  EventKind kind_;
  bool journaled_ = false;
  bool completed_ = false;
  std::optional<std::uint64_t> stampBefore_;
};

// Marks a kind as read from its files just now (after a load).
void NoteKindRead(EventStore& store, EventKind kind);

}  // namespace tovikka
