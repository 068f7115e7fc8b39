#include "sys/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "testing/fault_file_system.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Expected(const char* verb, const std::string& shown, int error) {
  return std::string("Could not ") + verb + " " + shown + ": " + std::strerror(error) + ".";
}

// The data folder is named explicitly and exists; the documents folder is a default one that
// does not exist yet; "\Dev\" reaches the host's device files (a mount that allows them).
class PosixFileSystemTest : public ::testing::Test {
 protected:
  PosixFileSystemTest()
      : data(tmp.path() + "/data"),
        docs(tmp.path() + "/docs"),
        files(DevicePaths({{"\\Program Files\\Tovikka\\", data, false},
                           {"\\My Documents\\", docs, true},
                           {"\\Dev\\", "/dev", false, PathRule::kAnyFile}})) {
    fs::create_directory(data);
  }

  ScopedTempDir tmp;
  std::string data;
  std::string docs;
  PosixFileSystem files;
};

TEST_F(PosixFileSystemTest, OpenCreatesAFileAndNeverTruncatesIt) {
  const std::string device = "\\Program Files\\Tovikka\\DPees.rvk";
  const std::string host = data + "/DPees.rvk";
  EXPECT_EQ(files.HostPath(device), host);

  auto file = files.OpenBinary(device, FileAccess::kWrite);
  ASSERT_TRUE(fs::exists(host));
  file->Seek(0);
  file->Write("abcdefgh", 8);
  file->Close();

  file = files.OpenBinary(device, FileAccess::kWrite);
  file->Seek(2);
  file->Write("XY", 2);
  file->Close();
  EXPECT_EQ(ReadHostFile(host), "abXYefgh");  // rewritten in place, never shortened

  file = files.OpenBinary(device, FileAccess::kRead);
  char buffer[16] = {};
  file->Seek(0);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 8u);  // a short read is no error
  EXPECT_EQ(std::string(buffer, 8), "abXYefgh");
  file->Seek(6);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "gh");
  file->Seek(100);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
  file->Close();
  EXPECT_EQ(ReadHostFile(host), "abXYefgh");  // reading leaves the bytes alone

  // Opening for reading creates a missing file, empty.
  auto missing = files.OpenBinary("\\Program Files\\Tovikka\\DPoop.rvk", FileAccess::kRead);
  missing->Close();
  EXPECT_TRUE(fs::exists(data + "/DPoop.rvk"));
  EXPECT_EQ(fs::file_size(data + "/DPoop.rvk"), 0u);
}

TEST_F(PosixFileSystemTest, OnlyDefaultFoldersAreCreatedWhenMissing) {
  // A default folder and the folders below it are made on first use.
  auto file = files.OpenBinary("\\My Documents\\sub\\deeper\\a.bin", FileAccess::kWrite);
  file->Close();
  EXPECT_TRUE(fs::is_regular_file(docs + "/sub/deeper/a.bin"));

  // A folder named explicitly is never made: the first file opened in it fails.
  const std::string typo = tmp.path() + "/typo";
  PosixFileSystem named(DevicePaths({{"\\Program Files\\Tovikka\\", typo, false}}));
  for (FileAccess access : {FileAccess::kRead, FileAccess::kWrite}) {
    try {
      named.OpenBinary("\\Program Files\\Tovikka\\DFeed.rvk", access);
      ADD_FAILURE() << "opened a file in a missing folder";
    } catch (const FileError& e) {
      EXPECT_EQ(e.operation(), FileOperation::kOpen);
      EXPECT_EQ(e.devicePath(), "\\Program Files\\Tovikka\\DFeed.rvk");
      EXPECT_EQ(e.hostPath(), typo + "/DFeed.rvk");
      EXPECT_EQ(e.errorNumber(), ENOENT);
      EXPECT_EQ(e.Message(), Expected("open", typo + "/DFeed.rvk", ENOENT));
    }
  }
  EXPECT_THROW(named.OpenText("\\Program Files\\Tovikka\\x.txt"), FileError);
  EXPECT_FALSE(fs::exists(typo));
}

// The same rule through the environment: a typo in TOVIKKA_DATA_DIR stops the first load, while
// the XDG default is made and filled with the five empty files.
TEST_F(PosixFileSystemTest, FirstLoadCreatesTheDefaultDataFolderOnly) {
  {
    ScopedEnvironment env({{"TOVIKKA_DATA_DIR", tmp.path() + "/typo"}});
    PosixFileSystem real(DevicePaths::FromEnvironment());
    EventStore store(real);
    ChooseDataFolder(store);
    EXPECT_THROW(LoadAll(store), FileError);
    EXPECT_FALSE(fs::exists(tmp.path() + "/typo"));
  }
  {
    ScopedEnvironment env(
        {{"TOVIKKA_DATA_DIR", std::nullopt}, {"XDG_DATA_HOME", tmp.path() + "/xdg"}});
    PosixFileSystem real(DevicePaths::FromEnvironment());
    EventStore store(real);
    ChooseDataFolder(store);
    LoadAll(store);
    for (const char* name :
         {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
      const std::string host = tmp.path() + "/xdg/tovikka/" + name;
      ASSERT_TRUE(fs::is_regular_file(host)) << host;
      EXPECT_EQ(fs::file_size(host), 0u) << host;
    }
    RecordThroughChangePath(store, EventKind::kPee);
    EXPECT_EQ(fs::file_size(tmp.path() + "/xdg/tovikka/DPees.rvk"), 8u);
  }
}

TEST_F(PosixFileSystemTest, FailuresCarryTheOperationThePathsAndTheReason) {
  fs::create_directory(data + "/folder");
  WriteHostFile(data + "/plain", "x");
  struct Case {
    const char* device;
    FileAccess access;
    const char* host;  // below the data folder; nullptr: no host path
    int error;
  };
  const Case cases[] = {
      {"\\Temp\\DPees.rvk", FileAccess::kWrite, nullptr, ENOENT},
      {"\\Program Files\\Tovikka\\..\\DPees.rvk", FileAccess::kRead, nullptr, ENOENT},
      {"\\Program Files\\Tovikka\\folder", FileAccess::kWrite, "/folder", EISDIR},
      {"\\Program Files\\Tovikka\\plain\\DPees.rvk", FileAccess::kRead, "/plain/DPees.rvk",
       ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    try {
      files.OpenBinary(c.device, c.access);
      ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
      const std::string host = c.host ? data + c.host : "";
      EXPECT_EQ(e.operation(), FileOperation::kOpen);
      EXPECT_EQ(e.devicePath(), c.device);
      EXPECT_EQ(e.hostPath(), host);
      EXPECT_EQ(e.errorNumber(), c.error);
      // The message names the host path the user can act on, else the device path.
      EXPECT_EQ(e.Message(), Expected("open", c.host ? host : c.device, c.error));
    }
  }
}

TEST_F(PosixFileSystemTest, AWriteToAFullDeviceFails) {
  auto file = files.OpenBinary("\\Dev\\full", FileAccess::kWrite);
  try {
    file->Write("abcd", 4);
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kWrite);
    EXPECT_EQ(e.hostPath(), "/dev/full");
    EXPECT_EQ(e.errorNumber(), ENOSPC);
    EXPECT_EQ(e.Message(), "Could not write /dev/full: No space left on device.");
  }

  // A text stream buffers: the failure shows when it is closed, never as success.
  auto text = files.OpenText("\\Dev\\full");
  text->Write("hello\n", 6);
  try {
    text->Close();
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kClose);
    EXPECT_EQ(e.errorNumber(), ENOSPC);
  }
}

// An open file names its paths in its failures however many paths the file system mapped since
// it was opened.
TEST_F(PosixFileSystemTest, AFailureNamesTheFilesPathsAfterManyOthersWereMapped) {
  auto file = files.OpenBinary("\\DEV\\full", FileAccess::kWrite);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(files.FileIdentity("\\Program Files\\Tovikka\\" + std::to_string(i)), 0u);
  }
  try {
    file->Write("abcd", 4);
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.devicePath(), "\\DEV\\full");
    EXPECT_EQ(e.hostPath(), "/dev/full");
    EXPECT_EQ(e.errorNumber(), ENOSPC);
  }
}

TEST_F(PosixFileSystemTest, AReadOnlyFolderRefusesNewFiles) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission checks do not apply to root";
  ASSERT_EQ(::chmod(data.c_str(), 0555), 0);
  try {
    files.OpenBinary("\\Program Files\\Tovikka\\DPees.rvk", FileAccess::kWrite);
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kOpen);
    EXPECT_EQ(e.errorNumber(), EACCES);
    EXPECT_EQ(e.Message(), Expected("open", data + "/DPees.rvk", EACCES));
  }
  EXPECT_FALSE(fs::exists(data + "/DPees.rvk"));
}

TEST_F(PosixFileSystemTest, DeleteReportsWhetherTheFileWasThere) {
  WriteHostFile(data + "/DFeed.rvk", "1234");
  EXPECT_TRUE(files.Delete("\\Program Files\\Tovikka\\DFeed.rvk"));
  EXPECT_FALSE(fs::exists(data + "/DFeed.rvk"));
  EXPECT_FALSE(files.Delete("\\Program Files\\Tovikka\\DFeed.rvk"));

  try {
    files.Delete("\\Temp\\DFeed.rvk");
    ADD_FAILURE() << "deleted outside the table";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kDelete);
    EXPECT_EQ(e.hostPath(), "");
    EXPECT_EQ(e.Message(), Expected("delete", "\\Temp\\DFeed.rvk", ENOENT));
  }
  fs::create_directory(data + "/folder");
  try {
    files.Delete("\\Program Files\\Tovikka\\folder");
    ADD_FAILURE() << "deleted a folder";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kDelete);
    EXPECT_EQ(e.hostPath(), data + "/folder");
    EXPECT_NE(e.errorNumber(), 0);
  }
  EXPECT_TRUE(fs::is_directory(data + "/folder"));
}

TEST_F(PosixFileSystemTest, TextStreamsReplaceTheirFile) {
  ASSERT_FALSE(fs::exists(docs));  // a default folder: made by the first open
  auto text = files.OpenText("\\My Documents\\export.txt");
  text->Write("first version, long\n", 20);
  text->Close();
  text = files.OpenText("\\My Documents\\export.txt");
  text->Write("second\n", 7);
  text->Close();
  EXPECT_EQ(ReadHostFile(docs + "/export.txt"), "second\n");
}

// An export writes blocks larger than stdio's buffer straight to the file, after what the buffer
// holds: small and large writes, in either stream, reach the file in the order they were made.
TEST_F(PosixFileSystemTest, TextStreamsKeepTheOrderOfSmallAndLargeWrites) {
  const std::string large(200 * 1024, 'L');
  const std::string huge(1 << 20, 'H');
  struct Stream {
    const char* name;
    std::function<std::unique_ptr<TextStream>()> open;
  };
  const Stream streams[] = {
      {"text", [&] { return files.OpenText("\\My Documents\\export.txt"); }},
      {"replacing", [&] { return files.OpenReplacing("\\My Documents\\export.txt"); }},
  };
  for (const Stream& stream : streams) {
    SCOPED_TRACE(stream.name);
    auto text = stream.open();
    std::string expected;
    for (const std::string* piece : {&large, &huge}) {
      text->Write("[", 1);
      text->Write(piece->data(), piece->size());
      text->Write(",\n", 2);
      expected += "[" + *piece + ",\n";
    }
    text->Write(large.data(), large.size());  // straight after another large one
    expected += large;
    text->Close();
    EXPECT_EQ(ReadHostFile(docs + "/export.txt"), expected);
  }
  // A large write that the device refuses fails at once, as a write.
  auto full = files.OpenText("\\Dev\\full");
  full->Write("[", 1);
  try {
    full->Write(large.data(), large.size());
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kWrite);
    EXPECT_EQ(e.errorNumber(), ENOSPC);
  }
}

// Whatever stands in a data file's place, each operation of the file system answers at once:
// the opens fail with "not a regular file" (a folder with its own error), the lock too, and the
// stamp matches no real content. Nothing outside the folder is read, written or created.
TEST_F(PosixFileSystemTest, OddFilesInTheDataFolderAreRefusedByEveryOperation) {
  const std::string outside = tmp.path() + "/outside";
  struct Case {
    const char* name;
    std::function<void(const std::string& host)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& host) { ASSERT_EQ(::mkfifo(host.c_str(), 0644), 0); },
       kNotRegularFile},
      {"link to a file outside",
       [&](const std::string& host) {
         WriteHostFile(outside, "keep");
         fs::create_symlink(outside, host);
       },
       kNotRegularFile},
      {"dangling link", [&](const std::string& host) { fs::create_symlink(outside, host); },
       kNotRegularFile},
      {"link to /dev/zero", [](const std::string& host) { fs::create_symlink("/dev/zero", host); },
       kNotRegularFile},
      {"folder", [](const std::string& host) { fs::create_directory(host); },
       std::strerror(EISDIR)},
  };
  const std::string device = "\\Program Files\\Tovikka\\odd";
  const std::string host = data + "/odd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(host);
    fs::remove(outside);
    c.make(host);
    const bool hadOutside = fs::exists(outside);
    struct Operation {
      const char* verb;
      std::function<void()> run;
    };
    const Operation operations[] = {
        {"open", [&] { files.OpenBinary(device, FileAccess::kRead); }},
        {"open", [&] { files.OpenBinary(device, FileAccess::kReadExisting); }},
        {"open", [&] { files.OpenBinary(device, FileAccess::kWrite); }},
        {"open", [&] { files.OpenText(device); }},
        {"open", [&] { files.OpenAppend(device, FileAccess::kRead); }},
        {"open", [&] { files.OpenAppend(device, FileAccess::kWrite); }},
        {"lock", [&] { files.Lock(device, LockMode::kShared); }},
        {"lock", [&] { files.Lock(device, LockMode::kExclusive); }},
    };
    for (const Operation& operation : operations) {
      try {
        operation.run();
        ADD_FAILURE() << "opened to " << operation.verb;
      } catch (const FileError& e) {
        EXPECT_EQ(e.Message(),
                  std::string("Could not ") + operation.verb + " " + host + ": " + c.reason + ".");
      }
    }
    EXPECT_EQ(fs::exists(outside), hadOutside);
    if (hadOutside) {
      EXPECT_EQ(ReadHostFile(outside), "keep");
    }
  }
}

// Only the file's own name is never followed: a data folder that is itself a link (into a
// synced folder, say) works as any other.
TEST_F(PosixFileSystemTest, ADataFolderReachedThroughALinkWorks) {
  fs::create_symlink(data, tmp.path() + "/linked");
  PosixFileSystem linked(
      DevicePaths({{"\\Program Files\\Tovikka\\", tmp.path() + "/linked", false}}));
  auto file = linked.OpenBinary("\\Program Files\\Tovikka\\DPees.rvk", FileAccess::kWrite);
  file->Write("abcd", 4);
  file->Close();
  EXPECT_EQ(ReadHostFile(data + "/DPees.rvk"), "abcd");
  EXPECT_NE(linked.Lock("\\Program Files\\Tovikka\\tovikka.lock", LockMode::kExclusive), nullptr);
}

// A failing step reported through the real files names the host path in the message.
TEST_F(PosixFileSystemTest, AppendFilesGrowAtTheirEndAndAReaderCreatesNothing) {
  const std::string path = "\\Program Files\\Tovikka\\log.tsv";
  EXPECT_EQ(files.OpenAppend(path, FileAccess::kRead), nullptr);
  EXPECT_FALSE(fs::exists(data + "/log.tsv"));

  auto writer = files.OpenAppend(path, FileAccess::kWrite);
  writer->Append("one\n", 4);
  // Another program appends meanwhile; the next line still goes after it.
  std::ofstream(data + "/log.tsv", std::ios::binary | std::ios::app) << "two\n";
  writer->Append("three\n", 6);
  EXPECT_EQ(writer->Size(), 14u);
  char bytes[8] = {};
  EXPECT_EQ(writer->ReadAt(4, bytes, sizeof bytes), 8u);
  EXPECT_EQ(std::string(bytes, 8), "two\nthre");
  EXPECT_EQ(writer->ReadAt(12, bytes, sizeof bytes), 2u);
  writer->Close();

  auto reader = files.OpenAppend(path, FileAccess::kRead);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->Size(), 14u);
  EXPECT_THROW(reader->Append("x", 1), FileError);
  EXPECT_EQ(ReadHostFile(data + "/log.tsv"), "one\ntwo\nthree\n");

  // A folder in its place fails at the open, as for every file of the data folder.
  fs::create_directory(data + "/dir.tsv");
  EXPECT_THROW(files.OpenAppend("\\Program Files\\Tovikka\\dir.tsv", FileAccess::kRead), FileError);
  EXPECT_THROW(files.OpenAppend("\\Program Files\\Tovikka\\dir.tsv", FileAccess::kWrite),
               FileError);
  // A full disk fails the append.
  auto full = files.OpenAppend("\\Dev\\full", FileAccess::kWrite);
  EXPECT_THROW(full->Append("abcd", 4), FileError);
}

// A log that looked at its end and appended knows where it ends now, unless another program
// changed it meanwhile: each size and each look at the last line must be the file's as it is.
TEST_F(PosixFileSystemTest, AnAppendFileTellsTheSizeAndTailOfTheFileAsItIsNow) {
  const std::string path = "\\Program Files\\Tovikka\\log.tsv";
  const std::string host = data + "/log.tsv";
  struct Row {
    const char* change;
    std::function<void()> apply;
  };
  const Row rows[] = {
      {"nothing", [] {}},
      {"another line appended",
       [&] { std::ofstream(host, std::ios::binary | std::ios::app) << "other\n"; }},
      {"cut back by a byte", [&] { fs::resize_file(host, fs::file_size(host) - 1); }},
      {"the last line rewritten, as long",
       [&] {
         fs::resize_file(host, fs::file_size(host) - 6);
         std::ofstream(host, std::ios::binary | std::ios::app) << "other\n";
       }},
      {"emptied", [&] { fs::resize_file(host, 0); }},
      {"rewritten longer", [&] { WriteHostFile(host, std::string(1000, 'x') + "\n"); }},
  };
  // A log shorter than the look's reach, and one longer; one file kept open, and one opened
  // anew for each change (its kept descriptor tells the next user where it ended).
  for (const std::size_t start : {std::size_t{0}, std::size_t{700}}) {
    for (const bool reopen : {false, true}) {
      for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.change) + ", from " + std::to_string(start) +
                     (reopen ? ", opened anew" : ""));
        WriteHostFile(host, std::string(start, 's'));
        auto log = files.OpenAppend(path, FileAccess::kWrite);
        // An assertion that fails ends its row only.
        [&] {
          for (int round = 0; round < 3; ++round) {
            if (reopen) {
              log->Close();
              log = files.OpenAppend(path, FileAccess::kWrite);
            }
            const std::uint64_t size = log->Size();
            ASSERT_EQ(size, fs::file_size(host));
            const std::string bytes = ReadHostFile(host);
            char tail[6] = {};
            const std::size_t want = std::min<std::size_t>(size, sizeof tail);
            ASSERT_EQ(log->ReadAt(size - want, tail, want), want);
            EXPECT_EQ(std::string(tail, want), bytes.substr(bytes.size() - want));
            log->Append("line\n", 5);
            if (round == 1) row.apply();
          }
          EXPECT_EQ(log->Size(), fs::file_size(host));
        }();
        log->Close();
      }
    }
  }
}

// The flushes: of a file written in place or appended to, of the data folder (also when it is a
// link to the folder that holds the log) and of a folder in it; a folder that is not there
// fails as a write, naming it.
TEST_F(PosixFileSystemTest, FlushesReachFilesAndFoldersAndAMissingFolderFailsAsAWrite) {
  auto binary = files.OpenBinary("\\Program Files\\Tovikka\\DPees.rvk", FileAccess::kWrite);
  binary->Write("\0\0\0\0", 4);
  EXPECT_NO_THROW(binary->Sync());
  binary->Close();
  auto log = files.OpenAppend("\\Program Files\\Tovikka\\log.tsv", FileAccess::kWrite);
  log->Append("one\n", 4);
  EXPECT_NO_THROW(log->Sync());
  log->Close();
  files.MakeFolder("\\Program Files\\Tovikka\\seen\\");
  EXPECT_NO_THROW(files.SyncFolder("\\Program Files\\Tovikka\\"));
  EXPECT_NO_THROW(files.SyncFolder("\\Program Files\\Tovikka\\seen\\"));

  const std::string linked = tmp.path() + "/linked";
  fs::create_directory_symlink(data, linked);
  PosixFileSystem throughLink(DevicePaths({{"\\Program Files\\Tovikka\\", linked, false}}));
  EXPECT_NO_THROW(throughLink.SyncFolder("\\Program Files\\Tovikka\\"));

  try {
    files.SyncFolder("\\Program Files\\Tovikka\\events\\");
    ADD_FAILURE() << "no error for a missing folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), FileOperation::kWrite);
    EXPECT_EQ(error.errorNumber(), ENOENT);
    EXPECT_EQ(error.hostPath(), data + "/events");
  }
}

// The boot id tells this boot from the next: the same for the whole run, and known on Linux.
TEST_F(PosixFileSystemTest, TheBootIdIsKnownAndStaysTheSame) {
  if (!fs::exists("/proc/sys/kernel/random/boot_id")) GTEST_SKIP() << "no /proc here";
  EXPECT_EQ(files.BootId().size(), 36u);
  EXPECT_EQ(files.BootId(), PosixFileSystem(DevicePaths()).BootId());
}

TEST_F(PosixFileSystemTest, AFailedSaveNamesTheHostFileInItsMessage) {
  FaultFileSystem faulty(files);
  faulty.FailStep(FileOperation::kWrite, 1, ENOSPC, kFeedDurationsFile);
  EventStore store(faulty);
  store.dataFolder = kFallbackDataFolder;
  store.feedCount = 1;
  store.feedTimes[0] = 1000;
  try {
    SaveFeeds(store);
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.Message(), "Could not write " + data + "/TFeed.rvk: No space left on device.");
  }
  EXPECT_EQ(fs::file_size(data + "/DFeed.rvk"), 8u);
  EXPECT_EQ(fs::file_size(data + "/TFeed.rvk"), 0u);  // opened (so created), not written
  EXPECT_FALSE(fs::exists(data + "/BFeed.rvk"));
}

}  // namespace
}  // namespace tovikka
