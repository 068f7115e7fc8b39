/*
 * Turns a timestamp into local ISO 8601 text with its UTC offset, such as
 * 2004-03-09T14:07:00+00:00, or into the date alone. IsoLocalTime converts and appends through a
 * stack buffer that WriteIsoLocalTime fills, either digit by digit or, for unusual fields, from
 * FormattedIsoTime. Both ways must keep the same format.
 */
#include "export/iso_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/text_cursor.h"
#include "sys/local_time.h"

namespace tovikka {
namespace {

std::string DateOf(const LocalTime& local) {
  char text[32];
  // LocalTime counts years from 1900 and months from 0.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.year + 1900, local.month + 1, local.day);
  return text;
}

std::string FormattedIsoTime(const LocalTime& local) {
  const long offset = std::labs(local.utcOffset);
  const int hours = static_cast<int>(offset / 3600);
  const int minutes = static_cast<int>(offset / 60 % 60);
  const int seconds = static_cast<int>(offset % 60);
  char text[64];
  // The sign comes from utcOffset because the hours can be 0: -1800 gives -00:30.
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

char* WriteIsoLocalTime(char* at, const LocalTime& local) {
  // The fields of every 32-bit time are written without printf, in which an export of millions
  // of entries would spend most of its time; anything else goes the long way.
  const long offset = std::labs(local.utcOffset);
  const int year = local.year + 1900;
  // The quick way has room for four year digits and two offset-hour digits.
  if (year < 0 || year > 9999 || offset >= 100 * 3600) {
    // Three texts cut to their buffers of 32, 64 and 64 bytes: within kIsoLocalTimeMaxBytes.
    const std::string iso = FormattedIsoTime(local);
    std::memcpy(at, iso.data(), iso.size());
    return at + iso.size();
  }
  TextCursor text(at);
  text.Digits(year, 4);
  text.Put('-');
  text.Digits(local.month + 1, 2);
  text.Put('-');
  text.Digits(local.day, 2);
  text.Put('T');
  text.Digits(local.hour, 2);
  text.Put(':');
  text.Digits(local.minute, 2);
  text.Put(':');
  text.Digits(local.second, 2);
  text.Put(local.utcOffset < 0 ? '-' : '+');
  text.Digits(static_cast<int>(offset / 3600), 2);
  text.Put(':');
  text.Digits(static_cast<int>(offset / 60 % 60), 2);
  // Seconds appear only when the offset has some: -17762 gives -04:56:02.
  if (offset % 60 != 0) {
    text.Put(':');
    text.Digits(static_cast<int>(offset % 60), 2);
  }
  // No terminating null is written; the returned end marks the length.
  return text.at();
}

void AppendIsoLocalTime(std::string& out, const LocalTime& local) {
  char iso[kIsoLocalTimeMaxBytes];
  out.append(iso, WriteIsoLocalTime(iso, local));
}

std::string IsoLocalTime(Timestamp t) {
  std::string iso;
  iso.reserve(32);
  AppendIsoLocalTime(iso, ToLocalTime(t));
  return iso;
}

std::string IsoLocalDate(Timestamp t) { return DateOf(ToLocalTime(t)); }

}  // namespace tovikka
