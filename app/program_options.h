// The options the window program answers by itself, before it opens a window: --version and
// --help. Everything else on the command line is left to Qt (-platform, -style and the like).
#pragma once

#include <optional>
#include <ostream>

namespace tovikka {

// Writes the answer to `out` and returns the exit status when the first argument is --version
// or --help; nullopt when the program is to start.
std::optional<int> AnswerProgramOption(int argc, const char* const* argv, std::ostream& out);

}  // namespace tovikka
