// The JSON documents of tovikka-cli: one document per command, UTF-8, ending in a line feed.
//
//   status   {"feed": {"interval": "3:19", "count": "8", "last": ISO|null}, "pee": ..., "poop":
//   ...} history  [{"kind", "time", "seconds", "duration_minutes", "breast", "text"}, ...] series
//   [minutes, ...] summary  [{"days_ago", "mean_minutes", "count"}, ...] report   {"from", "to",
//   "days": [ROW, ...], "totals": ROW, "means": ROW}
//
// The texts are the ones the plain outputs print; null stands where an entry has no value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/report.h"
#include "log/archive.h"
#include "log/device_logs.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"

namespace tovikka {

std::string StatusJson(const StatusTexts& texts, const EventStore& store);
// The array of entries is written element by element, each by the JSON library's serialiser:
// kEntriesJsonOpen, then the elements separated by kEntriesJsonSeparator, then
// kEntriesJsonClose, the bytes of the whole document dumped at once.
inline constexpr const char* kEntriesJsonOpen = "[";
inline constexpr const char* kEntriesJsonSeparator = ",";
inline constexpr const char* kEntriesJsonClose = "]\n";
// Writes the elements {"kind", "time", "seconds", "duration_minutes", "breast", "text"} of the
// array, each appended to `out` by the library's serialiser, the bytes that dump() would give.
// One element is kept and filled afresh for each entry, so an entry costs no allocation of its
// own.
class EntryJsonWriter {
 public:
  explicit EntryJsonWriter(std::string& out);
  ~EntryJsonWriter();
  EntryJsonWriter(const EntryJsonWriter&) = delete;
  EntryJsonWriter& operator=(const EntryJsonWriter&) = delete;

  // `sentence` is the entry's sentence.
  void Append(const KindEntry& entry, const std::string& sentence);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
std::string SeriesJson(const StatisticsArrays& arrays, std::int32_t count);
std::string SummaryJson(const StatisticsArrays& arrays, std::int32_t days);
std::string ReportJson(const Report& report);
//   devices  [{"device", "host", "events", "newest": ISO|null, "this_computer"}, ...]
std::string DevicesJson(const std::vector<DeviceLog>& logs);

}  // namespace tovikka
