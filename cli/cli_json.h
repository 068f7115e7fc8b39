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
#include <string>
#include <vector>

#include "export/report.h"
#include "log/archive.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"

namespace tovikka {

std::string StatusJson(const StatusTexts& texts, const EventStore& store);
// `sentences[i]` is the sentence of `entries[i]`.
std::string EntriesJson(const std::vector<KindEntry>& entries,
                        const std::vector<std::string>& sentences);
std::string SeriesJson(const StatisticsArrays& arrays, std::int32_t count);
std::string SummaryJson(const StatisticsArrays& arrays, std::int32_t days);
std::string ReportJson(const Report& report);

}  // namespace tovikka
