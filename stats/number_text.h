// The texts of numbers, spans and months that every screen builds its words from.
//
// Each operation keeps no state, cannot fail and returns plain ASCII: digits, the minus sign,
// the colon and English letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovikka {

// Decimal digits with a leading "-" when negative; no padding, grouping or plus sign.
std::string FormatInt(std::int32_t value);

// FormatInt with a "0" in front of every value below 10. The test is a signed one, so negative
// values get the "0" as well (-5 gives "0-5"); nothing is cut.
std::string FormatTwoDigits(std::int32_t value);

// Whole hours, ":", then the minutes past them with two digits; leftover seconds are dropped and
// hours are never folded into days (90061 gives "25:01"). A negative difference of two times
// taken bit for bit reads as about 1193046 hours, which is what the screens show after the clock
// was set back.
std::string FormatHoursMinutes(std::uint32_t seconds);

// "January" to "December" for 1 to 12, "None" otherwise.
std::string MonthName(std::int32_t month);

// "Jan" to "Dec" for 1 to 12, and "Dec" for 0 as well; "-" otherwise.
std::string MonthAbbrev(std::int32_t month);
// The same text, kept by the program, for texts made by the million.
std::string_view MonthAbbrevText(std::int32_t month);

}  // namespace tovikka
