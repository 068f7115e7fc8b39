// The fixture of the tests that run the built tovikka-cli on temporary folders and check its
// stdout, stderr, exit status and the data files it leaves, byte for byte.
//
// The child gets an environment made here from scratch: its own HOME and XDG folders inside the
// temporary folder (so nothing ever lands in the real home), an explicit TZ, and the documents
// folder of the export. Fixtures whose meaning depends on "now" are placed relative to the real
// clock, far from every boundary that the few seconds between the fixture and the run could move.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/test_environment.h"
#include "testing/test_time_zone.h"

#ifndef TOVIKKA_CLI_PATH
#error "TOVIKKA_CLI_PATH must name the built tovikka-cli"
#endif

extern char** environ;

namespace tovikka {

namespace fs = std::filesystem;

inline constexpr const char* kUtc = "UTC0";
// A zone with daylight saving time, at +13:00 in March and December.
inline constexpr const char* kAuckland = "NZST-12NZDT,M9.5.0,M4.1.0/3";
// A zone without daylight saving time, so local days are exactly 86,400 seconds.
inline constexpr const char* kIndia = "IST-5:30";

inline constexpr const char* kSavedMessage =
    "I have saved the data into the text file: My Documents\\ ZuRorezovOzav.txt\n";

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Little-endian signed 32-bit values, as the data files hold them.
inline std::string Le32(const std::vector<std::int32_t>& values) {
  std::string bytes;
  for (std::int32_t value : values) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xff);
  }
  return bytes;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::int32_t Now() { return static_cast<std::int32_t>(std::time(nullptr)); }

// The local time `days` days from today at h:m:s in zone `tz`, computed by the C library here.
inline std::int32_t LocalToday(const char* tz, int days, int h, int m, int s) {
  ScopedTimeZone zone(tz);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_mday += days;
  local.tm_hour = h;
  local.tm_min = m;
  local.tm_sec = s;
  local.tm_isdst = -1;
  return static_cast<std::int32_t>(std::mktime(&local));
}

// The data files of one folder.
struct DataFiles {
  std::string feedTimes, feedDurations, feedBreasts, peeTimes, poopTimes;
};

class CliOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<ScopedTempDir>();
    root_ = temp_->path();
    fs::create_directories(home());
    fs::create_directories(data());
    fs::create_directories(docs());
  }

  fs::path home() const { return root_ / "home"; }
  fs::path data() const { return root_ / "data"; }
  fs::path docs() const { return root_ / "docs"; }
  fs::path xdgData() const { return root_ / "xdg-data"; }

  // Runs tovikka-cli with exactly `args` in zone `tz`; its stdout goes to `stdoutPath` when one
  // is given (and is not read back).
  CliRun RunCli(const std::vector<std::string>& args, const char* tz = kUtc,
                const char* stdoutPath = nullptr) {
    std::vector<std::string> env = {
        "HOME=" + home().string(),
        "XDG_DATA_HOME=" + xdgData().string(),
        "XDG_CONFIG_HOME=" + (root_ / "xdg-config").string(),
        "TOVIKKA_DOCUMENTS_DIR=" + docs().string(),
        std::string("TZ=") + tz,
    };
    env.insert(env.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    // The sanitizers of a sanitized build read their options from the environment.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    std::vector<std::string> argv = {TOVIKKA_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<char*> argvPtrs, envPtrs;
    for (std::string& a : argv) argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    for (std::string& e : env) envPtrs.push_back(e.data());
    envPtrs.push_back(nullptr);

    const std::string outPath = stdoutPath ? stdoutPath : (root_ / "stdout").string();
    const std::string errPath = (root_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argvPtrs[0], &actions, nullptr, argvPtrs.data(), envPtrs.data());
    posix_spawn_file_actions_destroy(&actions);
    CliRun run;
    if (spawned != 0) {
      ADD_FAILURE() << "could not start " << TOVIKKA_CLI_PATH;
      return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!stdoutPath) {
      run.out = ReadFile(outPath);
      fs::remove(outPath);
    }
    run.err = ReadFile(errPath);
    fs::remove(errPath);
    return run;
  }

  // Runs tovikka-cli on the test's data folder.
  CliRun RunOnData(std::vector<std::string> args, const char* tz = kUtc) {
    args.insert(args.begin(), {"--data-dir", data().string()});
    return RunCli(args, tz);
  }

  void WriteData(const DataFiles& files) {
    WriteFile(data() / "DFeed.rvk", files.feedTimes);
    WriteFile(data() / "TFeed.rvk", files.feedDurations);
    WriteFile(data() / "BFeed.rvk", files.feedBreasts);
    WriteFile(data() / "DPees.rvk", files.peeTimes);
    WriteFile(data() / "DPoop.rvk", files.poopTimes);
  }

  DataFiles ReadData() const {
    return DataFiles{ReadFile(data() / "DFeed.rvk"), ReadFile(data() / "TFeed.rvk"),
                     ReadFile(data() / "BFeed.rvk"), ReadFile(data() / "DPees.rvk"),
                     ReadFile(data() / "DPoop.rvk")};
  }

  // Three feeds, two pees and two poops on 8 and 9 March 2004 and 1 December 2003 (UTC).
  // The newest feed lasted 1530 s from the left breast, the middle one has no end, the oldest
  // lasted 59 s from both breasts. The pee file carries a stale value behind its entries, and
  // the older poop is stamped one second after the newer (the clock was set back).
  static DataFiles HandMadeFixture() {
    return DataFiles{
        Le32({3, 1078841220, 1078830120, 1078790340}),
        Le32({1530, 0, 59}),
        Le32({kLeft, 0, 0}),
        Le32({2, 1078821000, 1078816500, 999999}),
        Le32({2, 1070237040, 1070237041}),
    };
  }
  static constexpr std::int32_t kLeft = 2;

  std::unique_ptr<ScopedTempDir> temp_;
  fs::path root_;
  // NAME=VALUE settings that every run of the test adds to its environment.
  std::vector<std::string> extraEnvironment_;
};

inline bool IsEmptyFolder(const fs::path& folder) {
  return fs::is_directory(folder) && fs::directory_iterator(folder) == fs::directory_iterator();
}

// One line, ending in a line feed, and only one.
inline bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace tovikka
