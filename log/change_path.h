// The one change path: every change of the store, in the window program and in tovikka-cli,
// reaches the files here, and nowhere else.
//
// Every change is first an event appended to this computer's event log, then a save of the
// view: the five data files and the archive (log/event_sync.h). A change
//   1. takes the folder's lock, exclusive, waiting a bounded time (sys/file_system.h);
//   2. catches up: reads what the logs gained (another program of this computer), rebuilds
//      files that a cut save left behind, takes in another program's change of the files, and
//      appends this program's pending events;
//   3. makes the change in memory and notes it as a pending event, naming its entry by id;
//   4. appends the event, archives what a full list pushed out, saves the view;
//   5. lets go of the lock before anything is shown or printed.
// When a step before the append fails (the lock, a read), the change is still made in memory
// and kept pending, and the error is reported: a tap is never lost, and the next change appends
// it, once. Once appended, the event is the change: a save that fails after it is redone from
// the log. With one program alone, every result is what the store's own operations make of it.
#pragma once

#include <functional>

#include "log/archive.h"
#include "log/event_line.h"
#include "log/event_store.h"
#include "log/store_actions.h"

namespace tovikka {

class ArchiveSnapshot;

// The lock file, beside the data files. It holds no data.
inline constexpr const char* kLockFile = "tovikka.lock";

// What a change may do to its kind once the kind is up to date. Each operation changes memory
// as the store's own operations do and notes itself as a pending event.
class KindChange {
 public:
  KindChange(EventStore& store, EventKind kind) : store_(store), kind_(kind) {}

  EventStore& store() const { return store_; }
  EventKind kind() const { return kind_; }
  // Whether an operation below changed memory.
  bool changed() const { return changed_; }
  // The entries that records pushed out of a full list, in the order they fell out.
  const std::vector<KindEntry>& dropped() const { return dropped_; }

  // A new entry at index 0 with the current time (EventStore::RecordNow).
  void Record();
  // Removes the entry at `index`; an index outside the list does nothing.
  void RemoveAt(int index);
  // Removes the entry `id` wherever it now stands; false when it is not in the list.
  bool Remove(EntryId id);
  // Ends the feed `before.feedId` (the newest when END was tapped) with the duration measured
  // then and `side`. Returns the handle of the end, which Undo names; 0 when that feed is gone
  // (nothing changes, as when no feed is stored).
  EntryId EndFeed(const FeedEndUndo& before, BreastSide side);
  // Takes back the end `endId` of feed `feedId`: the end before it shows again (with no feed
  // stored, the slot gets back what `before` kept). False when the feed is gone.
  bool UndoEnd(EntryId feedId, EntryId endId, const FeedEndUndo& before);

 private:
  void Note(Event event, EntryId made, EntryId target);
  // Memory's hash of the kind, which a change other than a record does not follow.
  void ForgetHash();

  EventStore& store_;
  EventKind kind_;
  bool changed_ = false;
  std::vector<KindEntry> dropped_;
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

// Clear All: a clear event that covers what this program had read, then the five files written
// anew and the archive deleted. An entry that another program recorded and this one never
// read survives, whether the clear succeeds at once or is appended by a later change.
void ClearAllThroughChangePath(EventStore& store);

// What other computers' logs brought into events/, saved as the view under the exclusive lock
// (the window, when it saw new lines there): the lines go into seen/, the five files and the
// archive show them. Throws FileError.
void SaveArrivedThroughChangePath(EventStore& store);

// The window program's start, its Ctrl+N and every tovikka-cli command: reset the store, then
// read the five files under the shared lock. Pending changes are dropped. Where no lock file
// can be created at all (a read-only folder), it reads without the lock. With `archive`, the
// archive's snapshot is taken under the same lock (log/archive.h), to be read after it.
void LoadStore(EventStore& store, ArchiveSnapshot* archive = nullptr);

// The archive's snapshot as the window program's report takes it: opened and measured under the
// shared lock, so no line that another program is appending is read half written; it is read
// once the lock is let go. Memory is not touched.
ArchiveSnapshot OpenArchiveUnderLock(EventStore& store);

// Whether another program changed the data since this program last read or wrote it: a log
// gained events, or a kind's files differ from memory. Only shared files can change so. What
// cannot be read or locked now tells nothing: the next change reports it. Memory is not
// touched.
bool ChangedByAnotherProgram(const EventStore& store);

// The first step of an end of feed, before the breast is asked for: brings the feeds up to date
// when it can (a failure is met and reported again by the change that follows), then measures
// the duration of the newest feed (MeasureFeedEnd), which the end then belongs to.
FeedEndUndo BeginFeedEnd(EventStore& store);

}  // namespace tovikka
