// The texts and the colour mark of one day of the calendar.
#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace tovikka {

inline constexpr Colour kCalendarGreen{0, 255, 0};
inline constexpr Colour kCalendarGrey{200, 200, 200};

// A mean in whole minutes as hours and minutes ("2:30", "25:00"); empty when there is none.
std::string MeanText(std::int32_t minutes);
// A count of intervals; empty when there is none.
std::string CellCountText(std::int32_t count);
// 'e' (the day has a mean) is green; 'g' and any other code is light grey.
Colour CellColour(char code);

}  // namespace tovikka
