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

// What the builder keeps: the rows with their counts, and which seconds of the days hold a feed
// start (and which more than one), from which the longest gaps are found at the end.
struct ReportBuilder::Days {
  std::vector<ReportRow> rows;  // today first
  std::vector<std::int64_t> feedingSeconds;
  // Whether the rows follow each other without a gap or an overlap, oldest first, so that an
  // entry falls in one row at most, found by a binary search; otherwise each row is asked.
  bool contiguous = true;
  std::vector<Timestamp> startsOldestFirst;
  Timestamp first = 0;                         // the earliest start of a row
  Timestamp last = 0;                          // the latest end
  std::vector<std::uint64_t> feedAt, feedsAt;  // one bit per second from `first` on
  std::optional<Timestamp> lastFeedBefore;     // the latest feed start before `first`

  std::size_t SecondOf(Timestamp t) const {
    return static_cast<std::size_t>(std::int64_t{t} - first);
  }
  bool Bit(const std::vector<std::uint64_t>& bits, std::size_t i) const {
    return (bits[i / 64] >> (i % 64)) & 1u;
  }
  void CountIn(ReportRow& row, std::size_t index, const KindEntry& entry) {
    switch (entry.kind) {
      case EventKind::kFeed:
        ++row.feeds;
        if (entry.duration <= 0) break;  // no end recorded: no length, no breast
        feedingSeconds[index] += entry.duration;
        if (entry.breast == kBreastLeft) ++row.left;
        if (entry.breast == kBreastRight) ++row.right;
        if (entry.breast == kBreastBoth) ++row.both;
        break;
      case EventKind::kPee:
        ++row.pees;
        break;
      case EventKind::kPoop:
        ++row.poops;
        break;
    }
  }
  // Calls `f` with the index of each row that `t` falls in.
  template <typename F>
  void ForEachRowOf(Timestamp t, F f) const {
    if (t < first || t >= last) return;
    if (contiguous) {
      const auto after = std::upper_bound(startsOldestFirst.begin(), startsOldestFirst.end(), t);
      if (after == startsOldestFirst.begin()) return;
      const std::size_t index = static_cast<std::size_t>(startsOldestFirst.end() - after);
      if (t < rows[index].end) f(index);
      return;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
      if (t >= rows[index].start && t < rows[index].end) f(index);
    }
  }
  // The longest gap between two feed starts that ends in each row: each start measured from the
  // one before it in time; a start shared by two feeds makes a gap of 0.
  void LongestGaps(std::vector<ReportRow>& out) const {
    std::optional<Timestamp> before = lastFeedBefore;
    for (std::size_t k = 0; k < feedAt.size(); ++k) {
      for (std::uint64_t word = feedAt[k]; word != 0; word &= word - 1) {
        const std::size_t i = k * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
        const Timestamp t = static_cast<Timestamp>(first + static_cast<std::int64_t>(i));
        std::optional<std::int64_t> gap;
        if (before) gap = std::int64_t{t} - *before;
        if (Bit(feedsAt, i)) gap = std::max<std::int64_t>(gap.value_or(0), 0);
        before = t;
        if (!gap) continue;
        ForEachRowOf(t, [&](std::size_t index) {
          out[index].longestGapSeconds = std::max(out[index].longestGapSeconds.value_or(0), *gap);
        });
      }
    }
  }
};

ReportBuilder::ReportBuilder(std::int32_t days, Timestamp now) : days_(std::make_unique<Days>()) {
  Days& d = *days_;
  days = std::clamp(days, 1, kMaxReportDays);
  const LocalTime today = ToLocalTime(now);
  for (std::int32_t i = 0; i < days; ++i) {
    ReportRow row;
    // mktime carries a day of the month outside its range into the month before, and finds
    // midnight on either side of a change of daylight saving time.
    row.start = FromLocalTime(today.year, today.month, today.day - i, 0, 0, 0);
    row.end = FromLocalTime(today.year, today.month, today.day - i + 1, 0, 0, 0);
    row.date = IsoLocalDate(row.start);
    d.rows.push_back(std::move(row));
  }
  d.feedingSeconds.assign(d.rows.size(), 0);
  d.first = d.rows.front().start;
  d.last = d.rows.front().end;
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    const ReportRow& row = d.rows[i];
    d.first = std::min({d.first, row.start, row.end});
    d.last = std::max({d.last, row.start, row.end});
    if (row.start > row.end || (i > 0 && row.end != d.rows[i - 1].start)) d.contiguous = false;
  }
  for (auto it = d.rows.rbegin(); it != d.rows.rend(); ++it)
    d.startsOldestFirst.push_back(it->start);
}

ReportBuilder::~ReportBuilder() = default;

void ReportBuilder::Add(const KindEntry& entry) {
  Days& d = *days_;
  // Entries count by their time alone: one in the future or before the first day in no row.
  if (entry.kind == EventKind::kFeed) {
    if (entry.time < d.first) {
      d.lastFeedBefore = std::max(d.lastFeedBefore.value_or(entry.time), entry.time);
    } else if (entry.time < d.last) {
      // Made at the first feed of the days: a report without one costs no bits.
      if (d.feedAt.empty()) {
        const std::size_t words = static_cast<std::size_t>(std::int64_t{d.last} - d.first) / 64 + 1;
        d.feedAt.assign(words, 0);
        d.feedsAt.assign(words, 0);
      }
      const std::size_t i = d.SecondOf(entry.time);
      std::uint64_t& word = d.feedAt[i / 64];
      const std::uint64_t bit = std::uint64_t{1} << (i % 64);
      if ((word & bit) != 0) d.feedsAt[i / 64] |= bit;
      word |= bit;
    }
  }
  d.ForEachRowOf(entry.time, [&](std::size_t index) { d.CountIn(d.rows[index], index, entry); });
}

void ReportBuilder::AddLists(const EventStore& store) {
  for (EventKind kind : kAllKinds) {
    for (std::int32_t i = 0; i < CountOf(store, kind); ++i) Add(KindEntryAt(store, kind, i));
  }
}

Report ReportBuilder::Finish() const {
  const Days& d = *days_;
  Report report;
  report.days = d.rows;
  d.LongestGaps(report.days);
  for (std::size_t i = 0; i < report.days.size(); ++i) {
    ReportRow& row = report.days[i];
    row.feedingMinutes = d.feedingSeconds[i] / 60;
    AddTo(report.totals, row);
  }
  report.to = report.days.front().date;
  report.from = report.days.back().date;
  report.means = MeansOf(report);
  return report;
}

Report BuildReport(const EventStore& store, const std::vector<KindEntry>& archive,
                   std::int32_t days, Timestamp now) {
  ReportBuilder builder(days, now);
  builder.AddLists(store);
  for (const KindEntry& entry : archive) builder.Add(entry);
  return builder.Finish();
}

Report BuildReport(const EventStore& store, ArchiveSnapshot& archive, std::int32_t days,
                   Timestamp now) {
  ReportBuilder builder(days, now);
  builder.AddLists(store);
  archive.ForEachNewestFirst([&builder](const KindEntry& entry) { builder.Add(entry); });
  return builder.Finish();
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
