#include "cli/cli_arguments.h"

#include <cstddef>

namespace tovikka {
namespace {

constexpr const char* kUsage =
    "Usage: tovikka-cli [--data-dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  status                    the six status texts: feed interval, feed count, pee interval,\n"
    "                            pee count, poop interval, poop count, one per line\n"
    "  history KIND              the entry sentences of KIND, newest first, as the export writes\n"
    "  series KIND DAYS          the intervals in minutes over the last DAYS days (1 to 90)\n"
    "  summary KIND              the daily summary of the last 31 days: D<TAB>MEAN<TAB>COUNT\n"
    "  record KIND               records a feed start, a pee or a poop now\n"
    "  end-feed [both|right|left]\n"
    "                            ends the newest feed with that breast (default both)\n"
    "  delete KIND INDEX         removes entry INDEX of KIND (0 is the newest)\n"
    "  export KIND [FILE]        writes the text export of KIND into FILE (default: the export\n"
    "                            file in the documents folder)\n"
    "  clear --yes               erases all data\n"
    "\n"
    "KIND is feed, pee or poop. INDEX and DAYS are decimal integers.\n"
    "\n"
    "Options:\n"
    "  --data-dir DIR            the folder of the data files; it must exist. Otherwise\n"
    "                            $TOVIKKA_DATA_DIR, else $XDG_DATA_HOME/tovikka, else\n"
    "                            ~/.local/share/tovikka\n"
    "  --help                    prints this text\n"
    "\n"
    "The export file lies in $TOVIKKA_DOCUMENTS_DIR, else the XDG documents folder.\n"
    "Exit status: 0 on success, 1 when a file operation failed, 2 on a usage error.\n";

CliParseResult Fail(std::string message) {
  return CliParseResult{std::nullopt, std::move(message)};
}

CliParseResult Ok(CliCommand command) { return CliParseResult{std::move(command), std::string()}; }

std::optional<EventKind> ParseKind(std::string_view word) {
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    if (word == KindName(kind)) return kind;
  }
  return std::nullopt;
}

std::optional<BreastSide> ParseBreast(std::string_view word) {
  if (word == "both") return kBreastBoth;
  if (word == "right") return kBreastRight;
  if (word == "left") return kBreastLeft;
  return std::nullopt;
}

// A decimal integer of digits only (no sign, no blanks) that is at most `limit`. Digits beyond
// the limit stop the reading at once, so no input can overflow.
std::optional<std::int32_t> ParseDecimal(std::string_view text, std::int32_t limit) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Quotes an argument for a message, keeping the message on one line.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  out += "'";
  return out;
}

}  // namespace

const char* CliUsage() { return kUsage; }

CliParseResult ParseCliArguments(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCliArguments(args);
}

CliParseResult ParseCliArguments(const std::vector<std::string_view>& args) {
  CliCommand command;
  std::size_t at = 0;

  // Global options come before the command.
  while (at < args.size() && args[at].size() > 1 && args[at][0] == '-') {
    const std::string_view option = args[at];
    if (option == "--help" || option == "-h") {
      if (at + 1 != args.size()) return Fail("--help takes no arguments");
      command.name = CliCommandName::kHelp;
      return Ok(command);
    }
    if (option == "--data-dir") {
      if (at + 1 >= args.size()) return Fail("--data-dir needs a folder");
      if (args[at + 1].empty()) return Fail("--data-dir needs a folder, not an empty text");
      if (command.dataDir) return Fail("--data-dir given twice");
      command.dataDir = std::string(args[at + 1]);
      at += 2;
      continue;
    }
    return Fail("unknown option " + Quoted(option));
  }
  if (at >= args.size()) return Fail("no command given (see --help)");

  const std::string_view name = args[at++];
  const std::vector<std::string_view> rest(args.begin() + static_cast<std::ptrdiff_t>(at),
                                           args.end());
  const std::string where = std::string(name) + ": ";

  auto kindAt = [&](std::size_t i, EventKind* kind) -> std::optional<CliParseResult> {
    if (i >= rest.size()) return Fail(where + "missing KIND (feed, pee or poop)");
    const std::optional<EventKind> parsed = ParseKind(rest[i]);
    if (!parsed) return Fail(where + "unknown KIND " + Quoted(rest[i]) + " (feed, pee or poop)");
    *kind = *parsed;
    return std::nullopt;
  };
  auto noMoreAfter = [&](std::size_t used) -> std::optional<CliParseResult> {
    if (rest.size() > used) return Fail(where + "unexpected argument " + Quoted(rest[used]));
    return std::nullopt;
  };

  if (name == "status") {
    command.name = CliCommandName::kStatus;
    if (auto error = noMoreAfter(0)) return *error;
    return Ok(command);
  }
  if (name == "history" || name == "summary" || name == "record") {
    command.name = name == "history"   ? CliCommandName::kHistory
                   : name == "summary" ? CliCommandName::kSummary
                                       : CliCommandName::kRecord;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (auto error = noMoreAfter(1)) return *error;
    return Ok(command);
  }
  if (name == "series") {
    command.name = CliCommandName::kSeries;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (rest.size() < 2) return Fail(where + "missing DAYS (1 to 90)");
    const std::optional<std::int32_t> days = ParseDecimal(rest[1], kMaxSeriesDays);
    if (!days || *days < 1)
      return Fail(where + "DAYS must be from 1 to 90, not " + Quoted(rest[1]));
    command.days = *days;
    if (auto error = noMoreAfter(2)) return *error;
    return Ok(command);
  }
  if (name == "end-feed") {
    command.name = CliCommandName::kEndFeed;
    if (!rest.empty()) {
      const std::optional<BreastSide> side = ParseBreast(rest[0]);
      if (!side)
        return Fail(where + "unknown breast " + Quoted(rest[0]) + " (both, right or left)");
      command.breast = *side;
    }
    if (auto error = noMoreAfter(1)) return *error;
    return Ok(command);
  }
  if (name == "delete") {
    command.name = CliCommandName::kDelete;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (rest.size() < 2) return Fail(where + "missing INDEX (0 is the newest entry)");
    const std::optional<std::int32_t> index = ParseDecimal(rest[1], kStoreCapacity - 1);
    if (!index) {
      return Fail(where + "INDEX must be a decimal integer from 0 to " +
                  std::to_string(kStoreCapacity - 1) + ", not " + Quoted(rest[1]));
    }
    command.index = *index;
    if (auto error = noMoreAfter(2)) return *error;
    return Ok(command);
  }
  if (name == "export") {
    command.name = CliCommandName::kExport;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (rest.size() >= 2) {
      if (rest[1].empty()) return Fail(where + "FILE must not be empty");
      command.exportFile = std::string(rest[1]);
    }
    if (auto error = noMoreAfter(2)) return *error;
    return Ok(command);
  }
  if (name == "clear") {
    command.name = CliCommandName::kClear;
    if (rest.empty() || rest[0] != "--yes") {
      return Fail(where + "erasing all data needs --yes (clear --yes)");
    }
    if (auto error = noMoreAfter(1)) return *error;
    return Ok(command);
  }
  return Fail("unknown command " + Quoted(name) + " (see --help)");
}

}  // namespace tovikka
