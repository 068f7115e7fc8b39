// The command line of tovikka-cli, turned into one command or one usage error.
//
// Parsing is pure: it reads no file and no environment, so a usage error is found before the
// store is loaded (loading creates missing data files) and the parser can be fed any input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/event_store.h"

namespace tovikka {

enum class CliCommandName {
  kHelp,
  kStatus,
  kHistory,
  kSeries,
  kSummary,
  kRecord,
  kEndFeed,
  kDelete,
  kExport,
  kClear,
};

// The longest window of the interval graph, in days.
inline constexpr std::int32_t kMaxSeriesDays = 90;

struct CliCommand {
  CliCommandName name = CliCommandName::kHelp;
  // --data-dir DIR; absent means the window program's data folder.
  std::optional<std::string> dataDir;
  EventKind kind = EventKind::kFeed;  // history, series, summary, record, delete, export
  std::int32_t days = 0;              // series: 1 to kMaxSeriesDays
  std::int32_t index = 0;             // delete: 0 to kStoreCapacity - 1, checked again on the list
  BreastSide breast = kBreastBoth;    // end-feed
  std::optional<std::string> exportFile;  // export: a host path; absent means the export file
};

// Either a command or the one-line message that names what is wrong with the command line.
struct CliParseResult {
  std::optional<CliCommand> command;
  std::string error;
};

// `args` are the arguments after the program name.
CliParseResult ParseCliArguments(const std::vector<std::string_view>& args);
CliParseResult ParseCliArguments(int argc, const char* const* argv);

// The text that --help prints.
const char* CliUsage();


}  // namespace tovikka
