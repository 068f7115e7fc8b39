// The interval series of the graph: minutes between consecutive events of one kind.
#pragma once

#include <cstdint>

#include "stats/statistics_arrays.h"
#include "sys/clock.h"

namespace tovikka {

// Clears both arrays of `arrays`, then writes into meanMinutes[i] the whole minutes from
// times[i + 1] to times[i], newest interval first, for as long as the newer event of a pair is at
// most `days` x 24 whole hours old. `times` is one newest-first list of the store with `count`
// entries. Returns k, the number of slots filled; slots k onwards hold 0.
std::int32_t BuildIntervalSeries(StatisticsArrays& arrays, std::int32_t days,
                                 const Timestamp* times, std::int32_t count);

}  // namespace tovikka
