#include "log/data_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tovikka {
namespace {

// Each step asks for one name in one folder and expects folder + name: a path kept for one
// folder or one name is never given for another.
struct Ask {
  const char* folder;
  const char* name;
};

TEST(DataFolderPathsTest, EveryPathIsItsFolderAndName) {
  const std::vector<Ask> steps = {
      {"D:\\baby\\", "tovikka.lock"}, {"D:\\baby\\", "DPees.rvk"},
      {"D:\\baby\\", "tovikka.lock"},  // kept
      {"E:\\other\\", "DPees.rvk"},    // another folder: built anew
      {"D:\\baby\\", "DPees.rvk"},     // and back
  };
  DataFolderPaths paths;
  for (const Ask& step : steps) {
    const std::string folder = step.folder;
    EXPECT_EQ(paths.Of(folder, step.name), folder + step.name) << step.folder << step.name;
  }
}

TEST(DataFolderPathsTest, ANameAtAnAddressThatHeldAnotherOneGetsItsOwnPath) {
  DataFolderPaths paths;
  const std::string folder = "D:\\baby\\";
  char name[32];
  std::strcpy(name, "DFeed.rvk");
  EXPECT_EQ(paths.Of(folder, name), folder + "DFeed.rvk");
  std::strcpy(name, "TFeed.rvk");
  EXPECT_EQ(paths.Of(folder, name), folder + "TFeed.rvk");
  std::strcpy(name, "DFeed.rvk");
  EXPECT_EQ(paths.Of(folder, name), folder + "DFeed.rvk");
}

TEST(DataFolderPathsTest, PathsHandedOutStayValidWhileMoreNamesAreAdded) {
  DataFolderPaths paths;
  const std::string folder = "D:\\baby\\";
  // More names than the slots hold, so that some go to the overflow.
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) names.push_back("file" + std::to_string(i));
  std::vector<const std::string*> given;
  for (const std::string& name : names) given.push_back(&paths.Of(folder, name.c_str()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(*given[i], folder + names[i]);
    EXPECT_EQ(&paths.Of(folder, names[i].c_str()), given[i]);
  }
}

}  // namespace
}  // namespace tovikka
