#include "stats/number_text.h"

#include <charconv>

namespace tovikka {

std::string FormatInt(std::int32_t value) {
  // Eleven characters hold the widest value, "-2147483648".
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatTwoDigits(std::int32_t value) {
  return value < 10 ? "0" + FormatInt(value) : FormatInt(value);
}

std::string FormatHoursMinutes(std::uint32_t seconds) {
  // Hours of a 32-bit span stay below 2^31 (at most 1193046), so they fit FormatInt's argument.
  const std::uint32_t hours = seconds / 3600u;
  const std::uint32_t minutes = (seconds / 60u) % 60u;
  return FormatInt(static_cast<std::int32_t>(hours)) + ":" +
         FormatTwoDigits(static_cast<std::int32_t>(minutes));
}

std::string MonthName(std::int32_t month) {
  static const char* const kNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
  if (month < 1 || month > 12) return "None";
  return kNames[month - 1];
}

std::string MonthAbbrev(std::int32_t month) { return std::string(MonthAbbrevText(month)); }

std::string_view MonthAbbrevText(std::int32_t month) {
  // Slot 0 answers "Dec" too: it stands for the month before January.
  static const char* const kAbbrevs[] = {"Dec", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 0 || month > 12) return "-";
  return kAbbrevs[month];
}

}  // namespace tovikka
