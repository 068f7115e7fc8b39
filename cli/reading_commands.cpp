/*
 * Turns a loaded store, and the archive snapshot where one is given, into the bytes the reading
 * commands print. The outputs of bounded size come back as one string, while history and export
 * share WriteEntries, which passes entries to the sink one by one. Nothing here flushes that sink
 * at the end, so the caller must call Flush afterwards or the last block, below the block size,
 * stays in its buffer.
 */
#include "cli/reading_commands.h"

#include <memory>

#include "cli/cli_json.h"
#include "export/csv_export.h"
#include "export/entry_list.h"
#include "export/entry_text.h"
#include "export/export_writer.h"
#include "export/iso_time.h"
#include "log/device_logs.h"
#include "log/event_line.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"

namespace tovikka {
namespace {

constexpr std::int32_t kSummaryDays = kCalendarSummaryDays;

// Writes the entries of `kinds` in turn, each kind newest first, in `format`.
void WriteEntries(OutputSink& sink, const EventStore& store, std::initializer_list<EventKind> kinds,
                  ArchiveSnapshot* archive, ExportFormat format) {
  // Shared by all the kinds, so the JSON separator also stands between the last entry of one kind
  // and the first of the next, and a kind without entries leaves no stray one.
  bool first = true;
  EntryJsonWriter json(sink.buffer());
  if (format == ExportFormat::kCsv) sink.Add(kCsvHeader);
  if (format == ExportFormat::kJson) sink.Add(kEntriesJsonOpen);
  for (EventKind kind : kinds) {
    // Each kind's sentences are measured within that kind.
    ForEachEntryNewestFirst(store, kind, archive,
                            [&](const KindEntry& entry, std::optional<Timestamp> older) {
                              switch (format) {
                                case ExportFormat::kText:
                                  sink.Add(ExportLine(EntrySentence(entry, older)));
                                  break;
                                case ExportFormat::kCsv:
                                  sink.Add(CsvRow(entry));
                                  break;
                                case ExportFormat::kJson:
                                  // Goes into the buffer without a size check; the Added() below
                                  // checks once for separator and entry together, so a block never
                                  // ends between them.
                                  if (!first) sink.buffer() += kEntriesJsonSeparator;
                                  json.Append(entry, EntrySentence(entry, older));
                                  sink.Added();
                                  break;
                              }
                              first = false;
                            });
  }
  // Written even when there were no entries, so the opening text is always matched.
  if (format == ExportFormat::kJson) sink.Add(kEntriesJsonClose);
}

}  // namespace

std::string StatusOutput(const EventStore& store, bool json) {
  const StatusTexts texts = ComputeStatusTexts(store);
  if (json) return StatusJson(texts, store);
  return texts.feedInterval + '\n' + texts.feedCount + '\n' + texts.peeInterval + '\n' +
         texts.peeCount + '\n' + texts.poopInterval + '\n' + texts.poopCount + '\n';
}

std::string DevicesOutput(const EventStore& store, bool json) {
  const std::vector<DeviceLog> logs = ListDeviceLogs(store);
  if (json) return DevicesJson(logs);
  std::string out;
  for (const DeviceLog& log : logs) {
    // Dividing by 1000 turns newestH into the whole seconds of a Timestamp: 1797659100999 gives
    // 1797659100. The time is formatted only when newestH has a value.
    out += DeviceText(log.device) + '\t' + log.hostName + '\t' + std::to_string(log.events) + '\t' +
           (log.newestH ? IsoLocalTime(static_cast<Timestamp>(*log.newestH / 1000)) : "-");
    if (log.thisComputer) out += "\tthis computer";
    out += '\n';
  }
  return out;
}

void WriteHistory(OutputSink& sink, const EventStore& store, EventKind kind,
                  ArchiveSnapshot* archive, bool json) {
  WriteEntries(sink, store, {kind}, archive, json ? ExportFormat::kJson : ExportFormat::kText);
}

std::string SeriesOutput(const EventStore& store, EventKind kind, std::int32_t days, bool json) {
  // The arrays are large; keep them off the stack.
  auto arrays = std::make_unique<StatisticsArrays>();
  // k is the number of points filled, and only the first k means are printed. The times come
  // before the count here, but after it in BuildDailySummary.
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
  // The bound is inclusive, so kSummaryDays + 1 rows are printed, starting with day 0.
  for (std::int32_t d = 0; d <= kSummaryDays; ++d) {
    text += std::to_string(d) + '\t' + std::to_string(arrays->meanMinutes[d]) + '\t' +
            std::to_string(arrays->intervalCount[d]) + '\n';
  }
  return text;
}

std::string ReportOutput(const Report& report, bool json) {
  return json ? ReportJson(report) : FormatReportTable(report);
}

void WriteExport(OutputSink& sink, const EventStore& store, const CliCommand& command,
                 ArchiveSnapshot* archive) {
  if (command.allKinds) {
    // The kinds follow one another and are not merged by time, so the archive is walked once for
    // each of the three.
    WriteEntries(sink, store, {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}, archive,
                 command.format);
  } else {
    WriteEntries(sink, store, {command.kind}, archive, command.format);
  }
}

}  // namespace tovikka
