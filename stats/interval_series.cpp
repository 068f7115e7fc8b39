#include "stats/interval_series.h"

#include <algorithm>

namespace tovikka {

std::int32_t BuildIntervalSeries(StatisticsArrays& arrays, std::int32_t days,
                                 const Timestamp* times, std::int32_t count) {
  arrays.meanMinutes.fill(0);
  arrays.intervalCount.fill(0);

  // One reading of the clock, so every event is measured against the same instant.
  const auto now = static_cast<std::uint32_t>(CurrentTime());
  // The series has a slot for every interval of a full list; a larger count cannot come from the
  // store, and is cut so nothing is written past the array.
  const std::int32_t entries = std::min<std::int32_t>(count, kStoreCapacity);
  // In 64 bits so that no window, however large, wraps into a small one.
  const std::int64_t windowHours = static_cast<std::int64_t>(days) * 24;

  std::int32_t i = 0;
  for (; i < entries - 1; ++i) {
    // Ages and intervals are unsigned 32-bit differences: an event later than now (the clock was
    // set back) reads as more than 596,523 hours old and ends the series.
    const std::uint32_t ageHours = (now - static_cast<std::uint32_t>(times[i])) / 3600;
    if (static_cast<std::int64_t>(ageHours) > windowHours) break;
    const std::uint32_t minutes =
        (static_cast<std::uint32_t>(times[i]) - static_cast<std::uint32_t>(times[i + 1])) / 60;
    // At most (2^32 - 1) / 60, so it always fits a signed 32-bit slot.
    arrays.meanMinutes[i] = static_cast<std::int32_t>(minutes);
  }
  return i;
}

}  // namespace tovikka
