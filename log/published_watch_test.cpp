// A program that taps again and again reads events/ only when its watch of that folder saw a
// file there change: every way a sync tool or a user changes another computer's log still
// reaches the next tap. Real folders, as the watch is the kernel's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

constexpr Timestamp kT = 1'700'000'000;

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Computer {
  ScopedTempDir folder;
  PosixFileSystem files{DevicePaths({{kFallbackDataFolder, folder.path(), false}})};
  EventStore store{files};
  Computer() {
    store.dataFolder = kFallbackDataFolder;
    LoadStore(store);
  }
  std::uint64_t Device() const { return LogState(store).device; }
  std::string Published() const { return folder.path() + "/events/"; }
  std::string PublishedLog() const { return Published() + LogFileName(Device()); }
};

// How the other computer's log (its bytes `log`, of which `older` is an earlier copy) reaches
// this computer's events/, whose copy of it is `path`.
struct Delivery {
  const char* name;
  void (*deliver)(const std::string& path, const std::string& older, const std::string& log);
};

void PrintTo(const Delivery& delivery, std::ostream* out) { *out << delivery.name; }

void WriteInPlace(const std::string& path, const std::string&, const std::string& log) {
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << log;
}

void AppendInPlace(const std::string& path, const std::string& older, const std::string& log) {
  std::ofstream(path, std::ios::binary | std::ios::app) << log.substr(older.size());
}

void RenameOver(const std::string& path, const std::string&, const std::string& log) {
  const std::string temporary = fs::path(path).parent_path() / ".syncthing.log.tmp";
  std::ofstream(temporary, std::ios::binary) << log;
  fs::rename(temporary, path);
}

void RemoveThenPutBack(const std::string& path, const std::string&, const std::string& log) {
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << log;
}

void ConflictCopy(const std::string& path, const std::string&, const std::string& log) {
  const std::string name = fs::path(path).filename().string();
  const std::string copy = fs::path(path).parent_path() /
                           (name.substr(0, 16) + ".sync-conflict-20261225-101010-ABCDEFG.tsv");
  std::ofstream(copy, std::ios::binary) << log;
}

class PublishedWatchTest : public ::testing::TestWithParam<Delivery> {};

TEST_P(PublishedWatchTest, EveryChangeOfAnotherComputersLogReachesTheNextTap) {
  ScopedFakeClock clock(kT);
  Computer here;
  Computer there;
  RecordThroughChangePath(there.store, EventKind::kPee);
  const std::string older = ReadHostFile(there.PublishedLog());
  const std::string copy = here.Published() + LogFileName(there.Device());
  clock.Advance(60);
  for (int i = 0; i < 6; ++i) {
    if (i == 1) fs::copy_file(there.PublishedLog(), copy);
    // Enough taps for the program to watch events/, and to have read the log there since.
    RecordThroughChangePath(here.store, EventKind::kPoop);
    clock.Advance(60);
  }
  ASSERT_EQ(here.store.peeCount, 1);
  ASSERT_NE(LogState(here.store).publishedWatch, nullptr);

  RecordThroughChangePath(there.store, EventKind::kPee);
  RecordThroughChangePath(there.store, EventKind::kPee);
  GetParam().deliver(copy, older, ReadHostFile(there.PublishedLog()));
  RecordThroughChangePath(here.store, EventKind::kPoop);
  EXPECT_EQ(here.store.peeCount, 3);
  // seen/ holds them too: a fresh program shows them from there.
  EventStore reader(here.files);
  reader.dataFolder = kFallbackDataFolder;
  LoadStore(reader);
  EXPECT_EQ(reader.peeCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, PublishedWatchTest,
                         ::testing::Values(Delivery{"WrittenInPlace", WriteInPlace},
                                           Delivery{"AppendedInPlace", AppendInPlace},
                                           Delivery{"RenamedOver", RenameOver},
                                           Delivery{"RemovedThenPutBack", RemoveThenPutBack},
                                           Delivery{"AsAConflictCopy", ConflictCopy}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own appends to its published log are no change to read there; a log of another
// computer that appears in events/ is, and so is the whole folder removed and made again.
TEST(PublishedWatch, ANewLogAndAFolderMadeAgainReachTheNextTap) {
  ScopedFakeClock clock(kT);
  Computer here;
  Computer there;
  for (int i = 0; i < 5; ++i) {
    RecordThroughChangePath(here.store, EventKind::kPoop);
    clock.Advance(60);
  }
  ASSERT_NE(LogState(here.store).publishedWatch, nullptr);
  RecordThroughChangePath(there.store, EventKind::kPee);
  fs::copy_file(there.PublishedLog(), here.Published() + LogFileName(there.Device()));
  RecordThroughChangePath(here.store, EventKind::kPoop);
  EXPECT_EQ(here.store.peeCount, 1);

  RecordThroughChangePath(there.store, EventKind::kPee);
  const std::string own = ReadHostFile(here.PublishedLog());
  fs::remove_all(here.Published());
  fs::create_directory(here.Published());
  std::ofstream(here.PublishedLog(), std::ios::binary) << own;
  fs::copy_file(there.PublishedLog(), here.Published() + LogFileName(there.Device()));
  RecordThroughChangePath(here.store, EventKind::kPoop);
  EXPECT_EQ(here.store.peeCount, 2);
}

}  // namespace
}  // namespace tovikka
