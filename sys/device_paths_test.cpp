#include "sys/device_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_environment.h"
#include "tovikka_install_layout.h"

namespace tovikka {
namespace {

using Opt = std::optional<std::string>;

const Mount& MountFor(const DevicePaths& paths, const char* deviceFolder) {
  const Mount* mount = paths.MountOf(deviceFolder);
  EXPECT_NE(mount, nullptr) << deviceFolder;
  static const Mount kNone;
  return mount ? *mount : kNone;
}

// Every variable the table reads, set to the case's value or removed.
ScopedEnvironment::Settings Environment(Opt home, Opt dataDir, Opt xdgData, Opt documents,
                                        Opt xdgConfig, Opt share = std::nullopt) {
  return {{"HOME", home},
          {"TOVIKKA_DATA_DIR", dataDir},
          {"XDG_DATA_HOME", xdgData},
          {"TOVIKKA_DOCUMENTS_DIR", documents},
          {"XDG_CONFIG_HOME", xdgConfig},
          {"TOVIKKA_SHARE_DIR", share}};
}

TEST(DevicePathsTest, DataFolderComesFromTheFirstSourceThatIsSet) {
  struct Case {
    const char* name;
    Opt cliDataDir, envDataDir, xdgDataHome, home;
    const char* host;
    bool created;
  };
  const Case cases[] = {
      {"--data-dir beats all", "/cli/data", "/env/data", "/xdg", "/home/ana", "/cli/data", false},
      {"--data-dir with trailing slashes", "/cli/data//", std::nullopt, std::nullopt, "/home/ana",
       "/cli/data", false},
      {"empty --data-dir counts as not given", "", "/env/data", std::nullopt, "/home/ana",
       "/env/data", false},
      {"TOVIKKA_DATA_DIR beats XDG", std::nullopt, "/env/data/", "/xdg", "/home/ana", "/env/data",
       false},
      {"empty TOVIKKA_DATA_DIR is not set", std::nullopt, "", "/xdg", "/home/ana", "/xdg/tovikka",
       true},
      {"XDG_DATA_HOME beats home", std::nullopt, std::nullopt, "/xdg/", "/home/ana", "/xdg/tovikka",
       true},
      {"home default", std::nullopt, std::nullopt, std::nullopt, "/home/ana/",
       "/home/ana/.local/share/tovikka", true},
      {"empty XDG_DATA_HOME is not set", std::nullopt, std::nullopt, "", "/home/ana",
       "/home/ana/.local/share/tovikka", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment env(
        Environment(c.home, c.envDataDir, c.xdgDataHome, "/docs", "/nonexistent-config"));
    const DevicePaths paths = DevicePaths::FromEnvironment(c.cliDataDir);
    const Mount& data = MountFor(paths, "\\Program Files\\Tovikka\\");
    EXPECT_EQ(data.hostFolder, c.host);
    EXPECT_EQ(data.createWhenMissing, c.created);
    EXPECT_EQ(paths.ToHost("\\Program Files\\Tovikka\\DPees.rvk"),
              std::string(c.host) + "/DPees.rvk");
  }
}

TEST(DevicePathsTest, DocumentsFolderComesFromTheEnvironmentOrTheUserDirs) {
  struct Case {
    const char* name;
    Opt documentsDir;
    Opt userDirs;  // contents of user-dirs.dirs; nullopt: no such file
    const char* host;
    bool created;
  };
  const Case cases[] = {
      {"TOVIKKA_DOCUMENTS_DIR beats the user dirs", "/export/", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n",
       "/export", false},
      {"user dirs under home", std::nullopt,
       "# written by a desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "/home/ana/Dokumente", true},
      {"user dirs absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs", true},
      {"user dirs set to home itself", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ana",
       true},
      {"user dirs without a documents line", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "/home/ana/Documents", true},
      {"a relative documents line is ignored", std::nullopt, "XDG_DOCUMENTS_DIR=\"Docs\"\n",
       "/home/ana/Documents", true},
      {"no user dirs file", std::nullopt, std::nullopt, "/home/ana/Documents", true},
      {"empty TOVIKKA_DOCUMENTS_DIR is not set", "", std::nullopt, "/home/ana/Documents", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir config;
    if (c.userDirs) std::ofstream(config.path() + "/user-dirs.dirs") << *c.userDirs;
    ScopedEnvironment env(
        Environment("/home/ana", "/data", std::nullopt, c.documentsDir, config.path()));
    const DevicePaths paths = DevicePaths::FromEnvironment();
    const Mount& documents = MountFor(paths, "\\My Documents\\");
    EXPECT_EQ(documents.hostFolder, c.host);
    EXPECT_EQ(documents.createWhenMissing, c.created);
  }

  // Without XDG_CONFIG_HOME the user dirs are read from ~/.config.
  ScopedTempDir home;
  std::filesystem::create_directories(home.path() + "/.config");
  std::ofstream(home.path() + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  ScopedEnvironment env(
      Environment(home.path(), "/data", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(MountFor(DevicePaths::FromEnvironment(), "\\My Documents\\").hostFolder,
            home.path() + "/Docs");
}

// A program started without HOME (a service, `env -i`) keeps its data in the user's home from
// the password database, never under "/".
TEST(DevicePathsTest, WithoutHomeTheHomeFolderComesFromThePasswordDatabase) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::string home = user->pw_dir;
  for (const Opt& unsetHome : {Opt(std::nullopt), Opt("")}) {
    SCOPED_TRACE(unsetHome ? "HOME empty" : "HOME unset");
    ScopedEnvironment env(
        Environment(unsetHome, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    const DevicePaths paths = DevicePaths::FromEnvironment();
    const Mount& data = MountFor(paths, "\\Program Files\\Tovikka\\");
    EXPECT_EQ(data.hostFolder, home + "/.local/share/tovikka");
    EXPECT_TRUE(data.createWhenMissing);
    EXPECT_EQ(MountFor(paths, "\\My Documents\\").hostFolder, home + "/Documents");
  }
}

// The data folder holds only the program's own files; the documents folder the user's, which
// may be links the user made.
TEST(DevicePathsTest, EachFolderHasTheRuleOfWhatMayBeOpenedInIt) {
  ScopedEnvironment env(
      Environment("/home/ana", std::nullopt, std::nullopt, std::nullopt, "/nonexistent-config"));
  const DevicePaths paths = DevicePaths::FromEnvironment("/data");
  EXPECT_EQ(MountFor(paths, "\\Program Files\\Tovikka\\").rule, PathRule::kRegularFileNoLink);
  EXPECT_EQ(MountFor(paths, "\\My Documents\\").rule, PathRule::kRegularFile);
  EXPECT_EQ(MountFor(paths, "\\Windows\\").rule, PathRule::kRegularFile);
  EXPECT_EQ(Mount{}.rule, PathRule::kRegularFileNoLink);  // a mount made without a rule is strict
}

TEST(DevicePathsTest, WindowsFolderIsTheShareFolderBesideTheProgram) {
  struct Case {
    const char* name;
    Opt shareDir;             // TOVIKKA_SHARE_DIR
    const char* programPath;  // the executable's host path
    std::string host;
  };
  const Case cases[] = {
      {"TOVIKKA_SHARE_DIR beats the program's folder", "/opt/share/", "/usr/bin/tovikka",
       "/opt/share"},
      {"installed under /usr", std::nullopt, "/usr/bin/tovikka", "/usr/share/tovikka"},
      {"installed under a prefix", std::nullopt, "/tmp/p/bin/tovikka", "/tmp/p/share/tovikka"},
      {"the companion finds the same folder", std::nullopt, "/tmp/p/bin/tovikka-cli",
       "/tmp/p/share/tovikka"},
      {"a build tree", std::nullopt, "/src/build/app/tovikka", "/src/build/share/tovikka"},
      {"empty TOVIKKA_SHARE_DIR is not set", "", "/usr/bin/tovikka", "/usr/share/tovikka"},
      {"an unknown program location falls back to the configured prefix", std::nullopt, "",
       kInstalledShareFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment env(
        Environment("/home/ana", "/data", std::nullopt, "/docs", "/nonexistent", c.shareDir));
    const DevicePaths paths = DevicePaths::FromEnvironment(std::nullopt, c.programPath);
    EXPECT_EQ(paths.ToHost("\\Windows\\hwandsw.wav"), c.host + "/hwandsw.wav");
    EXPECT_FALSE(MountFor(paths, "\\Windows\\").createWhenMissing);
  }
}

TEST(DevicePathsTest, DevicePathsMapUnderTheirMountOrAreRefused) {
  const DevicePaths paths({{"\\Program Files\\Tovikka\\", "/data", true},
                           {"\\My Documents\\", "/docs", false},
                           {"\\Windows\\", "/share", false}});
  struct Case {
    const char* device;
    Opt host;
  };
  const Case cases[] = {
      {"\\Program Files\\Tovikka\\DPees.rvk", "/data/DPees.rvk"},
      {"\\PROGRAM FILES\\tovikka\\DPees.rvk", "/data/DPees.rvk"},  // the device ignores case
      {"\\program files\\TOVIKKA\\dpees.RVK", "/data/dpees.RVK"},  // the rest keeps its case
      {"\\My Documents\\ZuRorezovOzav.txt", "/docs/ZuRorezovOzav.txt"},
      {"\\My Documents\\sub\\deeper\\a.txt", "/docs/sub/deeper/a.txt"},
      {"\\My Documents\\..foo", "/docs/..foo"},  // a name that merely starts with two dots
      {"\\My Documents\\a..\\b", "/docs/a../b"},
      {"\\Windows\\hwandsw.wav", "/share/hwandsw.wav"},
      // Refused: climbing out of the folder, outside the table, not a full device path.
      {"\\Program Files\\Tovikka\\..\\secret", std::nullopt},
      {"\\My Documents\\a\\..\\..\\etc\\passwd", std::nullopt},
      {"\\My Documents\\..", std::nullopt},
      {"\\My Documents\\a/../../b", std::nullopt},
      {"\\My Documents\\a\\..", std::nullopt},
      {"\\Program Files\\Other\\x", std::nullopt},
      {"\\Program Files\\Tovikka", std::nullopt},
      {"\\Program Files\\TovikkaX\\DPees.rvk", std::nullopt},
      {"Program Files\\Tovikka\\DPees.rvk", std::nullopt},
      {"\\Temp\\x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paths.ToHost(c.device), c.host) << c.device;
  EXPECT_EQ(paths.MountOf("\\my documents\\x"), &paths.mounts()[1]);
}

// A kept mapping answers what the table answers, whatever was mapped before it: the same path
// again, its other spellings, another path of the same length whose last bytes are the same
// (so that it looks for its mapping where the first one is kept), refused paths, and a path
// asked for again after more paths than are kept.
TEST(MappedPathsTest, KeptMappingsAnswerAsTheTableDoes) {
  const DevicePaths table({{"\\Program Files\\Tovikka\\", "/data", true},
                           {"\\My Documents\\", "/docs", false, PathRule::kRegularFile},
                           {"\\Windows\\", "/share", false, PathRule::kAnyFile}});
  std::vector<std::string> sequence = {
      "\\Program Files\\Tovikka\\DPees.rvk",
      "\\Program Files\\Tovikka\\DPees.rvk",  // found again
      "\\PROGRAM FILES\\tovikka\\DPees.rvk",  // the same file, spelt otherwise
      "\\Program Files\\Tovikka\\dpees.RVK",  // the rest keeps its case
      "\\Program Files\\Tovikka\\DPoop.rvk",  // the same length
      "\\My Documents\\xxovikka\\DPees.rvk",  // the same length and the same last 16 bytes
      "\\Program Files\\Tovikka\\DPees.rvk",  // still found beside it
      "\\Windows\\hwandsw.wav",
      "\\Program Files\\Tovikka\\..\\secret",  // refused, and kept as no mapping
      "\\Program Files\\Tovikka\\..\\secret",
      "\\Temp\\x",
      "",
      "x",
  };
  // More paths than are kept, each in a few sets' worth, then the first ones again.
  for (int i = 0; i < 600; ++i) {
    sequence.push_back("\\Program Files\\Tovikka\\events\\" + std::to_string(i) + ".tsv");
  }
  for (int i = 0; i < 8; ++i) sequence.push_back(sequence[i]);

  MappedPaths paths(table);
  for (const std::string& device : sequence) {
    SCOPED_TRACE(device);
    const std::shared_ptr<const MappedPath> mapped = paths.Map(device);
    const std::optional<std::string> host = table.ToHost(device);
    ASSERT_EQ(mapped != nullptr, host.has_value());
    if (!host) continue;
    const Mount* mount = table.MountOf(device);
    EXPECT_EQ(mapped->devicePath, device);
    EXPECT_EQ(mapped->hostPath, *host);
    EXPECT_EQ(mapped->rule, mount->rule);
    EXPECT_EQ(mapped->createWhenMissing, mount->createWhenMissing);
  }
}

// A mapping is shared with whoever holds it: it stays whole after its slot went to other paths,
// and a path kept is the same mapping when it is asked for again.
TEST(MappedPathsTest, AHeldMappingOutlivesItsSlot) {
  MappedPaths paths(DevicePaths({{"\\Program Files\\Tovikka\\", "/data", false}}));
  const std::shared_ptr<const MappedPath> held = paths.Map("\\Program Files\\Tovikka\\a.rvk");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(paths.Map("\\Program Files\\Tovikka\\a.rvk"), held);
  for (int i = 0; i < 1000; ++i) paths.Map("\\Program Files\\Tovikka\\" + std::to_string(i));
  EXPECT_EQ(held->devicePath, "\\Program Files\\Tovikka\\a.rvk");
  EXPECT_EQ(held->hostPath, "/data/a.rvk");
  EXPECT_EQ(paths.Map("\\Program Files\\Tovikka\\a.rvk")->hostPath, "/data/a.rvk");
}

TEST(DevicePathsTest, TheProgramReportsItsDevicePath) {
  EXPECT_EQ(ProgramDevicePath(), "\\Program Files\\Tovikka\\Tovikka.exe");
}

}  // namespace
}  // namespace tovikka
