#include "app/program_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tovikka_version.h"

namespace tovikka {
namespace {

TEST(ProgramOptionsTest, VersionAndHelpAreAnsweredOtherArgumentsStartTheProgram) {
  struct Case {
    std::vector<const char*> argv;
    std::optional<int> status;
    std::string outStart;  // what the output starts with
  };
  const Case cases[] = {
      {{"tovikka", "--version"}, 0, "tovikka (Tovikka) " + std::string(kVersion) + "\n"},
      {{"tovikka", "--help"}, 0, "Usage: tovikka "},
      {{"tovikka"}, std::nullopt, ""},
      // Qt's own options and anything after the first argument go to Qt.
      {{"tovikka", "-platform", "offscreen"}, std::nullopt, ""},
      {{"tovikka", "-style", "--version"}, std::nullopt, ""},
      {{"tovikka", "--versions"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(AnswerProgramOption(static_cast<int>(c.argv.size()), c.argv.data(), out), c.status)
        << c.argv.back();
    EXPECT_EQ(out.str().substr(0, c.outStart.size()), c.outStart) << c.argv.back();
    // --version is one line and nothing more; a start prints nothing here.
    if (c.argv.size() == 2 && std::string(c.argv[1]) == "--version") {
      EXPECT_EQ(out.str(), c.outStart);
    }
    if (!c.status) {
      EXPECT_EQ(out.str(), "");
    }
  }
}

}  // namespace
}  // namespace tovikka
