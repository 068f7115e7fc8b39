#include "stats/daily_summary.h"

#include <algorithm>
#include <array>

#include "sys/local_time.h"

namespace tovikka {

void BuildDailySummary(StatisticsArrays& arrays, std::int32_t days, std::int32_t count,
                       const Timestamp* times) {
  arrays.meanMinutes.fill(0);
  arrays.intervalCount.fill(0);

  // The last second of today, with the system deciding on daylight saving time then. Slots are
  // counted back from it in whole 86,400-second periods, not by calendar dates.
  const LocalTime today = ToLocalTime(CurrentTime());
  const auto reference =
      static_cast<std::uint32_t>(FromLocalTime(today.year, today.month, today.day, 23, 59, 59));

  // The arrays hold no more days than this, whatever the caller asks for.
  const std::int32_t lastSlot = std::min<std::int32_t>(days, kDailySummarySlots - 1);
  const std::int32_t entries = std::min<std::int32_t>(count, kStoreCapacity);

  // Each day's sum in 64 bits: even up to 1999 intervals of tens of millions of minutes on one
  // day cannot overflow it, while the mean, never above the largest interval, fits 32 bits.
  std::array<std::int64_t, kDailySummarySlots> sums{};

  for (std::int32_t i = 0; i < entries - 1; ++i) {
    const Timestamp newer = times[i];
    const Timestamp older = times[i + 1];
    // A newer entry earlier than the older one would wrap into an interval of 68 years or more;
    // such a pair says nothing about the day and is left out. Pairs are not in time order, so the
    // walk goes on over all of them.
    if (newer < older) continue;
    // An entry later than the reference wraps to at least 24,855 days back and is never credited.
    const std::uint32_t day = (reference - static_cast<std::uint32_t>(newer)) / 86400;
    if (static_cast<std::int64_t>(day) > lastSlot) continue;
    const std::uint32_t minutes =
        (static_cast<std::uint32_t>(newer) - static_cast<std::uint32_t>(older)) / 60;
    sums[day] += minutes;
    arrays.intervalCount[day] += 1;
  }

  for (std::int32_t k = 0; k <= lastSlot; ++k) {
    if (arrays.intervalCount[k] > 0) {
      arrays.meanMinutes[k] = static_cast<std::int32_t>(sums[k] / arrays.intervalCount[k]);
    }
  }
}

}  // namespace tovikka
