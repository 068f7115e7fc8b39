#include "export/iso_time.h"

#include <cstdio>
#include <cstdlib>

#include "sys/local_time.h"

namespace tovikka {
namespace {

std::string DateOf(const LocalTime& local) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.year + 1900, local.month + 1, local.day);
  return text;
}

}  // namespace

std::string IsoLocalTime(Timestamp t) {
  const LocalTime local = ToLocalTime(t);
  const long offset = std::labs(local.utcOffset);
  const int hours = static_cast<int>(offset / 3600);
  const int minutes = static_cast<int>(offset / 60 % 60);
  const int seconds = static_cast<int>(offset % 60);
  char text[64];
  std::snprintf(text, sizeof text, "T%02d:%02d:%02d%c%02d:%02d", local.hour, local.minute,
                local.second, local.utcOffset < 0 ? '-' : '+', hours, minutes);
  std::string iso = DateOf(local) + text;
  if (seconds != 0) {
    std::snprintf(text, sizeof text, ":%02d", seconds);
    iso += text;
  }
  return iso;
}

std::string IsoLocalDate(Timestamp t) { return DateOf(ToLocalTime(t)); }

}  // namespace tovikka
