#include "sys/local_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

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
