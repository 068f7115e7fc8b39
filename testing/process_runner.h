// Runs a built program (tovikka-cli) as a process, as a user's shell would, for the tests that
// check its stdout, stderr and exit status; and runs a piece of a test in a child process, for
// tests of something that could hang.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovikka {

struct CliRun {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
  bool timedOut = false;  // killed at its deadline
  double seconds = 0;     // from its start to its end
};

// How RunCli starts the program.
struct CliSetup {
  // Variables set to a value or removed (nullopt) in its environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // The largest file it may write, in bytes (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write
  // past it fails with EFBIG as a write to a full disk fails with ENOSPC); -1: no limit.
  long long fileSizeLimit = -1;
  // Runs as this user of the password database (the test must run as root); empty: as the test.
  std::string user;
  // Killed when still running after this long.
  std::chrono::milliseconds deadline{60'000};
};

// Runs `program` with `args`, stdin empty, and waits for it (at most setup.deadline). The
// environment, the user and the file size limit are set in the child only, after the fork: a
// test that sets them must not run RunCli from several threads at once.
CliRun RunCli(const std::string& program, const std::vector<std::string>& args,
              const CliSetup& setup = {});
// Starts `program` with its output thrown away and returns its pid at once.
pid_t StartCli(const std::string& program, const std::vector<std::string>& args);

// Runs `body` in a child process (a fork of the test) with its stdout and stderr captured; the
// child ends with body's return value. A child still running at `deadline` is killed and the
// run says timedOut, so a test of something that could hang never hangs itself.
CliRun RunInChild(const std::function<int()>& body, std::chrono::milliseconds deadline);

// Makes this process run as `user` (its uid, gid and groups from the password database); false
// when it cannot.
bool BecomeUser(const std::string& user);

}  // namespace tovikka
