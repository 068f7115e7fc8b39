#include "stats/status_summary.h"

#include <algorithm>
#include <cstdint>

#include "stats/number_text.h"

namespace tovikka {
namespace {

// The age of `older` seen from `newest`, wrapped to 32 bits and read unsigned.
std::uint32_t SpanBetween(Timestamp newest, Timestamp older) {
  return static_cast<std::uint32_t>(newest) - static_cast<std::uint32_t>(older);
}

std::string IntervalText(const std::array<Timestamp, kStoreCapacity>& times, std::int32_t count) {
  if (count < 2) return "0:00";
  return FormatHoursMinutes(SpanBetween(times[0], times[1]));
}

std::string CountText(const std::array<Timestamp, kStoreCapacity>& times, std::int32_t count) {
  // The lists never hold more than their capacity; the bound only keeps a damaged count from
  // reading past the array.
  const std::int32_t c = std::min(count, kStoreCapacity);
  if (c < 1) return "0";
  // The run of entries from the newest on that lie less than 24 hours before it. The first entry
  // outside the run ends it, even if older ones would qualify again.
  std::int32_t i = 0;
  while (i < c && SpanBetween(times[0], times[i]) / 3600u < 24u) ++i;
  return FormatInt(i);
}

}  // namespace

StatusTexts ComputeStatusTexts(const EventStore& store) {
  StatusTexts texts;
  texts.feedInterval = IntervalText(store.feedTimes, store.feedCount);
  texts.feedCount = CountText(store.feedTimes, store.feedCount);
  texts.peeInterval = IntervalText(store.peeTimes, store.peeCount);
  texts.peeCount = CountText(store.peeTimes, store.peeCount);
  texts.poopInterval = IntervalText(store.poopTimes, store.poopCount);
  texts.poopCount = CountText(store.poopTimes, store.poopCount);
  return texts;
}

}  // namespace tovikka
