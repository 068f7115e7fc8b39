#include "log/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace {

using Bytes = MemoryFileSystem::Bytes;

const std::string kArchive = std::string(kFallbackDataFolder) + kArchiveFile;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() : store(std::make_unique<EventStore>(files)) {
    store->dataFolder = kFallbackDataFolder;
  }

  // Fills every list to the brim, entry i one minute older than entry i - 1; the oldest feed
  // lasted 600 s from the left breast.
  void FillAll() { Fill(*store); }
  static void Fill(EventStore& s) {
    s.feedCount = s.peeCount = s.poopCount = kStoreCapacity;
    for (int i = 0; i < kStoreCapacity; ++i) {
      s.feedTimes[i] = s.peeTimes[i] = s.poopTimes[i] = kNewest - 60 * i;
      s.feedDurations[i] = 600;
      s.feedBreasts[i] = kBreastLeft;
    }
    SaveFeeds(s);
    SavePees(s);
    SavePoops(s);
  }

  std::string Archive() const { return AsText(files.Contents(kArchive)); }

  static constexpr Timestamp kNewest = 1'700'000'000;
  static constexpr Timestamp kOldest = kNewest - 60 * (kStoreCapacity - 1);
  ScopedFakeClock clock{kNewest + 60};
  MemoryFileSystem files;
  std::unique_ptr<EventStore> store;
};

TEST(ArchiveLineTest, WritesAndReadsEveryKindAndCode) {
  struct Case {
    KindEntry entry;
    const char* line;
  };
  const Case cases[] = {
      {{EventKind::kFeed, 1078841220, 1530, kBreastLeft}, "feed\t1078841220\t1530\tleft\n"},
      {{EventKind::kFeed, 1, 0, kBreastBoth}, "feed\t1\t0\tboth\n"},
      {{EventKind::kFeed, -5, -60, kBreastRight}, "feed\t-5\t-60\tright\n"},
      {{EventKind::kFeed, INT32_MIN, INT32_MAX, kBreastNone},
       "feed\t-2147483648\t2147483647\t-1\n"},
      {{EventKind::kFeed, INT32_MAX, 7, 77}, "feed\t2147483647\t7\t77\n"},
      {{EventKind::kPee, 1078821000, 0, kBreastNone}, "pee\t1078821000\t\t\n"},
      {{EventKind::kPoop, 0, 0, kBreastNone}, "poop\t0\t\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ArchiveLine(c.entry), c.line);
    const std::string line = c.line;
    EXPECT_EQ(ParseArchiveLine(line.substr(0, line.size() - 1)), c.entry);
  }
}

TEST(ArchiveLineTest, RefusesLinesThatAreNotWellFormed) {
  const char* const damaged[] = {
      "",
      "garbage",
      "nappy\t1\t\t",         // unknown kind
      "Pee\t1\t\t",           // kinds are lower case
      "pee\t2147483648\t\t",  // time outside int32
      "pee\t-2147483649\t\t",
      "pee\t99999999999999999999\t\t",
      "pee\t+5\t\t",
      "pee\t 5\t\t",
      "pee\t5x\t\t",
      "pee\t\t\t",         // no time
      "pee\t5\t\t\t",      // a fifth field
      "pee\t5\t",          // three fields
      "pee\t5\t60\tleft",  // a pee has no duration or breast
      "feed\t5\t\tleft",   // a feed has both
      "feed\t5\t60\t",
      "feed\t5\t60\tmiddle",
      "feed\t5\t60\tleft\r",  // a CR of another system's line end
      "feed\t5\t60\tleft\t",  // a fifth field of a feed
      "feed\t5\t60\t7\t8",
      "feed\t5\t60",  // three fields of a feed
      "feed\t5",
      "pee",
      "poop\t5\t\t\t",
      "pee\t-\t\t",  // a minus without digits
      "feed\t5\t-\tleft",
  };
  for (const char* line : damaged) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParseArchiveLine(line).has_value());
  }
}

TEST_F(ArchiveTest, ARecordOnAFullListArchivesTheDroppedEntryBeforeTheSave) {
  struct Case {
    EventKind kind;
    const char* line;
  };
  const Case cases[] = {
      {EventKind::kFeed, "feed\t1699880060\t600\tleft\n"},
      {EventKind::kPee, "pee\t1699880060\t\t\n"},
      {EventKind::kPoop, "poop\t1699880060\t\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    files = MemoryFileSystem();
    FaultFileSystem recorder(files);
    auto owned = std::make_unique<EventStore>(recorder);
    EventStore& s = *owned;
    s.dataFolder = kFallbackDataFolder;
    Fill(s);
    ASSERT_EQ(kOldest, 1699880060);
    recorder.ClearSteps();

    RecordThroughChangePath(s, c.kind);
    EXPECT_EQ(Archive(), c.line);
    // The line is one write, done before the kind's first file is opened.
    const std::vector<std::string> steps = recorder.StepNames();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], "open-append tovikka-archive.tsv");
    EXPECT_EQ(steps[1], std::string("write tovikka-archive.tsv ") +
                            std::to_string(std::string(c.line).size()));
    EXPECT_EQ(steps[2], "close tovikka-archive.tsv");
    EXPECT_EQ(CountOf(s, c.kind), kStoreCapacity);
    EXPECT_EQ(TimesOf(s, c.kind)[kStoreCapacity - 1], kOldest + 60);
  }
}

TEST_F(ArchiveTest, AListThatIsNotFullArchivesNothing) {
  for (int i = 0; i < 3; ++i) RecordThroughChangePath(*store, EventKind::kPee);
  EXPECT_FALSE(files.Exists(kArchive));
}

TEST_F(ArchiveTest, ATornLastLineIsLeftAndTheNextLineStartsAfterIt) {
  FillAll();
  // The torn line looks like the start of the very line about to be written: it must not
  // count as that line.
  files.SetContents(kArchive, AsBytes("poop\t3\t\t\npee\t1699880060"));
  const ArchiveContents before = ReadArchive(*store);
  EXPECT_EQ(before.entries.size(), 1u);
  EXPECT_EQ(before.skippedLines, 1);

  RecordThroughChangePath(*store, EventKind::kPee);
  EXPECT_EQ(Archive(), "poop\t3\t\t\npee\t1699880060\npee\t1699880060\t\t\n");
  const ArchiveContents after = ReadArchive(*store);
  ASSERT_EQ(after.entries.size(), 2u);
  EXPECT_EQ(after.entries[1], (KindEntry{EventKind::kPee, kOldest, 0, kBreastNone}));
  EXPECT_EQ(after.skippedLines, 1);  // the torn line, now ended
}

TEST_F(ArchiveTest, ReadersSkipDamagedLinesAndCountThem) {
  std::string text = "feed\t10\t60\tboth\n";
  text += "garbage\n";
  text += "nappy\t11\t\t\n";
  text += "pee\t4294967296\t\t\n";
  text += std::string(200'000, 'x') + "\n";  // longer than a block, and without a field
  text += "pee\t12\t\t\n";
  // A good line across the end of the first block.
  text += std::string(65'536 - text.size() % 65'536 - 3, '#') + "\n";
  text += "poop\t13\t\t\n";
  text += "\n";
  text += "feed\t14\t0\t9";  // torn
  files.SetContents(kArchive, AsBytes(text));
  const ArchiveContents contents = ReadArchive(*store);
  ASSERT_EQ(contents.entries.size(), 3u);
  EXPECT_EQ(contents.entries[0], (KindEntry{EventKind::kFeed, 10, 60, kBreastBoth}));
  EXPECT_EQ(contents.entries[1], (KindEntry{EventKind::kPee, 12, 0, kBreastNone}));
  EXPECT_EQ(contents.entries[2], (KindEntry{EventKind::kPoop, 13, 0, kBreastNone}));
  EXPECT_EQ(contents.skippedLines, 7);
}

TEST_F(ArchiveTest, NoArchiveReadsAsEmptyAndCreatesNothing) {
  const ArchiveContents contents = ReadArchive(*store);
  EXPECT_TRUE(contents.entries.empty());
  EXPECT_EQ(contents.skippedLines, 0);
  EXPECT_FALSE(files.Exists(kArchive));
}

TEST_F(ArchiveTest, ClearAllDeletesTheArchiveAndUndoOrDeleteNeverTouchIt) {
  FillAll();
  RecordThroughChangePath(*store, EventKind::kPoop);
  const std::string line = Archive();
  ASSERT_FALSE(line.empty());
  RemoveThroughChangePath(*store, EventKind::kPoop, 0);
  RemoveThroughChangePath(*store, EventKind::kPoop, 5);
  EXPECT_EQ(Archive(), line);
  ClearAllThroughChangePath(*store);
  EXPECT_FALSE(files.Exists(kArchive));
}

TEST_F(ArchiveTest, AFailedAppendStopsTheRecordBeforeTheSave) {
  FillAll();
  FaultFileSystem faulty(files);
  auto s = std::make_unique<EventStore>(faulty);
  s->dataFolder = kFallbackDataFolder;
  LoadAll(*s);
  const Bytes pees = files.Contents(std::string(kFallbackDataFolder) + kPeeTimesFile);
  faulty.FailStep(FileOperation::kWrite, 1, ENOSPC, kArchiveFile);
  EXPECT_THROW(RecordThroughChangePath(*s, EventKind::kPee), FileError);
  EXPECT_EQ(files.Contents(std::string(kFallbackDataFolder) + kPeeTimesFile), pees);
  EXPECT_EQ(Archive(), "");
}

// Two programs on one folder of real files: the second one's record is merged onto the first
// one's, and the entry that the merge pushes out is the one archived, not the one the second
// program dropped in its own memory (the first program archived that already).
TEST(ArchiveSharedTest, TheEntryAMergePushesOutIsArchived) {
  ScopedFakeClock clock{1'700'000'000};
  ScopedTempDir tmp;
  PosixFileSystem files(DevicePaths({{kFallbackDataFolder, tmp.path(), false}}));
  auto first = std::make_unique<EventStore>(files);
  auto second = std::make_unique<EventStore>(files);
  for (EventStore* s : {first.get(), second.get()}) s->dataFolder = kFallbackDataFolder;
  first->peeCount = kStoreCapacity;
  for (int i = 0; i < kStoreCapacity; ++i) first->peeTimes[i] = 1'600'000'000 - 60 * i;
  SavePees(*first);
  LoadStore(*first);
  LoadStore(*second);

  clock.Advance(60);
  RecordThroughChangePath(*first, EventKind::kPee);
  clock.Advance(60);
  RecordThroughChangePath(*second, EventKind::kPee);

  const std::string archived = "pee\t" + std::to_string(1'600'000'000 - 60 * 1999) + "\t\t\n" +
                               "pee\t" + std::to_string(1'600'000'000 - 60 * 1998) + "\t\t\n";
  EXPECT_EQ(ReadArchive(*second).entries.size(), 2u);
  std::string bytes(archived.size() + 10, '\0');
  auto archive = files.OpenAppend(ArchivePath(*second), FileAccess::kRead);
  ASSERT_NE(archive, nullptr);
  bytes.resize(archive->ReadAt(0, bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, archived);
  EXPECT_EQ(second->peeCount, kStoreCapacity);
  EXPECT_EQ(second->peeTimes[0], 1'700'000'120);
  EXPECT_EQ(second->peeTimes[1], 1'700'000'060);
}

// A record whose save failed stays pending; when the next change merges it onto another
// program's list, the entry it now pushes out of the files is archived too.
TEST(ArchiveSharedTest, APendingRecordMergedOntoAFullListArchivesWhatItPushesOut) {
  ScopedFakeClock clock{1'700'000'000};
  ScopedTempDir tmp;
  PosixFileSystem posix(DevicePaths({{kFallbackDataFolder, tmp.path(), false}}));
  FaultFileSystem faulty(posix);
  auto first = std::make_unique<EventStore>(faulty);
  auto second = std::make_unique<EventStore>(posix);
  for (EventStore* s : {first.get(), second.get()}) s->dataFolder = kFallbackDataFolder;
  auto seeded = [](int i) { return 1'600'000'000 - 60 * i; };
  first->peeCount = kStoreCapacity;
  for (int i = 0; i < kStoreCapacity; ++i) first->peeTimes[i] = seeded(i);
  SavePees(*first);
  LoadStore(*first);
  LoadStore(*second);

  // The first program's save fails at its first write of the list (a full disk), after its
  // record and the drop were in the log.
  faulty.FailStep(FileOperation::kWrite, 1, ENOSPC, kPeeTimesFile);
  clock.Advance(60);
  EXPECT_THROW(RecordThroughChangePath(*first, EventKind::kPee), FileError);
  // The second program drops the same entry; the archive has it already.
  clock.Advance(60);
  RecordThroughChangePath(*second, EventKind::kPee);
  // The first program's next record finds both in the log, each archived once.
  clock.Advance(60);
  RecordThroughChangePath(*first, EventKind::kPee);

  const ArchiveContents archive = ReadArchive(*first);
  std::vector<Timestamp> archived;
  for (const KindEntry& entry : archive.entries) archived.push_back(entry.time);
  EXPECT_EQ(archived, (std::vector<Timestamp>{seeded(1999), seeded(1998), seeded(1997)}));
  ASSERT_EQ(first->peeCount, kStoreCapacity);
  EXPECT_EQ(first->peeTimes[kStoreCapacity - 1], seeded(1996));
}

// A reader takes the archive as it was when its snapshot was taken under the lock: what another
// program appends afterwards, or a clear that removes the file, changes nothing that it reads. A
// hole of a sparse file reads as one damaged line and is passed over, not read.
TEST(ArchiveSnapshotTest, ReadsWhatWasThereWhenTakenAndPassesOverHoles) {
  ScopedTempDir tmp;
  PosixFileSystem files(DevicePaths({{kFallbackDataFolder, tmp.path(), false}}));
  EventStore store(files);
  store.dataFolder = kFallbackDataFolder;
  const std::string host = tmp.path() + "/" + kArchiveFile;
  {
    std::FILE* file = std::fopen(host.c_str(), "w");
    std::fputs("pee\t1\t\t\npoop\t2\t\t\n", file);
    std::fclose(file);
  }
  ArchiveSnapshot snapshot = OpenArchiveSnapshot(store);
  {
    std::FILE* file = std::fopen(host.c_str(), "a");
    std::fputs("pee\t3\t\t\n", file);
    std::fclose(file);
  }
  ASSERT_TRUE(DeleteArchive(store));
  ArchiveContents contents = ReadArchive(snapshot);
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[1], (KindEntry{EventKind::kPoop, 2, 0, kBreastNone}));
  EXPECT_EQ(contents.skippedLines, 0);
  // Read again, by kind: the same snapshot, newest first.
  std::vector<KindEntry> pees;
  snapshot.ForEachNewestFirst([&](const KindEntry& entry) { pees.push_back(entry); },
                              EventKind::kPee);
  EXPECT_EQ(pees, (std::vector<KindEntry>{{EventKind::kPee, 1, 0, kBreastNone}}));

  // A line, a hole of 4 GB, a line after it.
  {
    std::FILE* file = std::fopen(host.c_str(), "w");
    std::fputs("pee\t4\t\t\n", file);
    std::fclose(file);
  }
  ASSERT_EQ(::truncate(host.c_str(), std::int64_t{4} << 30), 0);
  {
    std::FILE* file = std::fopen(host.c_str(), "a");
    std::fputs("\npee\t5\t\t\n", file);
    std::fclose(file);
  }
  contents = ReadArchive(store);
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[0].time, 4);
  EXPECT_EQ(contents.entries[1].time, 5);
  EXPECT_EQ(contents.skippedLines, 1);
}

}  // namespace
}  // namespace tovikka
