/*
 * Turns a day's mean and interval count into short texts, empty at zero or below, and its code
 * into a colour; 150 minutes gives "2:30".
 */
#include "ui/calendar/calendar_cell.h"

#include "stats/number_text.h"

namespace tovikka {

std::string MeanText(std::int32_t minutes) {
  if (minutes <= 0) return std::string();
  return FormatInt(minutes / 60) + ":" + FormatTwoDigits(minutes % 60);
}

std::string CellCountText(std::int32_t count) {
  if (count <= 0) return std::string();
  return FormatInt(count);
}

Colour CellColour(char code) { return code == 'e' ? kCalendarGreen : kCalendarGrey; }

}  // namespace tovikka
