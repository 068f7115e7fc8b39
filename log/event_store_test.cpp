/*
 * Checks the store's insert, remove and reset, mostly through the change path, so that one test
 * covers both the lists in memory and the files saved from them. The larger tests fill the store
 * directly, take a Snapshot, run one change and compare slot by slot with the old entries moved by
 * one place. The lists of the other kinds must stay identical, and their files must not appear. A
 * fake clock makes the times exact, and in-memory files let a test look at what was saved or stage
 * a failing write.
 */
#include "log/event_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

#include "log/change_path.h"
#include "log/data_files.h"
#include "sys/coding.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

const EventKind kKinds[] = {EventKind::kFeed, EventKind::kPee, EventKind::kPoop};

// The file that holds a kind's count.
std::string CountFile(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return std::string(kFallbackDataFolder) + kFeedTimesFile;
    case EventKind::kPee:
      return std::string(kFallbackDataFolder) + kPeeTimesFile;
    case EventKind::kPoop:
      break;
  }
  return std::string(kFallbackDataFolder) + kPoopTimesFile;
}

// Everything a store holds, so a test can compare a whole store before and after.
struct Snapshot {
  // Copies the counts and all slots, also those beyond a count, so later changes to the store do
  // not reach it. The data folder, the id counter and the event log state are not part of it.
  explicit Snapshot(const EventStore& s)
      : feedCount(s.feedCount),
        peeCount(s.peeCount),
        poopCount(s.poopCount),
        feedTimes(s.feedTimes),
        peeTimes(s.peeTimes),
        poopTimes(s.poopTimes),
        feedDurations(s.feedDurations),
        feedBreasts(s.feedBreasts),
        feedIds(s.feedIds),
        peeIds(s.peeIds),
        poopIds(s.poopIds) {}
  bool operator==(const Snapshot&) const = default;

  std::int32_t feedCount, peeCount, poopCount;
  std::array<Timestamp, kStoreCapacity> feedTimes, peeTimes, poopTimes;
  std::array<std::int32_t, kStoreCapacity> feedDurations;
  std::array<BreastSide, kStoreCapacity> feedBreasts;
  std::array<EntryId, kStoreCapacity> feedIds, peeIds, poopIds;
};

class EventStoreTest : public ::testing::Test {
 protected:
  EventStoreTest() { store.dataFolder = kFallbackDataFolder; }

  // Fills every slot of every list with values that differ per list and per slot, then sets the
  // counts. Slots beyond a count are filled too, so a change to them shows.
  void Fill(int feeds, int pees, int poops) {
    for (int i = 0; i < kStoreCapacity; ++i) {
      // The lists cannot share a time: feeds run from 1'000'000 down to 998'001, pees from
      // 2'000'000 down to 1'998'001, and poops likewise from 3'000'000.
      store.feedTimes[i] = 1'000'000 - i;
      store.peeTimes[i] = 2'000'000 - i;
      store.poopTimes[i] = 3'000'000 - i;
      store.feedDurations[i] = 100 + i;
      // Runs through -1, 0, 1, 2 and starts over, so neighbouring slots differ and a missed shift
      // shows.
      store.feedBreasts[i] = i % 4 - 1;
      // Ids come from the store's own counter, so they differ across all lists and go on from one
      // Fill to the next.
      store.feedIds[i] = store.NewEntryId();
      store.peeIds[i] = store.NewEntryId();
      store.poopIds[i] = store.NewEntryId();
    }
    // Set directly, so filling writes no file and the first one to appear comes from the tested
    // change.
    store.feedCount = feeds;
    store.peeCount = pees;
    store.poopCount = poops;
  }

  std::int32_t SavedCount(EventKind kind) const {
    const MemoryFileSystem::Bytes bytes = files.Contents(CountFile(kind));
    // -1 stands for a file too short to hold a count, and matches no count a test expects.
    return bytes.size() >= 4 ? DecodeFixed32(bytes.data()) : -1;
  }

  // The store's operations as the programs run them: through the change path, which saves.
  static void Record(EventStore& s, EventKind kind) { RecordThroughChangePath(s, kind); }
  static void Remove(EventStore& s, EventKind kind, int index) {
    RemoveThroughChangePath(s, kind, index);
  }

  // The order matters: the store keeps a pointer to files, so files must be built before it and
  // destroyed after it.
  ScopedFakeClock clock{1'700'000'000};
  MemoryFileSystem files;
  EventStore store{files};
};

// Checks that the lists other than `changed` are exactly as in `before`.
void ExpectOtherListsUntouched(const Snapshot& before, const Snapshot& after, EventKind changed) {
  // Whole arrays are compared, so a stray write beyond the count fails too.
  if (changed != EventKind::kFeed) {
    EXPECT_EQ(after.feedCount, before.feedCount);
    EXPECT_TRUE(after.feedTimes == before.feedTimes);
    EXPECT_TRUE(after.feedDurations == before.feedDurations);
    EXPECT_TRUE(after.feedBreasts == before.feedBreasts);
    EXPECT_TRUE(after.feedIds == before.feedIds);
  }
  if (changed != EventKind::kPee) {
    EXPECT_EQ(after.peeCount, before.peeCount);
    EXPECT_TRUE(after.peeTimes == before.peeTimes);
    EXPECT_TRUE(after.peeIds == before.peeIds);
  }
  if (changed != EventKind::kPoop) {
    EXPECT_EQ(after.poopCount, before.poopCount);
    EXPECT_TRUE(after.poopTimes == before.poopTimes);
    EXPECT_TRUE(after.poopIds == before.poopIds);
  }
}

TEST_F(EventStoreTest, RecordInsertsAtIndexZeroAndDropsTheOldestOfAFullList) {
  const int startCounts[] = {0, 1, 1999, 2000};
  for (EventKind kind : kKinds) {
    for (int start : startCounts) {
      SCOPED_TRACE(std::string(KindName(kind)) + " list holding " + std::to_string(start));
      // Assigned in place, so the store's pointer stays good while the files of the turn before
      // vanish; left there, they would fail the check below that other kinds have no file.
      files = MemoryFileSystem();
      Fill(start, start, start);
      const Snapshot before(store);
      clock.Set(1'700'000'000 + start);

      Record(store, kind);

      const Snapshot after(store);
      EventListRef list = ListOf(store, kind);
      const int expected = start == kStoreCapacity ? kStoreCapacity : start + 1;
      ASSERT_EQ(list.count, expected);
      EXPECT_EQ(list.times[0], clock.now());
      EXPECT_NE(list.ids[0], 0u);
      // Every earlier entry moved one place back; the one at 1999 of a full list is gone.
      const auto& oldTimes = kind == EventKind::kFeed  ? before.feedTimes
                             : kind == EventKind::kPee ? before.peeTimes
                                                       : before.poopTimes;
      const auto& oldIds = kind == EventKind::kFeed  ? before.feedIds
                           : kind == EventKind::kPee ? before.peeIds
                                                     : before.poopIds;
      // Slot i must hold what was in i - 1. For a full list the last pair is new slot 1999 and old
      // slot 1998; for a list that was empty nothing is left to compare.
      for (int i = 1; i < expected; ++i) {
        ASSERT_EQ(list.times[i], oldTimes[i - 1]) << "slot " << i;
        ASSERT_EQ(list.ids[i], oldIds[i - 1]) << "slot " << i;
      }
      // Fill gave slot 1999 an id even where the list was shorter, so this holds at every start
      // count: the id was either dropped or lay beyond the count.
      for (int i = 0; i < expected; ++i) EXPECT_NE(list.ids[i], oldIds[kStoreCapacity - 1]);
      if (kind == EventKind::kFeed) {
        EXPECT_EQ(store.feedDurations[0], 0);
        EXPECT_EQ(store.feedBreasts[0], kBreastBoth);
        for (int i = 1; i < expected; ++i) {
          ASSERT_EQ(store.feedDurations[i], before.feedDurations[i - 1]) << "slot " << i;
          ASSERT_EQ(store.feedBreasts[i], before.feedBreasts[i - 1]) << "slot " << i;
        }
      }
      ExpectOtherListsUntouched(before, after, kind);

      // Only the recorded kind's files were written.
      EXPECT_EQ(SavedCount(kind), expected);
      for (EventKind other : kKinds) {
        if (other != kind) {
          EXPECT_FALSE(files.Exists(CountFile(other))) << KindName(other);
        }
      }
    }
  }
}

TEST_F(EventStoreTest, RecordNeverSortsAndTwoTapsInOneSecondGiveTwoEntries) {
  RecordThroughChangePath(store, EventKind::kPee);
  RecordThroughChangePath(store, EventKind::kPee);
  clock.Set(clock.now() - 3600);  // the clock was set back an hour
  RecordThroughChangePath(store, EventKind::kPee);
  ASSERT_EQ(store.peeCount, 3);
  // The newest recording stays first although its time, 1'699'996'400, is the oldest.
  EXPECT_EQ(store.peeTimes[0], 1'700'000'000 - 3600);
  EXPECT_EQ(store.peeTimes[1], 1'700'000'000);
  EXPECT_EQ(store.peeTimes[2], 1'700'000'000);
  EXPECT_NE(store.peeIds[1], store.peeIds[2]);
  EXPECT_NE(store.peeIds[0], store.peeIds[1]);
}

TEST_F(EventStoreTest, RemoveShiftsTheLaterEntriesAndIgnoresBadIndices) {
  // The indices take the first, a middle and the last entry, then those just outside on both
  // sides. INT_MIN and INT_MAX would expose a check that computes with the index before comparing
  // it.
  struct Case {
    int count;
    int index;
    bool removes;
  };
  // clang-format off
  const Case cases[] = {
      {5, 0, true},    {5, 2, true},    {5, 4, true},  // 4 = count - 1: only the count drops
      {1, 0, true},    {2000, 0, true}, {2000, 1999, true},
      // Refused: no change and no file written.
      {5, -1, false},  {5, 5, false},   {5, 6, false},
      {0, 0, false},   {0, -1, false},  {5, INT_MIN, false},
      {5, INT_MAX, false},
  };
  // clang-format on
  for (EventKind kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(KindName(kind)) + " count " + std::to_string(c.count) + " index " +
                   std::to_string(c.index));
      files = MemoryFileSystem();
      Fill(c.count, c.count, c.count);
      const Snapshot before(store);

      Remove(store, kind, c.index);

      const Snapshot after(store);
      if (!c.removes) {
        // Slots beyond the count are part of the comparison, so a refused removal may not shift
        // anything there either.
        EXPECT_TRUE(after == before);
        EXPECT_TRUE(files.files().empty()) << "a refused removal wrote a file";
        continue;
      }
      EventListRef list = ListOf(store, kind);
      ASSERT_EQ(list.count, c.count - 1);
      const auto& oldTimes = kind == EventKind::kFeed  ? before.feedTimes
                             : kind == EventKind::kPee ? before.peeTimes
                                                       : before.poopTimes;
      const auto& oldIds = kind == EventKind::kFeed  ? before.feedIds
                           : kind == EventKind::kPee ? before.peeIds
                                                     : before.poopIds;
      for (int i = 0; i < list.count; ++i) {
        // For count 5 and index 2, slots 0 and 1 stay, and slots 2 and 3 come from 3 and 4.
        const int from = i < c.index ? i : i + 1;
        ASSERT_EQ(list.times[i], oldTimes[from]) << "slot " << i;
        ASSERT_EQ(list.ids[i], oldIds[from]) << "slot " << i;
        if (kind == EventKind::kFeed) {
          ASSERT_EQ(store.feedDurations[i], before.feedDurations[from]) << "slot " << i;
          ASSERT_EQ(store.feedBreasts[i], before.feedBreasts[from]) << "slot " << i;
        }
      }
      ExpectOtherListsUntouched(before, after, kind);
      EXPECT_EQ(SavedCount(kind), c.count - 1);
      for (EventKind other : kKinds) {
        if (other != kind) {
          EXPECT_FALSE(files.Exists(CountFile(other))) << KindName(other);
        }
      }
    }
  }
}

TEST_F(EventStoreTest, RemovingTheOldestFeedOnlyLowersTheCount) {
  Fill(5, 5, 5);
  Snapshot expected(store);
  // Every slot is expected unchanged, slot 4 included: the removed feed's data stays there,
  // outside the list.
  expected.feedCount = 4;
  RemoveThroughChangePath(store, EventKind::kFeed, 4);
  EXPECT_TRUE(Snapshot(store) == expected);
}

TEST_F(EventStoreTest, ARemovedFeedTakesItsDurationAndBreastAlong) {
  RecordThroughChangePath(store, EventKind::kFeed);  // older feed: ended, 20 minutes, right breast
  store.feedDurations[0] = 1200;
  store.feedBreasts[0] = kBreastRight;
  const EntryId older = store.feedIds[0];
  // Two hours later, so the time left at the end tells which feed survived: 1'700'000'000 is the
  // older one, 1'700'007'200 the newer.
  clock.Advance(7200);
  RecordThroughChangePath(store, EventKind::kFeed);  // newer feed: ended, 5 minutes, left breast
  store.feedDurations[0] = 300;
  store.feedBreasts[0] = kBreastLeft;

  RemoveThroughChangePath(store, EventKind::kFeed, 0);

  ASSERT_EQ(store.feedCount, 1);
  EXPECT_EQ(store.feedTimes[0], 1'700'000'000);
  EXPECT_EQ(store.feedDurations[0], 1200);
  EXPECT_EQ(store.feedBreasts[0], kBreastRight);
  EXPECT_EQ(store.feedIds[0], older);
}

TEST_F(EventStoreTest, EntryIdsStayWithTheirEntries) {
  RecordThroughChangePath(store, EventKind::kPoop);
  const EntryId a = store.poopIds[0];
  RecordThroughChangePath(store, EventKind::kPoop);
  const EntryId b = store.poopIds[0];
  RecordThroughChangePath(store, EventKind::kPoop);
  const EntryId c = store.poopIds[0];
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  // The list was c, b, a from index 0; closing the gap moves a from 2 to 1 and leaves c in place.
  RemoveThroughChangePath(store, EventKind::kPoop, 1);  // b goes
  ASSERT_EQ(store.poopCount, 2);
  EXPECT_EQ(store.poopIds[0], c);
  EXPECT_EQ(store.poopIds[1], a);
  RecordThroughChangePath(store, EventKind::kPoop);  // same time as c: still a new identity
  EXPECT_NE(store.poopIds[0], c);
  EXPECT_EQ(store.poopIds[1], c);
}

TEST_F(EventStoreTest, ResetClearsEverySlotAndTouchesNoFile) {
  Fill(2000, 2000, 2000);
  // A file already there shows both a save and a deletion, either of which would change the
  // comparison below.
  files.SetContents(CountFile(EventKind::kPee), {1, 0, 0, 0, 9, 9, 9, 9});
  const auto filesBefore = files.files();

  store.ResetStore();

  EXPECT_EQ(store.feedCount, 0);
  EXPECT_EQ(store.peeCount, 0);
  EXPECT_EQ(store.poopCount, 0);
  for (int i = 0; i < kStoreCapacity; ++i) {
    ASSERT_EQ(store.feedTimes[i], 0) << i;
    ASSERT_EQ(store.peeTimes[i], 0) << i;
    ASSERT_EQ(store.poopTimes[i], 0) << i;
    ASSERT_EQ(store.feedDurations[i], 0) << i;
    ASSERT_EQ(store.feedBreasts[i], kBreastNone) << i;
  }
  EXPECT_EQ(files.files(), filesBefore);

  // A feed recorded afterwards is unfinished: duration 0, breast code 0, not the reset -1.
  RecordThroughChangePath(store, EventKind::kFeed);
  EXPECT_EQ(store.feedDurations[0], 0);
  EXPECT_EQ(store.feedBreasts[0], kBreastBoth);
  // With one entry no slot is shifted, so slot 1 still has the value from the reset.
  EXPECT_EQ(store.feedBreasts[1], kBreastNone);
}

TEST_F(EventStoreTest, AChangeStaysInMemoryWhenItsSaveFails) {
  // Passes its calls on to files unless told to fail, so what was really saved can be read from
  // files.
  FaultFileSystem faulty(files);
  EventStore s(faulty);
  s.dataFolder = kFallbackDataFolder;
  faulty.FailStep(FileOperation::kWrite, 1, ENOSPC);
  // The list is changed before the save, and the error does not undo it.
  EXPECT_THROW(RecordThroughChangePath(s, EventKind::kPee), FileError);
  EXPECT_EQ(s.peeCount, 1);
  EXPECT_EQ(s.peeTimes[0], clock.now());

  // The next successful save writes the kind completely.
  RecordThroughChangePath(s, EventKind::kPee);
  // Four bytes of count and four for each of the two pees: the one whose save failed is in the
  // file too.
  EXPECT_EQ(files.Contents(CountFile(EventKind::kPee)).size(), 12u);
  EXPECT_EQ(DecodeFixed32(files.Contents(CountFile(EventKind::kPee)).data()), 2);
}

TEST(EventListTest, ListOfNamesTheKindsOwnFields) {
  MemoryFileSystem files;
  EventStore store(files);
  store.feedCount = 1;
  store.peeCount = 2;
  store.poopCount = 3;
  // Compares addresses, because the time arrays of a new store all hold zeros; a reference to a
  // copy would fail as well.
  EXPECT_EQ(&ListOf(store, EventKind::kFeed).times, &store.feedTimes);
  EXPECT_EQ(&ListOf(store, EventKind::kPee).times, &store.peeTimes);
  EXPECT_EQ(&ListOf(store, EventKind::kPoop).times, &store.poopTimes);
  EXPECT_EQ(&ListOf(store, EventKind::kPoop).ids, &store.poopIds);
  EXPECT_EQ(CountOf(store, EventKind::kFeed), 1);
  EXPECT_EQ(CountOf(store, EventKind::kPee), 2);
  EXPECT_EQ(CountOf(store, EventKind::kPoop), 3);
  EXPECT_EQ(&TimesOf(store, EventKind::kPee), &store.peeTimes);
}

}  // namespace
}  // namespace tovikka
