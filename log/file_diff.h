// Another program's change of a kind's files, as the difference between the view that this
// computer last saved there (the base) and the files as read now: entries it removed, entries
// it added (each placed where that program put it), and feeds whose end it changed.
//
// Entries are matched by their time, keeping the order of both lists (a longest common
// subsequence), so an entry that stayed keeps its id wherever it moved to.
#pragma once

#include <vector>

#include "log/event_view.h"
#include "log/stored_entry.h"

namespace tovikka {

struct FileChange {
  enum class Type { kDeleted, kRecorded, kEnded };
  Type type = Type::kRecorded;
  EventRef id;           // kDeleted, kEnded: the base entry
  StoredEntry entry;     // kRecorded, kEnded: the entry as the files hold it
  std::int64_t h = 0;    // kRecorded: the H that keeps it above the entry below it in the files
  EventRef belowMadeBy;  // kRecorded: the event that made that entry (none: an imported one)
};

// `base` and `files` newest first. Recorded entries come oldest first, so each is appended
// after the one below it.
std::vector<FileChange> DiffWithFiles(const std::vector<ViewEntry>& base, const KindList& files);

}  // namespace tovikka
