// The one change path: every change of the store, in the window program and in tovikka-cli,
// reaches the files here, and nowhere else.
//
// Two programs (or two caregivers on one synced folder) may change one data folder at once.
// A change therefore
//   1. takes the folder's lock, exclusive, waiting a bounded time (sys/file_system.h);
//   2. finishes a save that another program left half done (log/save_journal.h);
//   3. brings its kind up to date: when the files differ from the list this program last read
//      or wrote (its base), it reads them afresh and applies its pending changes on top
//      (log/store_merge.h);
//   4. makes the change in memory and notes it as pending, appends the entries that a record
//      pushed out of a full list to the archive (log/archive.h), then saves the kind through
//      the journal;
//   5. lets go of the lock before anything is shown or printed.
// When a step before the change fails (the lock, the journal, the read), the change is still
// made in memory and kept pending, and the error is reported: a tap is never lost, and the next
// change merges it into the files. When the save fails, the change stays pending likewise,
// unless its journal was already complete: then the files will hold it whoever takes the lock
// next, and it counts as written. With one program alone, every result is what the store's own
// operations make of it.
#pragma once

#include <functional>

#include "log/event_store.h"
#include "log/store_actions.h"

namespace tovikka {

class ArchiveSnapshot;

// The lock file, beside the data files. It holds no data.
inline constexpr const char* kLockFile = "tovikka.lock";

// What a change may do to its kind once the kind is up to date. Each operation changes memory
// as the store's own operations do and notes itself as pending.
class KindChange {
 public:
  KindChange(EventStore& store, EventKind kind, bool merged)
      : store_(store), kind_(kind), merged_(merged) {}

  EventStore& store() const { return store_; }
  EventKind kind() const { return kind_; }
  // Whether bringing the kind up to date took in another program's changes.
  bool merged() const { return merged_; }
  // Whether an operation below changed memory.
  bool changed() const { return changed_; }

  // A new entry at index 0 with the current time (EventStore::RecordNow).
  void Record();
  // Removes the entry at `index`; an index outside the list does nothing.
  void RemoveAt(int index);
  // The end of the newest feed, whose duration MeasureFeedEnd has already set: stores `side`.
  void EndFeed(const FeedEndUndo& before, BreastSide side);
  // Gives the feed at `index` this duration and breast code (undoing an end of feed).
  void SetFeedEnd(int index, std::int32_t duration, BreastSide breast);

 private:
  void Note(PendingChange change);

  EventStore& store_;
  EventKind kind_;
  bool merged_;
  bool changed_ = false;
};

using ChangeFunction = std::function<void(KindChange&)>;

// Runs `change` on `kind` through the one change path. Throws FileError when a step fails (see
// above for what stays).
void ChangeKind(EventStore& store, EventKind kind, const ChangeFunction& change);

// Shorthands for the commonest changes: a record now, the removal of the entry at `index`, an
// end of the newest feed with `side` chosen beforehand (tovikka-cli end-feed).
void RecordThroughChangePath(EventStore& store, EventKind kind);
void RemoveThroughChangePath(EventStore& store, EventKind kind, int index);
FeedEndUndo EndFeedThroughChangePath(EventStore& store, BreastSide side);

// Clear All: erases all data. Discards a save journal instead of applying it, then clears the
// store and its files (ClearAllData). What another program records afterwards is kept even when
// this clear fails halfway and is merged later: a clear removes only the entries it saw.
void ClearAllThroughChangePath(EventStore& store);

// The window program's start, its Ctrl+N and every tovikka-cli command: reset the store, then
// read the five files under the shared lock. Pending changes are dropped. Where no lock file
// can be created at all (a read-only folder), it reads without the lock. With `archive`, the
// archive's snapshot is taken under the same lock (log/archive.h), to be read after it.
void LoadStore(EventStore& store, ArchiveSnapshot* archive = nullptr);

// The archive's snapshot as the window program's report takes it: opened and measured under the
// shared lock, so no line that another program is appending is read half written; it is read
// once the lock is let go. Memory is not touched.
ArchiveSnapshot OpenArchiveUnderLock(EventStore& store);

// Whether another program changed the files since this program last read or wrote them: some
// kind's files, read afresh under the shared lock, differ from its base. Only shared files can
// change so. A kind without a base (its load failed) or with a save of its own under way, and a
// kind whose files cannot be read or locked now, tell nothing: the next change merges or
// reports them. Memory is not touched.
bool ChangedByAnotherProgram(const EventStore& store);

// The first step of an end of feed, before the breast is asked for: brings the feeds up to date
// when it can (a failure is met and reported again by the change that follows), then measures
// the duration (MeasureFeedEnd).
FeedEndUndo BeginFeedEnd(EventStore& store);

}  // namespace tovikka
