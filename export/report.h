// The report: the last days at a glance, one row per local calendar day, newest first.
//
// A day runs from local midnight to the next local midnight, so it has 23 or 25 hours across a
// change of daylight saving time. The list and the archive both count. Per day: the feeds started
// in it, the minutes of the ended ones (their durations added up, then cut to whole minutes), the
// ended feeds by breast, the longest gap between two feed starts that ends in the day (the first
// one measured from the last feed before the day), the pees and the poops. Entries count by their
// time alone, however the list orders them: one dated in the future or before the first day
// counts in no row.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/archive.h"
#include "log/event_store.h"

namespace tovikka {

inline constexpr std::int32_t kMaxReportDays = 90;
inline constexpr std::int32_t kDefaultReportDays = 7;

struct ReportRow {
  std::string date;     // YYYY-MM-DD; empty in the totals and means
  Timestamp start = 0;  // the day's local midnight
  Timestamp end = 0;    // the next one
  std::int64_t feeds = 0;
  std::int64_t feedingMinutes = 0;
  std::int64_t left = 0;
  std::int64_t right = 0;
  std::int64_t both = 0;
  std::optional<std::int64_t> longestGapSeconds;  // none when no gap ends in the day
  std::int64_t pees = 0;
  std::int64_t poops = 0;
};

// The daily means, to one decimal when printed; the longest gap is averaged over the days that
// have one.
struct ReportMeans {
  double feeds = 0, feedingMinutes = 0, left = 0, right = 0, both = 0, pees = 0, poops = 0;
  std::optional<double> longestGapMinutes;
};

struct Report {
  std::string from;             // the oldest day's date
  std::string to;               // today's
  std::vector<ReportRow> days;  // today first
  ReportRow totals;             // sums; the longest gap is the longest of all days
  ReportMeans means;
};

// Builds the report from entries given one at a time, in any order, in memory bounded by the
// days' length alone (about 2 bits per second of the days), however many entries there are.
class ReportBuilder {
 public:
  // The report over the `days` local days (1 to kMaxReportDays) that end with the day of `now`.
  ReportBuilder(std::int32_t days, Timestamp now);
  ReportBuilder(const ReportBuilder&) = delete;
  ReportBuilder& operator=(const ReportBuilder&) = delete;
  ~ReportBuilder();

  void Add(const KindEntry& entry);
  // Every entry of the store's lists.
  void AddLists(const EventStore& store);
  Report Finish() const;

 private:
  struct Days;
  std::unique_ptr<Days> days_;
};

// The report over the `days` local days (1 to kMaxReportDays) that end with the day of `now`.
// `archive` is what ReadArchive gives (oldest first); it may be empty.
Report BuildReport(const EventStore& store, const std::vector<KindEntry>& archive,
                   std::int32_t days, Timestamp now);
// The same from the archive's snapshot, read as it goes. Throws FileError when it cannot be read.
Report BuildReport(const EventStore& store, ArchiveSnapshot& archive, std::int32_t days,
                   Timestamp now);

// The report as a plain table with one header row, then one row per day, the totals and the
// means, its columns aligned with blanks; every line ends in LF.
std::string FormatReportTable(const Report& report);

}  // namespace tovikka
