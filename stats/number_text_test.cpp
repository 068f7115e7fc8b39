/*
 * Checks the number, span and month texts against literal expected strings. Number and span cases
 * sit in tables that a loop feeds to the formatters, while the month tests walk the valid range
 * and then probe values outside it. Expectations don't stop a test at the first mismatch, so the
 * streamed input tells which case failed.
 */
#include "stats/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace tovikka {
namespace {

struct IntCase {
  std::int32_t value;
  const char* formatInt;
  const char* twoDigits;
};
// 9 and 10 lie on either side of the signed test value < 10; -10 passes it too, hence "0-10".
const IntCase kIntCases[] = {
    {0, "0", "00"},
    {5, "5", "05"},
    {9, "9", "09"},
    {10, "10", "10"},
    {59, "59", "59"},
    {100, "100", "100"},
    {-1, "-1", "0-1"},
    {-5, "-5", "0-5"},
    {-10, "-10", "0-10"},
    {INT32_MAX, "2147483647", "2147483647"},
    {INT32_MIN, "-2147483648", "0-2147483648"},
};

TEST(NumberTextTest, FormatIntAndFormatTwoDigits) {
  for (const IntCase& c : kIntCases) {
    EXPECT_EQ(FormatInt(c.value), c.formatInt) << "FormatInt(" << c.value << ")";
    EXPECT_EQ(FormatTwoDigits(c.value), c.twoDigits) << "FormatTwoDigits(" << c.value << ")";
  }
}

struct SpanCase {
  std::uint32_t seconds;
  const char* text;
};
// 4294967295 s is 1193046 h with 1695 s left, which gives 28 whole minutes.
const SpanCase kSpanCases[] = {
    {0, "0:00"},
    {59, "0:00"},  // seconds are dropped, never rounded
    {60, "0:01"},
    {3599, "0:59"},
    {3600, "1:00"},
    {86399, "23:59"},
    {90061, "25:01"},  // hours are not folded into days
    {360000, "100:00"},
    {4294967295u, "1193046:28"},  // a difference of -1 second read unsigned
    {4294967236u, "1193046:27"},  // a difference of -60 seconds
};

TEST(NumberTextTest, FormatHoursMinutes) {
  for (const SpanCase& c : kSpanCases) {
    EXPECT_EQ(FormatHoursMinutes(c.seconds), c.text) << "FormatHoursMinutes(" << c.seconds << ")";
  }
}

TEST(NumberTextTest, MonthNameGivesFullNamesAndNoneOutsideOneToTwelve) {
  const char* const kNames[] = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
  for (std::int32_t m = 1; m <= 12; ++m) EXPECT_EQ(MonthName(m), kNames[m - 1]) << "month " << m;
  // 0 is rejected here, unlike in MonthAbbrev. INT32_MIN needs the range check to come before
  // month - 1, which would overflow.
  for (std::int32_t m : {0, 13, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(MonthName(m), "None") << "month " << m;
  }
}

// MonthAbbrev only copies the result of MonthAbbrevText, so this covers both.
TEST(NumberTextTest, MonthAbbrevGivesThreeLettersWithZeroAsDecember) {
  const char* const kAbbrevs[] = {"Dec", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (std::int32_t m = 0; m <= 12; ++m) EXPECT_EQ(MonthAbbrev(m), kAbbrevs[m]) << "month " << m;
  for (std::int32_t m : {13, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(MonthAbbrev(m), "-") << "month " << m;
  }
}

}  // namespace
}  // namespace tovikka
