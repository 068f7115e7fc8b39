#include "log/change_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "log/archive.h"
#include "log/data_files.h"
#include "log/data_paths.h"
#include "log/event_sync.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "log/sync_leftovers.h"
#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

std::unique_ptr<FileLock> TakeLock(EventStore& store, LockMode mode) {
  return store.files().Lock(KeptDataFilePath(store, kLockFile), mode);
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

int IndexOfId(const EventStore& store, EventKind kind, EntryId id) {
  if (id == 0) return -1;
  const EventListRef list = ListOf(const_cast<EventStore&>(store), kind);
  for (int i = 0; i < list.count; ++i) {
    if (list.ids[i] == id) return i;
  }
  return -1;
}

// A reload (Ctrl+N) that finds a kind's entries as they were gives them back their handles, so
// Undo and a history row still name the same entries: the lists compared whole, by memcmp, and
// when another program changed them, entry by entry, by time.
class KeptHandles {
 public:
  explicit KeptHandles(const EventStore& store)
      : counts_{store.feedCount, store.peeCount, store.poopCount},
        times_{store.feedTimes, store.peeTimes, store.poopTimes},
        ids_{store.feedIds, store.peeIds, store.poopIds},
        durations_(store.feedDurations),
        breasts_(store.feedBreasts),
        binds_(LogState(store).binds) {}

  void GiveBack(EventStore& store) const {
    for (EventKind kind : kAllKinds) {
      const int k = static_cast<int>(kind);
      const EventListRef list = ListOf(store, kind);
      const auto n = static_cast<std::size_t>(list.count);
      const bool feeds = kind == EventKind::kFeed;
      if (list.count == counts_[k] && Same(list.times, times_[k], n) &&
          (!feeds ||
           (Same(store.feedDurations, durations_, n) && Same(store.feedBreasts, breasts_, n)))) {
        // A load that bound no handle gave out fresh ones only: they are simply replaced.
        if (LogState(store).binds == binds_) {
          std::copy_n(ids_[k].begin(), n, list.ids.begin());
        } else {
          for (std::size_t i = 0; i < n; ++i) GiveHandle(store, list.ids[i], ids_[k][i]);
        }
        continue;
      }
      GiveBackMoved(store, kind);
    }
  }

 private:
  // Another program or computer added or removed entries: each entry found elsewhere in the
  // list gets the handle of the nearest entry of the same time that memory showed.
  void GiveBackMoved(EventStore& store, EventKind kind) const {
    const int k = static_cast<int>(kind);
    // By time: a feed whose end another computer changed meanwhile is still that feed.
    std::map<Timestamp, std::vector<int>> before;
    for (int i = 0; i < counts_[k]; ++i)
      before[times_[k][static_cast<std::size_t>(i)]].push_back(i);
    std::vector<bool> used(static_cast<std::size_t>(counts_[k]), false);
    const EventListRef list = ListOf(store, kind);
    for (int i = 0; i < list.count; ++i) {
      const auto found = before.find(list.times[static_cast<std::size_t>(i)]);
      if (found == before.end()) continue;
      int best = -1;
      for (int j : found->second) {
        if (!used[static_cast<std::size_t>(j)] &&
            (best < 0 || std::abs(j - i) < std::abs(best - i))) {
          best = j;
        }
      }
      if (best < 0) continue;
      used[static_cast<std::size_t>(best)] = true;
      GiveHandle(store, list.ids[static_cast<std::size_t>(i)],
                 ids_[k][static_cast<std::size_t>(best)]);
    }
  }

  // Puts `kept` in the slot that holds `slot`; the id that the load bound to `slot` (a load that
  // built the view from the logs binds the entries it shows) now belongs to `kept`.
  static void GiveHandle(EventStore& store, EntryId& slot, EntryId kept) {
    if (slot == kept) return;
    EventLogState& st = LogState(store);
    if (const EventRef* bound = st.refOf.Find(slot)) {
      const EventRef ref = *bound;
      st.refOf.Erase(slot);
      st.refOf.Set(kept, ref);
      st.handleOf.Set(ref, kept);
    }
    slot = kept;
  }

  template <typename Array>
  static bool Same(const Array& a, const Array& b, std::size_t n) {
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
  }

  std::array<std::int32_t, 3> counts_;
  std::array<std::array<Timestamp, kStoreCapacity>, 3> times_;
  std::array<std::array<EntryId, kStoreCapacity>, 3> ids_;
  std::array<std::int32_t, kStoreCapacity> durations_;
  std::array<BreastSide, kStoreCapacity> breasts_;
  std::uint64_t binds_;
};

// The list of the one kind that a change of `kind` passes down, made once for each kind.
const std::vector<EventKind>& OnlyKind(EventKind kind) {
  static const std::array<std::vector<EventKind>, 3> lists{std::vector<EventKind>{kAllKinds[0]},
                                                           std::vector<EventKind>{kAllKinds[1]},
                                                           std::vector<EventKind>{kAllKinds[2]}};
  return lists[static_cast<std::size_t>(kind)];
}

// Closes this computer's log when a change ends, however it ends.
struct OwnLogHold {
  EventStore& store;
  ~OwnLogHold() {
    try {
      ReleaseOwnLog(store);
    } catch (const FileError&) {
      // Only a close that failed: every append already reported its own outcome.
      LogState(store).ownLog.reset();
    }
  }
};

// Steps 1 and 2. A failure is kept for the caller to throw once the change is in memory.
// `appended` is set when the catch-up appended changes that an earlier failure kept.
std::optional<FileError> LockAndCatchUp(EventStore& store, std::unique_ptr<FileLock>& lock,
                                        const std::vector<EventKind>& kinds,
                                        bool* appended = nullptr) {
  try {
    lock = TakeLock(store, LockMode::kExclusive);
    const bool any = CatchUp(store, kinds);
    if (appended != nullptr) *appended = any;
  } catch (const FileError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace

void KindChange::Note(Event event, EntryId made, EntryId target) {
  LogState(store_).pending.push_back(PendingEvent{std::move(event), kind_, made, target});
  changed_ = true;
}

void KindChange::ForgetHash() {
  LogState(store_).memoryHash[static_cast<std::size_t>(kind_)].reset();
}

void KindChange::Record() {
  if (CountOf(store_, kind_) >= kStoreCapacity) {
    dropped_.push_back(KindEntryAt(store_, kind_, kStoreCapacity - 1));
  }
  // Memory's hash, when kept, follows the record in a few steps.
  std::optional<KindHash>& hash = LogState(store_).memoryHash[static_cast<std::size_t>(kind_)];
  if (hash) {
    hash->RecordNow(store_);
  } else {
    store_.RecordNow(kind_);
  }
  Event event;
  event.op = EventOp::kRecord;
  event.kind = kind_;
  event.seconds = TimesOf(store_, kind_)[0];
  Note(std::move(event), ListOf(store_, kind_).ids[0], 0);
}

void KindChange::RemoveAt(int index) {
  if (index < 0 || index >= CountOf(store_, kind_)) return;
  const EntryId id = ListOf(store_, kind_).ids[index];
  const Timestamp time = TimesOf(store_, kind_)[index];
  ForgetHash();
  store_.RemoveAt(kind_, index);
  Event event;
  event.op = EventOp::kDelete;
  Note(std::move(event), 0, id);
  LogState(store_).pending.back().targetTime = time;
  LogState(store_).pending.back().targetIndex = index;
}

bool KindChange::Remove(EntryId id) {
  const int index = IndexOfId(store_, kind_, id);
  if (index < 0) return false;
  RemoveAt(index);
  return true;
}

EntryId KindChange::EndFeed(const FeedEndUndo& before, BreastSide side) {
  ForgetHash();
  if (store_.feedCount == 0) {
    // No feed stored: slot 0 takes the end all the same and stays invisible; no event.
    store_.feedDurations[0] = before.measured;
    StoreFeedBreast(store_, side);
    changed_ = true;
    return 0;
  }
  // Without a feed named, the newest one, whose duration memory already holds as measured.
  const int index = before.feedId == 0 ? 0 : IndexOfId(store_, EventKind::kFeed, before.feedId);
  if (index < 0) return 0;
  if (before.feedId != 0) store_.feedDurations[index] = before.measured;
  store_.feedBreasts[index] = side;
  Event event;
  event.op = EventOp::kEnd;
  event.duration = store_.feedDurations[index];
  event.breast = side;
  const EntryId end = store_.NewEntryId();
  Note(std::move(event), end, store_.feedIds[index]);
  LogState(store_).pending.back().targetTime = store_.feedTimes[index];
  LogState(store_).pending.back().targetIndex = index;
  return end;
}

bool KindChange::UndoEnd(EntryId feedId, EntryId endId, const FeedEndUndo& before) {
  ForgetHash();
  if (endId == 0) {
    if (store_.feedCount != 0) return false;
    store_.feedDurations[0] = before.duration;
    store_.feedBreasts[0] = before.breast;
    changed_ = true;
    return true;
  }
  const int index = IndexOfId(store_, EventKind::kFeed, feedId);
  if (index < 0) return false;
  store_.feedDurations[index] = before.duration;
  store_.feedBreasts[index] = before.breast;
  Event event;
  event.op = EventOp::kDelete;
  Note(std::move(event), 0, endId);
  return true;
}

// Files that no other program sees (the tests' in-memory ones) change only through this store:
// memory is the truth there, and a change is the plain save of its kind.
void ChangeUnshared(EventStore& store, EventKind kind, const ChangeFunction& change) {
  KindChange handle(store, kind);
  change(handle);
  LogState(store).pending.clear();
  if (!handle.changed()) return;
  // What a record pushed out of a full list goes to the archive first, then the save.
  AppendArchiveLines(store, handle.dropped());
  SaveKind(store, kind);
}

void ChangeKind(EventStore& store, EventKind kind, const ChangeFunction& change) {
  if (!store.files().Shared()) return ChangeUnshared(store, kind, change);
  std::unique_ptr<FileLock> lock;
  const OwnLogHold hold{store};
  bool appended = false;
  const std::vector<EventKind>& kinds = OnlyKind(kind);
  const std::optional<FileError> failure = LockAndCatchUp(store, lock, kinds, &appended);
  KindChange handle(store, kind);
  change(handle);
  if (failure) throw *failure;
  // A change that changed nothing saves nothing, unless it appended an earlier one's events or
  // one is still pending, or it read a clear whose lines are still to leave the logs.
  const EventLogState& st = LogState(store);
  if (!handle.changed() && !appended && st.pending.empty() && !st.compactDue) return;
  Commit(store, kinds);
  // The lists show what arrived from other computers now.
  LogState(store).arrivedFrom.clear();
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
    undo.endId = change.EndFeed(undo, side);
  });
  return undo;
}

void ClearAllThroughChangePath(EventStore& store) {
  if (!store.files().Shared()) return ClearAllData(store);
  EventLogState& st = LogState(store);
  // The clear removes what this program had read; what it still had to append goes with it.
  st.pending.clear();
  Event clear;
  clear.op = EventOp::kClear;
  for (const auto& [device, seq] : st.shown) clear.covers.emplace_back(device, seq);
  st.pending.push_back(PendingEvent{std::move(clear), EventKind::kFeed, 0, 0});
  store.ResetStore();
  const std::vector<EventKind> all(kAllKinds.begin(), kAllKinds.end());
  const std::unique_ptr<FileLock> lock = TakeLock(store, LockMode::kExclusive);
  const OwnLogHold hold{store};
  // A journal that an earlier version left would bring old entries back once the files were
  // erased; it goes first, without being applied, even when it could not be applied at all.
  DiscardSaveJournal(store);
  // Kinds of a folder from before are imported first, so the clear covers what memory showed.
  CatchUp(store, all);
  Commit(store, all);
  // What a sync tool left of these files holds the baby's data too.
  RemoveSyncLeftovers(store);
}

void SaveArrivedThroughChangePath(EventStore& store) {
  if (!store.files().Shared()) return;
  const std::unique_ptr<FileLock> lock = TakeLock(store, LockMode::kExclusive);
  const OwnLogHold hold{store};
  EventLogState& st = LogState(store);
  const std::map<std::uint64_t, std::uint64_t> before = st.view.Newest();
  // No kind is this change's: the catch-up rebuilds the files of the kinds that the arrived
  // lines touch, and leaves another program's change of the others to their next change. A
  // full list archives its extras at its next change too; a clear writes every kind anew.
  CatchUp(store, {});
  Commit(store, {});
  for (const auto& [device, seq] : st.view.Newest()) {
    const auto known = before.find(device);
    if (device == st.device || (known != before.end() && known->second >= seq)) continue;
    const auto host = st.hostNames.find(device);
    st.arrivedFrom =
        host != st.hostNames.end() && !host->second.empty() ? host->second : DeviceText(device);
  }
}

void LoadStore(EventStore& store, ArchiveSnapshot* archive) {
  const KeptHandles kept(store);
  store.ResetStore();
  LogState(store).arrivedFrom.clear();
  LogState(store).shareOnlyEventsNotice = false;
  const std::unique_ptr<FileLock> lock = TakeReadingLock(store);
  if (store.files().Shared()) {
    LoadView(store);
  } else {
    LoadAll(store);
  }
  if (archive != nullptr) *archive = OpenArchiveSnapshot(store);
  kept.GiveBack(store);
}

ArchiveSnapshot OpenArchiveUnderLock(EventStore& store) {
  const std::unique_ptr<FileLock> lock = TakeReadingLock(store);
  return OpenArchiveSnapshot(store);
}

bool ChangedByAnotherProgram(const EventStore& store) {
  if (store.dataFolder.empty() || !store.files().Shared()) return false;
  std::unique_ptr<FileLock> lock;
  try {
    lock = store.files().Lock(KeptDataFilePath(store, kLockFile), LockMode::kShared);
  } catch (const FileError&) {
    return false;  // a lock that cannot be had now tells nothing; the next change reports it
  }
  return ViewChangedElsewhere(store);
}

FeedEndUndo BeginFeedEnd(EventStore& store) {
  if (!store.files().Shared()) return MeasureFeedEnd(store);
  {
    std::unique_ptr<FileLock> lock;
    const OwnLogHold hold{store};
    // On a failure the end of feed goes on from memory; ChangeKind meets it again and reports it.
    LockAndCatchUp(store, lock, {EventKind::kFeed});
  }
  return MeasureFeedEnd(store);
}

}  // namespace tovikka
