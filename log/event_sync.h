// What a program knows of the event logs of its data folder, and the steps of the change path
// that keep the five files the view of those logs (log/change_path.h runs them).
//
// Memory (the EventStore's lists) shows the view as this program last read or wrote it, plus
// its own changes that are not in the log yet (a change whose lock or append failed): those
// are its pending events, appended at the next change that gets that far, and only once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/data_paths.h"
#include "log/event_store.h"
#include "log/event_view.h"
#include "log/kind_bytes.h"
#include "log/kind_identities.h"
#include "log/ref_table.h"
#include "log/view_record.h"
#include "sys/file_system.h"

namespace tovikka {

// One change of this program's, as an event still to be appended. Entries are named by their
// handles in memory (EntryId): a record's entry gets its DEVICE:SEQ only at the append.
struct PendingEvent {
  Event event;  // without its device, SEQ and H
  // The kind whose list it changes: it is appended by a change of that kind (a clear by any
  // change), whose save then shows it, so no kind's files ever lag behind an event silently.
  EventKind kind = EventKind::kPee;
  EntryId made = 0;    // record: the new entry; end: the end line (Undo names it)
  EntryId target = 0;  // end, delete: the entry or end line it names
  // The target's time and place in memory when the change was made: an entry that memory
  // showed from the files before this program had read the log has no id yet, and is found in
  // the view by them.
  Timestamp targetTime = 0;
  int targetIndex = -1;
};

// How far a file of events/ (another computer's published log, or a conflict copy of a log)
// was read: the end of its last complete line, and that line, so that a file replaced by one
// that does not start with what was read is read again from its start.
struct PublishedRead {
  std::uint64_t end = 0;
  std::string lastLine;
};

// What memory's list of a kind held when it was last brought to the view, and the view's
// generation of that kind then (EventView::Generation): while both are the same, memory still
// shows the view, and need not be compared with it entry by entry; while memory alone is the
// same, it tells the handle of each entry it showed.
struct MemoryShown {
  std::uint64_t generation = 0;
  std::vector<EventRef> refs;  // the view's entry at each place
  std::vector<Timestamp> times;
  std::vector<EntryId> ids;
  std::vector<std::int32_t> durations;
  std::vector<BreastSide> breasts;
};

// The device paths of this computer's own logs, for the data folder and DEVICE they were made
// for (log/event_log.h).
struct OwnLogPaths {
  std::string dataFolder;
  std::uint64_t device = 0;
  std::string seen;
  std::string published;
};

struct EventLogState {
  std::uint64_t device = 0;
  // Whether `view` holds every complete line of the logs of seen/, up to `logBytes`.
  bool built = false;
  EventView view;
  std::map<std::uint64_t, std::uint64_t> logBytes;
  // The buffer in which a change lists the logs it reads (log/event_sync.cpp).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> logsToRead;
  // The files of events/ read so far, by name, and the lines they brought that seen/ does not
  // hold yet (a reader writes nothing): the next change appends them there.
  std::map<std::string, PublishedRead> published;
  std::map<std::uint64_t, std::map<std::uint64_t, std::string>> unseenLines;
  // A watch of events/, made by a program's later full looks there (a short-lived one would gain
  // nothing by it), the names that the last full look found, and whether that look read every
  // file there into the view: while the watch reports no change to a file that a look reads, a
  // change reads nothing in events/.
  std::unique_ptr<FolderWatch> publishedWatch;
  std::vector<std::string> publishedNames;
  bool publishedLookDone = false;
  std::uint64_t publishedLooks = 0;
  // The host name in each log's header, by DEVICE.
  std::map<std::uint64_t, std::string> hostNames;
  // tovikka.view as last read or written.
  std::optional<ViewRecord> record;
  std::vector<PendingEvent> pending;
  // The newest SEQ of each log that memory shows: what a clear of this program covers.
  std::map<std::uint64_t, std::uint64_t> shown;
  // Entry handles and the ids they stand for: each tap binds one pair, so both are tables by
  // the numbers that SEQs and handles count (log/ref_table.h), not hash maps.
  RefTable<EntryId> handleOf;
  DenseTable<EventRef> refOf;
  // How many times a handle was bound to an id: a load that bound none left every handle it
  // gave out unbound.
  std::uint64_t binds = 0;
  std::array<MemoryShown, 3> memoryShown;
  // Set when the view took in something that memory does not show yet.
  bool memoryBehind = false;
  // The hash of memory's lists of each kind, as a save of them from memory left it: unknown
  // (and computed in full) unless this change's catch-up found the kind as that save left it,
  // and brought up to date only by a record; every other change of memory forgets it.
  std::array<std::optional<KindHash>, 3> memoryHash;
  // Set when an append to the published copy failed: it is republished at the next change.
  bool publishedBehind = false;
  // Set from the append of a clear until the view is saved as a clear saves it.
  bool clearUnsaved = false;
  // Set when a change wrote the block of .stignore that keeps all but events/ on this computer
  // (log/sync_ignore.h): the program says once that only events/ should be shared, and clears
  // it.
  bool shareOnlyEventsNotice = false;
  Timestamp syncIgnoreCheckedAt = 0;
  // The host name of the computer whose events a save of what arrived in events/ last took in,
  // until this program's next change or load: the status line says that the lists do not show
  // them yet.
  std::string arrivedFrom;
  // Set when the view took in a clear: the next change leaves the lines it removed out of the
  // logs of seen/ and out of this computer's published log.
  bool compactDue = false;
  // Kinds (bit 1 << kind) that a change of this program imported, even when their files held
  // no entry: memory follows the view for them from then on.
  std::uint32_t importedKinds = 0;
  OwnLogPaths ownLogPaths;
  // The paths of the data folder's own files, for KeptDataFilePath.
  DataFolderPaths paths;
  // The last line this program appended to its own log, with its LF, while the view holds it;
  // empty when there is none.
  std::string lastAppendedLine;
  // The buffer in which a change builds the lines it appends (log/event_sync.cpp).
  std::string appendBuffer;
  // This computer's log, open from the catch-up of a change to its end (one lock hold).
  std::unique_ptr<AppendFile> ownLog;
  // Set when lines were appended to it and not flushed yet; `ownLogMade` when the log was made
  // in this hold, so that its folder is flushed too.
  bool ownLogUnsynced = false;
  bool ownLogMade = false;
  // Its size as the catch-up last read it, until the append is prepared.
  std::optional<std::uint64_t> ownLogSize;
  // The identity of each kind's files as this change's catch-up found them (0: not looked at,
  // or a file missing). A save writes in place, so the record after it names these without
  // looking again; a save that deletes the files (a clear) forgets them first.
  std::array<std::uint64_t, 3> identitiesSeen{};
  // The kinds' files' identities, asked once while no name in the data folder changes.
  KindIdentities kindIdentities;
};

EventLogState& LogState(EventStore& store);
const EventLogState& LogState(const EventStore& store);

// Under the exclusive lock, before a change: reads what the logs gained, imports a folder from
// before, rebuilds files that a cut save of ours left behind, takes another program's change
// of `kinds`' files in as events of this computer, appends this program's pending events, and
// brings memory up to the view. Returns whether it appended pending events (their view is then
// still to be saved: Commit). Throws FileError; memory is then as it was.
bool CatchUp(EventStore& store, const std::vector<EventKind>& kinds);

// After the change made its pending events: appends them, archives what a full list pushed
// out, and saves the view of `kinds` (every kind after a clear, which writes the five files
// anew and the archive too). Throws FileError; what was not appended stays pending.
void Commit(EventStore& store, const std::vector<EventKind>& kinds);

// The reader's load: the five files as they are, or, where a cut save of ours left them behind
// the logs, the view built from the events. Under the shared lock. Throws FileError.
void LoadView(EventStore& store);

// Ends a change's hold of this computer's log (after Commit, or when a change stops early).
void ReleaseOwnLog(EventStore& store);

// Whether the logs or the five files changed since memory was last brought up to date (another
// program's change). Never throws: what cannot be read tells nothing.
bool ViewChangedElsewhere(const EventStore& store);

// The host names of the other computers whose published logs hold events that memory or the
// five files do not show yet, from the logs' tails. Never throws: what cannot be read tells
// nothing.
std::vector<std::string> ArrivedFrom(const EventStore& store);

// The host name of each other computer whose newest event (in seen/ or in events/) is stamped
// more than `slackMs` ahead of `nowMs`, with how far ahead (ms). Reads the logs' tails, unless
// `viewHoldsAll` says that the view took in every complete line of both folders just now (a
// save of what arrived): their tails then tell nothing more. Never throws: what cannot be read
// tells nothing.
std::vector<std::pair<std::string, std::int64_t>> ClocksAhead(const EventStore& store,
                                                              std::int64_t nowMs,
                                                              std::int64_t slackMs,
                                                              bool viewHoldsAll = false);

// The id of the entry or end line that `handle` stands for, once it is in the log.
std::optional<EventRef> RefOfHandle(const EventStore& store, EntryId handle);

}  // namespace tovikka
