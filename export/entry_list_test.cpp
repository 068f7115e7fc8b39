#include "export/entry_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "export/entry_text.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

class EntryListTest : public ::testing::Test {
 protected:
  EntryListTest() : store(std::make_unique<EventStore>(files)) {}

  // A full pee list, one every 30 minutes back from 9 Mar 2004 08:30 UTC.
  void FillPees() {
    store->peeCount = kStoreCapacity;
    for (int i = 0; i < kStoreCapacity; ++i) store->peeTimes[i] = kNewest - 1800 * i;
  }
  static KindEntry Pee(Timestamp t) { return {EventKind::kPee, t, 0, kBreastNone}; }

  static constexpr Timestamp kNewest = 1078821000;
  static constexpr Timestamp kOldest = kNewest - 1800 * (kStoreCapacity - 1);
  ScopedTimeZone zone{"UTC0"};
  MemoryFileSystem files;
  std::unique_ptr<EventStore> store;
};

TEST_F(EntryListTest, WithoutTheArchiveTheSentencesAreTheListsOwn) {
  FillPees();
  const std::vector<std::string> sentences =
      SentencesOf(EntriesNewestFirst(*store, EventKind::kPee, nullptr));
  ASSERT_EQ(sentences.size(), static_cast<std::size_t>(kStoreCapacity));
  for (int i : {0, 1, kStoreCapacity - 2, kStoreCapacity - 1}) {
    EXPECT_EQ(sentences[i], PeeEntryText(*store, i)) << i;
  }
}

TEST_F(EntryListTest, TheArchiveFollowsTheListNewestFirstAndTheJointIsMeasured) {
  FillPees();
  // Oldest first, with a feed and a poop among them that are not of the kind.
  const std::vector<KindEntry> archive = {Pee(kOldest - 7200),
                                          {EventKind::kFeed, kOldest - 5000, 60, kBreastLeft},
                                          Pee(kOldest - 3600),
                                          {EventKind::kPoop, kOldest - 100, 0, kBreastNone}};
  const std::vector<KindEntry> entries = EntriesNewestFirst(*store, EventKind::kPee, &archive);
  ASSERT_EQ(entries.size(), kStoreCapacity + 2u);
  EXPECT_EQ(entries[kStoreCapacity], Pee(kOldest - 3600));
  EXPECT_EQ(entries[kStoreCapacity + 1], Pee(kOldest - 7200));
  const std::vector<std::string> sentences = SentencesOf(entries);
  // The list's oldest entry is measured to the newest archived one; the oldest of all ends in
  // its separator.
  EXPECT_EQ(sentences[kStoreCapacity - 1],
            "Pee at 17:00 Jan 27, 2004; time past from the last pee is: 1h 00m");
  EXPECT_EQ(sentences[kStoreCapacity],
            "Pee at 16:00 Jan 27, 2004; time past from the last pee is: 1h 00m");
  EXPECT_EQ(sentences[kStoreCapacity + 1], "Pee at 15:00 Jan 27, 2004; ");
}

TEST_F(EntryListTest, AnEqualEntryInBothPlacesIsShownTwice) {
  // A crash's copy and a second pee of the same second look alike; neither is hidden.
  FillPees();
  const std::vector<KindEntry> archive = {Pee(kOldest - 1800), Pee(kOldest)};
  EXPECT_EQ(EntriesNewestFirst(*store, EventKind::kPee, &archive).size(), kStoreCapacity + 2u);
}

}  // namespace
}  // namespace tovikka
