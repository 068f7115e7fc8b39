/*
 * Turns the command line into a CliCommand, or into a message saying why it could not be read;
 * nothing is run or opened here. The work has two passes: ParseCliArguments sorts the arguments
 * into options and plain words, then ParseCommand takes the first word as the command, holds the
 * options against a table and reads the remaining words. The values of --format and --days stay
 * raw text until the second pass, because only the command decides whether they are allowed.
 * Errors travel as return values, and the first one found ends the parse. User text that goes into
 * a message is quoted through QuotedArgument first.
 */
#include "cli/cli_arguments.h"

#include <cstddef>

#include "export/report.h"
#include "sys/file_error.h"
#include "tovikka_version.h"

namespace tovikka {
namespace {

// The ranges and the default in this text are written out by hand, as they are in some messages
// below, while the parser goes by kMaxSeriesDays, kMaxReportDays and kDefaultReportDays. A change
// to one of those constants has to be made here too.
constexpr const char* kUsage =
    "Usage: tovikka-cli [--data-dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  status                    the six status texts: feed interval, feed count, pee interval,\n"
    "                            pee count, poop interval, poop count, one per line\n"
    "  history KIND [--all]      the entry sentences of KIND, newest first, as the export writes\n"
    "                            them; --all goes on into the archive of dropped entries\n"
    "  series KIND DAYS          the intervals in minutes over the last DAYS days (1 to 90)\n"
    "  summary KIND              the daily summary of today and the 30 days before it:\n"
    "                            31 lines D<TAB>MEAN<TAB>COUNT, D from 0 (today) to 30\n"
    "  report [--days N]         a table of the last N local days (1 to 90, default 7): feeds,\n"
    "                            feeding minutes, breasts, longest gap, pees, poops\n"
    "  record KIND               records a feed start, a pee or a poop now\n"
    "  end-feed [both|right|left]\n"
    "                            ends the newest feed with that breast (default both)\n"
    "  delete KIND INDEX         removes entry INDEX of KIND (0 is the newest)\n"
    "  export KIND|all [FILE|-] [--format text|csv|json] [--all]\n"
    "                            writes KIND (all: every kind, CSV or JSON only) into FILE, or\n"
    "                            to the standard output for -, and prints nothing; without FILE\n"
    "                            into the export file in the documents folder, then says so.\n"
    "                            --all adds the archive\n"
    "  clear --yes               erases all data, the archive too\n"
    "  devices                   the event logs, one per computer: DEVICE, host name, events,\n"
    "                            the newest event's time, and which one is this computer's\n"
    "\n"
    "KIND is feed, pee or poop. INDEX and DAYS are decimal integers.\n"
    "\n"
    "Options, before or after the command:\n"
    "  --data-dir DIR            the folder of the data files; it must exist. Otherwise\n"
    "                            $TOVIKKA_DATA_DIR, else $XDG_DATA_HOME/tovikka, else\n"
    "                            ~/.local/share/tovikka\n"
    "  --json                    status, history, series, summary, report and devices print\n"
    "                            JSON\n"
    "  --help                    prints this text\n"
    "  --version                 prints the program's name and version\n"
    "  --                        what follows is no option (a FILE that starts with --)\n"
    "An option's value may also follow a = (--days=3). An option given twice is an error.\n"
    "\n"
    "The export file lies in $TOVIKKA_DOCUMENTS_DIR, else the XDG documents folder.\n"
    "Exit status: 0 on success, 1 when a file operation failed, 2 on a usage error.\n";

// A failed parse carries no command and a message; Ok below builds the opposite, a command with an
// empty message. Whether the command is present is what tells the two apart.
CliParseResult Fail(std::string message) {
  return CliParseResult{std::nullopt, std::move(message)};
}

CliParseResult Ok(CliCommand command) { return CliParseResult{std::move(command), std::string()}; }

std::optional<EventKind> ParseKind(std::string_view word) {
  // The accepted words come from KindName, so they cannot drift from the names used there, but the
  // list of kinds is local: a new kind is unknown to the command line until it is added here.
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
  // Without this test an empty text would skip the loop and come back as 0, a valid INDEX.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps value at or below limit before the next multiplication, so
    // the 64-bit product cannot overflow. With limit 90, "91" gives 9, then 91, and stops there.
    // Leading zeros pass: "007" is 7.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string Quoted(std::string_view text) { return QuotedArgument(text); }

}  // namespace

// Makes user text fit for a one-line message. Control bytes and bytes that start no valid UTF-8
// sequence become a question mark each, so a tab between a and b prints as 'a?b'. The length is
// limited in characters, not bytes, which means a multi-byte character is never cut in half.
std::string QuotedArgument(std::string_view text) {
  std::string out = "'";
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) {
    // Tested only while text remains, so a text of exactly kQuotedArgumentLimit characters is
    // shown whole and gets no ellipsis.
    if (characters == kQuotedArgumentLimit) {
      out += "\xe2\x80\xa6";  // an ellipsis (U+2026): the rest is left out
      break;
    }
    const unsigned char u = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8SequenceAt(text, at);
    if (u < 0x20 || u == 0x7f || length == 0) {
      out += '?';
      // Moves on by a single byte, so reading picks up again right behind a bad byte and the valid
      // characters after it survive.
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  out += "'";
  return out;
}

const char* CliUsage() { return kUsage; }

std::string CliVersion() { return std::string("tovikka-cli (Tovikka) ") + kVersion; }

CliParseResult ParseCliArguments(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  // Starts at 1 to leave out the program name. The views point into argv without copying; the
  // folder and the file name are copied into strings when they are stored in the command.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCliArguments(args);
}

namespace {

// What the options said, wherever they stood.
struct Options {
  bool help = false;
  bool version = false;
  bool json = false;
  bool all = false;
  // A count rather than a flag, because a repeated --yes is not rejected in the first pass; the
  // clear branch tells none, one and several apart.
  int yes = 0;
  // Both values are views into the caller's arguments and are not yet checked. That way "status
  // --days x" is told that --days does not belong there, not that x is a bad number.
  std::optional<std::string_view> format;
  std::optional<std::string_view> days;
};

std::optional<ExportFormat> ParseFormat(std::string_view word) {
  if (word == "text") return ExportFormat::kText;
  if (word == "csv") return ExportFormat::kCsv;
  if (word == "json") return ExportFormat::kJson;
  return std::nullopt;
}

// The options each command takes besides --data-dir (and clear's --yes).
struct CommandOptions {
  std::string_view name;
  // The table below fills these by position, so their order must match its columns.
  bool json, all, format, days;
};
// A command needs a row here as well as a branch in ParseCommand. Without the row its name is
// rejected as unknown before any branch is tried; without the branch it falls through to the same
// message at the end.
constexpr CommandOptions kCommandOptions[] = {
    {"status", true, false, false, false},    {"history", true, true, false, false},
    {"series", true, false, false, false},    {"summary", true, false, false, false},
    {"report", true, false, false, true},     {"record", false, false, false, false},
    {"end-feed", false, false, false, false}, {"delete", false, false, false, false},
    {"export", false, true, true, false},     {"clear", false, false, false, false},
    {"devices", true, false, false, false},
};

// Parses the command `words[0]` with its arguments and the options that belong to it.
CliParseResult ParseCommand(CliCommand command, const std::vector<std::string_view>& words,
                            const Options& options) {
  // Needs at least one word; ParseCliArguments has already turned away an empty list.
  const std::string_view name = words[0];
  const std::vector<std::string_view> rest(words.begin() + 1, words.end());
  const std::string where = std::string(name) + ": ";

  // Returns the error, if there is one, and nothing on success, which is why callers write "if
  // (auto error = ...) return *error". The kind is written only when the word is valid.
  auto kindAt = [&](std::size_t i, EventKind* kind) -> std::optional<CliParseResult> {
    if (i >= rest.size()) return Fail(where + "missing KIND (feed, pee or poop)");
    const std::optional<EventKind> parsed = ParseKind(rest[i]);
    if (!parsed) return Fail(where + "unknown KIND " + Quoted(rest[i]) + " (feed, pee or poop)");
    *kind = *parsed;
    return std::nullopt;
  };
  // Reports the first word beyond the number a command uses: for "record feed x" used is 1 and the
  // message names 'x'. Branches call it after reading their own words, so a missing or bad
  // argument is reported before a surplus one.
  auto noMoreAfter = [&](std::size_t used) -> std::optional<CliParseResult> {
    if (rest.size() > used) return Fail(where + "unexpected argument " + Quoted(rest[used]));
    return std::nullopt;
  };

  const CommandOptions* accepts = nullptr;
  for (const CommandOptions& entry : kCommandOptions) {
    // The loop variable has to be a reference: the pointer kept here must point into the table,
    // not at a copy that ends with the iteration.
    if (entry.name == name) accepts = &entry;
  }
  if (accepts == nullptr) return Fail("unknown command " + Quoted(name) + " (see --help)");
  if (options.json && !accepts->json) {
    return Fail(where + "--json is only for status, history, series, summary and report" +
                (name == "export" ? " (export takes --format json)" : ""));
  }
  if (options.all && !accepts->all) return Fail(where + "unexpected argument '--all'");
  if (options.format && !accepts->format) return Fail(where + "unexpected argument '--format'");
  if (options.days && !accepts->days) return Fail(where + "unexpected argument '--days'");
  if (options.yes > 0 && name != "clear") return Fail(where + "unexpected argument '--yes'");
  // Copied only after the checks above, so a command that does not take --json or --all never
  // carries them.
  command.json = options.json;
  command.withArchive = options.all;

  if (name == "status") {
    command.name = CliCommandName::kStatus;
    if (auto error = noMoreAfter(0)) return *error;
    return Ok(command);
  }
  if (name == "history" || name == "summary") {
    command.name = name == "history" ? CliCommandName::kHistory : CliCommandName::kSummary;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (auto error = noMoreAfter(1)) return *error;
    return Ok(command);
  }
  if (name == "series") {
    command.name = CliCommandName::kSeries;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (rest.size() < 2) return Fail(where + "missing DAYS (1 to 90)");
    const std::optional<std::int32_t> days = ParseDecimal(rest[1], kMaxSeriesDays);
    // ParseDecimal enforces only the upper limit and accepts 0, so the lower bound is tested here.
    if (!days || *days < 1)
      return Fail(where + "DAYS must be from 1 to 90, not " + Quoted(rest[1]));
    command.days = *days;
    if (auto error = noMoreAfter(2)) return *error;
    return Ok(command);
  }
  if (name == "report") {
    command.name = CliCommandName::kReport;
    command.days = kDefaultReportDays;
    if (options.days) {
      const std::optional<std::int32_t> days = ParseDecimal(*options.days, kMaxReportDays);
      if (!days || *days < 1)
        return Fail(where + "--days must be from 1 to 90, not " + Quoted(*options.days));
      command.days = *days;
    }
    if (auto error = noMoreAfter(0)) return *error;
    return Ok(command);
  }
  if (name == "record") {
    command.name = CliCommandName::kRecord;
    if (auto error = kindAt(0, &command.kind)) return *error;
    if (auto error = noMoreAfter(1)) return *error;
    return Ok(command);
  }
  if (name == "end-feed") {
    command.name = CliCommandName::kEndFeed;
    // With no word given, breast keeps the value a fresh CliCommand starts with.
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
    // This only bounds the number by the store's capacity. Whether an entry exists at that index
    // is not known while parsing.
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
    // The word "all" is no kind, so it is tried before kindAt, which would reject it. An empty
    // list still goes to kindAt and gets its message about the missing KIND.
    if (!rest.empty() && rest[0] == "all") {
      command.allKinds = true;
    } else if (auto error = kindAt(0, &command.kind)) {
      return *error;
    }
    if (rest.size() >= 2) {
      // An empty FILE is refused rather than taken for an absent one, since leaving FILE out has a
      // meaning of its own: the export file in the documents folder. The "-" passes through
      // unchanged.
      if (rest[1].empty()) return Fail(where + "FILE must not be empty");
      command.exportFile = std::string(rest[1]);
    }
    if (auto error = noMoreAfter(2)) return *error;
    if (options.format) {
      const std::optional<ExportFormat> format = ParseFormat(*options.format);
      if (!format)
        return Fail(where + "unknown format " + Quoted(*options.format) + " (text, csv or json)");
      command.format = *format;
    }
    // Has to follow the --format step, because it judges the format that finally applies, be it
    // given or the initial one.
    if (command.allKinds && command.format == ExportFormat::kText)
      return Fail(where + "all needs --format csv or json (the text export is of one kind)");
    return Ok(command);
  }
  if (name == "devices") {
    command.name = CliCommandName::kDevices;
    if (auto error = noMoreAfter(0)) return *error;
    return Ok(command);
  }
  if (name == "clear") {
    command.name = CliCommandName::kClear;
    // Comes before the check for surplus words, so "clear x" is first told that --yes is missing.
    if (options.yes == 0) return Fail(where + "erasing all data needs --yes (clear --yes)");
    if (options.yes > 1) return Fail(where + "unexpected argument '--yes'");
    if (auto error = noMoreAfter(0)) return *error;
    return Ok(command);
  }
  return Fail("unknown command " + Quoted(name) + " (see --help)");
}

}  // namespace

// Options may stand anywhere; an argument is an option when it starts with "--" (or is -h), so a
// negative number or "-" (the standard output) stays an argument. After "--" nothing is one. An
// option's value is the next argument or, in the GNU way, follows a "=" (--days=3). An option
// given twice is an error, whichever it is.
CliParseResult ParseCliArguments(const std::vector<std::string_view>& args) {
  CliCommand command;
  Options options;
  std::vector<std::string_view> words;  // the command and its arguments, in their order
  bool optionsEnded = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    // Once "--" has been seen, whatever follows is a word, including a second "--" or "-h".
    const bool isOption = !optionsEnded && (arg.substr(0, 2) == "--" || arg == "-h");
    if (!isOption) {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg == "-h" ? std::string_view("--help") : arg;
    std::optional<std::string_view> attached;
    // Splits at the first equals sign only, so "--data-dir=a=b" names the folder "a=b". "--days="
    // attaches an empty value, which counts as given and is refused later by ParseDecimal.
    if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      attached = arg.substr(equals + 1);
    }
    // The value of an option that takes one; nullopt when there is none.
    auto value = [&]() -> std::optional<std::string_view> {
      if (attached) return attached;
      if (at + 1 >= args.size()) return std::nullopt;
      // Moves the outer loop's position, so the value is not read again as an argument of its own.
      // The next argument is taken whatever it looks like, even with leading dashes. Each option
      // calls this once, after its check for being given twice.
      return args[++at];
    };
    // Stays null for --yes, which is counted, and for options that take a value or are unknown;
    // those go on to the branches below.
    bool* flag = nullptr;
    if (name == "--help") flag = &options.help;
    if (name == "--version") flag = &options.version;
    if (name == "--json") flag = &options.json;
    if (name == "--all") flag = &options.all;
    if (flag != nullptr || name == "--yes") {
      if (attached) return Fail(std::string(name) + " takes no value");
      if (flag == nullptr) {
        ++options.yes;
      } else if (*flag) {
        return Fail(std::string(name) + " given twice");
      } else {
        *flag = true;
      }
    } else if (name == "--data-dir") {
      if (command.dataDir) return Fail("--data-dir given twice");
      const std::optional<std::string_view> folder = value();
      if (!folder) return Fail("--data-dir needs a folder");
      // Catches both "--data-dir=" and an empty next argument. The folder is the one option value
      // judged in this pass.
      if (folder->empty()) return Fail("--data-dir needs a folder, not an empty text");
      command.dataDir = std::string(*folder);
    } else if (name == "--format") {
      if (options.format) return Fail("--format given twice");
      options.format = value();
      if (!options.format) return Fail("--format needs text, csv or json");
    } else if (name == "--days") {
      if (options.days) return Fail("--days given twice");
      options.days = value();
      if (!options.days) return Fail("--days needs a number of days (1 to 90)");
    } else {
      return Fail("unknown option " + Quoted(arg));
    }
  }
  // Decided before any command is looked up. If both options are given, --help wins. Other options
  // that passed the loop are not held against the table, so "--help --days=x" still gives the
  // help, but a leftover word is an error.
  if (options.help || options.version) {
    const char* option = options.help ? "--help" : "--version";
    if (!words.empty()) return Fail(std::string(option) + " takes no arguments");
    command.name = options.help ? CliCommandName::kHelp : CliCommandName::kVersion;
    return Ok(command);
  }
  if (words.empty()) return Fail("no command given (see --help)");
  return ParseCommand(std::move(command), words, options);
}

}  // namespace tovikka
