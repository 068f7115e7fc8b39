// The command line of tovikka-cli, turned into one command or one usage error.
//
// Parsing is pure: it reads no file and no environment, so a usage error is found before the
// store is loaded (loading creates missing data files) and the parser can be fed any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/event_store.h"

namespace tovikka {

enum class CliCommandName {
  kHelp,
  kVersion,
  kStatus,
  kHistory,
  kSeries,
  kSummary,
  kReport,
  kRecord,
  kEndFeed,
  kDelete,
  kExport,
  kClear,
  kDevices,
};

// The longest window of the interval graph, in days.
inline constexpr std::int32_t kMaxSeriesDays = 90;

enum class ExportFormat { kText, kCsv, kJson };

// The FILE of export that means the standard output.
inline constexpr const char* kStandardOutputFile = "-";

struct CliCommand {
  CliCommandName name = CliCommandName::kHelp;
  // --data-dir DIR; absent means the window program's data folder.
  std::optional<std::string> dataDir;
  EventKind kind = EventKind::kFeed;  // history, series, summary, record, delete, export
  std::int32_t days = 0;              // series: 1 to kMaxSeriesDays; report: --days, 1 to 90
  std::int32_t index = 0;             // delete: 0 to kStoreCapacity - 1, checked again on the list
  BreastSide breast = kBreastBoth;    // end-feed
  // export: a host path, or kStandardOutputFile; absent means the export file.
  std::optional<std::string> exportFile;
  bool json = false;                          // --json: status, history, series, summary, report
  bool withArchive = false;                   // --all: history and export take the archive too
  bool allKinds = false;                      // export all (CSV or JSON only)
  ExportFormat format = ExportFormat::kText;  // export --format
};

// Either a command or the one-line message that names what is wrong with the command line.
struct CliParseResult {
  std::optional<CliCommand> command;
  std::string error;
};

// `args` are the arguments after the program name.
CliParseResult ParseCliArguments(const std::vector<std::string_view>& args);
CliParseResult ParseCliArguments(int argc, const char* const* argv);

// An argument quoted for a message, on one line and of bounded length: in single quotes, a
// control character or a byte that is not valid UTF-8 shown as '?', cut after
// kQuotedArgumentLimit characters with an ellipsis.
inline constexpr std::size_t kQuotedArgumentLimit = 80;
std::string QuotedArgument(std::string_view text);

// The text that --help prints.
const char* CliUsage();

// What --version prints: the program's name, the package's in brackets and the version, as
// GNU programs print theirs ("tovikka-cli (Tovikka) 0.2.0"), without a line end.
std::string CliVersion();

}  // namespace tovikka
