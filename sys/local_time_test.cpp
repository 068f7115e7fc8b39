#include "sys/local_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/test_environment.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

std::string Text(const LocalTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d weekday %d", t.year + 1900,
                t.month + 1, t.day, t.hour, t.minute, t.second, t.weekday);
  return buffer;
}

// Instants around changes of daylight saving time and midnight, with the local time each one
// reads as. Where a local time occurs twice (the hour that repeats when the clocks go back),
// `other` is the second instant with the same wall-clock reading; FromLocalTime may give either.
struct Case {
  const char* zone;
  Timestamp t;
  int year, month, day, hour, minute, second, weekday;  // year from 1900, month from 0
  Timestamp other;
};
const Case kCases[] = {
    {"UTC", INT32_MIN, 1, 11, 13, 20, 45, 52, 5, 0},
    {"UTC", 0, 70, 0, 1, 0, 0, 0, 4, 0},
    {"UTC", INT32_MAX, 138, 0, 19, 3, 14, 7, 2, 0},
    {"UTC", 1709251199, 124, 1, 29, 23, 59, 59, 4, 0},  // leap day, last second
    {"UTC", 1709251200, 124, 2, 1, 0, 0, 0, 5, 0},
    // New York springs forward at 02:00 EST and falls back at 02:00 EDT.
    {"America/New_York", 1710053999, 124, 2, 10, 1, 59, 59, 0, 0},
    {"America/New_York", 1710054000, 124, 2, 10, 3, 0, 0, 0, 0},
    {"America/New_York", 1730611800, 124, 10, 3, 1, 30, 0, 0, 1730615400},
    {"America/New_York", 1730615400, 124, 10, 3, 1, 30, 0, 0, 1730611800},
    {"America/New_York", 1735707599, 124, 11, 31, 23, 59, 59, 2, 0},
    {"America/New_York", 1735707600, 125, 0, 1, 0, 0, 0, 3, 0},
    // Berlin changes at 01:00 UTC.
    {"Europe/Berlin", 1711846799, 124, 2, 31, 1, 59, 59, 0, 0},
    {"Europe/Berlin", 1711846800, 124, 2, 31, 3, 0, 0, 0, 0},
    {"Europe/Berlin", 1729990799, 124, 9, 27, 2, 59, 59, 0, 1729994399},
    {"Europe/Berlin", 1729990800, 124, 9, 27, 2, 0, 0, 0, 1729987200},
    {"Europe/Berlin", 1735685999, 124, 11, 31, 23, 59, 59, 2, 0},
    {"Europe/Berlin", 1735686000, 125, 0, 1, 0, 0, 0, 3, 0},
    // Lord Howe moves its clocks by half an hour: +11:00 in summer, +10:30 in winter.
    {"Australia/Lord_Howe", 1712413800, 124, 3, 7, 1, 30, 0, 0, 1712415600},
    {"Australia/Lord_Howe", 1712415599, 124, 3, 7, 1, 59, 59, 0, 1712417399},
    {"Australia/Lord_Howe", 1712415600, 124, 3, 7, 1, 30, 0, 0, 1712413800},
    {"Australia/Lord_Howe", 1728142199, 124, 9, 6, 1, 59, 59, 0, 0},
    {"Australia/Lord_Howe", 1728142200, 124, 9, 6, 2, 30, 0, 0, 0},
    {"Australia/Lord_Howe", 1735649999, 124, 11, 31, 23, 59, 59, 2, 0},
    {"Australia/Lord_Howe", 1735650000, 125, 0, 1, 0, 0, 0, 3, 0},
    // Kathmandu: +05:45 all year.
    {"Asia/Kathmandu", 1704046499, 123, 11, 31, 23, 59, 59, 0, 0},
    {"Asia/Kathmandu", 1704046500, 124, 0, 1, 0, 0, 0, 1, 0},
    {"Asia/Kathmandu", 1718432130, 124, 5, 15, 12, 0, 30, 6, 0},
};

TEST(LocalTimeTest, ConvertsBothWaysAroundDaylightSavingChangesAndMidnight) {
  for (const Case& c : kCases) {
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(c.zone)) << c.zone << " has no rules here";
    ScopedTimeZone tz(c.zone);
    SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.t));
    const LocalTime local = ToLocalTime(c.t);
    LocalTime expected;
    expected.year = c.year;
    expected.month = c.month;
    expected.day = c.day;
    expected.hour = c.hour;
    expected.minute = c.minute;
    expected.second = c.second;
    expected.weekday = c.weekday;
    EXPECT_EQ(Text(local), Text(expected));

    const Timestamp back = FromLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    if (c.other == 0) {
      EXPECT_EQ(back, c.t);
    } else {
      EXPECT_TRUE(back == c.t || back == c.other) << back;
    }
  }
}

// A local day is as long as the clocks make it: calendar arithmetic goes through FromLocalTime,
// which must honour the change of the day it lands on.
TEST(LocalTimeTest, LocalMidnightsAcrossAChangeAreAsFarApartAsTheClocksSay) {
  struct Span {
    const char* zone;
    int year, month, day;  // the day of the change
    int seconds;           // from its midnight to the next
  };
  const Span spans[] = {
      {"UTC", 124, 2, 31, 86400},
      {"America/New_York", 124, 2, 10, 82800},
      {"America/New_York", 124, 10, 3, 90000},
      {"Europe/Berlin", 124, 2, 31, 82800},
      {"Europe/Berlin", 124, 9, 27, 90000},
      {"Australia/Lord_Howe", 124, 3, 7, 88200},
      {"Australia/Lord_Howe", 124, 9, 6, 84600},
      {"Asia/Kathmandu", 124, 9, 27, 86400},
  };
  for (const Span& s : spans) {
    ScopedTimeZone tz(s.zone);
    SCOPED_TRACE(s.zone);
    const Timestamp start = FromLocalTime(s.year, s.month, s.day, 0, 0, 0);
    const Timestamp next = FromLocalTime(s.year, s.month, s.day + 1, 0, 0, 0);
    EXPECT_EQ(next - start, s.seconds);
    EXPECT_EQ(ToLocalTime(start).hour, 0);
    EXPECT_EQ(ToLocalTime(next).hour, 0);
    EXPECT_EQ(ToLocalTime(next).weekday, (ToLocalTime(start).weekday + 1) % 7);
  }
}

TEST(LocalTimeTest, FieldsOutsideTheirRangeCarryOver) {
  ScopedTimeZone tz("Europe/Berlin");
  EXPECT_EQ(FromLocalTime(124, 11, 32, 0, 0, 0), 1735686000);  // 32 December is 1 January
  EXPECT_EQ(FromLocalTime(124, 11, 31, 24, 0, 0), 1735686000);
  EXPECT_EQ(FromLocalTime(125, 0, 0, 23, 59, 59), 1735685999);  // day 0 is the day before
}

// 02:30 does not exist in Berlin on 31 March 2024; whichever way the C library resolves it, the
// result is an instant within the hour around the change, never an error value.
TEST(LocalTimeTest, ASkippedLocalTimeLandsNextToTheChange) {
  ScopedTimeZone tz("Europe/Berlin");
  const Timestamp t = FromLocalTime(124, 2, 31, 2, 30, 0);
  EXPECT_GE(t, 1711846800 - 3600);
  EXPECT_LE(t, 1711846800 + 3600);
}

// The cache gives ToLocalTime's fields for every time, walked newest first as an export goes
// and oldest first, across changes of the clocks: one that skips local midnight, a day of 25
// hours, a half-hour change, an offset with seconds, a leap second and the ends of the 32-bit
// range. A remembered day used past its change shows as a wrong hour or offset.
TEST(LocalTimeCacheTest, GivesTheFieldsOfTheCLibraryAcrossChangesOfTheClocks) {
  struct Walk {
    const char* zone;
    std::int64_t change;  // the instant of the change (UTC seconds)
  };
  const Walk walks[] = {
      {"America/New_York", 1710054000},     // 02:00 EST becomes 03:00 EDT
      {"America/New_York", 1730613600},     // 02:00 EDT becomes 01:00 EST
      {"Europe/Berlin", 1711846800},        // 02:00 CET becomes 03:00 CEST
      {"Australia/Lord_Howe", 1712415600},  // back by half an hour
      {"Australia/Lord_Howe", 1728142200},  // on by half an hour
      {"America/Sao_Paulo", 1476586800},    // midnight becomes 01:00: the day has no midnight
      {"America/Sao_Paulo", 1456020000},    // midnight becomes 23:00: a day of 25 hours
      {"Africa/Monrovia", 63593070},        // -00:44:30 becomes +00:00 at 23:59:59
      {"Europe/Amsterdam", -1029190772},    // +00:19:32 becomes +01:19:32
      {"right/UTC", 1483228826},            // 23:59:60
      {"EST5EDT,M3.2.0,M11.1.0", 1710054000},
      {"Asia/Kathmandu", 1704046500},  // no change, a midnight
      {"UTC", INT32_MIN},
      {"America/New_York", INT32_MIN},
      {"Asia/Kathmandu", INT32_MAX},
      {"Pacific/Kiritimati", INT32_MAX},
  };
  for (const Walk& w : walks) {
    if (std::string(w.zone).find('/') != std::string::npos) {
      ASSERT_TRUE(ScopedTimeZone::IsInstalled(w.zone)) << w.zone << " has no rules here";
    }
    ScopedTimeZone tz(w.zone);
    // Two days either side in odd steps, then every second near the change.
    std::vector<Timestamp> times;
    for (std::int64_t t = w.change - 2 * 86400; t <= w.change + 2 * 86400; t += 97) {
      if (t >= INT32_MIN && t <= INT32_MAX) times.push_back(static_cast<Timestamp>(t));
    }
    for (std::int64_t t = w.change - 3; t <= w.change + 3; ++t) {
      if (t >= INT32_MIN && t <= INT32_MAX) times.push_back(static_cast<Timestamp>(t));
    }
    for (bool newestFirst : {true, false}) {
      std::vector<Timestamp> order = times;
      std::sort(order.begin(), order.end());
      if (newestFirst) std::reverse(order.begin(), order.end());
      LocalTimeCache cache;
      for (Timestamp t : order) {
        const LocalTime got = cache.Convert(t);
        const LocalTime want = ToLocalTime(t);
        ASSERT_EQ(Text(got) + " " + std::to_string(got.utcOffset),
                  Text(want) + " " + std::to_string(want.utcOffset))
            << w.zone << " at " << t << (newestFirst ? " newest first" : " oldest first");
      }
    }
  }
}

TEST(ScopedTimeZoneTest, PutsTheEarlierZoneBack) {
  {
    ScopedEnvironment noZone({{"TZ", std::nullopt}});
    {
      ScopedTimeZone tz("Asia/Kathmandu");
      EXPECT_STREQ(std::getenv("TZ"), "Asia/Kathmandu");
      EXPECT_EQ(ToLocalTime(1704046500).hour, 0);
    }
    EXPECT_EQ(std::getenv("TZ"), nullptr);
  }
  ScopedTimeZone outer("Asia/Kathmandu");
  {
    ScopedTimeZone inner("UTC");
    EXPECT_EQ(ToLocalTime(1704046500).hour, 18);
  }
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Kathmandu");
  EXPECT_EQ(ToLocalTime(1704046500).hour, 0);  // the rules were read again, not only the text
  EXPECT_FALSE(ScopedTimeZone::IsInstalled("Nowhere/Atlantis"));
}

}  // namespace
}  // namespace tovikka
