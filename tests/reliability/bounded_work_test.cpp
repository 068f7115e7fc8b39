// tovikka-cli against input made to hurt: archives with a huge damaged tail or a terabyte hole, a
// reader beside writers, exports aimed at the data, a lock file renamed away, a read-only folder,
// odd option forms and umasks. Each row answers within its deadline (a hang or work that grows
// with a file's size fails it) and leaves the data as it should.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "log/archive.h"
#include "log/kinds.h"
#include "log/save_journal.h"
#include "log/view_record.h"
#include "testing/process_runner.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCli = TOVIKKA_CLI_PATH;
constexpr const char* kNobody = "nobody";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Le32(std::int32_t value) {
  std::string bytes;
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xff);
  return bytes;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every regular file of `folder` with its bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename()] = ReadAll(entry.path());
  }
  return files;
}

// A data folder and a folder beside it, in a temporary folder of their own.
class Folder {
 public:
  Folder() : data_(tmp_.path() + "/data"), outside_(tmp_.path() + "/outside") {
    fs::create_directory(data_);
    fs::create_directory(outside_);
  }
  const std::string& root() const { return tmp_.path(); }
  const std::string& data() const { return data_; }
  const std::string& outside() const { return outside_; }
  std::string File(const char* name) const { return data_ + "/" + name; }

  // tovikka-cli on this data folder, killed at `deadline`.
  CliRun Run(std::vector<std::string> args, std::chrono::milliseconds deadline,
             CliSetup setup = {}) const {
    args.insert(args.begin(), {"--data-dir", data_});
    setup.deadline = deadline;
    CliRun run = RunCli(kCli, args, setup);
    EXPECT_FALSE(run.timedOut) << "still running after " << deadline.count() << " ms";
    return run;
  }

  // The five files, with a full pee list (one pee every ten minutes before 2026-12-01) and no
  // other entries.
  void FullPeeList() const {
    std::string pees = Le32(kStoreCapacity);
    for (int i = 0; i < kStoreCapacity; ++i) pees += Le32(kNewestPee - 600 * i);
    WriteAll(File(kPeeTimesFile), pees);
    for (const char* name : {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPoopTimesFile})
      WriteAll(File(name), Le32(0));
  }

  static constexpr std::int32_t kNewestPee = 1'796'083'200;

 private:
  ScopedTempDir tmp_;
  std::string data_;
  std::string outside_;
};

// An archive of one pee line, then `size` bytes in all: a hole made by ftruncate, read as NULs.
void SparseArchive(const Folder& folder, off_t size) {
  const std::string path = folder.File(kArchiveFile);
  WriteAll(path, "pee\t100\t\t\n");
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// A pee recorded on the full list goes to the end of the archive on a line of its own, after the
// damage, and history --all then reads the list, the damage as one skipped line, and both pees.
void RecordAndReadBack(const Folder& folder, std::uint64_t sizeBefore) {
  const CliRun record = folder.Run({"record", "pee"}, 2s);
  EXPECT_EQ(record.exitStatus, 0) << record.err;
  const std::string path = folder.File(kArchiveFile);
  const std::string line = ArchiveLine(
      {EventKind::kPee, Folder::kNewestPee - 600 * (kStoreCapacity - 1), 0, kBreastNone});
  EXPECT_EQ(fs::file_size(path), sizeBefore + 1 + line.size());
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(sizeBefore));
  std::string tail(1 + line.size(), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  EXPECT_EQ(tail, "\n" + line);

  const CliRun history = folder.Run({"history", "pee", "--all"}, 2s);
  EXPECT_EQ(history.exitStatus, 0);
  EXPECT_EQ(Lines(history.out), kStoreCapacity + 2u);
  EXPECT_EQ(history.err, "tovikka-cli: skipped 1 damaged line of the archive " + path + "\n");
}

void TailWithoutLineFeed(const Folder& folder, std::size_t megabytes) {
  folder.FullPeeList();
  const std::string text = "pee\t100\t\t\n" + std::string(megabytes << 20, 'x');
  WriteAll(folder.File(kArchiveFile), text);
  RecordAndReadBack(folder, text.size());
}

// A reader of a huge archive whose output nobody reads, so it stays in the middle of its work,
// and eight records beside it: none waits for the reader.
void ReaderBesideWriters(const Folder& folder) {
  folder.FullPeeList();
  SparseArchive(folder, off_t{1} << 40);
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::dup2(output[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execl(kCli.c_str(), kCli.c_str(), "--data-dir", folder.data().c_str(), "history", "pee",
            "--all", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  // The reader is past its lock once it has written; give it a moment in any case.
  for (int waited = 0, pending = 0; waited < 200 && pending == 0; ++waited) {
    std::this_thread::sleep_for(10ms);
    ::ioctl(output[0], FIONREAD, &pending);
  }
  for (int i = 0; i < 8; ++i) {
    const CliRun record = folder.Run({"record", "poop"}, 5s);
    EXPECT_EQ(record.exitStatus, 0) << record.err;
  }
  EXPECT_EQ(::waitpid(reader, nullptr, WNOHANG), 0) << "the reader was to be still reading";
  ::kill(reader, SIGKILL);
  ::waitpid(reader, nullptr, 0);
  ::close(output[0]);
  const CliRun status = folder.Run({"status"}, 2s);
  EXPECT_EQ(status.out.substr(status.out.rfind('\n', status.out.size() - 2) + 1), "8\n");
}

// An export aimed at any file of the data folder, or at one of them by another path, is a usage
// error that names the file, and nothing is written anywhere.
void ExportOntoTheData(const Folder& folder) {
  folder.FullPeeList();
  ASSERT_EQ(folder.Run({"record", "pee"}, 5s).exitStatus, 0);  // the archive, lock and logs
  ASSERT_TRUE(fs::exists(folder.File(kArchiveFile)));
  ASSERT_TRUE(fs::exists(folder.File(kViewFile)));
  fs::create_hard_link(folder.File(kPeeTimesFile), folder.outside() + "/pees");
  fs::create_symlink(folder.File(kFeedTimesFile), folder.outside() + "/feeds");
  const auto before = FilesOf(folder.data());
  struct Target {
    std::string path;
    std::string message;
  };
  std::vector<Target> targets;
  for (const auto& [name, bytes] : before) {
    targets.push_back(
        {folder.data() + "/" + name, "is in the data folder; an export never goes there"});
  }
  targets.push_back(
      {folder.data() + "/new.csv", "is in the data folder; an export never goes there"});
  // A folder inside the data folder is part of it, however it is named.
  fs::create_directory(folder.data() + "/logs");
  WriteAll(folder.data() + "/logs/events", "an event\n");
  fs::create_hard_link(folder.data() + "/logs/events", folder.outside() + "/events");
  targets.push_back({folder.outside() + "/../data/logs/new.csv",
                     "is in the data folder; an export never goes there"});
  targets.push_back({folder.outside() + "/events",
                     "is the data folder's 'logs/events'; an export never overwrites it"});
  targets.push_back({folder.outside() + "/pees",
                     "is the data folder's 'DPees.rvk'; an export never overwrites it"});
  targets.push_back({folder.outside() + "/feeds",
                     "is the data folder's 'DFeed.rvk'; an export never overwrites it"});
  for (const Target& target : targets) {
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"export", "pee", target.path},
          std::vector<std::string>{"export", "all", target.path, "--format", "json", "--all"}}) {
      SCOPED_TRACE(target.path + " " + form[1]);
      const CliRun run = folder.Run(form, 2s);
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err,
                "tovikka-cli: export: FILE '" + target.path + "' " + target.message + "\n");
    }
  }
  EXPECT_EQ(FilesOf(folder.data()), before);
  EXPECT_EQ(ReadAll(folder.outside() + "/pees"), before.at(kPeeTimesFile));
  EXPECT_EQ(ReadAll(folder.outside() + "/events"), "an event\n");
  EXPECT_FALSE(fs::exists(folder.data() + "/logs/new.csv"));
}

// Eight programs record at once while another one renames a fresh file over the lock file, or
// removes it, again and again: every record that said it succeeded is in the list.
void RenamedLock(const Folder& folder) {
  ASSERT_EQ(folder.Run({"status"}, 5s).exitStatus, 0);
  std::atomic<bool> stop{false};
  std::thread renamer([&] {
    const std::string lock = folder.File("tovikka.lock");
    const std::string fresh = folder.outside() + "/lock";
    for (int i = 0; !stop; ++i) {
      if (i % 64 == 63) {
        ::unlink(lock.c_str());
      } else {
        ::close(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        // The same file system, so the rename replaces the lock file at once.
        ::rename(fresh.c_str(), lock.c_str());
      }
    }
  });
  std::atomic<int> acknowledged{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        const pid_t pid = StartCli(kCli, {"--data-dir", folder.data(), "record", "pee"});
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++acknowledged;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  stop = true;
  renamer.join();
  EXPECT_GT(acknowledged.load(), 0);
  const CliRun history = folder.Run({"history", "pee"}, 5s);
  EXPECT_EQ(Lines(history.out), static_cast<std::size_t>(acknowledged.load()));
}

// A folder that may not be written and holds no lock file: a change says why it cannot lock.
void ReadOnlyFolder(const Folder& folder) {
  folder.FullPeeList();
  CliSetup setup;
  std::string cli = kCli;
  if (::geteuid() == 0) {
    // Root may write anywhere: the row runs as a user who may not.
    setup.user = kNobody;
    fs::permissions(folder.root(), fs::perms::owner_all | fs::perms::group_exec |
                                       fs::perms::group_read | fs::perms::others_exec |
                                       fs::perms::others_read);
    // That user may not reach the build tree (a checkout in root's home folder is 0700): it
    // runs a copy of the program in the folder just opened to every user.
    cli = folder.root() + "/tovikka-cli";
    fs::copy_file(kCli, cli);
    fs::permissions(cli, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  }
  for (const auto& entry : fs::directory_iterator(folder.data()))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder.data(), fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  setup.deadline = 5s;
  const CliRun run = RunCli(cli, {"--data-dir", folder.data(), "record", "pee"}, setup);
  fs::permissions(folder.data(), fs::perms::owner_all);
  EXPECT_FALSE(run.timedOut);
  if (run.exitStatus == 127 && !setup.user.empty()) {
    GTEST_SKIP() << kNobody << " cannot run " << cli << ": a folder above it is closed to other "
                 << "users; set TMPDIR to one that is not";
  }
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "Could not lock " + folder.File("tovikka.lock") + ": Permission denied.\n");
}

// Options with "=", repeated options, a huge argument, a folder name that is not UTF-8, and an
// export stopped by a full disk.
void OptionForms(const Folder& folder) {
  ASSERT_EQ(folder.Run({"record", "pee"}, 5s).exitStatus, 0);
  const CliRun equals =
      RunCli(kCli, {"--data-dir=" + folder.data(), "report", "--days=3"}, CliSetup{});
  EXPECT_EQ(equals.exitStatus, 0) << equals.err;
  EXPECT_EQ(Lines(equals.out), 6u);  // the header, three days, the totals and the means
  const CliRun csv = folder.Run({"export", "pee", "-", "--format=csv"}, 5s);
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1),
            "kind,time,seconds,duration_minutes,breast\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string huge(131'000, 'a');
  const std::vector<Case> cases = {
      {{"status", "--json", "--json"}, "tovikka-cli: --json given twice\n"},
      {{"status", "--json=yes"}, "tovikka-cli: --json takes no value\n"},
      {{"history", "pee", "--all", "--all"}, "tovikka-cli: --all given twice\n"},
      {{"report", "--days=3", "--days", "4"}, "tovikka-cli: --days given twice\n"},
      {{"record", huge},
       "tovikka-cli: record: unknown KIND '" + std::string(80, 'a') +
           "\xe2\x80\xa6' (feed, pee or poop)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1].substr(0, 20));
    const CliRun run = folder.Run(c.args, 5s);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, c.err);
  }
  const std::string odd = folder.outside() + "/caf\xe9";
  const CliRun missing = RunCli(kCli, {"--data-dir", odd, "status"}, CliSetup{});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, "Could not open " + folder.outside() +
                             "/caf\\xe9/DFeed.rvk: No such file or directory.\n");

  // A disk that takes 10 bytes: the export fails, the file it was to replace keeps its bytes,
  // a new file is not left behind, and neither is a file of its own.
  CliSetup full;
  full.fileSizeLimit = 10;
  const std::string kept = folder.outside() + "/kept.csv";
  WriteAll(kept, "what it had\n");
  for (const std::string& target : {kept, folder.outside() + "/new.csv"}) {
    SCOPED_TRACE(target);
    const CliRun run = folder.Run({"export", "all", target, "--format", "csv", "--all"}, 5s, full);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadAll(kept), "what it had\n");
  EXPECT_EQ(FilesOf(folder.outside()),
            (std::map<std::string, std::string>{{"kept.csv", "what it had\n"}}));
}

// Every file Tovikka made under `folder` is 0600, every folder it made there (the event logs')
// 0700.
void ExpectPrivate(const std::string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(entry.status().permissions(), entry.is_directory()
                                                ? fs::perms::owner_all
                                                : fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Under umask 022 and 077 alike, the default data folder is made 0700 and its files 0600; a
// folder that was named keeps its mode, and the files made in it are 0600.
void FileModes(const Folder& folder) {
  for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(umask);
    const std::string home = folder.outside() + "/home" + std::to_string(umask);
    fs::create_directory(home);
    CliSetup setup;
    setup.deadline = 5s;
    setup.environment = {
        {"HOME", home}, {"XDG_DATA_HOME", std::nullopt}, {"TOVIKKA_DATA_DIR", std::nullopt}};
    const mode_t before = ::umask(umask);  // the child inherits it
    const CliRun run = RunCli(kCli, {"record", "pee"}, setup);
    ::umask(before);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string data = home + "/.local/share/tovikka";
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all);
    ExpectPrivate(data);
  }
  fs::permissions(folder.data(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  const mode_t before = ::umask(022);
  const CliRun run = folder.Run({"record", "pee"}, 5s);
  ::umask(before);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(fs::status(folder.data()).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  ExpectPrivate(folder.data());
}

struct Row {
  const char* name;
  std::function<void(const Folder&)> run;
};

TEST(BoundedWorkTest, EveryHostileCaseAnswersInTimeAndKeepsTheData) {
  const Row rows[] = {
      {"a tail of 1 MB without a line feed", [](const Folder& f) { TailWithoutLineFeed(f, 1); }},
      {"a tail of 4 MB without a line feed", [](const Folder& f) { TailWithoutLineFeed(f, 4); }},
      {"a tail of 16 MB without a line feed", [](const Folder& f) { TailWithoutLineFeed(f, 16); }},
      {"a tail of 64 MB without a line feed", [](const Folder& f) { TailWithoutLineFeed(f, 64); }},
      {"a sparse archive of 1 TB",
       [](const Folder& f) {
         f.FullPeeList();
         SparseArchive(f, off_t{1} << 40);
         RecordAndReadBack(f, std::uint64_t{1} << 40);
         const CliRun report = f.Run({"report"}, 2s);
         EXPECT_EQ(report.exitStatus, 0) << report.err;
       }},
      {"a reader of a huge archive beside eight records", ReaderBesideWriters},
      {"an export onto each data file, a hard link and a symbolic link of one", ExportOntoTheData},
      {"eight writers while the lock file is renamed over and removed", RenamedLock},
      {"a read-only folder without a lock file", ReadOnlyFolder},
      {"option forms, a huge argument, a name that is not UTF-8, a full disk", OptionForms},
      {"file modes under umask 022 and 077", FileModes},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto start = std::chrono::steady_clock::now();
    {
      Folder folder;
      row.run(folder);
    }
    std::printf("| %s | %.3f s |\n", row.name,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace
}  // namespace tovikka
