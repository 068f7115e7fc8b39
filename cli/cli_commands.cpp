#include "cli/cli_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/export_redirect.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/store_actions.h"
#include "log/store_sync.h"
#include "sys/device_paths.h"
#include "sys/file_error.h"
#include "sys/posix_file_system.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"
#include "export/entry_text.h"
#include "export/export_writer.h"

namespace tovikka {
namespace {

// The calendar's summary always covers today and the 30 days before it.
constexpr std::int32_t kSummaryDays = 30;

void PrintStatus(const EventStore& store, std::ostream& out) {
  const StatusTexts texts = ComputeStatusTexts(store);
  out << texts.feedInterval << '\n'
      << texts.feedCount << '\n'
      << texts.peeInterval << '\n'
      << texts.peeCount << '\n'
      << texts.poopInterval << '\n'
      << texts.poopCount << '\n';
}

void PrintHistory(const EventStore& store, EventKind kind, std::ostream& out) {
  for (std::int32_t i = 0; i < CountOf(store, kind); ++i) {
    out << ExportLine(EntryText(store, kind, i));
  }
}

void PrintSeries(const EventStore& store, EventKind kind, std::int32_t days, std::ostream& out) {
  // The arrays are large; keep them off the stack.
  auto arrays = std::make_unique<StatisticsArrays>();
  const std::int32_t k =
      BuildIntervalSeries(*arrays, days, TimesOf(store, kind).data(), CountOf(store, kind));
  for (std::int32_t i = 0; i < k; ++i) out << arrays->meanMinutes[i] << '\n';
}

void PrintSummary(const EventStore& store, EventKind kind, std::ostream& out) {
  auto arrays = std::make_unique<StatisticsArrays>();
  BuildDailySummary(*arrays, kSummaryDays, CountOf(store, kind), TimesOf(store, kind).data());
  for (std::int32_t d = 0; d <= kSummaryDays; ++d) {
    out << d << '\t' << arrays->meanMinutes[d] << '\t' << arrays->intervalCount[d] << '\n';
  }
}

int Export(FileSystem& files, const EventStore& store, const CliCommand& command, std::ostream& out,
           std::ostream& err) {
  ExportResult result;
  if (command.exportFile) {
    ExportRedirect redirect(files, kExportDevicePath, *command.exportFile);
    result = WriteExportFile(redirect, store, command.kind);
  } else {
    result = WriteExportFile(files, store, command.kind);
  }
  if (!result.ok) {
    err << result.errorMessage << '\n';
    return kCliExitFileError;
  }
  out << kExportSavedMessage << '\n';
  return kCliExitSuccess;
}

int Run(const CliCommand& command, FileSystem& files, EventStore& store, std::ostream& out,
        std::ostream& err) {
  switch (command.name) {
    case CliCommandName::kHelp:
      out << CliUsage();
      return kCliExitSuccess;
    case CliCommandName::kStatus:
      PrintStatus(store, out);
      return kCliExitSuccess;
    case CliCommandName::kHistory:
      PrintHistory(store, command.kind, out);
      return kCliExitSuccess;
    case CliCommandName::kSeries:
      PrintSeries(store, command.kind, command.days, out);
      return kCliExitSuccess;
    case CliCommandName::kSummary:
      PrintSummary(store, command.kind, out);
      return kCliExitSuccess;
    case CliCommandName::kRecord:
      store.RecordNow(command.kind);
      return kCliExitSuccess;
    case CliCommandName::kEndFeed:
      EndFeedWith(store, command.breast);
      return kCliExitSuccess;
    case CliCommandName::kDelete: {
      const std::int32_t count = CountOf(store, command.kind);
      if (command.index >= count) {
        err << "tovikka-cli: delete: INDEX " << command.index << " is outside the "
            << KindName(command.kind) << " list ("
            << (count == 0 ? std::string("it is empty") : "0 to " + std::to_string(count - 1))
            << ")\n";
        return kCliExitUsage;
      }
      store.RemoveAt(command.kind, command.index);
      return kCliExitSuccess;
    }
    case CliCommandName::kExport:
      return Export(files, store, command, out, err);
    case CliCommandName::kClear:
      ClearAllData(store);
      return kCliExitSuccess;
  }
  return kCliExitSuccess;
}

}  // namespace

int RunCliCommand(const CliCommand& command, std::ostream& out, std::ostream& err) {
  if (command.name == CliCommandName::kHelp) {
    out << CliUsage();
    return kCliExitSuccess;
  }
  try {
    PosixFileSystem files(DevicePaths::FromEnvironment(command.dataDir));
    // The store holds some 100 KB of fixed arrays; keep it off the stack.
    auto store = std::make_unique<EventStore>(files);
    ChooseDataFolder(*store);
    // The window program or another tovikka-cli may use the folder at the same time: the whole
    // load-change-save runs under the folder's lock, so none of their steps come in between.
    const DataFolderLock lock(*store);
    store->ResetStore();
    LoadAll(*store);
    return Run(command, files, *store, out, err);
  } catch (const FileError& error) {
    err << error.Message() << '\n';
    return kCliExitFileError;
  }
}

int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const CliParseResult parsed = ParseCliArguments(argc, argv);
  if (!parsed.command) {
    err << "tovikka-cli: " << parsed.error << '\n';
    return kCliExitUsage;
  }
  const int status = RunCliCommand(*parsed.command, out, err);
  // Output that did not arrive (a full disk behind a redirection) must not pass as success.
  out.flush();
  if (!out && status == kCliExitSuccess) {
    err << "tovikka-cli: could not write the output\n";
    return kCliExitFileError;
  }
  return status;
}

}  // namespace tovikka
