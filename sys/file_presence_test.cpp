/*
 * Takes one path through a series of changes and checks the answer after each. The steps depend on
 * their order: each starts from the files the one before left behind.
 */
#include "sys/file_presence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "testing/test_environment.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

// Asked once, then again after each change: the answer follows what the path holds now.
TEST(FilePresenceTest, FollowsWhatThePathHoldsNow) {
  ScopedTempDir tmp;
  const std::string path = tmp.path() + "/hwandsw.wav";
  const std::string other = tmp.path() + "/other.wav";
  // The temporary stream closes at the end of the statement, so the file is complete when the step
  // is checked.
  auto write = [](const std::string& p) { std::ofstream(p) << "RIFF"; };
  struct Step {
    const char* change;
    std::function<void()> apply;
    bool there;
  };
  // In the rename step the old file loses its only link, so the true answer must come from the new
  // one.
  const Step steps[] = {
      {"nothing yet", [] {}, false},
      {"written", [&] { write(path); }, true},
      {"asked again", [] {}, true},
      {"removed", [&] { fs::remove(path); }, false},
      {"written again", [&] { write(path); }, true},
      {"another renamed over it", [&] { write(other), fs::rename(other, path); }, true},
      {"a folder in its place", [&] { fs::remove(path), fs::create_directory(path); }, false},
      {"a link to a file", [&] { fs::remove(path), write(other), fs::create_symlink(other, path); },
       true},
      {"the link removed, its target left", [&] { fs::remove(path); }, false},
      {"a dangling link", [&] { fs::create_symlink(tmp.path() + "/none", path); }, false},
  };
  // Made once for all steps, so a descriptor kept in one is still held at the next change.
  FilePresence presence(path);
  for (const Step& step : steps) {
    step.apply();
    EXPECT_EQ(presence.RegularFileThere(), step.there) << step.change;
  }
}

}  // namespace
}  // namespace tovikka
