// The crash-state explorer proves the order of writes and flushes that the program really uses:
// the shipped tovikka-cli, run under strace on a real folder, writes, removes, truncates and
// flushes the data folder's files in the very order that the same changes make through the
// explorer's file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "sys/clock.h"
#include "sys/open_file_cache.h"
#include "testing/crash_file_system.h"
#include "testing/fake_clock.h"
#include "testing/process_runner.h"
#include "testing/test_environment.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

const std::string kCli = TOVIKKA_CLI_PATH;

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

// The steps on the files of `folder` in a trace of strace -f -e trace=%file,%desc, named as the
// explorer names them (without sizes: the times in a line may have other digits): "write
// seen\X.tsv", "sync DPees.rvk", "sync-folder seen\", "remove DFeed.rvk", "truncate A.tsv".
std::vector<std::string> StepsInTrace(const std::string& trace, const std::string& folder) {
  static const std::regex call(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+))");
  static const std::regex opened(R"re(^AT_FDCWD, "([^"]*)")re");
  static const std::regex fdFirst(R"(^(\d+))");
  std::map<long, std::string> names;  // descriptor -> name in the folder ("" for the folder)
  auto inFolder = [&](std::string path, std::string* name) {
    if (path.rfind(folder + "/", 0) != 0 && path != folder) return false;
    path = path.size() > folder.size() ? path.substr(folder.size() + 1) : std::string();
    for (char& c : path) c = c == '/' ? '\\' : c;
    *name = path;
    return true;
  };
  std::vector<std::string> steps;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    const std::string name = m[1];
    const std::string args = m[2];
    const long result = std::stol(m[3]);
    if (result < 0) continue;
    std::smatch a;
    std::string file;
    if (name == "openat" && std::regex_search(args, a, opened) && inFolder(a[1], &file)) {
      // A folder is named with its backslash, as the explorer names it.
      if (args.find("O_DIRECTORY") != std::string::npos && !file.empty() && file.back() != '\\') {
        file += '\\';
      }
      names[result] = file;
    } else if (name == "rename" || name == "renameat" || name == "renameat2") {
      static const std::regex paths(R"re("[^"]*".*"([^"]*)")re");
      if (std::regex_search(args, a, paths) && inFolder(a[1], &file)) {
        steps.push_back("rename " + file);
      }
    } else if (name == "unlink" || name == "unlinkat") {
      const std::regex path(R"re("([^"]*)")re");
      if (std::regex_search(args, a, path) && inFolder(a[1], &file)) {
        steps.push_back("remove " + file);
      }
    } else if (std::regex_search(args, a, fdFirst)) {
      const auto it = names.find(std::stol(a[1]));
      if (it == names.end()) continue;
      const std::string& of = it->second;
      if (name == "close") {
        names.erase(it);
      } else if (name == "write" || name == "pwrite64" || name == "writev") {
        steps.push_back("write " + of);
      } else if (name == "ftruncate") {
        steps.push_back("truncate " + of);
      } else if (name == "fdatasync" || name == "fsync") {
        const bool isFolder = of.empty() || of.back() == '\\';
        steps.push_back(isFolder ? "sync-folder " + of : "sync " + of);
      }
    }
  }
  return steps;
}

// The explorer's steps without creations and sizes, as strace shows them.
std::vector<std::string> Comparable(const std::vector<std::string>& names) {
  std::vector<std::string> steps;
  for (const std::string& name : names) {
    if (name.rfind("create ", 0) == 0 || name.rfind("make-folder ", 0) == 0) continue;
    if (name.rfind("write ", 0) == 0 || name.rfind("truncate ", 0) == 0) {
      steps.push_back(name.substr(0, name.rfind(' ')));
    } else {
      steps.push_back(name);
    }
  }
  return steps;
}

// Each computer's log named by its DEVICE, which is random: "seen\DEVICE.tsv"; the new file of
// a replacement (".NAME.XXXXXX") as ".NAME.new"; a run of the same step (a buffered stream
// writes in pieces of its own size) once.
std::vector<std::string> WithoutDevice(const std::vector<std::string>& steps) {
  static const std::regex device("[0-9a-f]{16}\\.tsv");
  static const std::regex newFile("(\\.[^\\\\ ]+)\\.[A-Za-z0-9]{6}$");
  std::vector<std::string> out;
  for (std::string step : steps) {
    step = std::regex_replace(step, device, "DEVICE.tsv");
    step = std::regex_replace(step, newFile, "$1.new");
    if (out.empty() || out.back() != step) out.push_back(step);
  }
  return out;
}

// The file system that holds `folder`.
FileSystemKind FileSystemOfFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FileSystemKind::kOther;
  const FileSystemKind kind = FileSystemOf(fd);
  ::close(fd);
  return kind;
}

// The steps of tovikka-cli with `args` on `folder` as strace shows them; an empty list with
// `skip` set when strace cannot trace here.
std::vector<std::string> TracedSteps(const std::string& strace, const std::string& folder,
                                     const std::string& traceFile,
                                     const std::vector<std::string>& command, std::string* skip) {
  std::vector<std::string> args = {"-f",      "-e", "trace=%file,%desc", "-o",
                                   traceFile, kCli, "--data-dir",        folder};
  args.insert(args.end(), command.begin(), command.end());
  const CliRun run = RunCli(strace, args);
  const bool refused = run.err.find("ptrace") != std::string::npos ||
                       run.err.find("PTRACE") != std::string::npos ||
                       run.err.find("Operation not permitted") != std::string::npos;
  if (run.exitStatus != 0 && refused) {
    *skip = "ptrace is not permitted here: " + run.err;
    return {};
  }
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::ifstream in(traceFile);
  std::stringstream trace;
  trace << in.rdbuf();
  return WithoutDevice(StepsInTrace(trace.str(), folder));
}

std::string Lines(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += "  " + step + "\n";
  return text;
}

// One tovikka-cli change and the same change through the core.
struct Command {
  std::vector<std::string> args;
  std::function<void(EventStore&)> change;
};

const Command kSetUp[] = {
    {{"record", "feed"}, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kFeed); }},
    {{"record", "pee"}, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPee); }},
    {{"record", "poop"}, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPoop); }},
};
const Command kChecked[] = {
    {{"record", "pee"}, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPee); }},
    {{"end-feed", "left"}, [](EventStore& s) { EndFeedThroughChangePath(s, kBreastLeft); }},
    {{"clear", "--yes"}, [](EventStore& s) { ClearAllThroughChangePath(s); }},
};

TEST(StraceOrderTest, TheCliWritesAndFlushesInTheOrderTheExplorerChecks) {
  const std::string strace = FindStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (tools/install-deps --dev)";
  ScopedTempDir tmp;
  const std::string folder = tmp.path() + "/data";
  const std::string traceFile = tmp.path() + "/trace";
  std::filesystem::create_directory(folder);
  // The explorer's files are those of a disk; a folder in memory is not flushed (below).
  if (FileSystemOfFolder(folder) != FileSystemKind::kDisk) {
    GTEST_SKIP() << "the temporary folder is not on a disk: " << folder;
  }
  ScopedFakeClock clock(CurrentTime());
  CrashFileSystem files(kFallbackDataFolder);
  auto runInCore = [&](const Command& command) {
    auto store = LoadedStore(files);
    command.change(*store);
  };
  for (const Command& command : kSetUp) {
    std::vector<std::string> args = {"--data-dir", folder};
    args.insert(args.end(), command.args.begin(), command.args.end());
    const CliRun run = RunCli(kCli, args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    runInCore(command);
  }
  for (const Command& command : kChecked) {
    SCOPED_TRACE(command.args[0]);
    std::string skip;
    const std::vector<std::string> real =
        TracedSteps(strace, folder, traceFile, command.args, &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;

    files.StartRecording();
    runInCore(command);
    const std::vector<std::string> explored = WithoutDevice(Comparable(files.StepNames()));
    EXPECT_EQ(real, explored) << "tovikka-cli:\n"
                              << Lines(real) << "explorer:\n"
                              << Lines(explored);
    std::printf("%s:\n%s", command.args[0].c_str(), Lines(real).c_str());
  }
}

// A record flushes this computer's log before it is acknowledged, on a disk; a folder in memory
// only (tmpfs) has no disk to flush to, and its record makes no flush.
TEST(StraceOrderTest, ARecordFlushesItsLogOnADiskAndNotInMemory) {
  const std::string strace = FindStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (tools/install-deps --dev)";
  ScopedTempDir disk;
  struct Row {
    std::string parent;
    FileSystemKind kind;
    bool flushes;
  };
  const Row rows[] = {{disk.path(), FileSystemKind::kDisk, true},
                      {"/dev/shm", FileSystemKind::kMemory, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parent);
    if (FileSystemOfFolder(row.parent) != row.kind) continue;  // not what the row is about
    std::string folder = row.parent + "/tovikka-flush-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string traceFile = disk.path() + "/trace";
    ASSERT_EQ(RunCli(kCli, {"--data-dir", folder, "record", "pee"}).exitStatus, 0);
    std::string skip;
    const std::vector<std::string> steps =
        TracedSteps(strace, folder, traceFile, {"record", "pee"}, &skip);
    std::filesystem::remove_all(folder);
    if (!skip.empty()) GTEST_SKIP() << skip;
    const bool flushed =
        std::find(steps.begin(), steps.end(), "sync seen\\DEVICE.tsv") != steps.end();
    EXPECT_EQ(flushed, row.flushes) << Lines(steps);
    // The log line itself is written either way.
    EXPECT_NE(std::find(steps.begin(), steps.end(), "write seen\\DEVICE.tsv"), steps.end())
        << Lines(steps);
  }
}

}  // namespace
}  // namespace tovikka
