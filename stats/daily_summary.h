// The daily summary of the calendar: per local day, the mean interval and how many there were.
#pragma once

#include <cstdint>

#include "stats/statistics_arrays.h"
#include "sys/clock.h"

namespace tovikka {

// Clears both arrays of `arrays`, then credits each interval between times[i + 1] and times[i]
// to the day of its newer entry, times[i]. Days are whole 86,400-second periods counted back from
// the last second of today (23:59:59 local), so slot 0 is today and slot d lies d periods back;
// only slots 0 to `days` (at most 365) are filled. Afterwards meanMinutes[d] holds the mean
// interval of day d in whole minutes (0 without intervals) and intervalCount[d] their number.
// A pair whose newer entry carries an earlier time than the older one (the clock was set back
// between the two taps) is left out. `times` is one newest-first list of `count` entries.
// The calendar's summary covers today and the 30 days before it; tovikka-cli's summary is the
// same one.
inline constexpr std::int32_t kCalendarSummaryDays = 30;

void BuildDailySummary(StatisticsArrays& arrays, std::int32_t days, std::int32_t count,
                       const Timestamp* times);

}  // namespace tovikka
