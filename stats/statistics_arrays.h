// The one storage that the interval series and the daily summary share.
#pragma once

#include <array>
#include <cstdint>

#include "log/event_store.h"

namespace tovikka {

// Days that a daily summary can hold: slot 0 is today, slot 365 a year back.
inline constexpr int kDailySummarySlots = 366;

// Kept by CHistoryDlg beside the store for the whole run. The interval series fills
// meanMinutes as its series (one slot per interval, so every interval of a full list fits); the
// daily summary uses meanMinutes[0..365] and intervalCount. Each build clears both arrays first,
// so whichever was built last is the only valid content.
struct StatisticsArrays {
  std::array<std::int32_t, kStoreCapacity> meanMinutes{};
  std::array<std::int32_t, kDailySummarySlots> intervalCount{};
};

}  // namespace tovikka
