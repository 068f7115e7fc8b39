// The JSON documents of tovikka-cli: one document per command, UTF-8, ending in a line feed.
//
//   status   {"feed": {"interval": "3:19", "count": "8", "last": ISO|null}, "pee": ..., "poop":
//   ...} history  [{"kind", "time", "seconds", "duration_minutes", "breast", "text"}, ...] series
//   [minutes, ...] summary  [{"days_ago", "mean_minutes", "count"}, ...] report   {"from", "to",
//   "days": [ROW, ...], "totals": ROW, "means": ROW}
//
// The texts are the ones the plain outputs print; null stands where an entry has no value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/json_string.h"
#include "export/entry_text.h"
#include "export/iso_time.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/device_logs.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"
#include "sys/local_time.h"

namespace tovikka {

std::string StatusJson(const StatusTexts& texts, const EventStore& store);
// The array of entries is written element by element, as they come from the archive:
// kEntriesJsonOpen, then the elements separated by kEntriesJsonSeparator, then
// kEntriesJsonClose, the bytes that the JSON library's dump() gives for the whole array.
inline constexpr const char* kEntriesJsonOpen = "[";
inline constexpr const char* kEntriesJsonSeparator = ",";
inline constexpr const char* kEntriesJsonClose = "]\n";
// Writes the elements {"kind", "time", "seconds", "duration_minutes", "breast", "text"} of the
// array, each appended to `out` with the bytes of the library's dump(), but written by hand: an
// export of millions of entries would spend most of its time in the library's serialiser and
// in converting each time to local time twice.
class EntryJsonWriter {
 public:
  // The most bytes of one element: its keys, and every value at its widest and all escaped.
  static constexpr std::size_t kMaxBytes =
      128 + JsonStringMaxBytes(8) + JsonStringMaxBytes(kIsoLocalTimeMaxBytes) + 2 * 11 +
      JsonStringMaxBytes(11) + JsonStringMaxBytes(kEntrySentenceMaxBytes);

  // Writes the element of `entry`, whose sentence is measured back to `olderTime`
  // (EntrySentence), at `at`, which has room for kMaxBytes; returns its end.
  char* Write(char* at, const KindEntry& entry, std::optional<Timestamp> olderTime);
  // The same element appended to `out`.
  void Append(std::string& out, const KindEntry& entry, std::optional<Timestamp> olderTime);

 private:
  LocalTimeCache times_;
};
std::string SeriesJson(const StatisticsArrays& arrays, std::int32_t count);
std::string SummaryJson(const StatisticsArrays& arrays, std::int32_t days);
std::string ReportJson(const Report& report);
//   devices  [{"device", "host", "events", "newest": ISO|null, "this_computer"}, ...]
std::string DevicesJson(const std::vector<DeviceLog>& logs);

}  // namespace tovikka
