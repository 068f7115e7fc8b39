// The entries of an export of the archive, made on several threads: one reads the entries, in
// batches, and workers (the calling thread among them) make each batch's bytes and hand them
// to the sink themselves, each batch in its turn, while the bytes are still in the worker's
// cache. The parse of the archive, the texts and the writes of a large export then overlap;
// the bytes are those that one thread would write. Memory stays bounded: a few batches exist
// at once, whatever the archive's size.
#pragma once

#include <initializer_list>
#include <optional>

#include "cli/cli_arguments.h"
#include "cli/cli_json.h"
#include "cli/reading_commands.h"
#include "log/archive.h"
#include "log/event_store.h"
#include "sys/local_time.h"

namespace tovikka {

// Writes entries in one format, each at a place with room for OutputSink::kMaxRoom bytes. It
// keeps the local day of the last time it converted: one per thread.
class EntryFormatter {
 public:
  explicit EntryFormatter(ExportFormat format) : format_(format) {}
  // The bytes of `entry`, measured back to `olderTime`; `first` for the first entry of the
  // output, which a JSON element follows without a separator. Returns their end.
  char* Write(char* at, const KindEntry& entry, std::optional<Timestamp> olderTime, bool first);

 private:
  ExportFormat format_;
  EntryJsonWriter json_;
  LocalTimeCache times_;
};

// Writes the entries of `kinds` in turn, each kind newest first, its list's then, when
// `archive` is given, its archived ones, in `format`, into the sink's block.
void WriteEntriesOnOneThread(OutputSink& sink, ExportFormat format, const EventStore& store,
                             std::initializer_list<EventKind> kinds, ArchiveSnapshot* archive);

// The same bytes on several threads, for an archive of any size: a reader thread takes the list and
// the archive's lines in batches, workers parse the lines and write the entries, and each
// worker hands its batch's bytes to `sink` when the batches before it are written: the sink is
// called by one thread at a time, not always the calling one. A FileError of the archive comes
// back out after the entries read before it were written; one of the sink stops the others.
// Afterwards `archive`'s skippedLines() is that of the last kind's pass, as ForEachNewestFirst
// counts them.
void WriteEntriesInParallel(OutputSink& sink, ExportFormat format, const EventStore& store,
                            std::initializer_list<EventKind> kinds, ArchiveSnapshot& archive);

}  // namespace tovikka
