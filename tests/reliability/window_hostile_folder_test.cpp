// The window program on odd and hostile data folders (tests/reliability/hostile_folders.h): its
// start and one tap each show the row's message box at once, and the window goes on. Each run is
// a child process with a deadline, so a hang fails the test instead of stopping it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "sys/device_paths.h"
#include "sys/posix_file_system.h"
#include "testing/screen_fixture.h"
#include "tests/reliability/hostile_folders.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

constexpr std::chrono::milliseconds kDeadline{20'000};

void Tap(Screen& screen, WindowTap tap) {
  switch (tap) {
    case WindowTap::kPee:
      return screen.frame.ClickButton(IDC_PEE);
    case WindowTap::kPoop:
      return screen.frame.ClickButton(IDC_POOP);
    case WindowTap::kExport:
      screen.windows.QueueModal({PressButton(IDC_SAVE_TEXT)});
      screen.frame.Invoke(ID_PEE_HISTORY);
      return;
    case WindowTap::kNone:
      return;
  }
}

// In the child: the window program's start and the tap on the row's folder, as the program has
// them (the mount table from the environment). Prints each message box as "start: TEXT" or
// "tap: TEXT".
int StartAndTap(const HostileRow& row, const HostileRoot& root) {
  ::setenv("TOVIKKA_DOCUMENTS_DIR", root.documents().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  if (row.withoutHome) {
    ::unsetenv("HOME");
    ::unsetenv("TOVIKKA_DATA_DIR");
    if (!BecomeUser(kNobody)) return 126;
  } else {
    ::setenv("HOME", (root.root() + "/home").c_str(), 1);
    ::setenv("TOVIKKA_DATA_DIR", root.data().c_str(), 1);
  }
  PosixFileSystem files(DevicePaths::FromEnvironment());
  Screen screen(files);
  const std::size_t atStart = screen.windows.messages().size();
  Tap(screen, row.tap);
  const auto& messages = screen.windows.messages();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::printf("%s: %s\n", i < atStart ? "start" : "tap", messages[i].text.c_str());
  }
  return 0;
}

TEST(WindowHostileFolderTest, StartAndTapShowTheMessageAtOnceAndTheWindowGoesOn) {
  for (const HostileRow& row : HostileRows()) {
    if (row.tap == WindowTap::kNone) continue;  // an export into a file named on the command line
    SCOPED_TRACE(row.name);
    if (row.withoutHome && ::geteuid() != 0) {
      std::printf("skipped \"%s\": needs root to run as %s\n", row.name, kNobody);
      continue;
    }
    HostileRoot root(row.dataName);
    row.make(root);
    const auto before = Snapshot(root.root(), root.data());

    const CliRun run = RunInChild([&] { return StartAndTap(row, root); }, kDeadline);

    std::printf("| %s | start, tap | %d | %s | %.3f s |\n", row.name, run.exitStatus,
                Visible(run.out).c_str(), run.seconds);
    if (run.timedOut) {
      ADD_FAILURE() << "still running after " << kDeadline.count() << " ms";
      continue;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string expected;
    if (*row.startMessage) expected += "start: " + root.Expand(row.startMessage, true) + "\n";
    if (*row.tapMessage) expected += "tap: " + root.Expand(row.tapMessage, true) + "\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(Changed(before, Snapshot(root.root(), root.data())), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace tovikka
