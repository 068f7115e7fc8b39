/*
 * Pins the exact text of CSV rows, of their quoting and of the ISO local times they contain. Each
 * expectation depends on the time zone in force, so the tests set one before they format a time.
 */
#include "export/csv_export.h"

#include <gtest/gtest.h>

#include <climits>

#include "export/iso_time.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

TEST(IsoLocalTimeTest, GivesTheLocalTimeWithTheOffsetInForceThen) {
  struct Case {
    const char* zone;
    Timestamp t;
    const char* iso;
  };
  // The two Berlin rows one second apart straddle the spring change: 01:59:59+01:00 is followed by
  // 03:00:00+02:00. The INT32 limits cover both ends of the range of times.
  const Case cases[] = {
      {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
      {"Europe/Berlin", 1774745999, "2026-03-29T01:59:59+01:00"},  // the last second of CET
      {"Europe/Berlin", 1774746000, "2026-03-29T03:00:00+02:00"},  // the first of CEST
      {"Europe/Berlin", INT32_MAX, "2038-01-19T04:14:07+01:00"},
      {"America/New_York", INT32_MIN, "1901-12-13T15:45:52-05:00"},
      {"Asia/Kathmandu", 1797940800, "2026-12-22T17:45:00+05:45"},
      {"Africa/Monrovia", 0, "1969-12-31T23:15:30-00:44:30"},  // an offset with seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.t));
    // A zone the machine lacks is skipped. UTC0 is a POSIX rule that needs no zone file, so its
    // row runs everywhere.
    if (!ScopedTimeZone::IsInstalled(c.zone) && std::string(c.zone) != "UTC0") continue;
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(IsoLocalTime(c.t), c.iso);
    // The first ten characters are the local date, which may differ from the UTC one: time 0 in
    // Monrovia falls on 1969-12-31.
    EXPECT_EQ(IsoLocalDate(c.t), std::string(c.iso).substr(0, 10));
  }
}

TEST(CsvExportTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"", ""},
      {"left", "left"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"it's; fine", "it's; fine"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(CsvExportTest, RowsLeaveEmptyWhatAnEntryDoesNotHave) {
  ScopedTimeZone zone("UTC0");
  struct Case {
    KindEntry entry;
    const char* row;
  };
  // Minutes are cut, not rounded: 1530 / 60 gives 25, and 59 seconds give 0, which is still
  // written because the feed has ended. A duration of 0 or below leaves both last fields empty,
  // and breast code 7, having no word, appears as its number.
  const Case cases[] = {
      {{EventKind::kFeed, 1078841220, 1530, kBreastLeft},
       "feed,2004-03-09T14:07:00+00:00,1078841220,25,left\n"},
      {{EventKind::kFeed, 1078841220, 59, kBreastBoth},
       "feed,2004-03-09T14:07:00+00:00,1078841220,0,both\n"},
      {{EventKind::kFeed, 1078841220, 60, kBreastRight},
       "feed,2004-03-09T14:07:00+00:00,1078841220,1,right\n"},
      {{EventKind::kFeed, 1078841220, 600, 7}, "feed,2004-03-09T14:07:00+00:00,1078841220,10,7\n"},
      {{EventKind::kFeed, 1078841220, 0, kBreastBoth},
       "feed,2004-03-09T14:07:00+00:00,1078841220,,\n"},  // not ended
      {{EventKind::kFeed, 1078841220, -60, kBreastLeft},
       "feed,2004-03-09T14:07:00+00:00,1078841220,,\n"},
      {{EventKind::kPee, INT32_MIN, 0, kBreastNone},
       "pee,1901-12-13T20:45:52+00:00,-2147483648,,\n"},
      {{EventKind::kPoop, INT32_MAX, 0, kBreastNone},
       "poop,2038-01-19T03:14:07+00:00,2147483647,,\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvRow(c.entry), c.row);
}

}  // namespace
}  // namespace tovikka
