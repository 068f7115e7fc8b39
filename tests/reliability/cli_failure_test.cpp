// tovikka-cli on folders whose files fail: every command exits 1 with the framework's message
// on stderr and prints nothing that could pass for a result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/data_files.h"
#include "log/save_journal.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

const std::string kCli = TOVIKKA_CLI_PATH;

std::string Message(const char* verb, const std::string& path, const char* reason) {
  return std::string("Could not ") + verb + " " + path + ": " + reason + ".\n";
}

// A data folder that was named but does not exist: whatever the command, the load's first open
// fails and nothing is made.
TEST(CliFailureTest, EveryCommandInAMissingFolderExitsOneWithTheMessage) {
  TempDataFolder folder;
  const std::string missing = folder.path() + "/typo";
  const std::vector<std::vector<std::string>> commands = {
      {"status"},         {"history", "feed"}, {"series", "pee", "7"}, {"summary", "poop"},
      {"record", "feed"}, {"record", "pee"},   {"end-feed", "left"},   {"delete", "pee", "0"},
      {"export", "feed"}, {"clear", "--yes"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> args = {"--data-dir", missing};
    args.insert(args.end(), command.begin(), command.end());
    SCOPED_TRACE(command[0]);
    const CliRun run = RunCli(kCli, args);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Message("open", missing + "/DFeed.rvk", "No such file or directory"));
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A disk that takes no more bytes (the child may not write past offset 0 of any file): the
// record fails at its first write, the append of its event to this computer's log, and says
// so; no data file is touched, the files of the other kinds and the next load are unharmed.
// (A data file linked to /dev/full no longer reaches the device: see hostile_folder_test.cpp.)
TEST(CliFailureTest, AWriteThatFailsIsReportedAndTheOtherKindsStay) {
  TempDataFolder folder;
  ASSERT_EQ(RunCli(kCli, {"--data-dir", folder.path(), "record", "poop"}).exitStatus, 0);
  CliSetup full;
  full.fileSizeLimit = 0;
  const CliRun run = RunCli(kCli, {"--data-dir", folder.path(), "record", "pee"}, full);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  std::ifstream device(folder.HostFile("tovikka.device"));
  std::string id(16, '\0');
  device.read(id.data(), 16);
  EXPECT_EQ(run.err,
            Message("write", folder.HostFile(("seen/" + id + ".tsv").c_str()), "File too large"));
  EXPECT_FALSE(folder.JournalPending());
  EXPECT_EQ(std::filesystem::file_size(folder.HostFile(kPeeTimesFile)), 0u);
  const CliRun status = RunCli(kCli, {"--data-dir", folder.path(), "status"});
  EXPECT_EQ(status.exitStatus, 0) << status.err;
  EXPECT_EQ(status.out, "0:00\n0\n0:00\n0\n0:00\n1\n");
}

// An export whose file cannot be opened is an error, never the confirmation.
TEST(CliFailureTest, AnExportThatCannotBeWrittenIsNoSuccess) {
  TempDataFolder folder;
  const std::string target = folder.path() + "/no/such/folder/out.txt";
  const CliRun run = RunCli(kCli, {"--data-dir", folder.path(), "export", "pee", target});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, Message("open", target, "No such file or directory"));
}

}  // namespace
}  // namespace tovikka
