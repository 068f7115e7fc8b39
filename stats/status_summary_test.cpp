/*
 * Checks the interval and count texts of the three event kinds by filling the store's lists
 * directly and calling ComputeStatusTexts. One table of time lists is run through each kind in
 * turn while the other two kinds hold fixed lists, so a figure taken from the wrong list shows up.
 * Separate tests cover the stored count as a limit, a list filled to capacity and independence
 * from the current time.
 */
#include "stats/status_summary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "log/event_store.h"
#include "sys/clock.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

constexpr Timestamp T = 1078840020;  // a plain instant; only differences matter here

// The interval depends on the first two times only. The count is the unbroken run from the newest
// entry on whose spans are under 24 hours.
struct Case {
  const char* name;
  std::vector<Timestamp> times;  // newest first
  const char* interval;
  const char* count;
};
// Spans are unsigned 32-bit differences. An entry 60 s later than the newest gives 2^32 - 60 =
// 4294967236 s, or 1193046:27, which also ends the count at 1. INT32_MIN less INT32_MAX wraps to 1
// s, so that pair reads 0:00 and counts 2.
const Case kCases[] = {
    {"empty", {}, "0:00", "0"},
    {"one entry", {T}, "0:00", "1"},
    {"59 s", {T, T - 59}, "0:00", "2"},
    {"3599 s", {T, T - 3599}, "0:59", "2"},
    {"3600 s", {T, T - 3600}, "1:00", "2"},
    {"9900 s", {T, T - 9900}, "2:45", "2"},
    {"86399 s", {T, T - 86399}, "23:59", "2"},
    {"90000 s", {T, T - 90000}, "25:00", "1"},
    {"same time", {T, T, T}, "0:00", "3"},
    {"exactly 24 hours older stops the count", {T, T - 3600, T - 86399, T - 86400}, "1:00", "3"},
    {"an older entry behind the stop is not looked at", {T, T - 90000, T - 60}, "25:00", "1"},
    // The clock was set back: the second-newest is stamped later than the newest.
    {"second-newest 60 s later", {T, T + 60}, "1193046:27", "1"},
    {"second-newest 1 s later", {T, T + 1}, "1193046:28", "1"},
    {"a later entry stops the count", {T, T - 60, T + 1, T - 120}, "0:01", "2"},
    // The differences wrap at 32 bits in both directions.
    {"oldest possible after newest possible", {INT32_MIN, INT32_MAX}, "0:00", "2"},
    {"newest possible after oldest possible", {INT32_MAX, INT32_MIN}, "1193046:28", "1"},
};

// One of the three kinds filled from a case, the other two holding entries of their own that
// must not show in its texts.
class StatusSummaryTest : public ::testing::Test {
 protected:
  StatusSummaryTest() : store_(std::make_unique<EventStore>(files_)) {}

  // Writes only as many slots as `from` has and leaves those behind them as they were. `from` must
  // fit in kStoreCapacity, as nothing here checks it.
  static void Fill(std::int32_t& count, std::array<Timestamp, kStoreCapacity>& times,
                   const std::vector<Timestamp>& from) {
    count = static_cast<std::int32_t>(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) times[i] = from[i];
  }

  // Must stay declared before store_: members are built in this order, and the constructor hands
  // files_ to the store.
  MemoryFileSystem files_;
  std::unique_ptr<EventStore> store_;
};

TEST_F(StatusSummaryTest, IntervalAndCountOfEachKind) {
  // Distinct figures for the other kinds: 4:10 with 2 entries, 0:30 with 3.
  const std::vector<Timestamp> otherA = {T, T - 15000};
  const std::vector<Timestamp> otherB = {T, T - 1800, T - 3600};
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(static_cast<int>(kind)));
      store_->ResetStore();
      // Feeds and poops share otherA, so a mix-up of those two shows only in the rounds where one
      // of them holds the case.
      Fill(store_->feedCount, store_->feedTimes, kind == EventKind::kFeed ? c.times : otherA);
      Fill(store_->peeCount, store_->peeTimes, kind == EventKind::kPee ? c.times : otherB);
      Fill(store_->poopCount, store_->poopTimes, kind == EventKind::kPoop ? c.times : otherA);
      const StatusTexts texts = ComputeStatusTexts(*store_);
      const std::string feed[] = {texts.feedInterval, texts.feedCount};
      const std::string pee[] = {texts.peeInterval, texts.peeCount};
      const std::string poop[] = {texts.poopInterval, texts.poopCount};

      const std::string wanted[] = {c.interval, c.count};
      const std::string a[] = {"4:10", "2"};
      const std::string b[] = {"0:30", "3"};
      // Index 0 is the interval and index 1 the count.
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(feed[k], kind == EventKind::kFeed ? wanted[k] : a[k]);
        EXPECT_EQ(pee[k], kind == EventKind::kPee ? wanted[k] : b[k]);
        EXPECT_EQ(poop[k], kind == EventKind::kPoop ? wanted[k] : a[k]);
      }
    }
  }
}

TEST_F(StatusSummaryTest, CountStopsAtTheStoredCountEvenWhenSlotsBehindItQualify) {
  Fill(store_->peeCount, store_->peeTimes, {T, T - 60, T - 120, T - 180});
  // Lowered after Fill, which sets the count to 4. Slots 2 and 3 still hold times within the day,
  // so a count that ran past the stored number would give 4.
  store_->peeCount = 2;
  EXPECT_EQ(ComputeStatusTexts(*store_).peeCount, "2");
}

TEST_F(StatusSummaryTest, AFullListWithinADayCountsEveryEntry) {
  std::vector<Timestamp> times;
  // The oldest entry lies 1999 * 40 = 79960 s back, under the 86400 s limit, so the run ends at
  // the capacity and not at an old entry. With a capacity above 2160 the 40 s step would leave the
  // day, and the expected "2000" is tied to the capacity too.
  for (int i = 0; i < kStoreCapacity; ++i) times.push_back(T - 40 * i);  // 2000 entries in 22 h
  Fill(store_->poopCount, store_->poopTimes, times);
  const StatusTexts texts = ComputeStatusTexts(*store_);
  EXPECT_EQ(texts.poopCount, "2000");
  EXPECT_EQ(texts.poopInterval, "0:00");
}

TEST_F(StatusSummaryTest, FiguresAreMeasuredFromTheNewestEventNotFromNow) {
  Fill(store_->feedCount, store_->feedTimes, {T, T - 7260, T - 80000});
  ScopedFakeClock clock(T + 60);
  const StatusTexts soon = ComputeStatusTexts(*store_);
  // Three days on, all three feeds are more than 24 hours old, so a count taken from the current
  // time would drop to 0 instead of staying 3.
  clock.Set(T + 3 * 86400);
  const StatusTexts later = ComputeStatusTexts(*store_);
  EXPECT_EQ(soon.feedInterval, "2:01");
  EXPECT_EQ(soon.feedCount, "3");
  EXPECT_EQ(later.feedInterval, soon.feedInterval);
  EXPECT_EQ(later.feedCount, soon.feedCount);
}

}  // namespace
}  // namespace tovikka
