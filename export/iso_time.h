// Times for other programs: ISO 8601 local time with its UTC offset.
#pragma once

#include <cstddef>
#include <string>

#include "sys/clock.h"
#include "sys/local_time.h"

namespace tovikka {

// "2026-12-22T04:45:00+01:00" in the local time zone. An offset with seconds (the local mean
// time of some zones before 1900) gets them too ("+00:53:28"). Any stored time gives a text;
// should the C library refuse one, it is what ToLocalTime gives then.
std::string IsoLocalTime(Timestamp t);

// IsoLocalTime appended to `out`, from `local`, the fields ToLocalTime gives (or a
// LocalTimeCache).
void AppendIsoLocalTime(std::string& out, const LocalTime& local);

// The same text written at `at`, which has room for kIsoLocalTimeMaxBytes; returns its end.
inline constexpr std::size_t kIsoLocalTimeMaxBytes = 160;
char* WriteIsoLocalTime(char* at, const LocalTime& local);

// "2026-12-22": the local date of `t`.
std::string IsoLocalDate(Timestamp t);

}  // namespace tovikka
