// tovikka-cli: the command-line companion of the window program, on the same data files.
#include <iostream>

#include "cli/cli_commands.h"

int main(int argc, char** argv) { return tovikka::CliMain(argc, argv, std::cout, std::cerr); }
