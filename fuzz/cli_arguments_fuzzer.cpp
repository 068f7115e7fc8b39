// Fuzz target: any bytes as the command line of tovikka-cli, one argument per NUL-separated
// piece. The parser must never crash, and what it accepts must lie in the ranges the commands
// rely on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      if (i > start || i < text.size()) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<std::string_view> args(pieces.begin(), pieces.end());
  const CliParseResult parsed = ParseCliArguments(args);

  // The argv form must agree with the vector form (no piece holds a NUL, so argv carries each
  // one whole).
  std::vector<const char*> argv{"tovikka-cli"};
  for (const std::string& piece : pieces) argv.push_back(piece.c_str());
  const CliParseResult viaArgv = ParseCliArguments(static_cast<int>(argv.size()), argv.data());
  if (parsed.command.has_value() != viaArgv.command.has_value() || parsed.error != viaArgv.error)
    __builtin_trap();

  if (!parsed.command) {
    if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  const CliCommand& command = *parsed.command;
  if (!parsed.error.empty()) __builtin_trap();
  switch (command.name) {
    case CliCommandName::kSeries:
      if (command.days < 1 || command.days > kMaxSeriesDays) __builtin_trap();
      break;
    case CliCommandName::kDelete:
      if (command.index < 0 || command.index >= kStoreCapacity) __builtin_trap();
      break;
    case CliCommandName::kEndFeed:
      if (command.breast != kBreastBoth && command.breast != kBreastRight &&
          command.breast != kBreastLeft)
        __builtin_trap();
      break;
    default:
      break;
  }
  KindName(command.kind);
  return 0;
}
