#include "export/report.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "export/entry_list.h"
#include "export/iso_time.h"
#include "stats/number_text.h"
#include "sys/local_time.h"

namespace tovikka {
namespace {

struct Feed {
  Timestamp time;
  std::int32_t duration;
  BreastSide breast;
};

std::vector<Timestamp> SortedTimes(const std::vector<KindEntry>& entries) {
  std::vector<Timestamp> times;
  times.reserve(entries.size());
  for (const KindEntry& entry : entries) times.push_back(entry.time);
  std::sort(times.begin(), times.end());
  return times;
}

// How many of the sorted `times` lie in [start, end).
std::int64_t CountIn(const std::vector<Timestamp>& times, Timestamp start, Timestamp end) {
  return std::lower_bound(times.begin(), times.end(), end) -
         std::lower_bound(times.begin(), times.end(), start);
}

// The feed columns of one day, from the feeds sorted by their start.
void CountFeeds(const std::vector<Feed>& feeds, ReportRow& row) {
  const auto byTime = [](const Feed& feed, Timestamp t) { return feed.time < t; };
  const std::size_t first = static_cast<std::size_t>(
      std::lower_bound(feeds.begin(), feeds.end(), row.start, byTime) - feeds.begin());
  const std::size_t last = static_cast<std::size_t>(
      std::lower_bound(feeds.begin(), feeds.end(), row.end, byTime) - feeds.begin());
  std::int64_t feedingSeconds = 0;
  for (std::size_t i = first; i < last; ++i) {
    const Feed& feed = feeds[i];
    ++row.feeds;
    if (i > 0) {
      const std::int64_t gap = std::int64_t{feed.time} - feeds[i - 1].time;
      row.longestGapSeconds = std::max(row.longestGapSeconds.value_or(0), gap);
    }
    if (feed.duration <= 0) continue;  // no end recorded: no length, no breast
    feedingSeconds += feed.duration;
    if (feed.breast == kBreastLeft) ++row.left;
    if (feed.breast == kBreastRight) ++row.right;
    if (feed.breast == kBreastBoth) ++row.both;
  }
  row.feedingMinutes = feedingSeconds / 60;
}

void AddTo(ReportRow& totals, const ReportRow& day) {
  totals.feeds += day.feeds;
  totals.feedingMinutes += day.feedingMinutes;
  totals.left += day.left;
  totals.right += day.right;
  totals.both += day.both;
  totals.pees += day.pees;
  totals.poops += day.poops;
  if (day.longestGapSeconds) {
    totals.longestGapSeconds =
        std::max(totals.longestGapSeconds.value_or(0), *day.longestGapSeconds);
  }
}

ReportMeans MeansOf(const Report& report) {
  const double n = static_cast<double>(report.days.size());
  const ReportRow& t = report.totals;
  ReportMeans means{t.feeds / n, t.feedingMinutes / n, t.left / n,  t.right / n,
                    t.both / n,  t.pees / n,           t.poops / n, std::nullopt};
  double gapSeconds = 0;
  int daysWithGap = 0;
  for (const ReportRow& day : report.days) {
    if (!day.longestGapSeconds) continue;
    gapSeconds += static_cast<double>(*day.longestGapSeconds);
    ++daysWithGap;
  }
  if (daysWithGap > 0) means.longestGapMinutes = gapSeconds / daysWithGap / 60.0;
  return means;
}

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string GapText(std::optional<std::int64_t> seconds) {
  if (!seconds) return "-";
  return FormatHoursMinutes(static_cast<std::uint32_t>(
      std::min<std::int64_t>(*seconds, std::numeric_limits<std::uint32_t>::max())));
}

using TableRow = std::vector<std::string>;

TableRow CountsRow(const std::string& label, const ReportRow& row) {
  return {label,
          std::to_string(row.feeds),
          std::to_string(row.feedingMinutes),
          std::to_string(row.left),
          std::to_string(row.right),
          std::to_string(row.both),
          GapText(row.longestGapSeconds),
          std::to_string(row.pees),
          std::to_string(row.poops)};
}

}  // namespace

Report BuildReport(const EventStore& store, const std::vector<KindEntry>& archive,
                   std::int32_t days, Timestamp now) {
  days = std::clamp(days, 1, kMaxReportDays);
  std::vector<Feed> feeds;
  for (const KindEntry& entry : EntriesNewestFirst(store, EventKind::kFeed, &archive))
    feeds.push_back(Feed{entry.time, entry.duration, entry.breast});
  std::stable_sort(feeds.begin(), feeds.end(),
                   [](const Feed& a, const Feed& b) { return a.time < b.time; });
  const std::vector<Timestamp> pees =
      SortedTimes(EntriesNewestFirst(store, EventKind::kPee, &archive));
  const std::vector<Timestamp> poops =
      SortedTimes(EntriesNewestFirst(store, EventKind::kPoop, &archive));

  Report report;
  const LocalTime today = ToLocalTime(now);
  for (std::int32_t d = 0; d < days; ++d) {
    ReportRow row;
    // mktime carries a day of the month outside its range into the month before, and finds
    // midnight on either side of a change of daylight saving time.
    row.start = FromLocalTime(today.year, today.month, today.day - d, 0, 0, 0);
    row.end = FromLocalTime(today.year, today.month, today.day - d + 1, 0, 0, 0);
    row.date = IsoLocalDate(row.start);
    CountFeeds(feeds, row);
    row.pees = CountIn(pees, row.start, row.end);
    row.poops = CountIn(poops, row.start, row.end);
    AddTo(report.totals, row);
    report.days.push_back(std::move(row));
  }
  report.to = report.days.front().date;
  report.from = report.days.back().date;
  report.means = MeansOf(report);
  return report;
}

std::string FormatReportTable(const Report& report) {
  std::vector<TableRow> rows;
  rows.push_back(
      {"Date", "Feeds", "Minutes", "Left", "Right", "Both", "Longest gap", "Pees", "Poops"});
  for (const ReportRow& day : report.days) rows.push_back(CountsRow(day.date, day));
  rows.push_back(CountsRow("Total", report.totals));
  const ReportMeans& m = report.means;
  rows.push_back(
      {"Mean", OneDecimal(m.feeds), OneDecimal(m.feedingMinutes), OneDecimal(m.left),
       OneDecimal(m.right), OneDecimal(m.both),
       m.longestGapMinutes ? GapText(static_cast<std::int64_t>(*m.longestGapMinutes * 60)) : "-",
       OneDecimal(m.pees), OneDecimal(m.poops)});

  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const TableRow& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string table;
  for (const TableRow& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - row[c].size(), ' ');
      // The date column reads from the left, the numbers from the right.
      line += c == 0 ? row[c] + pad : "  " + pad + row[c];
    }
    table += line + '\n';
  }
  return table;
}

}  // namespace tovikka
