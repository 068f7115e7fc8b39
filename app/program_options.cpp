/*
 * Compares just the first argument, as an exact word, and on a match writes the text and gives
 * main status 0 to return.
 */
#include "app/program_options.h"

#include <cstring>

#include "tovikka_version.h"

namespace tovikka {

std::optional<int> AnswerProgramOption(int argc, const char* const* argv, std::ostream& out) {
  // With argc 1, argv[1] is the terminating null pointer, which strcmp must not get.
  if (argc < 2) return std::nullopt;
  if (std::strcmp(argv[1], "--version") == 0) {
    out << "tovikka (Tovikka) " << kVersion << "\n";
    return 0;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    out << "Usage: tovikka [--version | --help] [Qt options]\n"
           "Logs an infant's feeds, pees and poops with one tap each.\n"
           "The data files live in $TOVIKKA_DATA_DIR, else $XDG_DATA_HOME/tovikka,\n"
           "else ~/.local/share/tovikka. See tovikka(1) and tovikka-cli(1).\n";
    return 0;
  }
  return std::nullopt;
}

}  // namespace tovikka
