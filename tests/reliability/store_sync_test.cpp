// Two programs on one data folder: the folder's lock, the content stamps and the reload of a kind
// that the other program changed.
#include "log/store_sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "log/data_files.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1'700'000'000;

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Two feeds, three pees, one poop, saved by a first program.
void WriteStartingFolder(const TempDataFolder& folder) {
  ScopedFakeClock clock(kT0);
  auto files = folder.NewFiles();
  auto store = LoadedStore(*files);
  for (int i = 0; i < 2; ++i, clock.Advance(600)) store->RecordFeedNow();
  for (int i = 0; i < 3; ++i, clock.Advance(60)) store->RecordPeeNow();
  store->RecordPoopNow();
}

TEST(StoreSyncTest, AKindIsReloadedExactlyWhenAnotherProgramChangedIt) {
  struct Case {
    const char* change;
    std::function<void(EventStore&)> run;
    bool feed, pee, poop;  // the kinds that change
  };
  const Case cases[] = {
      {"record feed", [](EventStore& s) { s.RecordFeedNow(); }, true, false, false},
      {"record pee", [](EventStore& s) { s.RecordPeeNow(); }, false, true, false},
      {"end feed", [](EventStore& s) { EndFeedWith(s, kBreastLeft); }, true, false, false},
      {"delete poop 0", [](EventStore& s) { s.RemovePoopAt(0); }, false, false, true},
      {"delete nothing", [](EventStore& s) { s.RemovePeeAt(9); }, false, false, false},
      {"clear all", [](EventStore& s) { ClearAllData(s); }, true, true, true},
      {"save unchanged", [](EventStore& s) { SavePees(s); }, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TempDataFolder folder;
    WriteStartingFolder(folder);
    auto filesA = folder.NewFiles();
    auto filesB = folder.NewFiles();
    auto window = LoadedStore(*filesA);
    {
      ScopedFakeClock clock(kT0 + 7200);
      auto cli = LoadedStore(*filesB);
      c.run(*cli);
    }
    const bool changed[] = {c.feed, c.pee, c.poop};
    auto onDisk = LoadedStore(*filesB);
    for (EventKind kind : kAllKinds) {
      SCOPED_TRACE(KindName(kind));
      const EntryId newestBefore = ListOf(*window, kind).ids[0];
      EXPECT_EQ(RefreshKind(*window, kind), changed[static_cast<int>(kind)]);
      EXPECT_EQ(EntriesOf(*window, kind), EntriesOf(*onDisk, kind));
      EXPECT_FALSE(RefreshKind(*window, kind));  // now in step
      // A kind left alone keeps its entries' ids, so an undo still finds its entry.
      if (!changed[static_cast<int>(kind)]) {
        EXPECT_EQ(ListOf(*window, kind).ids[0], newestBefore);
      }
    }
  }
}

TEST(StoreSyncTest, ItsOwnSavesDoNotMakeAProgramReload) {
  ScopedFakeClock clock(kT0);
  TempDataFolder folder;
  WriteStartingFolder(folder);
  auto files = folder.NewFiles();
  auto window = LoadedStore(*files);
  window->RecordPeeNow();
  EndFeedWith(*window, kBreastRight);
  window->RemovePoopAt(0);
  const EntryId newestPee = window->peeIds[0];
  for (EventKind kind : kAllKinds) EXPECT_FALSE(RefreshKind(*window, kind)) << KindName(kind);
  EXPECT_EQ(window->peeIds[0], newestPee);
}

// When its own save did not complete, a program's memory holds what the files lack: it is not
// replaced by the files, and the next save writes the kind completely.
TEST(StoreSyncTest, AKindWhoseSaveFailedKeepsItsMemoryUntilTheNextSave) {
  ScopedFakeClock clock(kT0 + 3600);
  TempDataFolder folder;
  WriteStartingFolder(folder);
  auto posix = folder.NewFiles();
  SharedFaultFileSystem faulty(*posix);
  auto window = LoadedStore(faulty);
  faulty.FailStep(FileOperation::kWrite, 1, ENOSPC, kPeeTimesFile);
  EXPECT_THROW(window->RecordPeeNow(), FileError);
  ASSERT_EQ(window->peeCount, 4);
  EXPECT_TRUE(window->FilesState(EventKind::kPee).unsaved);

  auto other = folder.NewFiles();
  LoadedStore(*other)->RemovePeeAt(2);  // another program changes the pees meanwhile

  EXPECT_FALSE(RefreshKind(*window, EventKind::kPee));
  EXPECT_EQ(window->peeCount, 4);
  window->RecordPeeNow();
  EXPECT_EQ(EntriesOf(*LoadedStore(*other), EventKind::kPee), EntriesOf(*window, EventKind::kPee));
  EXPECT_FALSE(window->FilesState(EventKind::kPee).unsaved);
}

// A load that failed for one kind leaves that kind empty in memory. Before the next change the
// kind is read again, so the change is made to the stored list, not to an empty one that would
// then be saved over it.
TEST(StoreSyncTest, AKindThatFailedToLoadIsReadBeforeItIsChanged) {
  ScopedFakeClock clock(kT0 + 3600);
  TempDataFolder folder;
  WriteStartingFolder(folder);
  auto posix = folder.NewFiles();
  SharedFaultFileSystem faulty(*posix);
  auto window = NewStore(faulty);
  faulty.FailStep(FileOperation::kRead, 1, EIO, kPeeTimesFile);
  EXPECT_THROW(LoadAll(*window), FileError);
  ASSERT_EQ(window->peeCount, 0);

  EXPECT_TRUE(RefreshKind(*window, EventKind::kPee));
  window->RecordPeeNow();
  EXPECT_EQ(LoadedStore(*posix)->peeCount, 4);
}

TEST(StoreSyncTest, TheLockKeepsASecondHolderOutUntilTheFirstLetsGo) {
  TempDataFolder folder;
  auto files = folder.NewFiles();
  auto store = NewStore(*files);
  // Whether another process could take the lock file's flock right now, without waiting.
  auto otherCanLock = [&] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(folder.HostFile(kLockFile).c_str(), O_RDWR);
      ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  {
    const DataFolderLock lock(*store);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(otherCanLock());
  }
  EXPECT_TRUE(otherCanLock());
}

// No lock is to be had in a folder that does not exist; the load then reports that folder as
// it always did.
TEST(StoreSyncTest, AMissingFolderGivesNoLockAndTheLoadReportsIt) {
  TempDataFolder folder;
  PosixFileSystem files(
      DevicePaths({{"\\Program Files\\Tovikka\\", folder.path() + "/typo", false}}));
  auto store = NewStore(files);
  const DataFolderLock lock(*store);
  EXPECT_FALSE(lock.held());
  try {
    LoadAll(*store);
    ADD_FAILURE() << "the load did not fail";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kOpen);
    EXPECT_EQ(e.hostPath(), folder.path() + "/typo/DFeed.rvk");
    EXPECT_EQ(e.errorNumber(), ENOENT);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/typo"));
}

TEST(StoreSyncTest, AStampChangesWithTheContentOnly) {
  TempDataFolder folder;
  auto files = folder.NewFiles();
  const std::string device = std::string(kFallbackDataFolder) + "x.rvk";
  const std::string host = folder.HostFile("x.rvk");
  auto stamp = [&] { return *files->Stamp(device); };

  EXPECT_FALSE(stamp().exists);
  WriteHostFile(host, "");
  const FileStamp empty = stamp();
  EXPECT_TRUE(empty.exists);
  EXPECT_EQ(empty.size, 0u);
  WriteHostFile(host, "abcd");
  const FileStamp abcd = stamp();
  WriteHostFile(host, "abcd");
  EXPECT_EQ(stamp(), abcd);  // written again, same bytes
  WriteHostFile(host, "abce");
  EXPECT_NE(stamp(), abcd);  // same size, one byte changed
  std::filesystem::remove(host);
  std::filesystem::create_directory(host);  // cannot be read: matches nothing real
  EXPECT_NE(stamp(), empty);
  EXPECT_NE(stamp(), FileStamp{});
  std::filesystem::remove(host);
  std::filesystem::create_symlink("/dev/zero", host);  // endless: not read at all
  EXPECT_TRUE(stamp().exists);
  // A path outside the mount table has no stamp of any real file either.
  EXPECT_NE(*files->Stamp("\\Elsewhere\\x.rvk"), FileStamp{});
}

}  // namespace
}  // namespace tovikka
