// tovikka-cli on odd and hostile data folders (tests/reliability/hostile_folders.h): each row
// gives its exit status and message at once, and leaves everything outside the data folder as
// it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_environment.h"
#include "tests/reliability/hostile_folders.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

const std::string kCli = TOVIKKA_CLI_PATH;
// Far beyond what any row needs (a few milliseconds): reaching it means a hang, or work that
// grows with the size of a file.
constexpr std::chrono::milliseconds kDeadline{20'000};

// Runs `cli` on the row's folder and checks its answer and that nothing outside changed.
void CheckRow(const HostileRow& row, const std::string& cli) {
  SCOPED_TRACE(row.name);
  HostileRoot root(row.dataName);
  row.make(root);
  CliSetup setup;
  setup.deadline = kDeadline;
  setup.environment = {{"TOVIKKA_DOCUMENTS_DIR", root.documents()},
                       {"XDG_DATA_HOME", std::nullopt},
                       {"XDG_CONFIG_HOME", std::nullopt}};
  std::vector<std::string> args;
  if (row.withoutHome) {
    setup.user = kNobody;
    setup.environment.push_back({"HOME", std::nullopt});
    setup.environment.push_back({"TOVIKKA_DATA_DIR", std::nullopt});
  } else {
    setup.environment.push_back({"HOME", root.root() + "/home"});
    args = {"--data-dir", root.data()};
  }
  for (const std::string& arg : row.args) args.push_back(root.Expand(arg));
  const auto before = Snapshot(root.root(), root.data());
  const bool rootHadLocal = std::filesystem::exists("/.local");

  const CliRun run = RunCli(cli, args, setup);

  // The row as measured, for the notes.
  std::string command;
  for (const std::string& arg : row.args) command += (command.empty() ? "" : " ") + arg;
  const std::string& shown = run.err.empty() ? run.out : run.err;
  std::printf("| %s | %s | %d | %s | %.3f s |\n", row.name, command.c_str(), run.exitStatus,
              Visible(shown.substr(0, shown.find('\n'))).c_str(), run.seconds);
  if (run.timedOut) {
    ADD_FAILURE() << "still running after " << kDeadline.count() << " ms";
    return;
  }
  EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
  EXPECT_EQ(run.err, root.Expand(row.err, true));
  if (row.out != nullptr) {
    EXPECT_EQ(run.out, row.out);
  }
  std::vector<std::string> changed = Changed(before, Snapshot(root.root(), root.data()));
  std::vector<std::string> allowed;
  if (row.changes != nullptr) allowed.push_back(root.root() + "/" + row.changes);
  EXPECT_EQ(changed, allowed);
  EXPECT_EQ(std::filesystem::exists("/.local"), rootHadLocal);
}

TEST(HostileFolderTest, EveryOddFolderGivesItsAnswerAtOnceAndTouchesNothingOutside) {
  for (const HostileRow& row : HostileRows()) {
    if (!row.withoutHome) CheckRow(row, kCli);
  }
}

// The rows without HOME run as "nobody", who may not reach the build tree (a checkout in root's
// home folder is mode 0700): they run a copy of tovikka-cli in a folder that every user can
// read. The copy needs nothing else: the program links only the system's libraries.
TEST(HostileFolderTest, WithoutHomeTheUserOfTheProcessGivesTheHomeFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run tovikka-cli as " << kNobody;
  ScopedTempDir copy;
  fs::permissions(copy.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const std::string cli = copy.path() + "/tovikka-cli";
  fs::copy_file(kCli, cli);
  fs::permissions(cli, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  CliSetup asNobody;
  asNobody.user = kNobody;
  const CliRun reach = RunCli(cli, {"--version"}, asNobody);
  if (reach.exitStatus != 0) {
    GTEST_SKIP() << kNobody << " cannot run " << cli << " (exit status " << reach.exitStatus
                 << "): a folder above it is closed to other users; set TMPDIR to one that is "
                    "not";
  }
  for (const HostileRow& row : HostileRows()) {
    if (row.withoutHome) CheckRow(row, cli);
  }
}

}  // namespace
}  // namespace tovikka
