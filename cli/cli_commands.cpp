#include "cli/cli_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/export_redirect.h"
#include "cli/reading_commands.h"
#include "export/export_writer.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/event_sync.h"
#include "log/kind_list.h"
#include "log/store_actions.h"
#include "log/sync_ignore.h"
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

// Writes one message line with one write: the messages of two programs on one terminal never
// mix.
void Say(std::ostream& err, const std::string& message) {
  const std::string line = message + '\n';
  err.write(line.data(), static_cast<std::streamsize>(line.size()));
  err.flush();
}

// Says how many lines of the archive were skipped, when any were.
void ReportSkippedLines(const EventStore& store, const ArchiveSnapshot& archive,
                        std::ostream& err) {
  const std::int64_t skipped = archive.skippedLines();
  if (skipped == 0) return;
  Say(err, "tovikka-cli: skipped " + std::to_string(skipped) + " damaged line" +
               (skipped == 1 ? "" : "s") + " of the archive " +
               EscapeControlCharacters(store.files().HostPath(ArchivePath(store))));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name (relative to `folder`) of the file in `folder` or in a folder below it, down to
// `depth` levels, that has the device and inode of `status`; empty when none has.
std::string FileWithIdentity(const std::string& folder, const struct stat& status, int depth) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::string();
  std::string found;
  std::vector<std::string> below;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat entryStatus;
    if (name == "." || name == ".." ||
        ::fstatat(::dirfd(dir), entry->d_name, &entryStatus, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (SameFile(entryStatus, status)) {
      found = name;
      break;
    }
    if (S_ISDIR(entryStatus.st_mode) && depth > 0) below.push_back(name);
  }
  ::closedir(dir);
  for (std::size_t i = 0; found.empty() && i < below.size(); ++i) {
    const std::string inside = FileWithIdentity(folder + "/" + below[i], status, depth - 1);
    if (!inside.empty()) found = below[i] + "/" + inside;
  }
  return found;
}

// Why `target` must not receive an export: it lies in the data folder (or a folder of it), or
// it is one of the data folder's files under another path (a hard link, a symbolic link); empty
// when it may.
std::string ExportOverData(const EventStore& store, const std::string& target) {
  const std::string folder = FolderOf(store.files().HostPath(DataFilePath(store, kLockFile)));
  struct stat folderStatus, status;
  if (::stat(folder.c_str(), &folderStatus) != 0) return std::string();  // the load says why
  const std::string file = QuotedArgument(target);
  if (char* resolved = ::realpath(FolderOf(target).c_str(), nullptr)) {
    std::string above = resolved;
    std::free(resolved);
    for (;;) {
      if (::stat(above.c_str(), &status) == 0 && SameFile(status, folderStatus))
        return "export: FILE " + file + " is in the data folder; an export never goes there";
      if (above == "/") break;
      above = FolderOf(above);
    }
  }
  if (::stat(target.c_str(), &status) != 0) return std::string();
  const std::string name = FileWithIdentity(folder, status, 2);
  if (name.empty()) return std::string();
  return "export: FILE " + file + " is the data folder's " + QuotedArgument(name) +
         "; an export never overwrites it";
}

// The export into the standard output, a named file or the export file. Only the export file
// is confirmed, with the window's text; the others print nothing beyond their bytes. A file is
// replaced only by a complete export (ExportRedirect).
int Export(PosixFileSystem& files, const EventStore& store, ArchiveSnapshot* archive,
           const CliCommand& command, std::ostream& out, std::ostream& err) {
  const bool windowsOwn = command.format == ExportFormat::kText && !command.withArchive;
  if (command.exportFile && *command.exportFile == kStandardOutputFile) {
    OutputSink sink([&out](const char* data, std::size_t size) {
      out.write(data, static_cast<std::streamsize>(size));
    });
    WriteExport(sink, store, command, archive);
    sink.Flush();
    return kCliExitSuccess;
  }
  ExportRedirect redirect(files, kExportDevicePath, command.exportFile);
  if (windowsOwn) {
    // The text export of one kind, in the window's own steps.
    const ExportResult result = WriteExportFile(redirect, store, command.kind);
    if (!result.ok) {
      Say(err, result.errorMessage);
      return kCliExitFileError;
    }
  } else {
    std::unique_ptr<TextStream> stream = redirect.OpenText(kExportDevicePath);
    OutputSink sink([&stream](const char* data, std::size_t size) { stream->Write(data, size); });
    WriteExport(sink, store, command, archive);
    sink.Flush();
    stream->Close();
  }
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
  Say(err, std::string("tovikka-cli: delete: another program changed the ") +
               KindName(command.kind) + " list meanwhile; nothing was deleted");
  return kCliExitFileError;
}

// `archive` is the archive's snapshot when the command reads it (ReadsArchive), else null.
int Run(const CliCommand& command, PosixFileSystem& files, EventStore& store,
        ArchiveSnapshot* archive, std::ostream& out, std::ostream& err) {
  switch (command.name) {
    case CliCommandName::kHelp:
    case CliCommandName::kVersion:
      break;  // answered before the store is loaded (RunCliCommand)
    case CliCommandName::kStatus:
      out << StatusOutput(store, command.json);
      return kCliExitSuccess;
    case CliCommandName::kHistory: {
      OutputSink sink([&out](const char* data, std::size_t size) {
        out.write(data, static_cast<std::streamsize>(size));
      });
      WriteHistory(sink, store, command.kind, archive, command.json);
      sink.Flush();
      return kCliExitSuccess;
    }
    case CliCommandName::kSeries:
      out << SeriesOutput(store, command.kind, command.days, command.json);
      return kCliExitSuccess;
    case CliCommandName::kSummary:
      out << SummaryOutput(store, command.kind, command.json);
      return kCliExitSuccess;
    case CliCommandName::kReport: {
      ArchiveSnapshot none;
      const Report report =
          BuildReport(store, archive != nullptr ? *archive : none, command.days, CurrentTime());
      out << ReportOutput(report, command.json);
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
        Say(err,
            "tovikka-cli: delete: INDEX " + std::to_string(command.index) + " is outside the " +
                KindName(command.kind) + " list (" +
                (count == 0 ? std::string("it is empty") : "0 to " + std::to_string(count - 1)) +
                ")");
        return kCliExitUsage;
      }
      return Delete(store, command, err);
    }
    case CliCommandName::kExport:
      return Export(files, store, archive, command, out, err);
    case CliCommandName::kClear:
      ClearAllThroughChangePath(store);
      return kCliExitSuccess;
    case CliCommandName::kDevices:
      out << DevicesOutput(store, command.json);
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
    if (command.name == CliCommandName::kExport) {
      const std::string target =
          command.exportFile ? *command.exportFile : files.HostPath(kExportDevicePath);
      if (!target.empty() && (!command.exportFile || target != kStandardOutputFile)) {
        const std::string refusal = ExportOverData(*store, target);
        if (!refusal.empty()) {
          Say(err, "tovikka-cli: " + refusal);
          return kCliExitUsage;
        }
      }
    }
    // The window program or another tovikka-cli may use the folder at the same time: the load
    // reads under the folder's shared lock (and takes the archive's snapshot under it), every
    // change goes through the change path, and nothing is printed while a lock is held.
    ArchiveSnapshot archive;
    const bool readsArchive = ReadsArchive(command);
    LoadStore(*store, readsArchive ? &archive : nullptr);
    const int status = Run(command, files, *store, readsArchive ? &archive : nullptr, out, err);
    ReportSkippedLines(*store, archive, err);
    if (LogState(*store).shareOnlyEventsNotice) {
      Say(err, std::string("tovikka-cli: ") + kShareOnlyEventsNotice);
    }
    return status;
  } catch (const FileError& error) {
    Say(err, error.Message());
    return kCliExitFileError;
  }
}

int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Another program holding the folder's lock for long (a stopped tovikka-cli) is said at once,
  // not only when the wait gives up.
  SetLockWaitNotice([&err](bool waiting) {
    if (waiting) Say(err, "tovikka-cli: waiting for another program to release the data folder");
  });
  const CliParseResult parsed = ParseCliArguments(argc, argv);
  if (!parsed.command) {
    Say(err, "tovikka-cli: " + parsed.error);
    return kCliExitUsage;
  }
  const int status = RunCliCommand(*parsed.command, out, err);
  // Output that did not arrive (a full disk behind a redirection) must not pass as success.
  out.flush();
  if (!out && status == kCliExitSuccess) {
    Say(err, "tovikka-cli: could not write the output");
    return kCliExitFileError;
  }
  return status;
}

}  // namespace tovikka
