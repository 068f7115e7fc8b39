#include "log/change_path.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "log/archive.h"
#include "log/data_files.h"
#include "log/kind_list.h"
#include "log/save_journal.h"
#include "log/store_merge.h"
#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

std::unique_ptr<FileLock> TakeLock(EventStore& store, LockMode mode) {
  return store.files().Lock(DataFilePath(store, kLockFile), mode);
}

// The shared lock of a reader. A folder where no lock file can be created (read-only, or
// missing: the read then reports its ordinary error) can still be read, without the lock.
std::unique_ptr<FileLock> TakeReadingLock(EventStore& store) {
  try {
    return TakeLock(store, LockMode::kShared);
  } catch (const FileError& error) {
    const int e = error.errorNumber();
    if (e != EACCES && e != EROFS && e != ENOENT && e != EPERM) throw;
  }
  return nullptr;
}

// Step 3. Returns whether another program's changes were taken in. Throws FileError when the
// files cannot be read; memory is then exactly as it was.
bool BringUpToDate(EventStore& store, EventKind kind) {
  // Files that no other program sees change only through this store.
  if (!store.files().Shared()) return false;
  KindSync& sync = store.Sync(kind);
  const FreshKind fresh(store, kind);
  if (fresh.HoldsBase(store)) return false;
  const KindList disk = fresh.List();
  MergeResult merged = MergeKind(BaseOfKind(store, kind), disk, sync.pending,
                                 [&store] { return store.NewEntryId(); });
  SetKindList(store, kind, merged.list);
  sync.base = std::move(merged.disk);
  // What the files lose now is what the pending records push out of the files' list.
  sync.unarchived = std::move(merged.dropped);
  return true;
}

// Step 4's save. A save that fails keeps the kind's changes pending, unless the journal already
// holds them: then they are as good as written, and the kind's base is what memory holds.
void SaveThroughJournal(EventStore& store, EventKind kind) {
  try {
    SaveKind(store, kind);
  } catch (const FileError&) {
    if (JournalHoldsMemory(store, kind)) {
      BaseIsMemory(store, kind);
      store.Sync(kind).pending.clear();
    }
    throw;
  }
}

StoredEntry EntryAt(const EventStore& store, EventKind kind, int index) {
  return index >= 0 && index < CountOf(store, kind) ? EntryOfKind(store, kind, index)
                                                    : StoredEntry{};
}

// Step 4, before the save: the entries that the records pushed out of the full list go to the
// archive first, so that a save which never happens leaves them in both places, not in none.
void ArchiveDropped(EventStore& store, EventKind kind) {
  KindList& dropped = store.Sync(kind).unarchived;
  while (!dropped.empty()) {
    AppendDroppedEntry(store, WithKind(kind, dropped.front()));
    dropped.erase(dropped.begin());
  }
}

}  // namespace

void KindChange::Note(PendingChange change) {
  store_.Sync(kind_).pending.push_back(std::move(change));
  changed_ = true;
}

void KindChange::Record() {
  std::optional<StoredEntry> dropped;
  if (CountOf(store_, kind_) >= kStoreCapacity) {
    const KindEntry oldest = KindEntryAt(store_, kind_, kStoreCapacity - 1);
    dropped = StoredEntry{oldest.time, oldest.duration, oldest.breast, 0};
  }
  KeepBaseForRecord(store_, kind_, dropped);
  if (dropped) store_.Sync(kind_).unarchived.push_back(*dropped);
  store_.RecordNow(kind_);
  PendingChange change;
  change.type = PendingChange::Type::kRecord;
  change.entry = EntryAt(store_, kind_, 0);
  Note(std::move(change));
}

void KindChange::RemoveAt(int index) {
  if (index < 0 || index >= CountOf(store_, kind_)) return;
  BaseOfKind(store_, kind_);
  PendingChange change;
  change.type = PendingChange::Type::kRemove;
  change.entry = EntryAt(store_, kind_, index);
  change.index = index;
  store_.RemoveAt(kind_, index);
  Note(std::move(change));
}

void KindChange::EndFeed(const FeedEndUndo& before, BreastSide side) {
  // MeasureFeedEnd already set the duration in memory: the base has the duration from before.
  const bool baseWasMemory = store_.Sync(EventKind::kFeed).baseIsMemory;
  BaseOfKind(store_, EventKind::kFeed);
  if (baseWasMemory && store_.feedCount > 0) {
    KindList& base = *store_.Sync(EventKind::kFeed).base;
    base[0].duration = before.duration;
    base[0].breast = before.breast;
  }
  PendingChange change;
  change.type = PendingChange::Type::kEndFeed;
  change.entry = EntryAt(store_, EventKind::kFeed, 0);
  change.entry.duration = before.duration;
  change.entry.breast = before.breast;
  StoreFeedBreast(store_, side);
  change.duration = store_.feedDurations[0];
  change.breast = side;
  // With no feed stored, slot 0 changes but stays invisible: the files are written all the
  // same, but there is nothing to merge into another program's list.
  if (store_.feedCount > 0) {
    Note(std::move(change));
  } else {
    changed_ = true;
  }
}

void KindChange::SetFeedEnd(int index, std::int32_t duration, BreastSide breast) {
  if (index < 0 || index >= store_.feedCount) return;
  BaseOfKind(store_, EventKind::kFeed);
  PendingChange change;
  change.type = PendingChange::Type::kEndFeed;
  change.entry = EntryAt(store_, EventKind::kFeed, index);
  change.index = index;
  change.duration = duration;
  change.breast = breast;
  store_.feedDurations[index] = duration;
  store_.feedBreasts[index] = breast;
  Note(std::move(change));
}

void ChangeKind(EventStore& store, EventKind kind, const ChangeFunction& change) {
  std::unique_ptr<FileLock> lock;
  std::optional<FileError> failure;
  bool merged = false;
  try {
    lock = TakeLock(store, LockMode::kExclusive);
    RecoverSaveJournal(store);
    merged = BringUpToDate(store, kind);
  } catch (const FileError& error) {
    failure = error;
  }
  KindChange handle(store, kind, merged);
  change(handle);
  if (failure) throw *failure;
  // A change that changed nothing saves nothing, unless an earlier one is still pending.
  if (!handle.changed() && store.Sync(kind).pending.empty()) return;
  ArchiveDropped(store, kind);
  SaveThroughJournal(store, kind);
}

void RecordThroughChangePath(EventStore& store, EventKind kind) {
  ChangeKind(store, kind, [](KindChange& change) { change.Record(); });
}

void RemoveThroughChangePath(EventStore& store, EventKind kind, int index) {
  ChangeKind(store, kind, [index](KindChange& change) { change.RemoveAt(index); });
}

FeedEndUndo EndFeedThroughChangePath(EventStore& store, BreastSide side) {
  FeedEndUndo undo;
  ChangeKind(store, EventKind::kFeed, [&](KindChange& change) {
    undo = MeasureFeedEnd(store);
    change.EndFeed(undo, side);
  });
  return undo;
}

void ClearAllThroughChangePath(EventStore& store) {
  // The clear removes what this program holds now; entries that another program adds later
  // are no part of it.
  for (EventKind kind : kAllKinds) {
    BaseOfKind(store, kind);  // kept apart: memory is about to be emptied
    PendingChange change;
    change.type = PendingChange::Type::kClear;
    change.cleared = ListOfKind(store, kind);
    store.Sync(kind).pending.push_back(std::move(change));
  }
  store.ResetStore();
  // The archive goes with the rest of the data, and so does what was still to go into it.
  for (KindSync& sync : store.sync) sync.unarchived.clear();
  const std::unique_ptr<FileLock> lock = TakeLock(store, LockMode::kExclusive);
  // A journal left by a killed save would bring old entries back after the files were erased;
  // it goes first, without being applied, even when it could not be applied at all.
  DiscardSaveJournal(store);
  ClearAllData(store);
}

void LoadStore(EventStore& store, ArchiveSnapshot* archive) {
  store.ResetStore();
  for (KindSync& sync : store.sync) sync = KindSync();
  const std::unique_ptr<FileLock> lock = TakeReadingLock(store);
  LoadAll(store);
  if (archive != nullptr) *archive = OpenArchiveSnapshot(store);
}

ArchiveSnapshot OpenArchiveUnderLock(EventStore& store) {
  const std::unique_ptr<FileLock> lock = TakeReadingLock(store);
  return OpenArchiveSnapshot(store);
}

bool ChangedByAnotherProgram(const EventStore& store) {
  if (store.dataFolder.empty() || !store.files().Shared()) return false;
  std::unique_ptr<FileLock> lock;
  try {
    lock = store.files().Lock(DataFilePath(store, kLockFile), LockMode::kShared);
  } catch (const FileError&) {
    return false;
  }
  for (EventKind kind : kAllKinds) {
    const KindSync& sync = store.Sync(kind);
    if (sync.unsaved || !HasBase(store, kind)) continue;
    try {
      if (!FreshKind(store, kind).HoldsBase(store)) return true;
    } catch (const FileError&) {
    }
  }
  return false;
}

FeedEndUndo BeginFeedEnd(EventStore& store) {
  try {
    const std::unique_ptr<FileLock> lock = TakeLock(store, LockMode::kExclusive);
    RecoverSaveJournal(store);
    BringUpToDate(store, EventKind::kFeed);
  } catch (const FileError&) {
    // The end of feed goes on from memory; ChangeKind meets the failure again and reports it.
  }
  // The measured duration stays in memory only while the breast is asked for: the base keeps
  // the files' duration, so the change that follows finds no difference with the files.
  BaseOfKind(store, EventKind::kFeed);
  return MeasureFeedEnd(store);
}

}  // namespace tovikka
