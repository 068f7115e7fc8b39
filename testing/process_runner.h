// Runs a built program (tovikka-cli) as a process, as a user's shell would, for the tests that
// check its stdout, stderr and exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tovikka {

struct CliRun {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args`, stdin empty, and waits for it.
CliRun RunCli(const std::string& program, const std::vector<std::string>& args);
// Starts `program` with its output thrown away and returns its pid at once.
pid_t StartCli(const std::string& program, const std::vector<std::string>& args);

}  // namespace tovikka
