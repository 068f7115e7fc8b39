// The change path against the ways a second program, a full disk or a failing file used to
// lose or bring back acknowledged records: the window program on the scripted platform over a
// real folder, tovikka-cli as a process beside it.
#include "log/change_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/data_files.h"
#include "log/save_journal.h"
#include "platform/dialog_template.h"
#include "res/resource_ids.h"
#include "testing/fake_clock.h"
#include "testing/little_endian.h"
#include "testing/screen_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace fs = std::filesystem;
namespace {

const std::string kCli = TOVIKKA_CLI_PATH;

std::vector<std::int32_t> HostValues(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LeValues(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void PutValues(const std::string& path, const std::vector<std::int32_t>& values) {
  const std::vector<unsigned char> bytes = Le(values);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The window program on a real data folder, its files seen through a FaultFileSystem so a test
// can make one step fail; tovikka-cli works on the same folder.
struct WindowBesideCli {
  WindowBesideCli()
      : env({{"TOVIKKA_DATA_DIR", folder.path()}, {"TOVIKKA_DOCUMENTS_DIR", folder.documents()}}),
        posix(DevicePaths::FromEnvironment()),
        files(posix) {
    PutValues(folder.HostFile(kPeeTimesFile), {2, 200, 100});  // two older pees
    screen = std::make_unique<Screen>(files);
  }
  void Cli(const std::vector<std::string>& args, int expectedStatus = 0) {
    std::vector<std::string> all = {"--data-dir", folder.path()};
    all.insert(all.end(), args.begin(), args.end());
    const CliRun run = RunCli(kCli, all);
    EXPECT_EQ(run.exitStatus, expectedStatus) << run.err;
  }
  std::vector<std::int32_t> Pees() const { return HostValues(folder.HostFile(kPeeTimesFile)); }

  TempDataFolder folder;
  ScopedEnvironment env;
  PosixFileSystem posix;
  FaultFileSystem files;
  std::unique_ptr<Screen> screen;
};

// A read that fails used to empty the kind in memory, and the next save wrote that.
TEST(ChangePathTest, AFailedReadKeepsMemoryAndTheTap) {
  WindowBesideCli w;
  Screen& screen = *w.screen;
  ASSERT_EQ(screen.store().peeCount, 2);
  const std::string pees = w.folder.HostFile(kPeeTimesFile);
  fs::rename(pees, pees + ".away");
  fs::create_directory(pees);

  screen.frame.ClickButton(IDC_PEE);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  EXPECT_EQ(screen.windows.messages()[0].text,
            "Could not open " + pees + ": " + std::strerror(EISDIR) + ".");
  EXPECT_EQ(screen.store().peeCount, 3);  // the older pees and the tap's, pending

  fs::remove(pees);
  fs::rename(pees + ".away", pees);
  screen.frame.ClickButton(IDC_PEE);
  EXPECT_EQ(screen.windows.messages().size(), 1u);
  const std::vector<std::int32_t> values = w.Pees();
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[3], 200);
  EXPECT_EQ(values[4], 100);
}

// The end of a feed is measured when END is tapped, not when the breast dialog closes, also on
// files that another program could change.
TEST(ChangePathTest, AnEndOfFeedIsMeasuredAtTheTap) {
  ScopedFakeClock clock(1'700'000'000);
  WindowBesideCli w;
  Screen& screen = *w.screen;
  screen.frame.ClickButton(IDC_START_FEED);
  clock.Advance(600);
  screen.windows.QueueModal({[&](Dialog&, FakeDialogWindow&) { clock.Advance(300); },
                             ChooseRadio(IDC_BOTH_BREASTS, 2), PressButton(IDOK)});
  screen.frame.ClickButton(IDC_END_FEED);
  EXPECT_TRUE(screen.windows.messages().empty());
  EXPECT_EQ(HostValues(w.folder.HostFile(kFeedDurationsFile)), (std::vector<std::int32_t>{600}));
  EXPECT_EQ(HostValues(w.folder.HostFile(kFeedBreastsFile)), (std::vector<std::int32_t>{2}));
}

// A save that failed used to make memory win at the next change, over what tovikka-cli wrote
// meanwhile.
TEST(ChangePathTest, AFailedSaveNeverWritesOverAnotherProgramsRecord) {
  WindowBesideCli w;
  Screen& screen = *w.screen;
  w.files.FailStep(FileOperation::kWrite, 1, EPERM, kPeeTimesFile);
  screen.frame.ClickButton(IDC_PEE);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  EXPECT_EQ(w.Pees(), (std::vector<std::int32_t>{2, 200, 100}));

  w.Cli({"record", "pee"});
  const std::int32_t cliPee = w.Pees()[1];
  screen.frame.ClickButton(IDC_PEE);
  EXPECT_EQ(screen.windows.messages().size(), 1u);
  const std::vector<std::int32_t> values = w.Pees();
  ASSERT_EQ(values.size(), 6u) << "old, the failed tap, tovikka-cli's, the new tap";
  EXPECT_EQ(values[0], 5);
  EXPECT_NE(std::find(values.begin() + 1, values.end(), cliPee), values.end());
  EXPECT_EQ(values[4], 200);
  EXPECT_EQ(values[5], 100);
}

// A record on a full list whose save fails is in the log with the entry it pushed out: the next
// program rebuilds the files from the log before its own record, and nothing is lost or doubled.
TEST(ChangePathTest, ARecordOnAFullListWhoseSaveFailedMergesWithAnotherProgramsRecord) {
  ScopedFakeClock clock(1'700'000'000);
  WindowBesideCli w;
  std::vector<std::int32_t> older = {kStoreCapacity};
  for (int i = 0; i < kStoreCapacity; ++i) older.push_back(1'600'000'000 - 60 * i);
  PutValues(w.folder.HostFile(kPeeTimesFile), older);
  w.screen = std::make_unique<Screen>(w.files);
  Screen& screen = *w.screen;
  w.files.FailStep(FileOperation::kWrite, 1, ENOSPC, kPeeTimesFile);
  screen.frame.ClickButton(IDC_PEE);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  EXPECT_EQ(w.Pees(), older) << "the first write failed: no data file changed";

  w.Cli({"record", "pee"});
  const std::int32_t cliPee = w.Pees()[1];
  clock.Advance(60);
  screen.frame.ClickButton(IDC_PEE);
  EXPECT_EQ(screen.windows.messages().size(), 1u);
  const std::vector<std::int32_t> values = w.Pees();
  ASSERT_EQ(values.size(), 1u + kStoreCapacity);
  EXPECT_EQ(values[0], kStoreCapacity);
  std::vector<std::int32_t> newest(values.begin() + 1, values.begin() + 4);
  std::sort(newest.begin(), newest.end());
  EXPECT_EQ(newest, (std::vector<std::int32_t>{1'700'000'000, 1'700'000'060, cliPee}))
      << "the failed tap, tovikka-cli's record and the new tap";
  EXPECT_TRUE(std::equal(values.begin() + 4, values.end(), older.begin() + 1))
      << "then the older pees, newest first, without a gap or a copy";
}

TEST(ChangePathTest, AFailedClearAllNeverErasesWhatAnotherProgramRecordedAfterIt) {
  WindowBesideCli w;
  Screen& screen = *w.screen;
  w.files.FailStep(FileOperation::kDelete, 1, EBUSY, kPeeTimesFile);
  screen.windows.QueueModal({PressButton(IDOK)});
  screen.frame.Invoke(ID_CLEAR_ALL);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  EXPECT_EQ(w.Pees(), (std::vector<std::int32_t>{2, 200, 100}));  // the delete failed

  w.Cli({"record", "pee"});
  const std::int32_t cliPee = w.Pees()[1];
  screen.frame.ClickButton(IDC_PEE);
  EXPECT_EQ(screen.windows.messages().size(), 1u);
  const std::vector<std::int32_t> values = w.Pees();
  ASSERT_GE(values.size(), 3u);
  EXPECT_EQ(values[0], 2) << "tovikka-cli's pee and the tap's; none that the clear removed";
  EXPECT_TRUE(values[1] == cliPee || values[2] == cliPee);
}

// A change whose event cannot be appended (a full disk) touches no data file, so no duration or
// breast is ever shifted against its feed.
TEST(ChangePathTest, AChangeWhoseEventCannotBeAppendedTouchesNoDataFile) {
  TempDataFolder folder;
  auto posix = folder.NewFiles();
  FaultFileSystem files(*posix);
  auto store = NewStore(files);
  ChooseDataFolder(*store);
  for (int i = 0; i < 5; ++i) {
    RecordThroughChangePath(*store, EventKind::kFeed);
    EndFeedThroughChangePath(*store, kBreastLeft);
  }
  const std::string feeds = ReadAll(folder.HostFile(kFeedTimesFile));
  const std::string durations = ReadAll(folder.HostFile(kFeedDurationsFile));
  const std::string breasts = ReadAll(folder.HostFile(kFeedBreastsFile));
  files.FailStep(FileOperation::kWrite, 1, ENOSPC, ".tsv");  // this computer's log
  EXPECT_THROW(RecordThroughChangePath(*store, EventKind::kFeed), FileError);
  EXPECT_EQ(ReadAll(folder.HostFile(kFeedTimesFile)), feeds);
  EXPECT_EQ(ReadAll(folder.HostFile(kFeedDurationsFile)), durations);
  EXPECT_EQ(ReadAll(folder.HostFile(kFeedBreastsFile)), breasts);
  EXPECT_FALSE(folder.JournalPending());

  // The feed stays pending; the next change writes it with its own.
  RecordThroughChangePath(*store, EventKind::kFeed);
  EXPECT_EQ(LoadedStore(*posix)->feedCount, 7);
}

// The same on a real full disk: 1023 feeds fill a 12 KB file system.
TEST(ChangePathTest, ARecordOnAFullDiskFailsAndLeavesEveryFeedAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScopedTempDir tmp;
  const std::string mnt = tmp.path() + "/small";
  fs::create_directory(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=12k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  std::vector<std::int32_t> times = {1023}, durations, breasts;
  for (int i = 0; i < 1023; ++i) {
    times.push_back(1'700'000'000 - 3600 * i);
    durations.push_back(600 + i);
    breasts.push_back(i % 3);
  }
  PutValues(mnt + "/" + kFeedTimesFile, times);
  PutValues(mnt + "/" + kFeedDurationsFile, durations);
  PutValues(mnt + "/" + kFeedBreastsFile, breasts);
  const CliRun run = RunCli(kCli, {"--data-dir", mnt, "record", "feed"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
  EXPECT_EQ(HostValues(mnt + "/" + kFeedTimesFile), times);
  EXPECT_EQ(HostValues(mnt + "/" + kFeedDurationsFile), durations);
  EXPECT_EQ(HostValues(mnt + "/" + kFeedBreastsFile), breasts);
  {
    PosixFileSystem small(DevicePaths::FromEnvironment(mnt));
    auto store = NewStore(small);
    ChooseDataFolder(*store);
    EXPECT_FALSE(ReadCompleteJournal(*store).has_value());
  }
  ::umount(mnt.c_str());
}

// A lock that cannot be taken used to be swallowed, and the program ran unlocked.
TEST(ChangePathTest, ALockThatCannotBeTakenFailsEveryChange) {
  TempDataFolder folder;
  PutValues(folder.HostFile(kPeeTimesFile), {1, 100});
  const std::string outside = folder.path() + "/../outside-lock";
  fs::create_symlink(outside, folder.HostFile("tovikka.lock"));
  std::vector<pid_t> writers;
  for (int i = 0; i < 8; ++i) {
    writers.push_back(::fork());
    if (writers.back() == 0) {
      int failed = 0;
      for (int j = 0; j < 5; ++j) {
        failed += RunCli(kCli, {"--data-dir", folder.path(), "record", "pee"}).exitStatus == 1;
      }
      ::_exit(failed == 5 ? 0 : 1);
    }
  }
  for (pid_t pid : writers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a record went on unlocked";
  }
  EXPECT_EQ(HostValues(folder.HostFile(kPeeTimesFile)), (std::vector<std::int32_t>{1, 100}));
  EXPECT_FALSE(fs::exists(outside));
  const CliRun run = RunCli(kCli, {"--data-dir", folder.path(), "record", "pee"});
  EXPECT_EQ(run.err,
            "Could not lock " + folder.HostFile("tovikka.lock") + ": " + kNotRegularFile + ".\n");
  // A link in the lock file's place is no read-only folder: reading refuses it too.
  EXPECT_EQ(RunCli(kCli, {"--data-dir", folder.path(), "status"}).exitStatus, 1);
  EXPECT_FALSE(fs::exists(outside));
}

TEST(ChangePathTest, AnUnreadableLockFileFailsTheTapButKeepsIt) {
  TempDataFolder folder;
  ScopedEnvironment env(
      {{"TOVIKKA_DATA_DIR", folder.path()}, {"TOVIKKA_DOCUMENTS_DIR", folder.documents()}});
  PosixFileSystem posix(DevicePaths::FromEnvironment());
  FaultFileSystem files(posix);
  Screen screen(files);
  // As root a mode of 000 is no obstacle, so the refusal is injected; for another user the real
  // file says no.
  if (::geteuid() == 0) {
    files.FailLocks(EACCES);
  } else {
    // A new file in its place: the descriptor that the start kept open belongs to the old one.
    fs::remove(folder.HostFile("tovikka.lock"));
    std::ofstream(folder.HostFile("tovikka.lock")).put('x');
    ::chmod(folder.HostFile("tovikka.lock").c_str(), 0);
  }
  screen.frame.ClickButton(IDC_PEE);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  EXPECT_EQ(screen.windows.messages()[0].text, "Could not lock " + folder.HostFile("tovikka.lock") +
                                                   ": " + std::strerror(EACCES) + ".");
  EXPECT_TRUE(HostValues(folder.HostFile(kPeeTimesFile)).empty());
  files.ClearFaults();
  ::chmod(folder.HostFile("tovikka.lock").c_str(), 0644);
  screen.frame.ClickButton(IDC_PEE);
  EXPECT_EQ(HostValues(folder.HostFile(kPeeTimesFile))[0], 2);
}

// Another program that holds the lock and does not let go (a tovikka-cli stopped by Ctrl+Z)
// makes a change wait, say so, and give up with a message instead of waiting for ever.
TEST(ChangePathTest, AHeldLockIsWaitedForABoundedTime) {
  TempDataFolder folder;
  const int fd = ::open(folder.HostFile("tovikka.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const CliRun run = RunCli(kCli, {"--data-dir", folder.path(), "record", "pee"});
  ::close(fd);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "tovikka-cli: waiting for another program to release the data folder\n"
            "Could not lock " +
                folder.HostFile("tovikka.lock") +
                ": the data folder is in use by another program.\n");
  EXPECT_TRUE(HostValues(folder.HostFile(kPeeTimesFile)).empty());
}

// The window program waits the same bounded time, with the busy cursor, and keeps the tap.
TEST(ChangePathTest, TheWindowShowsTheBusyCursorWhileItWaitsForTheLock) {
  WindowBesideCli w;
  Screen& screen = *w.screen;
  const int fd = ::open(w.folder.HostFile("tovikka.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  screen.frame.ClickButton(IDC_PEE);
  ::close(fd);
  EXPECT_EQ(screen.windows.busyCursor(), (std::vector<bool>{true, false}));
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  EXPECT_EQ(screen.windows.messages()[0].text,
            "Could not lock " + w.folder.HostFile("tovikka.lock") +
                ": the data folder is in use by another program.");
  screen.frame.ClickButton(IDC_PEE);
  EXPECT_EQ(w.Pees()[0], 4);
}

// A reader used to hold the lock while it printed, so a reader whose output nobody took froze
// every writer.
TEST(ChangePathTest, AReaderBlockedOnItsOutputDoesNotStopAWriter) {
  TempDataFolder folder;
  std::vector<std::int32_t> pees = {kStoreCapacity};
  for (int i = 0; i < kStoreCapacity; ++i) pees.push_back(1'700'000'000 - 60 * i);
  PutValues(folder.HostFile(kPeeTimesFile), pees);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(kCli.c_str(), kCli.c_str(), "--data-dir", folder.path().c_str(), "history", "pee",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::usleep(300'000);  // the reader fills the pipe (2000 sentences are far more than it holds)
  const CliRun writer = RunCli(kCli, {"--data-dir", folder.path(), "record", "pee"});
  EXPECT_EQ(writer.exitStatus, 0) << writer.err;
  EXPECT_EQ(writer.err, "");
  std::string printed;
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), kStoreCapacity);
}

// Writes to one data file fail while `full` is set: a journal of that kind cannot be rolled
// forward.
class FullFile : public FaultFileSystem {
 public:
  FullFile(FileSystem& base, const char* name) : FaultFileSystem(base), name_(name) {}
  std::unique_ptr<BinaryFile> OpenBinary(const std::string& path, FileAccess access) override {
    if (full && access == FileAccess::kWrite && path.ends_with(name_)) {
      throw FileError(FileOperation::kOpen, path, HostPath(path), ENOSPC);
    }
    return FaultFileSystem::OpenBinary(path, access);
  }
  bool full = true;

 private:
  std::string name_;
};

// A journal that could not be rolled forward used to block every program, reading included.
TEST(ChangePathTest, AJournalThatCannotBeRolledForwardBlocksNoReadAndClearDiscardsIt) {
  for (bool spaceFreed : {true, false}) {
    SCOPED_TRACE(spaceFreed ? "space freed, then a change" : "then Clear All");
    TempDataFolder folder;
    PutValues(folder.HostFile(kPeeTimesFile), {1, 100});
    auto posix = folder.NewFiles();
    {
      auto meant = NewStore(*posix);
      ChooseDataFolder(*meant);
      meant->peeCount = 3;
      meant->peeTimes = {300, 200, 100};
      const std::vector<unsigned char> journal =
          EncodeJournal(KindFileBytes(*meant, EventKind::kPee));
      std::ofstream(folder.HostFile(kSaveJournalFile), std::ios::binary)
          .write(reinterpret_cast<const char*>(journal.data()), journal.size());
    }
    FullFile files(*posix, kPeeTimesFile);
    auto store = NewStore(files);
    ChooseDataFolder(*store);
    EXPECT_THROW(RecordThroughChangePath(*store, EventKind::kFeed), FileError);

    // Reading takes the journal's pees.
    LoadStore(*store);
    EXPECT_EQ(store->peeCount, 3);
    const CliRun status = RunCli(kCli, {"--data-dir", folder.path(), "status"});
    EXPECT_EQ(status.exitStatus, 0) << status.err;
    EXPECT_NE(status.out.find("\n3\n"), std::string::npos) << status.out;

    if (spaceFreed) {
      files.full = false;
      RecordThroughChangePath(*store, EventKind::kFeed);
      EXPECT_FALSE(folder.JournalPending());
      EXPECT_EQ(HostValues(folder.HostFile(kPeeTimesFile)),
                (std::vector<std::int32_t>{3, 300, 200, 100}));
    } else {
      // The clear discards the journal before anything else; its own save of the empty pee
      // list then meets the full file, but nothing can bring the journal's pees back.
      EXPECT_THROW(ClearAllThroughChangePath(*store), FileError);
      LoadStore(*store);
      EXPECT_EQ(store->peeCount, 0);
      files.full = false;
      LoadStore(*store);
      EXPECT_EQ(store->peeCount, 0);
      EXPECT_EQ(store->feedCount, 0);
    }
  }
}

// A journal that the folder will not let go of after a good save is reported by that save; the
// files hold the change, and the next change goes on from there.
}  // namespace
}  // namespace tovikka
