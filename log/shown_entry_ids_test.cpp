// A program that shows entries read from the files (a reader's load, the window's start) has
// handles for them that no id is bound to yet; the next change binds them by value. Lines of
// another computer's log that arrived meanwhile move those entries in the list: each must still
// be found by the handle the row or the command holds, wherever it moved. The same after a
// reload (Ctrl+N) that found the list changed by another program.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "testing/fake_clock.h"
#include "testing/memory_computer.h"

namespace tovikka {
namespace {

constexpr Timestamp kT = 1'700'000'000;

using Computer = MemoryComputer;

struct Row {
  const char* name;
  // Where the other computer's new pees sort: above this computer's (newer) or below (older).
  std::int32_t otherOffset;
  int index;  // the row of this computer's list that is deleted
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class ShownEntryIds : public testing::TestWithParam<Row> {};

TEST_P(ShownEntryIds, ADeleteFindsTheEntryItsRowShowedAfterAnotherComputersLinesMovedIt) {
  const Row& row = GetParam();
  ScopedFakeClock clock(kT);
  Computer a;
  Computer b;
  for (int i = 0; i < 3; ++i) {
    RecordThroughChangePath(a.store, EventKind::kPee);
    clock.Advance(60);
  }
  // The other computer records two pees, newer or older than these, and its log arrives.
  clock.Set(kT + row.otherOffset);
  RecordThroughChangePath(b.store, EventKind::kPee);
  clock.Advance(1);
  RecordThroughChangePath(b.store, EventKind::kPee);
  clock.Set(kT + 600);
  // A program started before the log arrived (tovikka-cli delete loads first).
  EventStore shown(a.files);
  shown.dataFolder = kFallbackDataFolder;
  LoadStore(shown);
  b.SendLogTo(a);
  const Timestamp chosen = shown.peeTimes[static_cast<std::size_t>(row.index)];
  const EntryId id = shown.peeIds[static_cast<std::size_t>(row.index)];
  bool found = false;
  ChangeKind(shown, EventKind::kPee, [&](KindChange& change) { found = change.Remove(id); });
  EXPECT_TRUE(found) << row.name;
  const std::vector<Timestamp> left = Computer::Pees(shown);
  EXPECT_EQ(left.size(), 4u) << row.name;
  EXPECT_EQ(std::count(left.begin(), left.end(), chosen), 0) << row.name;
}

// Ctrl+N after another program of this computer recorded a newer pee: the reload moves every
// entry one row down; a row chosen after it still names its entry, and Undo its tap.
TEST(ShownEntryIdsAfterReload, ARowAndUndoNameTheirEntriesAfterAnotherProgramMovedThem) {
  ScopedFakeClock clock(kT);
  Computer a;
  for (int i = 0; i < 3; ++i) {
    RecordThroughChangePath(a.store, EventKind::kPee);
    clock.Advance(60);
  }
  const EntryId tapped = a.store.peeIds[0];
  EventStore other(a.files);
  other.dataFolder = kFallbackDataFolder;
  LoadStore(other);
  RecordThroughChangePath(other, EventKind::kPee);
  clock.Advance(60);
  LoadStore(a.store);
  ASSERT_EQ(a.store.peeCount, 4);
  EXPECT_EQ(a.store.peeIds[1], tapped);
  const Timestamp chosen = a.store.peeTimes[2];
  const EntryId row = a.store.peeIds[2];
  bool found = false;
  ChangeKind(a.store, EventKind::kPee, [&](KindChange& change) { found = change.Remove(row); });
  EXPECT_TRUE(found);
  found = false;
  ChangeKind(a.store, EventKind::kPee, [&](KindChange& change) { found = change.Remove(tapped); });
  EXPECT_TRUE(found);
  const std::vector<Timestamp> left = Computer::Pees(a.store);
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(std::count(left.begin(), left.end(), chosen), 0);
}

// A feed shown from the files whose end another computer changed meanwhile is still that feed:
// a row chosen before the end arrived deletes it, after a reload too.
TEST(ShownEntryIdsOfAFeed, ARowNamesItsFeedAfterAnotherComputerEndedIt) {
  for (const bool reload : {false, true}) {
    ScopedFakeClock clock(kT);
    Computer a;
    Computer b;
    RecordThroughChangePath(a.store, EventKind::kFeed);
    b.SendLogTo(a);
    a.SendLogTo(b);
    LoadStore(b.store);
    clock.Advance(600);
    EndFeedThroughChangePath(b.store, kBreastLeft);
    EventStore shown(a.files);
    shown.dataFolder = kFallbackDataFolder;
    LoadStore(shown);
    const EntryId row = shown.feedIds[0];
    b.SendLogTo(a);
    if (reload) LoadStore(shown);
    bool found = false;
    ChangeKind(shown, EventKind::kFeed, [&](KindChange& change) { found = change.Remove(row); });
    EXPECT_TRUE(found) << (reload ? "after a reload" : "without a reload");
    EXPECT_EQ(shown.feedCount, 0) << (reload ? "after a reload" : "without a reload");
  }
}

const Row kRows[] = {
    {"OtherLinesAboveTheNewest", 3600, 0},
    {"OtherLinesAboveTheOldest", 3600, 2},
    {"OtherLinesBelowTheNewest", -3600, 0},
    {"OtherLinesBelowTheOldest", -3600, 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, ShownEntryIds, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tovikka
