#include "cli/reading_commands.h"

#include <memory>

#include "cli/cli_json.h"
#include "export/csv_export.h"
#include "export/entry_list.h"
#include "export/export_writer.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"

namespace tovikka {
namespace {

constexpr std::int32_t kSummaryDays = kCalendarSummaryDays;

std::string TextLines(const std::vector<std::string>& sentences) {
  std::string text;
  for (const std::string& sentence : sentences) text += ExportLine(sentence);
  return text;
}

}  // namespace

std::string StatusOutput(const EventStore& store, bool json) {
  const StatusTexts texts = ComputeStatusTexts(store);
  if (json) return StatusJson(texts, store);
  return texts.feedInterval + '\n' + texts.feedCount + '\n' + texts.peeInterval + '\n' +
         texts.peeCount + '\n' + texts.poopInterval + '\n' + texts.poopCount + '\n';
}

std::string HistoryOutput(const EventStore& store, EventKind kind,
                          const std::vector<KindEntry>* archive, bool json) {
  const std::vector<KindEntry> entries = EntriesNewestFirst(store, kind, archive);
  const std::vector<std::string> sentences = SentencesOf(entries);
  return json ? EntriesJson(entries, sentences) : TextLines(sentences);
}

std::string SeriesOutput(const EventStore& store, EventKind kind, std::int32_t days, bool json) {
  // The arrays are large; keep them off the stack.
  auto arrays = std::make_unique<StatisticsArrays>();
  const std::int32_t k =
      BuildIntervalSeries(*arrays, days, TimesOf(store, kind).data(), CountOf(store, kind));
  if (json) return SeriesJson(*arrays, k);
  std::string text;
  for (std::int32_t i = 0; i < k; ++i) text += std::to_string(arrays->meanMinutes[i]) + '\n';
  return text;
}

std::string SummaryOutput(const EventStore& store, EventKind kind, bool json) {
  auto arrays = std::make_unique<StatisticsArrays>();
  BuildDailySummary(*arrays, kSummaryDays, CountOf(store, kind), TimesOf(store, kind).data());
  if (json) return SummaryJson(*arrays, kSummaryDays);
  std::string text;
  for (std::int32_t d = 0; d <= kSummaryDays; ++d) {
    text += std::to_string(d) + '\t' + std::to_string(arrays->meanMinutes[d]) + '\t' +
            std::to_string(arrays->intervalCount[d]) + '\n';
  }
  return text;
}

std::string ReportOutput(const Report& report, bool json) {
  return json ? ReportJson(report) : FormatReportTable(report);
}

std::string ExportOutput(const EventStore& store, const CliCommand& command,
                         const std::vector<KindEntry>* archive) {
  std::vector<EventKind> kinds = {command.kind};
  if (command.allKinds) kinds = {EventKind::kFeed, EventKind::kPee, EventKind::kPoop};
  std::vector<KindEntry> entries;
  std::vector<std::string> sentences;
  for (EventKind kind : kinds) {
    // Each kind's sentences are measured within that kind.
    const std::vector<KindEntry> ofKind = EntriesNewestFirst(store, kind, archive);
    const std::vector<std::string> said = SentencesOf(ofKind);
    entries.insert(entries.end(), ofKind.begin(), ofKind.end());
    sentences.insert(sentences.end(), said.begin(), said.end());
  }
  switch (command.format) {
    case ExportFormat::kText:
      return TextLines(sentences);
    case ExportFormat::kJson:
      return EntriesJson(entries, sentences);
    case ExportFormat::kCsv:
      break;
  }
  std::string csv = kCsvHeader;
  for (const KindEntry& entry : entries) csv += CsvRow(entry);
  return csv;
}

}  // namespace tovikka
