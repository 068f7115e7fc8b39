// One kind's whole record as the readers see it: the list, then, older still, the archive.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "log/archive.h"
#include "log/event_store.h"

namespace tovikka {

// The entries of `kind`, newest first: the list's, then those of `archive` (oldest first, as
// ReadArchive gives them) that are of that kind, newest first. Without an archive, the list only.
//
// An archived entry equal to the oldest entry of a full list may be that entry itself, left in
// both places by a crash between its archiving and the save, or another one of the same second;
// the files cannot tell, so both are shown.
std::vector<KindEntry> EntriesNewestFirst(const EventStore& store, EventKind kind,
                                          const std::vector<KindEntry>* archive);

// The sentence of each entry, measured back to the next one in that order, without line ends.
std::vector<std::string> SentencesOf(const std::vector<KindEntry>& newestFirst);

// Gets each entry with the time of the next one in the order of EntriesNewestFirst (none for
// the last), to which its sentence is measured.
using EntryVisit = std::function<void(const KindEntry& entry, std::optional<Timestamp> older)>;

// The entries of EntriesNewestFirst one at a time, the archive's read from its snapshot as they
// are given: one entry is held back, no more, whatever the archive's size. Throws FileError when
// the archive cannot be read.
void ForEachEntryNewestFirst(const EventStore& store, EventKind kind, ArchiveSnapshot* archive,
                             const EntryVisit& visit);

}  // namespace tovikka
