// The data folder's descriptors kept open between uses: each use must still reach the file that
// the folder holds now, and a kept lock must still keep every other process out.
#include "sys/open_file_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sys/file_error.h"
#include "sys/posix_file_system.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPees = "\\Program Files\\Tovikka\\DPees.rvk";
constexpr const char* kLock = "\\Program Files\\Tovikka\\tovikka.lock";
constexpr const char* kFolder = "\\Program Files\\Tovikka\\";
constexpr const char* kLog = "\\Program Files\\Tovikka\\seen\\own.tsv";  // in a subfolder
constexpr const char* kExport = "\\My Documents\\Tovikka.txt";

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int OpenDescriptors() {
  int count = 0;
  DIR* folder = ::opendir("/proc/self/fd");
  while (::readdir(folder) != nullptr) ++count;
  ::closedir(folder);
  return count;
}

class OpenFileCacheTest : public ::testing::Test {
 protected:
  OpenFileCacheTest()
      : data(tmp.path() + "/data"),
        files(DevicePaths({{"\\Program Files\\Tovikka\\", data, false},
                           {"\\My Documents\\", tmp.path(), false}})) {
    fs::create_directory(data);
  }

  void Write(const std::string& bytes, const char* path = kPees) {
    auto file = files.OpenBinary(path, FileAccess::kWrite);
    file->Seek(0);
    file->Write(bytes.data(), bytes.size());
    file->Close();
  }

  std::string Read(FileAccess access = FileAccess::kRead, const char* path = kPees) {
    auto file = files.OpenBinary(path, access);
    if (file == nullptr) return "(none)";
    char buffer[64];
    file->Seek(0);
    const std::size_t n = file->Read(buffer, sizeof buffer);
    file->Close();
    return std::string(buffer, n);
  }

  ScopedTempDir tmp;
  std::string data;
  PosixFileSystem files;
};

// What another program may do to a file between two taps; each use after it must see what the
// folder holds, and a write must land in the folder's file.
TEST_F(OpenFileCacheTest, AFileChangedByAnotherProgramIsTheOneUsedNext) {
  struct Row {
    const char* change;
    std::function<void(const std::string& host)> apply;
    std::string readAfter;  // of a read that may create the file
    std::string readExistingAfter;
  };
  const Row rows[] = {
      {"rewritten in place", [](const std::string& h) { WriteHostFile(h, "new!"); }, "new!",
       "new!"},
      {"another file renamed over it",
       [](const std::string& h) {
         WriteHostFile(h + ".tmp", "new!");
         fs::rename(h + ".tmp", h);
       },
       "new!", "new!"},
      {"removed", [](const std::string& h) { fs::remove(h); }, "", "(none)"},
      {"the folder removed and made again",
       [](const std::string& h) {
         const fs::path folder = fs::path(h).parent_path();
         fs::remove_all(folder);
         fs::create_directory(folder);
         WriteHostFile(h, "new!");
       },
       "new!", "new!"},
      // Once more after the folder was made again, which the first watch no longer sees.
      {"renamed over in the new folder",
       [](const std::string& h) {
         WriteHostFile(h + ".tmp", "new!");
         fs::rename(h + ".tmp", h);
       },
       "new!", "new!"},
  };
  // Each use alone, and each under the folder's lock, as the change path uses them; a file of
  // the data folder and one of its subfolder.
  struct File {
    const char* path;
    std::string host;
  };
  for (const File& file : {File{kPees, data + "/DPees.rvk"}, File{kLog, data + "/seen/own.tsv"}}) {
    for (bool locked : {false, true}) {
      auto under = [&](const std::function<void()>& use) {
        std::unique_ptr<FileLock> lock;
        if (locked) lock = files.Lock(kLock, LockMode::kExclusive);
        use();
      };
      for (const Row& row : rows) {
        SCOPED_TRACE(file.host + ": " + row.change + (locked ? ", locked" : ""));
        fs::create_directories(data + "/seen");
        fs::remove(file.host);
        under([&] { Write("old!", file.path); });
        under([&] { EXPECT_EQ(Read(FileAccess::kRead, file.path), "old!"); });
        row.apply(file.host);
        under(
            [&] { EXPECT_EQ(Read(FileAccess::kReadExisting, file.path), row.readExistingAfter); });
        under([&] { EXPECT_EQ(Read(FileAccess::kRead, file.path), row.readAfter); });
        under([&] { Write("XY", file.path); });
        EXPECT_EQ(ReadHostFile(file.host).substr(0, 2), "XY");
      }
    }
  }
}

// A FIFO or a link put where a kept file was is refused as at any open, and nothing waits.
TEST_F(OpenFileCacheTest, AFileReplacedByAnotherTypeIsRefused) {
  const std::string host = data + "/DPees.rvk";
  const std::string outside = tmp.path() + "/outside";
  WriteHostFile(outside, "keep");
  for (const char* type : {"fifo", "link"}) {
    SCOPED_TRACE(type);
    fs::remove(host);
    Write("old!");
    fs::remove(host);
    if (std::string(type) == "fifo") {
      ASSERT_EQ(::mkfifo(host.c_str(), 0644), 0);
    } else {
      fs::create_symlink(outside, host);
    }
    for (FileAccess access : {FileAccess::kRead, FileAccess::kWrite}) {
      try {
        files.OpenBinary(kPees, access);
        ADD_FAILURE() << "opened";
      } catch (const FileError& error) {
        EXPECT_NE(error.Message().find(kNotRegularFile), std::string::npos) << error.Message();
      }
    }
  }
  EXPECT_EQ(ReadHostFile(outside), "keep");
}

// A read-only descriptor kept from a read is not the one a write gets.
TEST_F(OpenFileCacheTest, AWriteAfterAReadLandsInTheFile) {
  WriteHostFile(data + "/DPees.rvk", "old!");
  EXPECT_EQ(Read(), "old!");
  Write("new!");
  EXPECT_EQ(ReadHostFile(data + "/DPees.rvk"), "new!");
  EXPECT_EQ(Read(), "new!");
}

TEST_F(OpenFileCacheTest, DescriptorsStayFewAndCloseWithTheFileSystem) {
  const int before = OpenDescriptors();
  {
    PosixFileSystem other(DevicePaths(
        {{"\\Program Files\\Tovikka\\", data, false}, {"\\My Documents\\", tmp.path(), false}}));
    for (int i = 0; i < 50; ++i) {
      other.Lock(kLock, LockMode::kExclusive);
      auto file = other.OpenBinary(kPees, FileAccess::kWrite);
      file->Write("x", 1);
      file->Close();
      other.OpenBinary(kPees, FileAccess::kRead)->Close();
      auto text = other.OpenText(kExport);  // outside the data folder: closed each time
      text->Close();
    }
    // The lock file's, DPees.rvk's, the watch's and the watched folder's own.
    EXPECT_EQ(OpenDescriptors(), before + 4);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A file is kept once, whatever device path reaches it and however often its path was mapped
// anew: every way of naming it uses the one kept descriptor, and sees what the others wrote.
TEST_F(OpenFileCacheTest, EveryNameOfAFileSharesItsKeptDescriptor) {
  struct Row {
    const char* change;
    std::function<void(PosixFileSystem&)> between;  // done between two rounds of opens
    const char* otherName;                          // the path the second open of a round uses
  };
  const Row rows[] = {
      {"the folder spelled in another case", [](PosixFileSystem&) {},
       "\\program files\\TOVIKKA\\DPees.rvk"},
      {"many other paths mapped since",
       [](PosixFileSystem& fs) {
         for (int i = 0; i < 300; ++i) {
           fs.OpenBinary("\\Program Files\\Tovikka\\missing" + std::to_string(i) + ".rvk",
                         FileAccess::kReadExisting);
         }
       },
       kPees},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    PosixFileSystem fs(DevicePaths({{"\\Program Files\\Tovikka\\", data, false}}));
    const int before = OpenDescriptors();
    for (int round = 0; round < 5; ++round) {
      fs.Lock(kLock, LockMode::kExclusive);
      const std::string bytes = "round" + std::to_string(round);
      auto file = fs.OpenBinary(kPees, FileAccess::kWrite);
      file->Write(bytes.data(), bytes.size());
      file->Close();
      row.between(fs);
      auto other = fs.OpenBinary(row.otherName, FileAccess::kRead);
      char read[16] = {};
      EXPECT_EQ(other->Read(read, sizeof read), bytes.size());
      other->Close();
      EXPECT_EQ(std::string(read), bytes);
    }
    // The lock file's, DPees.rvk's, the watch's and the watched folder's own.
    EXPECT_EQ(OpenDescriptors(), before + 4);
  }
}

// Whether another process can take the lock file at `host` now (or lock the folder at `host`,
// opened with O_RDONLY | O_DIRECTORY).
bool AnotherProcessCanLock(const std::string& host, int openFlags = O_RDWR) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(host.c_str(), openFlags);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(OpenFileCacheTest, AKeptLockStillKeepsOtherProcessesOut) {
  const std::string host = data + "/tovikka.lock";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      const auto lock = files.Lock(kLock, LockMode::kExclusive);
      EXPECT_FALSE(AnotherProcessCanLock(host));
    }
    EXPECT_TRUE(AnotherProcessCanLock(host));
    if (round == 1) {
      // Removed and made again (a cleaning tool, a restore): the new file is the lock.
      fs::remove(host);
      WriteHostFile(host, "");
    }
  }
}

bool AnotherProcessCanLockFolder(const std::string& folder) {
  return AnotherProcessCanLock(folder, O_RDONLY | O_DIRECTORY);
}

// A program that taps again and again keeps the lock file and the folder open and lets the
// folder's watch vouch for them; whatever another program did to them between two locks, the
// next lock must keep out a program that opens the paths afresh.
TEST_F(OpenFileCacheTest, AKeptLockExcludesAfterTheFolderOrItsLockFileWasReplaced) {
  const std::string host = data + "/tovikka.lock";
  struct Row {
    const char* change;
    std::function<void()> apply;
  };
  const Row rows[] = {
      {"nothing", [] {}},
      {"the lock file renamed over",
       [&] {
         WriteHostFile(host + ".new", "");
         fs::rename(host + ".new", host);
       }},
      {"the lock file removed", [&] { fs::remove(host); }},
      {"the lock file renamed away and another one made",
       [&] {
         fs::rename(host, host + ".old");
         WriteHostFile(host, "");
       }},
      {"the folder removed and made again",
       [&] {
         fs::remove_all(data);
         fs::create_directory(data);
       }},
      {"the folder renamed away and another one made",
       [&] {
         fs::rename(data, data + ".old");
         fs::create_directory(data);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    for (int i = 0; i < 4; ++i) files.Lock(kLock, LockMode::kExclusive);  // watched from now on
    row.apply();
    for (int round = 0; round < 2; ++round) {
      const auto lock = files.Lock(kLock, LockMode::kExclusive);
      EXPECT_FALSE(AnotherProcessCanLock(host));
      EXPECT_FALSE(AnotherProcessCanLockFolder(data));
    }
    EXPECT_TRUE(AnotherProcessCanLock(host));
    EXPECT_TRUE(AnotherProcessCanLockFolder(data));
    fs::remove_all(data + ".old");
  }
}

// A data folder reached through a link: the link's parent tells when the link is replaced, and
// the kept folder's link count when the folder it leads to is removed (its parent is not the
// link's). Either way the next lock must keep out a program that opens the paths afresh.
TEST_F(OpenFileCacheTest, AKeptLockExcludesAfterAFolderReachedThroughALinkWasReplaced) {
  const std::string link = tmp.path() + "/link";
  const std::string target = tmp.path() + "/target";
  const std::string host = link + "/tovikka.lock";
  struct Row {
    const char* change;
    std::function<void()> apply;
  };
  const Row rows[] = {
      {"nothing", [] {}},
      {"the folder it leads to removed and made again",
       [&] {
         fs::remove_all(target);
         fs::create_directory(target);
       }},
      {"the link made to lead to another folder",
       [&] {
         fs::create_directory(target + ".other");
         fs::create_directory_symlink(target + ".other", link + ".new");
         fs::rename(link + ".new", link);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    fs::remove(link);
    fs::remove_all(target + ".other");
    fs::create_directories(target);
    fs::create_directory_symlink(target, link);
    PosixFileSystem linked(DevicePaths({{"\\Program Files\\Tovikka\\", link, false}}));
    for (int i = 0; i < 4; ++i) linked.Lock(kLock, LockMode::kExclusive);  // watched from now on
    row.apply();
    for (int round = 0; round < 2; ++round) {
      const auto lock = linked.Lock(kLock, LockMode::kExclusive);
      EXPECT_FALSE(AnotherProcessCanLock(host));
      EXPECT_FALSE(AnotherProcessCanLockFolder(link));
    }
    EXPECT_TRUE(AnotherProcessCanLock(host));
    EXPECT_TRUE(AnotherProcessCanLockFolder(link));
  }
}

int InotifyDescriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") ++count;
  }
  return count;
}

// A watch of a subfolder (the published event logs') shares the open-file cache's watch once
// the cache watches the data folder, and then reports what a watch of its own reports: the
// names made, removed, renamed or written (once their writer closed them: this program appends
// to its own log there on every tap and keeps it open), and its end when the subfolder or the
// data folder goes. Without the cache's watch it is a watch of its own.
TEST_F(OpenFileCacheTest, AWatchOfASubfolderTellsWhatAWatchOfItsOwnWould) {
  const std::string events = data + "/events";
  using Names = std::optional<std::set<std::string>>;
  int keptOpen = -1;  // a writer's descriptor, closed after its row
  struct Row {
    const char* change;
    std::function<void()> apply;
    Names told;
  };
  const Row rows[] = {
      {"nothing", [] {}, std::set<std::string>{}},
      {"a file made", [&] { WriteHostFile(events + "/b.tsv", "b"); },
       std::set<std::string>{"b.tsv"}},
      {"a file written in place", [&] { WriteHostFile(events + "/a.tsv", "more"); },
       std::set<std::string>{"a.tsv"}},
      {"a file appended to by a writer that keeps it open",
       [&] {
         keptOpen = ::open((events + "/a.tsv").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         ASSERT_EQ(::write(keptOpen, "more", 4), 4);
       },
       std::set<std::string>{}},
      {"a file renamed over another",
       [&] {
         WriteHostFile(events + "/.tmp", "new");
         fs::rename(events + "/.tmp", events + "/a.tsv");
       },
       std::set<std::string>{".tmp", "a.tsv"}},
      {"a file removed", [&] { fs::remove(events + "/a.tsv"); }, std::set<std::string>{"a.tsv"}},
      {"its mode changed", [&] { fs::permissions(events + "/a.tsv", fs::perms::owner_read); },
       std::set<std::string>{}},
      {"a file of the data folder made", [&] { WriteHostFile(data + "/other", "x"); },
       std::set<std::string>{}},
      {"the subfolder removed", [&] { fs::remove_all(events); }, std::nullopt},
      {"the subfolder renamed away", [&] { fs::rename(events, data + "/gone"); }, std::nullopt},
      {"the data folder removed", [&] { fs::remove_all(data); }, std::nullopt},
  };
  for (bool shared : {false, true}) {
    for (bool locked : {false, true}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.change) + (shared ? ", shared" : ", its own") +
                     (locked ? ", locked" : ""));
        fs::remove_all(data);
        fs::create_directories(events);
        WriteHostFile(events + "/a.tsv", "a");
        PosixFileSystem fresh(DevicePaths({{"\\Program Files\\Tovikka\\", data, false}}));
        if (shared) {
          for (int i = 0; i < 4; ++i) fresh.Lock(kLock, LockMode::kExclusive);
        }
        const std::unique_ptr<FolderWatch> watch =
            fresh.WatchFolder("\\Program Files\\Tovikka\\events\\");
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(InotifyDescriptors(), 1);
        ASSERT_EQ(watch->Changes(), std::vector<std::string>{});
        row.apply();
        std::unique_ptr<FileLock> lock;
        if (locked && fs::exists(data)) lock = fresh.Lock(kLock, LockMode::kExclusive);
        Names told;
        if (const auto changes = watch->Changes()) told.emplace(changes->begin(), changes->end());
        // Removing the lock file's folder is seen by the shared watch when the lock is taken.
        EXPECT_EQ(told, row.told);
        if (told) {
          EXPECT_EQ(watch->Changes(), std::vector<std::string>{});  // told once
        }
        if (keptOpen >= 0) {
          lock.reset();  // a read in the next hold, or unlocked, sees what came after
          ::close(std::exchange(keptOpen, -1));
          if (const auto changes = watch->Changes()) {
            EXPECT_EQ(*changes, std::vector<std::string>{"a.tsv"});  // told once it is closed
          }
        }
      }
    }
  }
}

// The identity of a file, which tells a file renamed over ours from one written in place, is
// vouched for by the watch between looks: it must still be that of the file there now, after a
// change by another program and after one of this program's own in the same lock hold.
TEST_F(OpenFileCacheTest, AFileIdentityIsThatOfTheFileThereNow) {
  const std::string host = data + "/DPees.rvk";
  auto identityNow = [&] {
    PosixFileSystem fresh(DevicePaths({{"\\Program Files\\Tovikka\\", data, false}}));
    return fresh.FileIdentity(kPees);  // a file system without a watch looks at the path
  };
  struct Row {
    const char* change;
    bool changesIdentity;
    std::function<void()> apply;
  };
  const Row rows[] = {
      {"rewritten in place", false, [&] { WriteHostFile(host, "new!"); }},
      {"written through this file system", false, [&] { Write("new!"); }},
      {"another file renamed over it", true,
       [&] {
         WriteHostFile(host + ".tmp", "new!");
         fs::rename(host + ".tmp", host);
       }},
      {"removed", true, [&] { fs::remove(host); }},
      {"removed and made again under one lock by this file system", true,
       [&] {
         const auto lock = files.Lock(kLock, LockMode::kExclusive);
         EXPECT_NE(files.FileIdentity(kPees), 0u);
         files.Delete(kPees);
         EXPECT_EQ(files.FileIdentity(kPees), 0u);
         Write("new!");
         EXPECT_EQ(files.FileIdentity(kPees), identityNow());
       }},
      {"renamed over by this file system under one lock", true,
       [&] {
         const auto lock = files.Lock(kLock, LockMode::kExclusive);
         const std::uint64_t epoch = files.NamesEpoch(kFolder);
         EXPECT_NE(files.FileIdentity(kPees), 0u);
         auto stream = files.OpenReplacing(kPees);
         stream->Write("new!", 4);
         stream->Close();
         EXPECT_NE(files.NamesEpoch(kFolder), epoch);
         EXPECT_EQ(files.FileIdentity(kPees), identityNow());
       }},
  };
  for (bool locked : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.change) + (locked ? ", locked" : ""));
      fs::remove(host);
      Write("old!");
      for (int i = 0; i < 4; ++i) files.Lock(kLock, LockMode::kExclusive);  // watched
      const std::uint64_t before = files.FileIdentity(kPees);
      ASSERT_EQ(before, identityNow());
      // The number that vouches for every identity given while it stays.
      const std::uint64_t epoch = files.NamesEpoch(kFolder);
      ASSERT_NE(epoch, 0u);
      row.apply();
      std::unique_ptr<FileLock> lock;
      if (locked) lock = files.Lock(kLock, LockMode::kExclusive);
      EXPECT_EQ(files.FileIdentity(kPees), identityNow());
      EXPECT_EQ(files.FileIdentity(kPees) != before, row.changesIdentity);
      EXPECT_EQ(files.NamesEpoch(kFolder) != epoch, row.changesIdentity);
    }
  }
}

// Within one lock hold, each file this program makes, removes or renames moves the number at
// once: identities kept under the old one would name files that are gone.
TEST_F(OpenFileCacheTest, ThisProgramsOwnNameChangesMoveTheNamesEpochInOneHold) {
  const std::string other = "\\Program Files\\Tovikka\\DFeed.rvk";
  struct Row {
    const char* change;
    std::function<void()> apply;
  };
  const Row rows[] = {
      {"a file made", [&] { Write("new!", other.c_str()); }},
      {"a file deleted", [&] { files.Delete(kPees); }},
      {"a file renamed over another",
       [&] {
         auto stream = files.OpenReplacing(kPees);
         stream->Write("new!", 4);
         stream->Close();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    files.Delete(other);
    Write("old!");
    for (int i = 0; i < 4; ++i) files.Lock(kLock, LockMode::kExclusive);  // watched
    const auto lock = files.Lock(kLock, LockMode::kExclusive);
    const std::uint64_t epoch = files.NamesEpoch(kFolder);
    ASSERT_NE(epoch, 0u);
    Write("same");  // in place: no name changes
    EXPECT_EQ(files.NamesEpoch(kFolder), epoch);
    row.apply();
    const std::uint64_t after = files.NamesEpoch(kFolder);
    EXPECT_NE(after, epoch);
    EXPECT_NE(after, 0u);
  }
}

// A watch that ends (its folder moved away, another put in its place) vouches for nothing: the
// number is 0 until a new watch, and never one given before.
TEST_F(OpenFileCacheTest, ALostWatchEndsTheNamesEpoch) {
  Write("old!");
  for (int i = 0; i < 4; ++i) files.Lock(kLock, LockMode::kExclusive);  // watched
  const std::uint64_t epoch = files.NamesEpoch(kFolder);
  ASSERT_NE(epoch, 0u);
  EXPECT_NE(files.NamesEpoch("\\My Documents\\"), epoch);  // not the watched folder
  EXPECT_EQ(files.NamesEpoch("\\My Documents\\"), 0u);
  fs::rename(data, data + ".away");
  fs::create_directory(data);
  WriteHostFile(data + "/DPees.rvk", "new!");
  EXPECT_EQ(files.NamesEpoch(kFolder), 0u);
  for (int i = 0; i < 4; ++i) files.Lock(kLock, LockMode::kExclusive);  // watched again
  Read();
  EXPECT_NE(files.NamesEpoch(kFolder), epoch);
  PosixFileSystem fresh(DevicePaths({{"\\Program Files\\Tovikka\\", data, false}}));
  EXPECT_EQ(files.FileIdentity(kPees), fresh.FileIdentity(kPees));
}

// A child that fork made shares its parent's open files and their locks: a kept lock file used
// in both would let the two change the folder at once.
TEST_F(OpenFileCacheTest, AChildOfForkTakesALockOfItsOwn) {
  files.Lock(kLock, LockMode::kExclusive);  // now kept, unlocked
  int hold[2], release[2];
  ASSERT_EQ(::pipe(hold), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const auto lock = files.Lock(kLock, LockMode::kExclusive);
    char go = 1;
    if (::write(hold[1], &go, 1) != 1 || ::read(release[0], &go, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char held;
  ASSERT_EQ(::read(hold[0], &held, 1), 1);
  // The parent must wait for the child: it is told so after a second, and then lets the child go.
  bool waited = false;
  SetLockWaitNotice([&](bool waiting) {
    if (!waiting || waited) return;
    waited = true;
    char go = 1;
    EXPECT_EQ(::write(release[1], &go, 1), 1);
  });
  files.Lock(kLock, LockMode::kExclusive);
  SetLockWaitNotice(nullptr);
  if (!waited) {
    char go = 1;
    EXPECT_EQ(::write(release[1], &go, 1), 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(waited) << "the parent took the lock that its child held";
  for (int fd : {hold[0], hold[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
}  // namespace tovikka
