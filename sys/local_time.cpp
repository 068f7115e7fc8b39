#include "sys/local_time.h"

#include <ctime>

namespace tovikka {
namespace {

constexpr std::int64_t kDaySeconds = 86'400;

// ToLocalTime for any time_t, also the midnights just outside the 32-bit range.
LocalTime LocalTimeAt(std::time_t when) {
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

std::int64_t SecondOfDay(const LocalTime& local) {
  return local.hour * 3600 + local.minute * 60 + local.second;
}

// Whether `a` and `b` fall on the same local date with the same offset from UTC.
bool SameDayAndOffset(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday &&
         a.utcOffset == b.utcOffset;
}

}  // namespace

LocalTime ToLocalTime(Timestamp t) { return LocalTimeAt(t); }

LocalTime LocalTimeCache::Convert(Timestamp t) {
  if (t >= dayBegin_ && t < dayEnd_) {
    LocalTime local = midnight_;
    const std::int64_t second = t - dayBegin_;
    local.hour = static_cast<int>(second / 3600);
    local.minute = static_cast<int>(second / 60 % 60);
    local.second = static_cast<int>(second % 60);
    return local;
  }
  const LocalTime local = LocalTimeAt(t);
  // The day of `t` is steady when its first second reads 00:00:00 and its last 23:59:59, both
  // with the offset of `t`: then every second between reads as its distance from midnight.
  const std::int64_t begin = std::int64_t{t} - SecondOfDay(local);
  const LocalTime first = LocalTimeAt(static_cast<std::time_t>(begin));
  const LocalTime last = LocalTimeAt(static_cast<std::time_t>(begin + kDaySeconds - 1));
  if (SameDayAndOffset(first, local) && SecondOfDay(first) == 0 && SameDayAndOffset(last, local) &&
      SecondOfDay(last) == kDaySeconds - 1) {
    dayBegin_ = begin;
    dayEnd_ = begin + kDaySeconds;
    midnight_ = first;
  } else {
    dayBegin_ = dayEnd_ = 0;
  }
  return local;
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
