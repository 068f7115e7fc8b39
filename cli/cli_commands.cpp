#include "cli/cli_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/export_redirect.h"
#include "cli/reading_commands.h"
#include "export/export_writer.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/kind_list.h"
#include "log/store_actions.h"
#include "sys/device_paths.h"
#include "sys/file_error.h"
#include "sys/posix_file_system.h"

namespace tovikka {
namespace {

// Whether the command reads the archive: the report, and history and export with --all.
bool ReadsArchive(const CliCommand& command) {
  return command.name == CliCommandName::kReport ||
         (command.withArchive &&
          (command.name == CliCommandName::kHistory || command.name == CliCommandName::kExport));
}

// Says how many lines of the archive were skipped, when any were.
void ReportSkippedLines(const EventStore& store, const ArchiveContents& archive,
                        std::ostream& err) {
  if (archive.skippedLines == 0) return;
  err << "tovikka-cli: skipped " << archive.skippedLines << " damaged line"
      << (archive.skippedLines == 1 ? "" : "s") << " of the archive "
      << store.files().HostPath(ArchivePath(store)) << '\n';
}

// The export into the standard output, a named file or the export file. Only the export file
// is confirmed, with the window's text; the others print nothing beyond their bytes.
int Export(FileSystem& files, const EventStore& store, const std::vector<KindEntry>& archive,
           const CliCommand& command, std::ostream& out, std::ostream& err) {
  const bool described = command.format == ExportFormat::kText && !command.withArchive;
  const bool toOutput = command.exportFile && *command.exportFile == kStandardOutputFile;
  if (described && !toOutput) {
    // The text export of one kind, in the window's own steps.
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
    if (!command.exportFile) out << kExportSavedMessage << '\n';
    return kCliExitSuccess;
  }
  const std::string bytes = ExportOutput(store, command, command.withArchive ? &archive : nullptr);
  if (toOutput) {
    out << bytes;
    return kCliExitSuccess;
  }
  std::unique_ptr<TextStream> stream =
      command.exportFile ? OpenHostTextStream(kExportDevicePath, *command.exportFile)
                         : files.OpenText(kExportDevicePath);
  stream->Write(bytes.data(), bytes.size());
  stream->Close();
  if (!command.exportFile) out << kExportSavedMessage << '\n';
  return kCliExitSuccess;
}

// Removes the entry that INDEX named when the store was loaded. Another program may change the
// list before the change path takes the lock: the entry is removed by its id wherever it then
// stands, and when it is gone, nothing is deleted in its place.
int Delete(EventStore& store, const CliCommand& command, std::ostream& err) {
  const EntryId wanted = ListOf(store, command.kind).ids[command.index];
  bool gone = false;
  ChangeKind(store, command.kind, [&](KindChange& change) {
    const EventListRef now = ListOf(store, command.kind);
    if (command.index < now.count && now.ids[command.index] == wanted) {
      return change.RemoveAt(command.index);
    }
    gone = !change.Remove(wanted);
  });
  if (!gone) return kCliExitSuccess;
  err << "tovikka-cli: delete: another program changed the " << KindName(command.kind)
      << " list meanwhile; nothing was deleted\n";
  return kCliExitFileError;
}

// `archive` holds the archive's entries when the command reads it (ReadsArchive).
int Run(const CliCommand& command, FileSystem& files, EventStore& store,
        const std::vector<KindEntry>& archive, std::ostream& out, std::ostream& err) {
  switch (command.name) {
    case CliCommandName::kHelp:
    case CliCommandName::kVersion:
      break;  // answered before the store is loaded (RunCliCommand)
    case CliCommandName::kStatus:
      out << StatusOutput(store, command.json);
      return kCliExitSuccess;
    case CliCommandName::kHistory: {
      out << HistoryOutput(store, command.kind, command.withArchive ? &archive : nullptr,
                           command.json);
      return kCliExitSuccess;
    }
    case CliCommandName::kSeries:
      out << SeriesOutput(store, command.kind, command.days, command.json);
      return kCliExitSuccess;
    case CliCommandName::kSummary:
      out << SummaryOutput(store, command.kind, command.json);
      return kCliExitSuccess;
    case CliCommandName::kReport: {
      out << ReportOutput(BuildReport(store, archive, command.days, CurrentTime()), command.json);
      return kCliExitSuccess;
    }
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
      return Export(files, store, archive, command, out, err);
    case CliCommandName::kClear:
      ClearAllThroughChangePath(store);
      return kCliExitSuccess;
  }
  return kCliExitSuccess;
}

}  // namespace

int RunCliCommand(const CliCommand& command, std::ostream& out, std::ostream& err) {
  // Neither touches the data folder.
  if (command.name == CliCommandName::kHelp || command.name == CliCommandName::kVersion) {
    out << (command.name == CliCommandName::kHelp ? CliUsage() : CliVersion() + "\n");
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
    ArchiveContents archive;
    LoadStore(*store, ReadsArchive(command) ? &archive : nullptr);
    ReportSkippedLines(*store, archive, err);
    return Run(command, files, *store, archive.entries, out, err);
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
