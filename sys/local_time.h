// Local broken-down time and back, with the system's time zone rules.
#pragma once

#include <cstdint>

#include "sys/clock.h"

namespace tovikka {

struct LocalTime {
  int year = 0;     // counted from 1900
  int month = 0;    // 0 = January
  int day = 1;      // day of the month, 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;   // 0 to 59
  int second = 0;   // 0 to 60
  int weekday = 0;  // 0 = Sunday
  // Seconds east of UTC in force then.
  long utcOffset = 0;
};

// Breaks `t` into local time. Every 32-bit value converts on this platform; should the C library
// still refuse one, the result is the fields of 1 January 1900, 00:00, so callers never fail.
LocalTime ToLocalTime(Timestamp t);

// ToLocalTime for many times, most of them near the one before, as an export of the archive
// converts them: it remembers the last local day whose offset from UTC it found constant from
// its first second to its last, and breaks a time of that day into its fields with arithmetic
// alone. A day that starts or ends out of step (a change of the clocks in it, a leap second) is
// not remembered: its times go to the C library one by one. A day whose offset changes and
// changes back within it would pass for a steady one; no zone of the time-zone database does
// that. The results are ToLocalTime's, field for field. Not for several threads at once.
class LocalTimeCache {
 public:
  LocalTime Convert(Timestamp t);

 private:
  // The day remembered: [dayBegin_, dayEnd_) in seconds since the epoch, its midnight's fields.
  std::int64_t dayBegin_ = 0;
  std::int64_t dayEnd_ = 0;
  LocalTime midnight_;
};

// Builds a Timestamp from a local date (year from 1900, month from 0) and time of day, letting
// the system decide whether daylight saving time is in force then.
Timestamp FromLocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace tovikka
