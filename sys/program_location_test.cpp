/*
 * Checks the two functions that find installed files from the program's own place. A table feeds
 * FolderBesideProgram made-up paths, which need not exist since it works on names alone; the
 * second test asks ProgramLocation about the running process.
 */
#include "sys/program_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tovikka {
namespace {

TEST(ProgramLocationTest, FoldersBesideTheProgramAreResolvedByName) {
  struct Case {
    const char* executable;
    const char* relative;
    const char* folder;
  };
  // The first row splits into usr, bin, tovikka: the program's name is dropped, ".." removes bin,
  // and share/tovikka is added to usr.
  const Case cases[] = {
      {"/usr/bin/tovikka", "../share/tovikka", "/usr/share/tovikka"},
      {"/opt/tovikka/bin/tovikka-cli", "../share/tovikka", "/opt/tovikka/share/tovikka"},
      {"/home/ana/src/build/app/tovikka", "../share/tovikka", "/home/ana/src/build/share/tovikka"},
      {"/usr/bin/tovikka", "../lib/x86_64-linux-gnu/tovikka", "/usr/lib/x86_64-linux-gnu/tovikka"},
      {"/usr//bin/./tovikka", "../share/tovikka", "/usr/share/tovikka"},
      {"/usr/bin/tovikka", "./", "/usr/bin"},
      // ".." never climbs above the root.
      {"/tovikka", "../share/tovikka", "/share/tovikka"},
      {"/bin/tovikka", "../../..", "/"},
      // Without an absolute executable path there is nothing to go by.
      {"", "../share/tovikka", ""},
      {"build/app/tovikka", "../share/tovikka", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderBesideProgram(c.executable, c.relative), c.folder)
        << c.executable << " + " << c.relative;
  }
}

TEST(ProgramLocationTest, TheRunningProgramIsThisTestBinary) {
  const std::string location = ProgramLocation();
  // Must stop the test here, since front() on an empty string is undefined.
  ASSERT_FALSE(location.empty());
  EXPECT_EQ(location.front(), '/');
  // Tied to the name of the test executable: renaming that build target means changing this
  // string.
  EXPECT_EQ(location.substr(location.rfind('/') + 1), "sys_tests");
  EXPECT_EQ(::access(location.c_str(), X_OK), 0) << location;
}

}  // namespace
}  // namespace tovikka
