/*
 * Runs the end-of-feed and clear-all actions against an in-memory file system and a clock the
 * tests set, then compares both the store's slots and the exact bytes in the files. Ends of feed
 * mostly go through the change path, so measuring, storing the breast and saving are checked
 * together, while clearing is called directly. The store works on the fixture's file system
 * object, so assigning a new one to it empties the disk under the same store. The last two tests
 * put a recording wrapper around those files to see the order of steps or to make one fail.
 */
#include "log/store_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "sys/coding.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/little_endian.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

using Bytes = MemoryFileSystem::Bytes;
using ::testing::ElementsAre;

std::string PathOf(const char* name) { return std::string(kFallbackDataFolder) + name; }

class StoreActionsTest : public ::testing::Test {
 protected:
  StoreActionsTest() { store.dataFolder = kFallbackDataFolder; }

  ScopedFakeClock clock{1'700'000'000};
  MemoryFileSystem files;
  // Built from files, so it has to be declared after it: members are constructed in declaration
  // order and destroyed in reverse.
  EventStore store{files};
};

TEST_F(StoreActionsTest, EndOfFeedSetsTheDurationOnlyForAPositiveSpan) {
  struct Case {
    const char* name;
    Timestamp start;
    Timestamp now;
    std::int32_t oldDuration;
    std::int32_t expectedDuration;
  };
  // The span is subtracted unsigned and read back as signed 32-bit, and zero or less keeps the old
  // duration. From -10 to 20 gives 30. From INT32_MIN + 5 to INT32_MAX is 4294967290, which reads
  // as -6, so the 7 stays.
  const Case cases[] = {
      {"twenty minutes", 1'700'000'000, 1'700'001'200, 0, 1200},
      {"one second", 1'700'000'000, 1'700'000'001, 0, 1},
      {"ended again: measured from the start", 1'700'000'000, 1'700'003'000, 1200, 3000},
      {"same second as the start", 1'700'000'000, 1'700'000'000, 0, 0},
      {"same second, ended before", 1'700'000'000, 1'700'000'000, 1200, 1200},
      {"clock set back", 1'700'000'000, 1'699'990'000, 300, 300},
      {"span across the sign of the clock", -10, 20, 0, 30},
      {"span that wraps 32 bits reads negative", INT32_MIN + 5, INT32_MAX, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the disk and the lists start empty for each case; a feed left from the case before
    // would make feedCount 2.
    files = MemoryFileSystem();
    store.ResetStore();
    clock.Set(c.start);
    RecordThroughChangePath(store, EventKind::kFeed);
    // Set in memory only, and with a breast other than the one the end stores, so the undo can
    // match only if it was taken before slot 0 changed.
    store.feedDurations[0] = c.oldDuration;
    store.feedBreasts[0] = kBreastLeft;
    const EntryId id = store.feedIds[0];
    clock.Set(c.now);

    const FeedEndUndo undo = EndFeedThroughChangePath(store, kBreastRight);

    EXPECT_EQ(undo.duration, c.oldDuration);
    EXPECT_EQ(undo.breast, kBreastLeft);
    EXPECT_EQ(undo.feedId, id);
    EXPECT_EQ(store.feedCount, 1);
    EXPECT_EQ(store.feedTimes[0], c.start);
    EXPECT_EQ(store.feedDurations[0], c.expectedDuration);
    EXPECT_EQ(store.feedBreasts[0], kBreastRight);
    // The durations and breasts files hold one 32-bit value per feed and no count; the count
    // stands only at the start of the times file.
    EXPECT_EQ(files.Contents(PathOf(kFeedDurationsFile)),
              Le({static_cast<std::uint32_t>(c.expectedDuration)}));
    EXPECT_EQ(files.Contents(PathOf(kFeedBreastsFile)), Le({kBreastRight}));
  }
}

TEST_F(StoreActionsTest, EndOfFeedActsOnTheNewestFeedOnly) {
  RecordThroughChangePath(store, EventKind::kFeed);
  store.feedDurations[0] = 600;
  store.feedBreasts[0] = kBreastLeft;
  clock.Advance(10'000);
  RecordThroughChangePath(store, EventKind::kFeed);
  clock.Advance(900);
  EndFeedThroughChangePath(store, kBreastBoth);
  // Measured from the second feed's start; from the first it would be 10900. Recording the second
  // feed moved the first, with its 600 and left breast, to slot 1.
  EXPECT_EQ(store.feedDurations[0], 900);
  EXPECT_EQ(store.feedBreasts[0], kBreastBoth);
  EXPECT_EQ(store.feedDurations[1], 600);
  EXPECT_EQ(store.feedBreasts[1], kBreastLeft);
  EXPECT_EQ(files.Contents(PathOf(kFeedDurationsFile)), Le({900, 600}));
}

// With no feed stored, slot 0 is used all the same: it holds the reset values (time 0), so any
// present time gives a positive span. The slot stays invisible and the files stay empty lists.
TEST_F(StoreActionsTest, EndOfFeedWithNoFeedStoredWritesSlotZeroOnly) {
  const FeedEndUndo undo = EndFeedThroughChangePath(store, kBreastLeft);
  EXPECT_EQ(undo.duration, 0);
  EXPECT_EQ(undo.breast, kBreastNone);
  EXPECT_EQ(undo.feedId, 0u);
  EXPECT_EQ(store.feedCount, 0);
  // The whole present time, since the start subtracted from it is 0.
  EXPECT_EQ(store.feedDurations[0], 1'700'000'000);
  EXPECT_EQ(store.feedBreasts[0], kBreastLeft);
  EXPECT_EQ(files.Contents(PathOf(kFeedTimesFile)), Le({0}));
  EXPECT_EQ(files.Contents(PathOf(kFeedDurationsFile)), Bytes());
  EXPECT_EQ(files.Contents(PathOf(kFeedBreastsFile)), Bytes());
}

TEST_F(StoreActionsTest, MeasuringSavesNothingAndStoringTheBreastSavesTheFeedFiles) {
  RecordThroughChangePath(store, EventKind::kFeed);
  // Drops what recording the feed wrote, so a file found from here on was made by the steps below.
  files = MemoryFileSystem();
  clock.Advance(60);
  MeasureFeedEnd(store);
  EXPECT_EQ(store.feedDurations[0], 60);
  EXPECT_TRUE(files.files().empty());

  ChangeKind(store, EventKind::kFeed, [](KindChange& change) {
    // The undo passed here has measured at its default 0, so the 60 expected in the file can't
    // come from it.
    change.EndFeed(FeedEndUndo{0, kBreastBoth, 0}, kBreastRight);
  });
  EXPECT_EQ(files.Contents(PathOf(kFeedTimesFile)), Le({1, 1'700'000'000}));
  EXPECT_EQ(files.Contents(PathOf(kFeedDurationsFile)), Le({60}));
  EXPECT_EQ(files.Contents(PathOf(kFeedBreastsFile)), Le({kBreastRight}));
  EXPECT_FALSE(files.Exists(PathOf(kPeeTimesFile)));
}

TEST_F(StoreActionsTest, ClearAllDataLeavesEmptyListsAndFreshFiles) {
  // Long files on disk: clearing must not leave their tails behind in TFeed and BFeed.
  for (int i = 0; i < 30; ++i) {
    RecordThroughChangePath(store, EventKind::kFeed);
    RecordThroughChangePath(store, EventKind::kPee);
    RecordThroughChangePath(store, EventKind::kPoop);
  }
  EndFeedThroughChangePath(store, kBreastLeft);

  ClearAllData(store);

  EXPECT_EQ(store.feedCount, 0);
  EXPECT_EQ(store.peeCount, 0);
  EXPECT_EQ(store.poopCount, 0);
  EXPECT_EQ(store.feedTimes[0], 0);
  EXPECT_EQ(store.feedBreasts[0], kBreastNone);
  EXPECT_EQ(files.Contents(PathOf(kFeedTimesFile)), Le({0}));
  EXPECT_EQ(files.Contents(PathOf(kFeedDurationsFile)), Bytes());
  EXPECT_EQ(files.Contents(PathOf(kFeedBreastsFile)), Bytes());
  EXPECT_EQ(files.Contents(PathOf(kPeeTimesFile)), Le({0}));
  EXPECT_EQ(files.Contents(PathOf(kPoopTimesFile)), Le({0}));
  EXPECT_TRUE(files.Exists(PathOf(kFeedDurationsFile)));
  EXPECT_TRUE(files.Exists(PathOf(kFeedBreastsFile)));
  // The three feed files, pees and poops: no archive or other file remains.
  EXPECT_EQ(files.files().size(), 5u);
}

TEST_F(StoreActionsTest, ClearAllDataDeletesThenWritesEachKind) {
  // Steps are recorded on the way through, while the contents still land in the fixture's files.
  FaultFileSystem recorder(files);
  EventStore s(recorder);
  s.dataFolder = kFallbackDataFolder;
  // Only some files exist: a vanished file does not stop the clearing.
  files.SetContents(PathOf(kPeeTimesFile), Le({1, 5}));

  ClearAllData(s);

  // The five files' steps, then the archive goes too.
  std::vector<std::string> steps = recorder.StepNames();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "delete tovikka-archive.tsv");
  steps.pop_back();
  // All five deletes come before the first write. A times file gets its 4-byte count, then a write
  // of 0 bytes at offset 4 for its empty list; the files without a count get only the empty write.
  EXPECT_THAT(steps, ElementsAre("delete DFeed.rvk", "delete TFeed.rvk", "delete BFeed.rvk",
                                 "delete DPees.rvk", "delete DPoop.rvk",  //
                                 "open-write DFeed.rvk", "seek DFeed.rvk 0", "write DFeed.rvk 4",
                                 "seek DFeed.rvk 4", "write DFeed.rvk 0", "close DFeed.rvk",
                                 "open-write TFeed.rvk", "seek TFeed.rvk 0", "write TFeed.rvk 0",
                                 "close TFeed.rvk", "open-write BFeed.rvk", "seek BFeed.rvk 0",
                                 "write BFeed.rvk 0", "close BFeed.rvk",  //
                                 "open-write DPees.rvk", "seek DPees.rvk 0", "write DPees.rvk 4",
                                 "seek DPees.rvk 4", "write DPees.rvk 0", "close DPees.rvk",
                                 "open-write DPoop.rvk", "seek DPoop.rvk 0", "write DPoop.rvk 4",
                                 "seek DPoop.rvk 4", "write DPoop.rvk 0", "close DPoop.rvk"));
  EXPECT_EQ(files.Contents(PathOf(kPeeTimesFile)), Le({0}));
}

// A failed delete ends the clearing there: the store is already reset, the files after it stay.
TEST_F(StoreActionsTest, ClearAllDataStopsAtAFailingStep) {
  for (int i = 0; i < 3; ++i) RecordThroughChangePath(store, EventKind::kPee);
  FaultFileSystem faulty(files);
  EventStore s(faulty);
  s.dataFolder = kFallbackDataFolder;
  // Brings the three pees into this second store, so that a count of 0 afterwards shows the reset
  // ran before the failing delete.
  LoadAll(s);
  faulty.FailStep(FileOperation::kDelete, 1, EBUSY, kPeeTimesFile);
  EXPECT_THROW(ClearAllData(s), FileError);
  EXPECT_EQ(s.peeCount, 0);
  EXPECT_FALSE(files.Exists(PathOf(kFeedTimesFile)));
  // Still the count and three times, 4 + 3 * 4 bytes.
  EXPECT_EQ(files.Contents(PathOf(kPeeTimesFile)).size(), 16u);
  EXPECT_TRUE(files.Exists(PathOf(kPoopTimesFile)));
  // The failed delete is the last step, so no list was written and the archive's delete was not
  // reached.
  EXPECT_EQ(faulty.StepNames().back(), "delete DPees.rvk failed");
}

}  // namespace
}  // namespace tovikka
