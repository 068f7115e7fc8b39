/*
 * Runs whole command lines through ParseCliArguments and compares the command or the error text
 * that comes back, then checks QuotedArgument and the argc/argv overload. The command lines stand
 * in tables: each row holds one argument list and the result it must give, and a loop parses the
 * rows one by one under a trace that shows the arguments. Rows for accepted lines spell out the
 * expected fields, rows for refused lines the complete message. No store is loaded and no file is
 * read, so folders such as /d need not exist and the tests can run in any order.
 */
#include "cli/cli_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovikka {
namespace {

// Puts each argument in its own brackets so that empty arguments and spaces stay visible in a
// failure: {"delete", "pee", ""} becomes [delete][pee][], and {"series", "pee", " 7"} becomes
// [series][pee][ 7]. An empty list gives an empty text.
std::string Join(const std::vector<std::string_view>& args) {
  std::string text;
  // The view is copied into a std::string first because a string literal and a string_view cannot
  // be joined with +.
  for (std::string_view arg : args) text += "[" + std::string(arg) + "]";
  return text;
}

// One accepted command line with the fields it must produce. Rows are filled by position, so a new
// member needs a value at the same place in the rows; days and index are neighbours of one type,
// and swapping them would still compile. Fields that a command does not use are expected to keep
// CliCommand's defaults.
struct ValidCase {
  // Views into string literals, which live as long as the program. A row built from a temporary
  // std::string would leave a dangling view here.
  std::vector<std::string_view> args;
  CliCommandName name;
  EventKind kind;
  std::int32_t days;
  // 0 is both the default and a valid INDEX, so the row "delete pee 0" cannot tell a parsed 0 from
  // an untouched field; the row with 1999 can.
  std::int32_t index;
  // kBreastBoth is also the default, so "end-feed" and "end-feed both" must give equal commands.
  BreastSide breast;
  const char* dataDir;     // nullptr: none given
  const char* exportFile;  // nullptr: none given
};

// Compares the unused fields too, so a number that lands in the wrong place fails: "series pee 90"
// must leave index at 0, and "delete feed 1999" must leave days at 0. The version and report
// commands are checked in OptionsStandBeforeOrAfterTheCommand.
TEST(ParseCliArgumentsTest, AcceptsEveryCommandWithItsArguments) {
  using N = CliCommandName;
  using K = EventKind;
  // The numbers include both ends of each range: 1 and 90 for DAYS, 0 and 1999 for INDEX. "007"
  // must give 7, so leading zeros are allowed. "/tmp/x y" is one argument and keeps its space, and
  // --data-dir is still stored when --help follows it.
  const ValidCase cases[] = {
      {{"--help"}, N::kHelp, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"--data-dir", "/d", "--help"}, N::kHelp, K::kFeed, 0, 0, kBreastBoth, "/d", nullptr},
      {{"status"}, N::kStatus, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"--data-dir", "/tmp/x y", "status"},
       N::kStatus,
       K::kFeed,
       0,
       0,
       kBreastBoth,
       "/tmp/x y",
       nullptr},
      {{"history", "pee"}, N::kHistory, K::kPee, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"summary", "poop"}, N::kSummary, K::kPoop, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"record", "feed"}, N::kRecord, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"series", "feed", "1"}, N::kSeries, K::kFeed, 1, 0, kBreastBoth, nullptr, nullptr},
      {{"series", "pee", "90"}, N::kSeries, K::kPee, 90, 0, kBreastBoth, nullptr, nullptr},
      {{"series", "poop", "007"}, N::kSeries, K::kPoop, 7, 0, kBreastBoth, nullptr, nullptr},
      {{"end-feed"}, N::kEndFeed, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"end-feed", "both"}, N::kEndFeed, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"end-feed", "right"}, N::kEndFeed, K::kFeed, 0, 0, kBreastRight, nullptr, nullptr},
      {{"end-feed", "left"}, N::kEndFeed, K::kFeed, 0, 0, kBreastLeft, nullptr, nullptr},
      {{"delete", "pee", "0"}, N::kDelete, K::kPee, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"delete", "feed", "1999"}, N::kDelete, K::kFeed, 0, 1999, kBreastBoth, nullptr, nullptr},
      {{"export", "poop"}, N::kExport, K::kPoop, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"export", "feed", "out.txt"}, N::kExport, K::kFeed, 0, 0, kBreastBoth, nullptr, "out.txt"},
      {{"clear", "--yes"}, N::kClear, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
      {{"devices"}, N::kDevices, K::kFeed, 0, 0, kBreastBoth, nullptr, nullptr},
  };
  for (const ValidCase& c : cases) {
    // The trace lasts until the end of this loop pass, so a failure below names its own row only.
    SCOPED_TRACE(Join(c.args));
    const CliParseResult result = ParseCliArguments(c.args);
    // Must be an ASSERT: the optional is dereferenced below, which is undefined when it is empty.
    // A failure leaves the whole test, so the rows after it are not run.
    ASSERT_TRUE(result.command.has_value()) << result.error;
    // An accepted line leaves the error empty, so a result never carries both a command and a
    // message.
    EXPECT_EQ(result.error, "");
    const CliCommand& command = *result.command;
    EXPECT_EQ(command.name, c.name);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.days, c.days);
    EXPECT_EQ(command.index, c.index);
    EXPECT_EQ(command.breast, c.breast);
    // Both sides turn "not given" into the same marker, so an absent folder is told apart from one
    // given as an empty text. value_or returns a std::string, which makes this a comparison of
    // contents and not of pointers.
    EXPECT_EQ(command.dataDir.value_or("<none>"), c.dataDir ? c.dataDir : "<none>");
    EXPECT_EQ(command.exportFile.value_or("<none>"), c.exportFile ? c.exportFile : "<none>");
  }
}

// One refused command line and its message, shared by the two tests of refusals.
struct ErrorCase {
  std::vector<std::string_view> args;
  // The full text without the "tovikka-cli: " prefix, which CliMain adds when it prints the error.
  const char* message;
};

// The rows also fix which problem is named when a line could be faulted in more than one way:
// "delete 1" is told that '1' is no KIND, not that INDEX is missing, and "clear yes" is told about
// --yes, not about an unexpected argument.
TEST(ParseCliArgumentsTest, RefusesMalformedCommandLinesWithOneLineNamingTheProblem) {
  // The numbers sit just outside the ranges (0 and 91 for DAYS, 2000 for INDEX) or are written in
  // ways that looser parsers accept, such as "+7", " 7", "7d" and "0x1". 4294967296 is 2 to the
  // power of 32: cut to 32 bits it would become 0 and name the newest entry. The long run of nines
  // does not even fit 64 bits. "-1" must be read as a bad number, not as an unknown option.
  const ErrorCase cases[] = {
      {{}, "no command given (see --help)"},
      {{"--data-dir"}, "--data-dir needs a folder"},
      {{"--data-dir", ""}, "--data-dir needs a folder, not an empty text"},
      {{"--data-dir", "/d"}, "no command given (see --help)"},
      {{"--data-dir", "/a", "--data-dir", "/b", "status"}, "--data-dir given twice"},
      {{"--verbose", "status"}, "unknown option '--verbose'"},
      {{"--help", "status"}, "--help takes no arguments"},
      {{"stats"}, "unknown command 'stats' (see --help)"},
      {{"Status"}, "unknown command 'Status' (see --help)"},
      {{"status", "now"}, "status: unexpected argument 'now'"},
      {{"history"}, "history: missing KIND (feed, pee or poop)"},
      {{"history", "pees"}, "history: unknown KIND 'pees' (feed, pee or poop)"},
      {{"history", "pee", "pee"}, "history: unexpected argument 'pee'"},
      {{"summary"}, "summary: missing KIND (feed, pee or poop)"},
      {{"summary", "pee", "30"}, "summary: unexpected argument '30'"},
      {{"record", ""}, "record: unknown KIND '' (feed, pee or poop)"},
      {{"record", "feed\n"}, "record: unknown KIND 'feed?' (feed, pee or poop)"},
      {{"series", "pee"}, "series: missing DAYS (1 to 90)"},
      {{"series", "pee", "0"}, "series: DAYS must be from 1 to 90, not '0'"},
      {{"series", "pee", "91"}, "series: DAYS must be from 1 to 90, not '91'"},
      {{"series", "pee", "-1"}, "series: DAYS must be from 1 to 90, not '-1'"},
      {{"series", "pee", "+7"}, "series: DAYS must be from 1 to 90, not '+7'"},
      {{"series", "pee", " 7"}, "series: DAYS must be from 1 to 90, not ' 7'"},
      {{"series", "pee", "7d"}, "series: DAYS must be from 1 to 90, not '7d'"},
      {{"series", "pee", "7", "8"}, "series: unexpected argument '8'"},
      {{"end-feed", "middle"}, "end-feed: unknown breast 'middle' (both, right or left)"},
      {{"end-feed", "left", "right"}, "end-feed: unexpected argument 'right'"},
      {{"delete", "pee"}, "delete: missing INDEX (0 is the newest entry)"},
      {{"delete", "1"}, "delete: unknown KIND '1' (feed, pee or poop)"},
      {{"delete", "pee", ""}, "delete: INDEX must be a decimal integer from 0 to 1999, not ''"},
      {{"delete", "pee", "1x"}, "delete: INDEX must be a decimal integer from 0 to 1999, not '1x'"},
      {{"delete", "pee", "-1"}, "delete: INDEX must be a decimal integer from 0 to 1999, not '-1'"},
      {{"delete", "pee", "0x1"},
       "delete: INDEX must be a decimal integer from 0 to 1999, not '0x1'"},
      {{"delete", "pee", "2000"},
       "delete: INDEX must be a decimal integer from 0 to 1999, not '2000'"},
      {{"delete", "pee", "4294967296"},
       "delete: INDEX must be a decimal integer from 0 to 1999, not '4294967296'"},
      {{"delete", "pee", "99999999999999999999999999"},
       "delete: INDEX must be a decimal integer from 0 to 1999, not '99999999999999999999999999'"},
      {{"delete", "pee", "1", "2"}, "delete: unexpected argument '2'"},
      {{"export"}, "export: missing KIND (feed, pee or poop)"},
      {{"export", "feed", ""}, "export: FILE must not be empty"},
      {{"export", "feed", "a", "b"}, "export: unexpected argument 'b'"},
      {{"clear"}, "clear: erasing all data needs --yes (clear --yes)"},
      {{"clear", "yes"}, "clear: erasing all data needs --yes (clear --yes)"},
      {{"clear", "--yes", "--yes"}, "clear: unexpected argument '--yes'"},
      {{"devices", "all"}, "devices: unexpected argument 'all'"},
      {{"devices", "--all"}, "devices: unexpected argument '--all'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(Join(c.args));
    const CliParseResult result = ParseCliArguments(c.args);
    // EXPECT is enough here, since nothing below dereferences the command; the remaining rows
    // still run after a failure.
    EXPECT_FALSE(result.command.has_value());
    EXPECT_EQ(result.error, c.message);
    // CliMain prints the error as one line and adds the line end itself. The row with "feed\n" is
    // the one that puts a line feed into a quoted argument.
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
  }
}

// One accepted command line with its options. It leaves out kind, index and breast, which the
// ValidCase table checks. Three bools stand side by side, so a swapped pair in a row compiles
// without a warning and shows only as a failed comparison.
struct OptionCase {
  std::vector<std::string_view> args;
  CliCommandName name;
  bool json;
  // Set by the option --all, whereas allKinds is set by the word "all" in the place of KIND.
  // "export all - --format csv --all" sets both, "export feed --format text --all out.txt" only
  // this one.
  bool withArchive;
  bool allKinds;
  ExportFormat format;
  // Holds DAYS of series and --days of report alike. A report without --days must give 7, not the
  // field's default of 0.
  std::int32_t days;
  const char* dataDir;     // nullptr: none given
  const char* exportFile;  // nullptr: none given
};

// An option may come before the command, between its arguments or after them, so whether it
// applies can be decided only once the command is known: "--days 1 report" has to parse although
// --days is read first.
TEST(ParseCliArgumentsTest, OptionsStandBeforeOrAfterTheCommand) {
  using N = CliCommandName;
  using F = ExportFormat;
  // After "--" an argument is no longer an option, so "export feed -- --all" writes to a file
  // named --all and leaves withArchive false. A lone "-" is a FILE, not an option. A value is
  // split off at the first "=" only: "--data-dir=/d=1" gives "/d=1".
  const OptionCase cases[] = {
      {{"--version"}, N::kVersion, false, false, false, F::kText, 0, nullptr, nullptr},
      {{"--data-dir", "/d", "--version"},
       N::kVersion,
       false,
       false,
       false,
       F::kText,
       0,
       "/d",
       nullptr},
      {{"status", "--data-dir", "/d"}, N::kStatus, false, false, false, F::kText, 0, "/d", nullptr},
      {{"status", "--json"}, N::kStatus, true, false, false, F::kText, 0, nullptr, nullptr},
      {{"devices", "--json"}, N::kDevices, true, false, false, F::kText, 0, nullptr, nullptr},
      {{"--json", "history", "pee", "--all"},
       N::kHistory,
       true,
       true,
       false,
       F::kText,
       0,
       nullptr,
       nullptr},
      {{"history", "--all", "pee"}, N::kHistory, false, true, false, F::kText, 0, nullptr, nullptr},
      {{"series", "pee", "7", "--json"},
       N::kSeries,
       true,
       false,
       false,
       F::kText,
       7,
       nullptr,
       nullptr},
      {{"summary", "--json", "feed"},
       N::kSummary,
       true,
       false,
       false,
       F::kText,
       0,
       nullptr,
       nullptr},
      {{"report"}, N::kReport, false, false, false, F::kText, 7, nullptr, nullptr},
      {{"report", "--days", "90", "--json"},
       N::kReport,
       true,
       false,
       false,
       F::kText,
       90,
       nullptr,
       nullptr},
      {{"--days", "1", "report"}, N::kReport, false, false, false, F::kText, 1, nullptr, nullptr},
      {{"export", "pee", "-"}, N::kExport, false, false, false, F::kText, 0, nullptr, "-"},
      {{"export", "all", "-", "--format", "csv", "--all"},
       N::kExport,
       false,
       true,
       true,
       F::kCsv,
       0,
       nullptr,
       "-"},
      {{"--format", "json", "export", "feed"},
       N::kExport,
       false,
       false,
       false,
       F::kJson,
       0,
       nullptr,
       nullptr},
      {{"export", "feed", "--format", "text", "--all", "out.txt"},
       N::kExport,
       false,
       true,
       false,
       F::kText,
       0,
       nullptr,
       "out.txt"},
      {{"export", "feed", "--", "--all"},
       N::kExport,
       false,
       false,
       false,
       F::kText,
       0,
       nullptr,
       "--all"},
      {{"clear", "--data-dir", "/d", "--yes"},
       N::kClear,
       false,
       false,
       false,
       F::kText,
       0,
       "/d",
       nullptr},
      {{"--yes", "clear"}, N::kClear, false, false, false, F::kText, 0, nullptr, nullptr},
      // The GNU form: the value after a "=", which may itself hold one.
      {{"--data-dir=/d=1", "report", "--days=3"},
       N::kReport,
       false,
       false,
       false,
       F::kText,
       3,
       "/d=1",
       nullptr},
      {{"export", "all", "-", "--format=json", "--all"},
       N::kExport,
       false,
       true,
       true,
       F::kJson,
       0,
       nullptr,
       "-"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(Join(c.args));
    const CliParseResult result = ParseCliArguments(c.args);
    ASSERT_TRUE(result.command.has_value()) << result.error;
    const CliCommand& command = *result.command;
    EXPECT_EQ(command.name, c.name);
    EXPECT_EQ(command.json, c.json);
    EXPECT_EQ(command.withArchive, c.withArchive);
    EXPECT_EQ(command.allKinds, c.allKinds);
    EXPECT_EQ(command.format, c.format);
    EXPECT_EQ(command.days, c.days);
    EXPECT_EQ(command.dataDir.value_or("<none>"), c.dataDir ? c.dataDir : "<none>");
    EXPECT_EQ(command.exportFile.value_or("<none>"), c.exportFile ? c.exportFile : "<none>");
  }
}

// Keeps several refusals apart: a name that no command knows is an "unknown option", a known
// option at the wrong command is an "unexpected argument" of that command, and --json has a longer
// text of its own, with a hint to --format json for export.
TEST(ParseCliArgumentsTest, RefusesOptionsWhereTheyDoNotApply) {
  // A missing value and an empty one differ: "--days" at the end of the line asks for a number,
  // while "--days=" passes an empty text to the range check and is quoted as ''. The argument
  // after --days is taken as its value even with a leading dash, so "-7" fails the range check.
  // "--help -h" counts as given twice because both spell one option. "export all" gets the same
  // answer with and without "--format text", text being the default.
  const ErrorCase cases[] = {
      {{"--version", "status"}, "--version takes no arguments"},
      {{"status", "--help"}, "--help takes no arguments"},
      {{"record", "pee", "--json"},
       "record: --json is only for status, history, series, summary and report"},
      {{"export", "pee", "--json"},
       "export: --json is only for status, history, series, summary and report (export takes "
       "--format json)"},
      {{"status", "--all"}, "status: unexpected argument '--all'"},
      {{"series", "pee", "7", "--format", "csv"}, "series: unexpected argument '--format'"},
      {{"history", "pee", "--days", "3"}, "history: unexpected argument '--days'"},
      {{"record", "pee", "--yes"}, "record: unexpected argument '--yes'"},
      {{"report", "--days"}, "--days needs a number of days (1 to 90)"},
      {{"report", "--days", "0"}, "report: --days must be from 1 to 90, not '0'"},
      {{"report", "--days", "91"}, "report: --days must be from 1 to 90, not '91'"},
      {{"report", "--days", "-7"}, "report: --days must be from 1 to 90, not '-7'"},
      {{"report", "--days", "7", "--days", "8"}, "--days given twice"},
      {{"report", "7"}, "report: unexpected argument '7'"},
      {{"export", "pee", "--format"}, "--format needs text, csv or json"},
      {{"export", "pee", "--format", "xml"}, "export: unknown format 'xml' (text, csv or json)"},
      {{"export", "all"},
       "export: all needs --format csv or json (the text export is of one kind)"},
      {{"export", "all", "-", "--format", "text"},
       "export: all needs --format csv or json (the text export is of one kind)"},
      {{"history", "all"}, "history: unknown KIND 'all' (feed, pee or poop)"},
      {{"status", "--jsonx"}, "unknown option '--jsonx'"},
      // Whichever option is given twice, in either form.
      {{"status", "--json", "--json"}, "--json given twice"},
      {{"history", "pee", "--all", "--all"}, "--all given twice"},
      {{"--help", "-h"}, "--help given twice"},
      {{"--version", "--version"}, "--version given twice"},
      {{"--data-dir=/a", "--data-dir", "/b", "status"}, "--data-dir given twice"},
      {{"export", "pee", "--format=csv", "--format=json"}, "--format given twice"},
      {{"report", "--days=3", "--days", "3"}, "--days given twice"},
      {{"status", "--json=yes"}, "--json takes no value"},
      {{"clear", "--yes="}, "--yes takes no value"},
      {{"--data-dir=", "status"}, "--data-dir needs a folder, not an empty text"},
      {{"report", "--days="}, "report: --days must be from 1 to 90, not ''"},
      {{"export", "pee", "--format="}, "export: unknown format '' (text, csv or json)"},
      {{"--data-dir:/d", "status"}, "unknown option '--data-dir:/d'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(Join(c.args));
    const CliParseResult result = ParseCliArguments(c.args);
    EXPECT_FALSE(result.command.has_value());
    EXPECT_EQ(result.error, c.message);
  }
}

// A message quotes at most 80 characters of an argument, however long it is, and stays valid
// UTF-8 on one line.
TEST(QuotedArgumentTest, CutsAtEightyCharactersAndShowsOddBytesAsQuestionMarks) {
  // Exactly kQuotedArgumentLimit characters, the longest argument shown whole. With one more, the
  // "b" is dropped and the ellipsis takes its place.
  const std::string a80(80, 'a');
  std::string umlauts80;
  // Each pass adds one character of two bytes, 160 bytes in all. The limit counts characters: a
  // cut after 80 bytes would keep only 40 of them.
  for (int i = 0; i < 80; ++i) umlauts80 += "\xc3\xa4";
  // The single character U+2026 in UTF-8. It stands inside the closing quote and does not count
  // towards the 80.
  const std::string ellipsis = "\xe2\x80\xa6";
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // The line feed and the DEL byte (0x7f) are control characters and become one '?' each. The byte
  // 0xe9 would open a three-byte UTF-8 sequence, but the text ends there, so it is shown as '?' as
  // well.
  const Case cases[] = {
      {a80, "'" + a80 + "'"},
      {a80 + "b", "'" + a80 + ellipsis + "'"},
      {std::string(131'000, 'a'), "'" + a80 + ellipsis + "'"},
      {umlauts80, "'" + umlauts80 + "'"},
      {umlauts80 + "b", "'" + umlauts80 + ellipsis + "'"},
      {"a\nb\x7f", "'a?b?'"},
      {"caf\xe9", "'caf?'"},
  };
  for (const Case& c : cases) {
    // Traces the expected text, which is short and printable; the argument may be 131,000
    // characters long or hold bytes that are not valid UTF-8.
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(QuotedArgument(c.argument), c.quoted);
  }
}

// Checks that argv[0] is skipped: read as an argument, "tovikka-cli" would be refused as an
// unknown command.
TEST(ParseCliArgumentsTest, ReadsArgvAfterTheProgramName) {
  // Unlike the argv that main receives, this array has no null pointer at its end, so only argc
  // tells the parser where to stop.
  const char* argv[] = {"tovikka-cli", "--data-dir", "/d", "delete", "poop", "12"};
  // The count includes the program name and must match the array; a larger one would let the
  // parser read past its end.
  const CliParseResult result = ParseCliArguments(6, argv);
  ASSERT_TRUE(result.command.has_value()) << result.error;
  EXPECT_EQ(result.command->name, CliCommandName::kDelete);
  EXPECT_EQ(result.command->kind, EventKind::kPoop);
  // The parser checks only the fixed range; whether the list really has an entry 12 is decided in
  // Run, once the store is loaded.
  EXPECT_EQ(result.command->index, 12);
  EXPECT_EQ(result.command->dataDir.value_or(""), "/d");
}

}  // namespace
}  // namespace tovikka
