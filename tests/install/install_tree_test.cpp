// The install tree: this build installed into a temporary prefix, its files where desktops,
// shells and man look for them and valid for their tools, and the installed programs started
// from there finding what was installed beside them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/process_runner.h"
#include "testing/test_environment.h"
#include "tovikka_version.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

const std::string kId = "org.tovikka.Tovikka";

// A program by name, looked up in PATH as a shell does; a path is taken as it is.
std::string Program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// Runs argv[0] with the rest as its arguments, and with `environment` set for the run.
CliRun RunTool(const std::vector<std::string>& argv,
               const ScopedEnvironment::Settings& environment = {}) {
  ScopedEnvironment scoped(environment);
  return RunCli(Program(argv[0]), std::vector<std::string>(argv.begin() + 1, argv.end()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One install of the build per test process, shared by its tests.
class InstallTreeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new ScopedTempDir;
    install_ = new CliRun(
        RunTool({TOVIKKA_CMAKE, "--install", TOVIKKA_BUILD_DIR, "--prefix", prefix_->path()}));
  }
  static void TearDownTestSuite() {
    delete install_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_EQ(install_->exitStatus, 0) << install_->out << install_->err; }

  static std::string Prefix() { return prefix_->path(); }
  static std::string Bin(const char* program) {
    return Prefix() + "/" TOVIKKA_BINDIR "/" + program;
  }
  static std::string Data(const std::string& path) {
    return Prefix() + "/" TOVIKKA_DATADIR "/" + path;
  }
  static std::string ManPage(const char* page) {
    return Prefix() + "/" TOVIKKA_MANDIR "/man1/" + page;
  }
  static std::string Completion() { return Data("bash-completion/completions/tovikka-cli"); }

 private:
  static ScopedTempDir* prefix_;
  static CliRun* install_;
};
ScopedTempDir* InstallTreeTest::prefix_ = nullptr;
CliRun* InstallTreeTest::install_ = nullptr;

TEST_F(InstallTreeTest, EveryFileLiesWhereItsReaderLooks) {
  std::vector<std::string> files = {
      Bin("tovikka"),
      Bin("tovikka-cli"),
      Prefix() + "/" TOVIKKA_LIBDIR "/tovikka/libtovikka_sound.so",
      Data("tovikka/hwandsw.wav"),
      ManPage("tovikka.1.gz"),
      ManPage("tovikka-cli.1.gz"),
      Data("doc/tovikka/copyright"),
      Data("doc/tovikka/changelog.gz"),
      Completion(),
      Data("applications/" + kId + ".desktop"),
      Data("metainfo/" + kId + ".metainfo.xml"),
      Data("icons/hicolor/scalable/apps/" + kId + ".svg"),
  };
  for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
    files.push_back(
        Data(std::string("icons/hicolor/") + size + "x" + size + "/apps/" + kId + ".png"));
  }
  for (const std::string& file : files) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_GT(fs::file_size(file), 0u) << file;
  }
  for (const char* program : {"tovikka", "tovikka-cli"}) {
    EXPECT_EQ(::access(Bin(program).c_str(), X_OK), 0) << program;
  }
}

TEST_F(InstallTreeTest, TheIconsAreImagesOfTheirSize) {
  // A PNG's header holds its width and height as big-endian numbers at bytes 16 and 20.
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    const std::string png =
        ReadFile(Data("icons/hicolor/" + s + "x" + s + "/apps/" + kId + ".png"));
    ASSERT_GE(png.size(), 24u) << size;
    EXPECT_EQ(png.substr(1, 3), "PNG") << size;
    auto number = [&png](std::size_t at) {
      return (static_cast<unsigned char>(png[at + 2]) << 8) |
             static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(number(16), size);
    EXPECT_EQ(number(20), size);
  }
  const std::string svg = ReadFile(Data("icons/hicolor/scalable/apps/" + kId + ".svg"));
  EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
  EXPECT_NE(svg.find("<rect "), std::string::npos);
}

// The pages render without a warning, and each names what it has to: the commands, options,
// variables and exit statuses of its program.
TEST_F(InstallTreeTest, ManPagesRenderWithoutWarningsAndCoverTheirProgram) {
  struct Case {
    const char* page;
    std::vector<std::string> mentions;
  };
  const std::vector<std::string> common = {
      "TOVIKKA_DATA_DIR", "XDG_DATA_HOME", "TOVIKKA_DOCUMENTS_DIR", "HOME",      "TZ",
      "EXIT STATUS",      "FILES",         "ENVIRONMENT",           "--version", "--help",
      "tovikka.lock",     "DPees.rvk",     "tovikka-archive.tsv"};
  const Case cases[] = {
      {"tovikka.1",
       {"TOVIKKA_SHARE_DIR", "hwandsw.wav", "libtovikka_sound.so", "QT_QPA_PLATFORM",
        "ZuRorezovOzav.txt", "Ctrl+N", "tovikka-cli(1)"}},
      {"tovikka-cli.1",
       {"status", "history KIND [--all]", "series KIND DAYS", "summary KIND", "report [--days N]",
        "record KIND", "end-feed [both|right|left]", "delete KIND INDEX",
        "export KIND|all [FILE|-] [--format text|csv|json] [--all]", "clear --yes",
        "--data-dir DIR", "--json", "feed, pee or poop", "ZuRorezovOzav.txt", "tovikka(1)"}},
  };
  ScopedTempDir pages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const CliRun unpacked = RunTool({"gzip", "-dc", ManPage(c.page) + ".gz"});
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.err;
    const std::string page = pages.path() + "/" + c.page;
    std::ofstream(page, std::ios::binary) << unpacked.out;
    const CliRun check = RunTool({"groff", "-man", "-ww", "-z", page});
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_EQ(check.err, "");
    // Plain text: no bold or underline, hyphens as typed.
    const CliRun text = RunTool({"groff", "-man", "-Tascii", "-P-cbou", "-rLL=200n", page});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    std::vector<std::string> mentions = common;
    mentions.insert(mentions.end(), c.mentions.begin(), c.mentions.end());
    for (const std::string& mention : mentions) {
      EXPECT_NE(text.out.find(mention), std::string::npos) << mention;
    }
    EXPECT_NE(text.out.find(std::string("Tovikka ") + kVersion), std::string::npos);
  }
}

// The compressed files are made as Debian wants them (gzip -9n): at the best compression, with
// neither a file name nor a time in the header, so one text always gives the same bytes.
TEST_F(InstallTreeTest, CompressedFilesCarryNoNameOrTimeAndTheBestCompression) {
  for (const std::string& file :
       {ManPage("tovikka.1.gz"), ManPage("tovikka-cli.1.gz"), Data("doc/tovikka/changelog.gz")}) {
    SCOPED_TRACE(file);
    const std::string gz = ReadFile(file);
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz.substr(0, 3), "\x1f\x8b\x08");         // gzip, deflate
    EXPECT_EQ(gz[3] & 0x08, 0) << "a file name";        // FLG.FNAME
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0'));   // MTIME
    EXPECT_EQ(gz[8], 2) << "not the best compression";  // XFL
  }
}

// The licence terms in Debian's machine-readable form, naming the licence that the metainfo
// names, and the project's changes.
TEST_F(InstallTreeTest, TheDocumentsNameTheLicenceAndTheChanges) {
  const std::string copyright = ReadFile(Data("doc/tovikka/copyright"));
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                            "copyright-format/1.0/\n",
                            0),
            0u);
  EXPECT_NE(copyright.find("\nLicense: GPL-3+\n"), std::string::npos);
  EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-3"), std::string::npos);
  EXPECT_NE(ReadFile(Data("metainfo/" + kId + ".metainfo.xml"))
                .find("<project_license>GPL-3.0-or-later</project_license>"),
            std::string::npos);
  const CliRun changes = RunTool({"gzip", "-dc", Data("doc/tovikka/changelog.gz")});
  EXPECT_EQ(changes.exitStatus, 0) << changes.err;
  EXPECT_EQ(changes.out.rfind(std::string("Tovikka ") + kVersion + " (", 0), 0u)
      << "the newest change must come first and be the project version";
}

TEST_F(InstallTreeTest, DesktopEntryAndMetainfoPassTheirValidators) {
  const CliRun desktop =
      RunTool({"desktop-file-validate", Data("applications/" + kId + ".desktop")});
  EXPECT_EQ(desktop.exitStatus, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");
  const std::string metainfo = Data("metainfo/" + kId + ".metainfo.xml");
  const CliRun appstream = RunTool({"appstreamcli", "validate", "--no-net", metainfo});
  EXPECT_EQ(appstream.exitStatus, 0) << appstream.out << appstream.err;

  // The desktop entry names the installed program and icon; the newest release is this version.
  const std::string entry = ReadFile(Data("applications/" + kId + ".desktop"));
  EXPECT_NE(entry.find("\nExec=tovikka\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=" + kId + "\n"), std::string::npos);
  const std::string xml = ReadFile(metainfo);
  const std::size_t release = xml.find("<release ");
  ASSERT_NE(release, std::string::npos);
  EXPECT_EQ(xml.substr(release, xml.find('>', release) - release)
                .find(std::string("version=\"") + kVersion + "\""),
            std::string("<release ").size())
      << "the newest release must come first and be the project version";
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + kId + ".desktop</launchable>"),
            std::string::npos);
}

// What bash offers after each command line, through the installed completion.
TEST_F(InstallTreeTest, TheCompletionOffersCommandsKindsBreastsAndOptions) {
  const CliRun syntax = RunTool({"bash", "-n", Completion()});
  EXPECT_EQ(syntax.exitStatus, 0) << syntax.err;
  const char* framework = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(framework)) GTEST_SKIP() << "bash-completion is not installed";

  struct Case {
    std::string line;  // up to the cursor
    std::string offered;
  };
  const Case cases[] = {
      {"tovikka-cli ",
       "clear delete devices end-feed export history record report series status summary"},
      {"tovikka-cli s", "series status summary"},
      {"tovikka-cli history ", "feed pee poop"},
      {"tovikka-cli --data-dir /tmp record ", "feed pee poop"},
      {"tovikka-cli --json summary p", "pee poop"},
      {"tovikka-cli end-feed ", "both left right"},
      {"tovikka-cli export ", "all feed pee poop"},
      {"tovikka-cli export all out.csv --format ", "csv json text"},
      {"tovikka-cli clear --y", "--yes"},
      {"tovikka-cli history feed --a", "--all"},
      {"tovikka-cli report --d", "--data-dir --days"},
      {"tovikka-cli --v", "--version"},
      {"tovikka-cli record feed ", ""},
  };
  for (const Case& c : cases) {
    const std::string script = std::string("source ") + framework + "; source '" + Completion() +
                               "'; COMP_LINE='" + c.line + "'; COMP_POINT=${#COMP_LINE}; " +
                               "read -ra COMP_WORDS <<< \"$COMP_LINE\"; " +
                               "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=(''); " +
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tovikka_cli; " +
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd ' '";
    const CliRun run = RunTool({"bash", "-c", script});
    EXPECT_EQ(run.exitStatus, 0) << c.line << run.err;
    EXPECT_EQ(run.out, c.offered + "\n") << c.line;
  }
}

TEST_F(InstallTreeTest, TheInstalledProgramsRun) {
  const CliRun version = RunTool({Bin("tovikka"), "--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, std::string("tovikka (Tovikka) ") + kVersion + "\n");
  EXPECT_EQ(version.err, "");

  ScopedTempDir data;
  const CliRun status =
      RunTool({Bin("tovikka-cli"), "status"}, {{"TOVIKKA_DATA_DIR", data.path()}});
  EXPECT_EQ(status.exitStatus, 0) << status.err;
  EXPECT_EQ(status.out, "0:00\n0\n0:00\n0\n0:00\n0\n");

  // The window program links nothing of Qt Multimedia: the sound module does.
  const CliRun linked = RunTool({"ldd", Bin("tovikka")});
  EXPECT_EQ(linked.exitStatus, 0) << linked.err;
  EXPECT_NE(linked.out.find("libQt6Widgets"), std::string::npos) << linked.out;
  EXPECT_EQ(linked.out.find("libQt6Multimedia"), std::string::npos) << linked.out;
}

// Watches files for being opened, through inotify.
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { ::close(fd_); }
  void Add(const std::string& path) {
    watches_.push_back({::inotify_add_watch(fd_, path.c_str(), IN_OPEN), path});
  }
  // The watched paths opened since the watch began.
  std::vector<std::string> Opened() {
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        for (const auto& [wd, path] : watches_) {
          if (wd == event->wd && (opened.empty() || opened.back() != path)) opened.push_back(path);
        }
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opened;
  }

 private:
  int fd_;
  std::vector<std::pair<int, std::string>> watches_;
};

// Started offscreen and tapped on its Pee button, the installed program finds the tap sound and
// the sound module installed beside it, and so does the build tree's program; pointed at a
// folder without the sound, it stays silent without loading the module. Either way it prints
// nothing (this machine has no audio device).
TEST_F(InstallTreeTest, TheInstalledProgramFindsItsSoundAndPrintsNothing) {
  const std::string sound = Data("tovikka/hwandsw.wav");
  const std::string module = Prefix() + "/" TOVIKKA_LIBDIR "/tovikka/libtovikka_sound.so";
  const std::string build = TOVIKKA_BUILD_DIR;
  const std::string buildSound = build + "/" TOVIKKA_DATADIR "/tovikka/hwandsw.wav";
  const std::string buildModule = build + "/" TOVIKKA_LIBDIR "/tovikka/libtovikka_sound.so";
  struct Case {
    const char* name;
    std::string program;
    bool withShareDir;  // TOVIKKA_SHARE_DIR set to an empty folder
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"the share folder beside the installed program", Bin("tovikka"), false, {module, sound}},
      {"TOVIKKA_SHARE_DIR without the sound", Bin("tovikka"), true, {}},
      {"the build tree's program finds the build tree's files",
       build + "/app/tovikka",
       false,
       {buildModule, buildSound}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir data;
    ScopedTempDir runtime;  // as a desktop session provides it
    ::chmod(runtime.path().c_str(), 0700);
    ScopedTempDir emptyShare;
    ScopedEnvironment::Settings environment = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TOVIKKA_TAP_AFTER_FIRST_PAINT", "1009"},
        {"TOVIKKA_DATA_DIR", data.path()},
        {"TOVIKKA_DOCUMENTS_DIR", data.path()},
        {"XDG_RUNTIME_DIR", runtime.path()},
        {"TOVIKKA_SHARE_DIR",
         c.withShareDir ? std::optional<std::string>(emptyShare.path()) : std::nullopt}};
    OpenWatch watch;
    for (const std::string& file : {module, sound, buildModule, buildSound}) watch.Add(file);
    const CliRun run = RunTool({c.program}, environment);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(watch.Opened(), c.opened);
    // The tap was recorded: one pee.
    const std::string pees = ReadFile(data.path() + "/DPees.rvk");
    ASSERT_GE(pees.size(), 8u);
    EXPECT_EQ(pees.substr(0, 4), std::string("\x01\0\0\0", 4));
  }
}

}  // namespace
}  // namespace tovikka
