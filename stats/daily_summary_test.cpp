#include "stats/daily_summary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sys/clock.h"
#include "sys/local_time.h"
#include "testing/fake_clock.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

const char* const kZones[] = {"UTC", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                              "Asia/Kathmandu"};

// A local date and time of day, in the calendar's usual numbering (month 1 = January). Days out
// of range roll over into the neighbouring months.
struct Local {
  int year, month, day, hour, minute, second;
};

Timestamp At(const Local& l) {
  return FromLocalTime(l.year - 1900, l.month - 1, l.day, l.hour, l.minute, l.second);
}

// An entry `daysBack` calendar days before today, at a local time of day.
struct Entry {
  int daysBack, hour, minute, second;
};

struct Slot {
  std::int32_t mean, count;
  bool operator==(const Slot&) const = default;
};
using Expected = std::map<int, Slot>;  // slots not listed must be 0 in both arrays

// Builds into storage that holds leftovers of an earlier build in every slot, then compares
// every slot of both arrays with `expected`.
class DailySummaryTest : public ::testing::Test {
 protected:
  DailySummaryTest() {
    arrays.meanMinutes.fill(-7);
    arrays.intervalCount.fill(-7);
  }

  void Build(std::int32_t days, const std::vector<Timestamp>& times) {
    BuildDailySummary(arrays, days, static_cast<std::int32_t>(times.size()), times.data());
  }

  void ExpectSlots(const Expected& expected) {
    for (std::size_t k = 0; k < arrays.meanMinutes.size(); ++k) {
      const auto found = expected.find(static_cast<int>(k));
      const Slot want = found == expected.end() ? Slot{0, 0} : found->second;
      const Slot got{arrays.meanMinutes[k],
                     k < arrays.intervalCount.size() ? arrays.intervalCount[k] : 0};
      ASSERT_EQ(got, want) << "slot " << k << ": mean " << got.mean << " count " << got.count
                           << ", want mean " << want.mean << " count " << want.count;
    }
  }

  StatisticsArrays arrays;
};

// Dates with no change of daylight saving time in the month before them in any of the zones.
const Local kToday[] = {{2024, 1, 17, 0, 0, 0}, {2024, 7, 17, 0, 0, 0}};
// Times of day at which the summary is asked for: it must not matter, only today's date does.
const Local kTimesOfDay[] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 12, 0, 0}, {0, 0, 0, 23, 59, 59}};

TEST_F(DailySummaryTest, DaysInEveryZone) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;  // newest first
    Expected slots;
  };
  const Case cases[] = {
      {"no entries", {}, {}},
      {"one entry", {{0, 10, 0, 0}}, {}},
      {"08:00:00 and 10:30:59 today", {{0, 10, 30, 59}, {0, 8, 0, 0}}, {{0, {150, 1}}}},
      {"an interval over midnight goes to the day it ended",
       {{0, 0, 10, 0}, {1, 23, 50, 0}},
       {{0, {20, 1}}}},
      {"00:00:00 is today, 23:59:59 is yesterday",
       {{0, 0, 0, 0}, {1, 23, 59, 59}, {1, 20, 0, 0}},
       {{0, {0, 1}}, {1, {239, 1}}}},
      {"90 and 91 minutes", {{0, 13, 1, 0}, {0, 11, 30, 0}, {0, 10, 0, 0}}, {{0, {90, 2}}}},
      {"a tap within a minute lowers the mean",
       {{0, 12, 0, 30}, {0, 12, 0, 0}, {0, 10, 0, 0}},
       {{0, {60, 2}}}},
      {"only short intervals give mean 0 with a count",
       {{2, 12, 0, 59}, {2, 12, 0, 0}, {2, 12, 0, 0}},
       {{2, {0, 2}}}},
      {"later today than now still counts as today",
       {{0, 23, 59, 59}, {0, 23, 0, 0}},
       {{0, {59, 1}}}},
      {"30 days back is the last slot", {{30, 12, 0, 0}, {30, 10, 0, 0}}, {{30, {120, 1}}}},
      {"31 days back is not counted", {{31, 12, 0, 0}, {31, 10, 0, 0}}, {}},
      {"all older than 30 days",
       {{40, 12, 0, 0}, {41, 12, 0, 0}, {50, 9, 0, 0}, {300, 9, 0, 0}},
       {}},
      {"tomorrow is never counted", {{-1, 10, 0, 0}, {0, 9, 0, 0}}, {}},
      {"the oldest entry is never counted", {{0, 12, 0, 0}, {3, 12, 0, 0}}, {{0, {4320, 1}}}},
      // The first pair is too old and the second set back; the walk still reaches the third.
      {"a pair too old does not end the walk",
       {{40, 12, 0, 0}, {41, 12, 0, 0}, {0, 11, 0, 0}, {0, 10, 0, 0}},
       {{0, {60, 1}}}},
      // The clock was set back between the taps at 11:00 and 10:00: that pair would wrap into an
      // interval of some 71 million minutes; it is left out, the others count.
      {"a pair set back by the clock is left out",
       {{0, 10, 0, 0}, {0, 11, 0, 0}, {0, 9, 0, 0}},
       {{0, {120, 1}}}},
  };
  for (const char* zoneName : kZones) {
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(zoneName)) << zoneName << " has no rules here";
    ScopedTimeZone zone(zoneName);
    for (const Local& today : kToday) {
      for (const Local& timeOfDay : kTimesOfDay) {
        ScopedFakeClock clock(At({today.year, today.month, today.day, timeOfDay.hour,
                                  timeOfDay.minute, timeOfDay.second}));
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(zoneName) + " on " + std::to_string(today.month) + "/" +
                       std::to_string(today.day) + " at " + std::to_string(timeOfDay.hour) + ":" +
                       std::to_string(timeOfDay.minute) + ": " + c.name);
          std::vector<Timestamp> times;
          for (const Entry& e : c.entries) {
            times.push_back(
                At({today.year, today.month, today.day - e.daysBack, e.hour, e.minute, e.second}));
          }
          Build(30, times);
          ExpectSlots(c.slots);
        }
      }
    }
  }
}

// Slots are 86,400-second periods back from the last second of today. Across a change of
// daylight saving time their edges lie an hour (on Lord Howe half an hour) off local midnight,
// so a tap close to midnight on the far side of the change lands in the neighbouring slot.
TEST_F(DailySummaryTest, SlotsShiftAcrossAChangeOfDaylightSavingTime) {
  struct Case {
    const char* zone;
    const char* name;
    Local now;
    std::vector<Local> times;  // newest first
    Expected slots;
  };
  const Case cases[] = {
      {"UTC",
       "no change: all three on 30 March, slot 3",
       {2024, 4, 2, 12, 0, 0},
       {{2024, 3, 30, 23, 30, 0}, {2024, 3, 30, 22, 30, 0}, {2024, 3, 30, 22, 0, 0}},
       {{3, {45, 2}}}},
      {"Asia/Kathmandu",
       "no change: all three on 30 March, slot 3",
       {2024, 4, 2, 12, 0, 0},
       {{2024, 3, 30, 23, 30, 0}, {2024, 3, 30, 22, 30, 0}, {2024, 3, 30, 22, 0, 0}},
       {{3, {45, 2}}}},
      {"Europe/Berlin",
       "clocks forward: 23:30 moves a day on",
       {2024, 4, 2, 12, 0, 0},
       {{2024, 3, 30, 23, 30, 0}, {2024, 3, 30, 22, 30, 0}, {2024, 3, 30, 22, 0, 0}},
       {{2, {60, 1}}, {3, {30, 1}}}},
      {"Europe/Berlin",
       "clocks back: 00:30 moves a day back",
       {2024, 10, 29, 12, 0, 0},
       {{2024, 10, 26, 1, 30, 0}, {2024, 10, 26, 0, 30, 0}, {2024, 10, 26, 0, 0, 0}},
       {{3, {60, 1}}, {4, {30, 1}}}},
      {"America/New_York",
       "clocks forward: 23:30 moves a day on",
       {2024, 3, 12, 12, 0, 0},
       {{2024, 3, 9, 23, 30, 0}, {2024, 3, 9, 22, 30, 0}, {2024, 3, 9, 22, 0, 0}},
       {{2, {60, 1}}, {3, {30, 1}}}},
      {"America/New_York",
       "clocks back: 00:30 moves a day back",
       {2024, 11, 5, 12, 0, 0},
       {{2024, 11, 2, 1, 30, 0}, {2024, 11, 2, 0, 30, 0}, {2024, 11, 2, 0, 0, 0}},
       {{3, {60, 1}}, {4, {30, 1}}}},
      {"Australia/Lord_Howe",
       "half an hour forward: 23:45 moves a day on",
       {2024, 10, 8, 12, 0, 0},
       {{2024, 10, 5, 23, 45, 0}, {2024, 10, 5, 23, 15, 0}, {2024, 10, 5, 23, 0, 0}},
       {{2, {30, 1}}, {3, {15, 1}}}},
      {"Australia/Lord_Howe",
       "half an hour back: 00:15 moves a day back",
       {2024, 4, 9, 12, 0, 0},
       {{2024, 4, 6, 0, 45, 0}, {2024, 4, 6, 0, 15, 0}, {2024, 4, 6, 0, 0, 0}},
       {{3, {30, 1}}, {4, {15, 1}}}},
      // On the day of the change itself yesterday's last hour already counts as today.
      {"Europe/Berlin",
       "clocks forward today",
       {2024, 3, 31, 12, 0, 0},
       {{2024, 3, 30, 23, 30, 0}, {2024, 3, 30, 22, 30, 0}, {2024, 3, 30, 22, 0, 0}},
       {{0, {60, 1}}, {1, {30, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + ": " + c.name);
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(c.zone)) << c.zone << " has no rules here";
    ScopedTimeZone zone(c.zone);
    ScopedFakeClock clock(At(c.now));
    std::vector<Timestamp> times;
    for (const Local& l : c.times) times.push_back(At(l));
    Build(30, times);
    ExpectSlots(c.slots);
  }
}

// A full list that swings between today and the earliest storable time: each of the 1000 pairs
// that end today is some 64 million minutes long, together far beyond 32 bits. The mean is exact.
TEST_F(DailySummaryTest, HugeIntervalsOnOneDayDoNotOverflow) {
  ScopedTimeZone zone("UTC");
  const Timestamp noon = At({2024, 1, 17, 12, 0, 0});
  ScopedFakeClock clock(noon);
  std::vector<Timestamp> times(kStoreCapacity);
  for (int i = 0; i < kStoreCapacity; ++i) times[i] = i % 2 == 0 ? noon : INT32_MIN;
  Build(30, times);
  const auto minutes = static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(noon) - static_cast<std::uint32_t>(INT32_MIN)) / 60);
  ExpectSlots({{0, {minutes, kStoreCapacity / 2}}});
}

// The arrays hold 366 days; a caller asking for more gets slot 365 at most and nothing written
// beyond, and a negative count of days fills nothing.
TEST_F(DailySummaryTest, DaysOutsideTheArraysAreNotWritten) {
  ScopedTimeZone zone("UTC");
  ScopedFakeClock clock(At({2024, 1, 17, 12, 0, 0}));
  const std::vector<Timestamp> times = {
      At({2024, 1, 17 - 365, 12, 0, 0}),  At({2024, 1, 17 - 365, 10, 0, 0}),
      At({2024, 1, 17 - 366, 12, 0, 0}),  At({2024, 1, 17 - 366, 10, 0, 0}),
      At({2024, 1, 17 - 1000, 12, 0, 0}), At({2024, 1, 17 - 1000, 10, 0, 0})};
  Build(1000, times);
  // Slot 365 takes the 120 minutes of its own day and the 22 hours back to the day before.
  ExpectSlots({{365, {720, 2}}});

  Build(-1, {At({2024, 1, 17, 11, 0, 0}), At({2024, 1, 17, 10, 0, 0})});
  ExpectSlots({});
}

}  // namespace
}  // namespace tovikka
