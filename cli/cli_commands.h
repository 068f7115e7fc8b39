// The commands of tovikka-cli, run on the data folder with the core's own code paths.
#pragma once

#include <ostream>

#include "cli/cli_arguments.h"

namespace tovikka {

inline constexpr int kCliExitSuccess = 0;
inline constexpr int kCliExitFileError = 1;
inline constexpr int kCliExitUsage = 2;

// Loads the store as the window program's start does (choose the data folder, reset, load, which
// creates missing files), then runs `command`. What the command prints goes to `out`; a message
// goes to `err` as one line. Returns the exit status: 0, 1 after a failed file operation (its
// message on `err`), 2 when INDEX lies outside the list (nothing changed).
int RunCliCommand(const CliCommand& command, std::ostream& out, std::ostream& err);

// The whole program: parse, then print the usage or run the command.
int CliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tovikka
