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

// Appends `value` (0 to 10^width - 1) with `width` digits.
void AppendDigits(std::string& text, int value, int width) {
  char digits[4];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  text.append(digits, static_cast<std::size_t>(width));
}

std::string FormattedIsoTime(const LocalTime& local) {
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

}  // namespace

void AppendIsoLocalTime(std::string& iso, const LocalTime& local) {
  // The fields of every 32-bit time are written without printf, in which an export of millions
  // of entries would spend most of its time; anything else goes the long way.
  const long offset = std::labs(local.utcOffset);
  const int year = local.year + 1900;
  if (year < 0 || year > 9999 || offset >= 100 * 3600) {
    iso += FormattedIsoTime(local);
    return;
  }
  AppendDigits(iso, year, 4);
  iso += '-';
  AppendDigits(iso, local.month + 1, 2);
  iso += '-';
  AppendDigits(iso, local.day, 2);
  iso += 'T';
  AppendDigits(iso, local.hour, 2);
  iso += ':';
  AppendDigits(iso, local.minute, 2);
  iso += ':';
  AppendDigits(iso, local.second, 2);
  iso += local.utcOffset < 0 ? '-' : '+';
  AppendDigits(iso, static_cast<int>(offset / 3600), 2);
  iso += ':';
  AppendDigits(iso, static_cast<int>(offset / 60 % 60), 2);
  if (offset % 60 != 0) {
    iso += ':';
    AppendDigits(iso, static_cast<int>(offset % 60), 2);
  }
}

std::string IsoLocalTime(Timestamp t) {
  std::string iso;
  iso.reserve(32);
  AppendIsoLocalTime(iso, ToLocalTime(t));
  return iso;
}

std::string IsoLocalDate(Timestamp t) { return DateOf(ToLocalTime(t)); }

}  // namespace tovikka
