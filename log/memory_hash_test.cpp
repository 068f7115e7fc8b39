// Memory's hash of each kind, which a record brings up to date in a few steps instead of a
// pass over the list: after any sequence of the store's changes it is the hash of the lists as
// they are, and tovikka.view keeps what the files hold.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_sync.h"
#include "log/kind_bytes.h"
#include "log/kind_list.h"
#include "log/view_record.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

constexpr Timestamp kT = 1'700'000'000;

// Files of a folder from before with `counts` entries of each kind (feeds ended).
void WriteFolderFromBefore(SharedMemoryFileSystem& files, const std::array<int, 3>& counts) {
  EventStore before(files);
  before.dataFolder = kFallbackDataFolder;
  for (EventKind kind : kAllKinds) {
    KindList list;
    for (int i = 0; i < counts[static_cast<std::size_t>(kind)]; ++i) {
      list.push_back(StoredEntry{kT - 60 * (i + 1), 300 + i, i % 3, 0});
    }
    SetKindList(before, kind, list);
    for (const FileBytes& file : KindFileBytes(before, kind)) {
      files.SetContents(std::string(kFallbackDataFolder) + file.name, file.bytes);
    }
  }
}

// One random sequence of the changes a program makes, with a load now and then and another
// program's change of the files in place.
class ChangeRun {
 public:
  ChangeRun(unsigned seed, const std::array<int, 3>& counts) : random_(seed) {
    WriteFolderFromBefore(files_, counts);
    store_.dataFolder = kFallbackDataFolder;
    LoadStore(store_);
  }

  // Runs one step and names it.
  std::string Step() {
    clock_.Advance(static_cast<std::int32_t>(random_() % 3) * 30);
    const auto kind = static_cast<EventKind>(random_() % 3);
    changed_.reset();
    const unsigned op = random_() % 20;
    if (op < 9) {
      RecordThroughChangePath(store_, kind);
      lastRecord_ = {kind, ListOf(store_, kind).ids[0]};
      changed_ = kind;
      return "record " + std::string(KindName(kind));
    }
    if (op < 11) {
      const FeedEndUndo undo =
          EndFeedThroughChangePath(store_, static_cast<BreastSide>(random_() % 3));
      lastEnd_ = undo;
      return "end";
    }
    if (op == 11) {
      // The window's end: measured first, ended by the change that follows.
      const FeedEndUndo undo = BeginFeedEnd(store_);
      ChangeKind(store_, EventKind::kFeed,
                 [&undo](KindChange& change) { change.EndFeed(undo, kBreastRight); });
      return "end from the window";
    }
    if (op == 12 && lastEnd_ && lastEnd_->endId != 0) {
      const FeedEndUndo undo = *lastEnd_;
      lastEnd_.reset();
      ChangeKind(store_, EventKind::kFeed,
                 [&undo](KindChange& change) { change.UndoEnd(undo.feedId, undo.endId, undo); });
      return "undo of the end";
    }
    if (op == 13 && lastRecord_) {
      const auto [recorded, id] = *lastRecord_;
      lastRecord_.reset();
      ChangeKind(store_, recorded, [id = id](KindChange& change) { change.Remove(id); });
      return "undo of a record";
    }
    if (op <= 15 && CountOf(store_, kind) > 0) {
      RemoveThroughChangePath(store_, kind,
                              static_cast<int>(random_() % 2000) % CountOf(store_, kind));
      return "delete";
    }
    if (op == 16) {
      LoadStore(store_);
      return "load";
    }
    if (op == 17) {
      // Another program takes the newest entry out of the files.
      KindList list = ListOfKind(store_, kind);
      if (!list.empty()) list.erase(list.begin());
      EventStore other(files_);
      other.dataFolder = kFallbackDataFolder;
      SetKindList(other, kind, list);
      for (const FileBytes& file : KindFileBytes(other, kind)) {
        files_.SetContents(std::string(kFallbackDataFolder) + file.name, file.bytes);
      }
      return "another program's deletion";
    }
    if (op == 18 && random_() % 4 == 0) {
      ClearAllThroughChangePath(store_);
      lastRecord_.reset();
      lastEnd_.reset();
      return "clear";
    }
    RecordThroughChangePath(store_, kind);
    changed_ = kind;
    return "record " + std::string(KindName(kind));
  }

  // Every hash that memory keeps is that of its lists, and after a record tovikka.view names the
  // hash of what the files of its kind hold.
  void ExpectHashesHold(int* kept) {
    const EventLogState& st = LogState(store_);
    for (EventKind kind : kAllKinds) {
      SCOPED_TRACE(KindName(kind));
      const std::optional<KindHash>& hash = st.memoryHash[static_cast<std::size_t>(kind)];
      if (hash) {
        ++*kept;
        EXPECT_EQ(hash->Value(), KindFilesHash(store_, kind));
      }
      const std::optional<ViewRecord> record = ReadViewRecord(store_);
      if (changed_ == kind && record &&
          (record->kindsBehind & (1u << static_cast<int>(kind))) == 0) {
        EXPECT_EQ(record->hashes[static_cast<std::size_t>(kind)], FreshKind(store_, kind).Hash());
      }
    }
  }

 private:
  std::mt19937 random_;
  ScopedFakeClock clock_{kT};
  SharedMemoryFileSystem files_;
  EventStore store_{files_};
  std::optional<std::pair<EventKind, EntryId>> lastRecord_;
  std::optional<FeedEndUndo> lastEnd_;
  std::optional<EventKind> changed_;  // the kind that the step recorded into
};

TEST(MemoryHashTest, AKeptHashIsThatOfTheListsAfterAnySequenceOfChanges) {
  const struct {
    const char* what;
    std::array<int, 3> counts;  // of the folder from before: feeds, pees, poops
  } starts[] = {
      {"empty lists", {0, 0, 0}},
      {"short lists", {3, 1, 2}},
      {"full lists and one short of full", {kStoreCapacity, kStoreCapacity, kStoreCapacity - 1}},
  };
  int kept = 0;
  for (const auto& start : starts) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(start.what) + ", seed " + std::to_string(seed));
      ChangeRun run(seed, start.counts);
      std::vector<std::string> steps;
      for (int step = 0; step < 60; ++step) {
        steps.push_back(run.Step());
        SCOPED_TRACE("after " + steps.back() + " (step " + std::to_string(step) + ")");
        run.ExpectHashesHold(&kept);
        if (HasFailure()) {
          for (const std::string& done : steps) ADD_FAILURE() << done;
          return;
        }
      }
    }
  }
  // Most steps keep a hash: this is no test of full computations only.
  EXPECT_GT(kept, 3 * 12 * 60 / 2);
}

}  // namespace
}  // namespace tovikka
