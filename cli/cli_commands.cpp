#include "cli/cli_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/export_redirect.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/kind_list.h"
#include "log/store_actions.h"
#include "log/store_merge.h"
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

constexpr std::int32_t kSummaryDays = kCalendarSummaryDays;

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

// Removes the entry that INDEX named when the store was loaded. Another program may change the
// list before the change path takes the lock: the entry is then looked for by value, and when
// it is gone, nothing is deleted in its place.
int Delete(EventStore& store, const CliCommand& command, std::ostream& err) {
  const StoredEntry wanted = ListOfKind(store, command.kind)[command.index];
  bool gone = false;
  ChangeKind(store, command.kind, [&](KindChange& change) {
    const int at = FindNearestEntry(ListOfKind(store, command.kind), wanted, command.index);
    if (at < 0) {
      gone = true;
      return;
    }
    change.RemoveAt(at);
  });
  if (!gone) return kCliExitSuccess;
  err << "tovikka-cli: delete: another program changed the " << KindName(command.kind)
      << " list meanwhile; nothing was deleted\n";
  return kCliExitFileError;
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
      RecordThroughChangePath(store, command.kind);
      return kCliExitSuccess;
    case CliCommandName::kEndFeed:
      EndFeedThroughChangePath(store, command.breast);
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
      return Delete(store, command, err);
    }
    case CliCommandName::kExport:
      return Export(files, store, command, out, err);
    case CliCommandName::kClear:
      ClearAllThroughChangePath(store);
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
    // The window program or another tovikka-cli may use the folder at the same time: the load
    // reads under the folder's shared lock, every change goes through the change path, and
    // nothing is printed while a lock is held.
    LoadStore(*store);
    return Run(command, files, *store, out, err);
  } catch (const FileError& error) {
    err << error.Message() << '\n';
    return kCliExitFileError;
  }
}

int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Another program holding the folder's lock for long (a stopped tovikka-cli) is said at once,
  // not only when the wait gives up.
  SetLockWaitNotice([&err](bool waiting) {
    if (waiting) err << "tovikka-cli: waiting for another program to release the data folder\n";
  });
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
