#include "sys/local_time.h"

#include <ctime>

namespace tovikka {

LocalTime ToLocalTime(Timestamp t) {
  const std::time_t when = t;
  std::tm tm{};
  LocalTime out;
  if (localtime_r(&when, &tm) == nullptr) return out;
  out.year = tm.tm_year;
  out.month = tm.tm_mon;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.weekday = tm.tm_wday;
  out.utcOffset = tm.tm_gmtoff;
  return out;
}

Timestamp FromLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // the system decides
  return static_cast<Timestamp>(static_cast<std::uint32_t>(std::mktime(&tm)));
}

}  // namespace tovikka
