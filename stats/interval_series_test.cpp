#include "stats/interval_series.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/clock.h"
#include "sys/local_time.h"
#include "testing/fake_clock.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

constexpr std::int32_t kHour = 3600;
constexpr std::int32_t kMinute = 60;
// A Wednesday in January, far from any change of daylight saving time in the zones below.
constexpr Timestamp kNow = 1'705'492'800;  // 2024-01-17 12:00:00 UTC

const char* const kZones[] = {"UTC", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                              "Asia/Kathmandu"};

// A local date and time of day, in the calendar's usual numbering (month 1 = January).
struct Local {
  int year, month, day, hour, minute, second;
};

Timestamp At(const Local& l) {
  return FromLocalTime(l.year - 1900, l.month - 1, l.day, l.hour, l.minute, l.second);
}

std::string Describe(const std::vector<std::int32_t>& values) {
  std::string text = "{";
  for (std::int32_t v : values) text += " " + std::to_string(v);
  return text + " }";
}

// Builds into storage that holds leftovers of an earlier build in every slot, then checks the
// returned k, the series and that every other slot of both arrays was cleared.
class IntervalSeriesTest : public ::testing::Test {
 protected:
  IntervalSeriesTest() {
    arrays.meanMinutes.fill(-7);
    arrays.intervalCount.fill(-7);
  }

  void ExpectSeries(std::int32_t days, const std::vector<Timestamp>& times,
                    const std::vector<std::int32_t>& expected) {
    const std::int32_t k =
        BuildIntervalSeries(arrays, days, times.data(), static_cast<std::int32_t>(times.size()));
    const std::vector<std::int32_t> got(arrays.meanMinutes.begin(), arrays.meanMinutes.begin() + k);
    EXPECT_EQ(got, expected) << "got " << Describe(got) << ", want " << Describe(expected);
    for (std::size_t i = static_cast<std::size_t>(k); i < arrays.meanMinutes.size(); ++i) {
      ASSERT_EQ(arrays.meanMinutes[i], 0) << "slot " << i << " was not cleared";
    }
    for (std::size_t i = 0; i < arrays.intervalCount.size(); ++i) {
      ASSERT_EQ(arrays.intervalCount[i], 0) << "intervalCount[" << i << "] was not cleared";
    }
  }

  StatisticsArrays arrays;
};

TEST_F(IntervalSeriesTest, WindowAndIntervalsFromAgesInSeconds) {
  struct Case {
    const char* name;
    std::int32_t days;
    std::vector<std::int32_t> ages;  // seconds before now, newest entry first
    std::vector<std::int32_t> series;
  };
  const Case cases[] = {
      {"no entries", 1, {}, {}},
      {"one entry", 1, {0}, {}},
      {"24h59m59s old qualifies for one day", 1, {25 * kHour - 1, 26 * kHour}, {60}},
      {"exactly 25h old does not", 1, {25 * kHour, 26 * kHour}, {}},
      {"48h59m59s old qualifies for two days", 2, {49 * kHour - 1, 50 * kHour}, {60}},
      {"49h old does not for two days", 2, {49 * kHour, 50 * kHour}, {}},
      {"90 days reach 2160h59m59s", 90, {2161 * kHour - 1, 2162 * kHour}, {60}},
      {"90 days stop at 2161h", 90, {2161 * kHour, 2162 * kHour}, {}},
      {"a newest entry outside the window gives nothing",
       1,
       {30 * kHour, 31 * kHour, 32 * kHour},
       {}},
      // The interval leading out of the window is kept; the entry at 2h after the first failing
      // one is never looked at.
      {"the first failing pair ends the series",
       1,
       {kHour, 30 * kHour, 2 * kHour, 3 * kHour},
       {29 * 60}},
      {"same second, 59 s and 119 s truncate to whole minutes", 1, {0, 0, 59, 178}, {0, 0, 1}},
      {"a newest entry later than now gives nothing", 1, {-kMinute, kHour}, {}},
      // The clock was set back between the two taps: the difference wraps as unsigned.
      {"a newer entry with the earlier time wraps",
       1,
       {kHour, 50 * kMinute, 2 * kHour},
       {71'582'778, 70}},
  };
  ScopedTimeZone zone("UTC");
  ScopedFakeClock clock(kNow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Timestamp> times;
    for (std::int32_t age : c.ages) times.push_back(kNow - age);
    ExpectSeries(c.days, times, c.series);
  }
}

TEST_F(IntervalSeriesTest, LocalDaysInEveryZone) {
  struct Case {
    const char* name;
    Local now;
    std::vector<Local> times;
    std::vector<std::int32_t> series;
  };
  const Case cases[] = {
      {"10:00, 12:30 and 15:45 at 16:00",
       {2024, 1, 17, 16, 0, 0},
       {{2024, 1, 17, 15, 45, 0}, {2024, 1, 17, 12, 30, 0}, {2024, 1, 17, 10, 0, 0}},
       {195, 150}},
      {"across midnight",
       {2024, 7, 17, 0, 30, 0},
       {{2024, 7, 17, 0, 20, 0}, {2024, 7, 16, 23, 40, 0}},
       {40}},
      {"only the newest inside the window",
       {2024, 7, 17, 16, 0, 0},
       {{2024, 7, 17, 15, 0, 0}, {2024, 7, 16, 14, 0, 0}, {2024, 7, 16, 12, 0, 0}},
       {25 * 60}},
  };
  for (const char* zoneName : kZones) {
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(zoneName)) << zoneName << " has no rules here";
    ScopedTimeZone zone(zoneName);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zoneName) + ": " + c.name);
      ScopedFakeClock clock(At(c.now));
      std::vector<Timestamp> times;
      for (const Local& l : c.times) times.push_back(At(l));
      ExpectSeries(1, times, c.series);
    }
  }
}

// Intervals and the window are elapsed time: a change of daylight saving time between two taps
// changes the wall-clock difference, not the series.
TEST_F(IntervalSeriesTest, ChangesOfDaylightSavingTimeCountElapsedTime) {
  struct Case {
    const char* zone;
    const char* name;
    Local now;
    std::vector<Local> times;
    std::vector<std::int32_t> series;
  };
  const Case cases[] = {
      {"UTC",
       "no change",
       {2024, 3, 31, 4, 0, 0},
       {{2024, 3, 31, 3, 30, 0}, {2024, 3, 31, 1, 30, 0}},
       {120}},
      {"Asia/Kathmandu",
       "no change",
       {2024, 3, 31, 4, 0, 0},
       {{2024, 3, 31, 3, 30, 0}, {2024, 3, 31, 1, 30, 0}},
       {120}},
      {"Europe/Berlin",
       "clocks forward",
       {2024, 3, 31, 4, 0, 0},
       {{2024, 3, 31, 3, 30, 0}, {2024, 3, 31, 1, 30, 0}},
       {60}},
      {"Europe/Berlin",
       "clocks back",
       {2024, 10, 27, 4, 0, 0},
       {{2024, 10, 27, 3, 30, 0}, {2024, 10, 27, 1, 30, 0}},
       {180}},
      {"America/New_York",
       "clocks forward",
       {2024, 3, 10, 4, 0, 0},
       {{2024, 3, 10, 3, 30, 0}, {2024, 3, 10, 1, 30, 0}},
       {60}},
      {"America/New_York",
       "clocks back",
       {2024, 11, 3, 4, 0, 0},
       {{2024, 11, 3, 3, 30, 0}, {2024, 11, 3, 0, 30, 0}},
       {240}},
      {"Australia/Lord_Howe",
       "clocks forward half an hour",
       {2024, 10, 6, 4, 0, 0},
       {{2024, 10, 6, 2, 45, 0}, {2024, 10, 6, 1, 45, 0}},
       {30}},
      {"Australia/Lord_Howe",
       "clocks back half an hour",
       {2024, 4, 7, 4, 0, 0},
       {{2024, 4, 7, 3, 0, 0}, {2024, 4, 7, 1, 0, 0}},
       {150}},
      // 25h59m59s on the wall are 24h59m59s elapsed across the lost hour.
      {"Europe/Berlin",
       "window over the lost hour",
       {2024, 3, 31, 11, 59, 59},
       {{2024, 3, 30, 10, 0, 0}, {2024, 3, 30, 9, 0, 0}},
       {60}},
      {"UTC",
       "same wall times without a change",
       {2024, 3, 31, 11, 59, 59},
       {{2024, 3, 30, 10, 0, 0}, {2024, 3, 30, 9, 0, 0}},
       {}},
      {"Australia/Lord_Howe",
       "window over the lost half hour",
       {2024, 10, 6, 11, 29, 59},
       {{2024, 10, 5, 10, 0, 0}, {2024, 10, 5, 9, 0, 0}},
       {60}},
      {"Asia/Kathmandu",
       "window at 24h59m59s",
       {2024, 3, 31, 10, 59, 59},
       {{2024, 3, 30, 10, 0, 0}, {2024, 3, 30, 9, 0, 0}},
       {60}},
      {"Asia/Kathmandu",
       "window at 25h",
       {2024, 3, 31, 11, 0, 0},
       {{2024, 3, 30, 10, 0, 0}, {2024, 3, 30, 9, 0, 0}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + ": " + c.name);
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(c.zone)) << c.zone << " has no rules here";
    ScopedTimeZone zone(c.zone);
    ScopedFakeClock clock(At(c.now));
    std::vector<Timestamp> times;
    for (const Local& l : c.times) times.push_back(At(l));
    ExpectSeries(1, times, c.series);
  }
}

// A full list inside the window yields all its 1999 intervals, far more than a year of days.
TEST_F(IntervalSeriesTest, AFullListKeepsEveryInterval) {
  ScopedTimeZone zone("UTC");
  ScopedFakeClock clock(kNow);
  std::vector<Timestamp> times(kStoreCapacity);
  for (int i = 0; i < kStoreCapacity; ++i) times[i] = kNow - i * 3 * kMinute - i % 2;
  std::vector<std::int32_t> expected(kStoreCapacity - 1);
  // Every odd entry lies one second further back, so the intervals alternate 3 min 1 s and
  // 2 min 59 s.
  for (int i = 0; i < kStoreCapacity - 1; ++i) expected[i] = i % 2 == 0 ? 3 : 2;
  ExpectSeries(90, times, expected);
}

// A count above the list capacity cannot come from the store; it must still not write past the
// series (the next array would take the overflow).
TEST_F(IntervalSeriesTest, ACountAboveTheCapacityWritesNoFurther) {
  ScopedTimeZone zone("UTC");
  ScopedFakeClock clock(kNow);
  std::vector<Timestamp> times(kStoreCapacity + 100);
  for (std::size_t i = 0; i < times.size(); ++i)
    times[i] = kNow - static_cast<Timestamp>(i) * kMinute;
  ExpectSeries(90, times, std::vector<std::int32_t>(kStoreCapacity - 1, 1));
}

// One reading of the clock at the start: a clock that moves while the list is walked must not
// change where the window ends.
TEST_F(IntervalSeriesTest, ReadsTheClockOnce) {
  Timestamp fake = kNow;
  int reads = 0;
  SetTimeSourceForTesting([&] {
    ++reads;
    return fake += kHour;  // every reading lies an hour later
  });
  std::vector<Timestamp> times;
  for (int i = 0; i < 30; ++i) times.push_back(kNow - i * kHour);
  const std::int32_t k =
      BuildIntervalSeries(arrays, 1, times.data(), static_cast<std::int32_t>(times.size()));
  SetTimeSourceForTesting({});
  EXPECT_EQ(reads, 1);
  // Measured from kNow + 1h, entries up to 23h back qualify: i = 0 to 23.
  EXPECT_EQ(k, 24);
}

}  // namespace
}  // namespace tovikka
