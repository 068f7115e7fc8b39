// Entries as CSV (RFC 4180 fields, LF line ends) for spreadsheets:
//
//   kind,time,seconds,duration_minutes,breast
//   feed,2026-12-22T04:45:00+01:00,1797659100,25,left
//   pee,2026-12-22T04:40:00+01:00,1797658800,,
//
// `duration_minutes` (whole minutes, as the sentences count them) and `breast` are empty where
// an entry has none: a pee, a poop, or a feed without an end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "log/archive.h"
#include "sys/local_time.h"

namespace tovikka {

inline constexpr const char* kCsvHeader = "kind,time,seconds,duration_minutes,breast\n";

// One field: as it is, or in double quotes with its quotes doubled when it holds a comma, a
// quote, a CR or an LF.
std::string CsvField(std::string_view text);

// The row of one entry, ending in its LF.
std::string CsvRow(const KindEntry& entry);

// CsvRow written at `at`, which has room for kCsvRowMaxBytes; returns its end. `local` is the
// local time of entry.time, as ToLocalTime or a LocalTimeCache gives it.
inline constexpr std::size_t kCsvRowMaxBytes = 256;
char* WriteCsvRow(char* at, const KindEntry& entry, const LocalTime& local);

// The values the CSV and JSON rows share: whole minutes and the breast word of an ended feed
// (a feed whose end was recorded, the only kind of entry with a duration and a breast that
// mean something); nullopt for an entry that has none. Inline: an export asks millions of
// times.
inline std::optional<std::int32_t> DurationMinutes(const KindEntry& entry) {
  if (entry.kind != EventKind::kFeed || entry.duration <= 0) return std::nullopt;
  return entry.duration / 60;
}
std::optional<std::string> BreastName(const KindEntry& entry);

}  // namespace tovikka
