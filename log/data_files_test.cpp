/*
 * Pins down the byte layout of the five list files, and how loading, saving, hashing and deleting
 * behave when files are short, damaged, missing or failing. The fixture pairs an in-memory file
 * system with a store over it: one side is filled by hand, a load or save runs, and the other side
 * is compared with hand-written bytes or values. Where the order of file steps matters, a
 * FaultFileSystem sits between store and memory to record the steps or fail a chosen one. Tests
 * that loop over cases build a new file system and store for each case, so nothing carries over.
 * The last part covers how the data folder follows from the program's path.
 */
#include "log/data_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "log/kind_bytes.h"
#include "log/view_record.h"
#include "sys/coding.h"
#include "sys/hash64.h"
#include "testing/fault_file_system.h"
#include "testing/little_endian.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

using Bytes = MemoryFileSystem::Bytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Feeds take three parallel files, pees and poops one each. The order is the one in which LoadAll
// opens the files and DeleteDataFiles removes them.
const char* const kAllFiles[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile,
                                 kPeeTimesFile, kPoopTimesFile};

// Adds no separator, so the folder string has to bring its own. The store joins folder and name
// the same way, which is why these paths hit the files it opens.
std::string PathOf(const char* name) { return std::string(kFallbackDataFolder) + name; }

// Lets a case end in the middle of a value: Le gives whole four-byte values, and the loose bytes
// appended here cut the next one short. Le({3, 0x65432110}) followed by {0x34, 0x12} is a 10-byte
// file whose second time has only its low half.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The five files of a known store, written out byte by byte.
//   feeds: 3, newest first: started 0x65432110 (unfinished, duration 0, code 0),
//          0x6542ABCD (1200 s, left), 0x6541FF00 (74565 s, right)
//   pees:  2: INT32_MAX, INT32_MIN (a clock set far back; the store never sorts)
//   poops: 1: 0x01020304
const Bytes kDFeed = {0x03, 0x00, 0x00, 0x00, 0x10, 0x21, 0x43, 0x65,
                      0xCD, 0xAB, 0x42, 0x65, 0x00, 0xFF, 0x41, 0x65};
// Has no count of its own; the count in the feed times file says how many values to take. Low byte
// first, B0 04 00 00 is 0x04B0 = 1200 and 45 23 01 00 is 0x012345 = 74565.
const Bytes kTFeed = {0x00, 0x00, 0x00, 0x00, 0xB0, 0x04, 0x00, 0x00, 0x45, 0x23, 0x01, 0x00};
// Also without a count. The codes run parallel to the times: 0 is both, 2 is left, 1 is right.
const Bytes kBFeed = {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
// The two extremes of a signed 32-bit time, so a slip in sign or width shows up.
const Bytes kDPees = {0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80};
// All four bytes of the time differ, so any mix-up in byte order changes the value.
const Bytes kDPoop = {0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};

// Each test gets a new fixture, with an empty file system and a store in its reset state. Tests
// that need to record or fail steps build a second store over a FaultFileSystem that wraps
// `files`, and leave `store` alone.
class DataFilesTest : public ::testing::Test {
 protected:
  // The folder is set directly instead of through ChooseDataFolder, so that the store's paths
  // agree with PathOf.
  DataFilesTest() { store.dataFolder = kFallbackDataFolder; }

  // Writes the bytes straight into the file system without the save code, so a mistake made alike
  // in saving and loading cannot cancel itself out.
  void PutKnownFiles() {
    files.SetContents(PathOf(kFeedTimesFile), kDFeed);
    files.SetContents(PathOf(kFeedDurationsFile), kTFeed);
    files.SetContents(PathOf(kFeedBreastsFile), kBFeed);
    files.SetContents(PathOf(kPeeTimesFile), kDPees);
    files.SetContents(PathOf(kPoopTimesFile), kDPoop);
  }

  // Static and given its store, because several tests fill a store of their own. It sets only the
  // counts and the slots below them, so the rest must still hold their reset values; the ids are
  // not set either.
  static void SetKnownStore(EventStore& s) {
    s.feedCount = 3;
    s.feedTimes[0] = 0x65432110;
    s.feedTimes[1] = 0x6542ABCD;
    s.feedTimes[2] = 0x6541FF00;
    s.feedDurations[0] = 0;
    s.feedDurations[1] = 1200;
    s.feedDurations[2] = 74565;
    s.feedBreasts[0] = kBreastBoth;
    s.feedBreasts[1] = kBreastLeft;
    s.feedBreasts[2] = kBreastRight;
    s.peeCount = 2;
    s.peeTimes[0] = INT32_MAX;
    s.peeTimes[1] = INT32_MIN;
    s.poopCount = 1;
    s.poopTimes[0] = 0x01020304;
  }

  Bytes File(const char* name) const { return files.Contents(PathOf(name)); }

  // Has to be declared before `store`: members are constructed in order of declaration and
  // destroyed in reverse, and the store is built over this file system.
  MemoryFileSystem files;
  EventStore store{files};
};

TEST_F(DataFilesTest, LoadsHandMadeFilesIntoKnownLists) {
  PutKnownFiles();
  LoadAll(store);

  ASSERT_EQ(store.feedCount, 3);
  EXPECT_THAT((std::vector<Timestamp>(store.feedTimes.begin(), store.feedTimes.begin() + 3)),
              ElementsAre(0x65432110, 0x6542ABCD, 0x6541FF00));
  EXPECT_THAT((std::vector<int>(store.feedDurations.begin(), store.feedDurations.begin() + 3)),
              ElementsAre(0, 1200, 74565));
  EXPECT_THAT((std::vector<int>(store.feedBreasts.begin(), store.feedBreasts.begin() + 3)),
              ElementsAre(kBreastBoth, kBreastLeft, kBreastRight));
  ASSERT_EQ(store.peeCount, 2);
  EXPECT_EQ(store.peeTimes[0], INT32_MAX);
  EXPECT_EQ(store.peeTimes[1], INT32_MIN);
  ASSERT_EQ(store.poopCount, 1);
  EXPECT_EQ(store.poopTimes[0], 0x01020304);
  // Slots beyond the counts keep their reset values.
  EXPECT_EQ(store.feedTimes[3], 0);
  // An unused breast slot resets to kBreastNone (-1) and not to 0, because 0 is the valid code for
  // both.
  EXPECT_EQ(store.feedBreasts[3], kBreastNone);
  EXPECT_EQ(store.peeTimes[2], 0);

  // Every loaded entry gets its own identity.
  EXPECT_NE(store.feedIds[0], 0u);
  // Ids are not part of any file; the load hands them out. They differ between kinds as well as
  // within one list, and 0 marks a slot without an entry.
  EXPECT_NE(store.feedIds[0], store.feedIds[1]);
  EXPECT_NE(store.peeIds[0], store.feedIds[2]);
  EXPECT_NE(store.poopIds[0], 0u);
  EXPECT_EQ(store.poopIds[1], 0u);

  // Loading read the files and changed none of them.
  EXPECT_EQ(File(kFeedTimesFile), kDFeed);
  EXPECT_EQ(File(kFeedDurationsFile), kTFeed);
  EXPECT_EQ(File(kFeedBreastsFile), kBFeed);
  EXPECT_EQ(File(kPeeTimesFile), kDPees);
  EXPECT_EQ(File(kPoopTimesFile), kDPoop);
}

// The counterpart of the load test against the same hand-made bytes, so each direction is checked
// without leaning on the other.
TEST_F(DataFilesTest, SavesAKnownStoreToExactlyTheHandMadeBytes) {
  SetKnownStore(store);
  SaveFeeds(store);
  SavePees(store);
  SavePoops(store);
  EXPECT_EQ(File(kFeedTimesFile), kDFeed);
  EXPECT_EQ(File(kFeedDurationsFile), kTFeed);
  EXPECT_EQ(File(kFeedBreastsFile), kBFeed);
  EXPECT_EQ(File(kPeeTimesFile), kDPees);
  EXPECT_EQ(File(kPoopTimesFile), kDPoop);
  // Saving creates the five list files and nothing beside them.
  EXPECT_EQ(files.files().size(), 5u);
}

// The times files begin with a count, so an empty list still takes four zero bytes. Durations and
// breasts have no count and come out with no bytes at all, yet the files must exist.
TEST_F(DataFilesTest, EmptyListsSaveAsACountOfZeroAndEmptyFeedFiles) {
  SaveFeeds(store);
  SavePees(store);
  SavePoops(store);
  EXPECT_EQ(File(kFeedTimesFile), Le({0}));
  EXPECT_EQ(File(kFeedDurationsFile), Bytes());
  EXPECT_TRUE(files.Exists(PathOf(kFeedDurationsFile)));
  EXPECT_EQ(File(kFeedBreastsFile), Bytes());
  EXPECT_TRUE(files.Exists(PathOf(kFeedBreastsFile)));
  EXPECT_EQ(File(kPeeTimesFile), Le({0}));
  EXPECT_EQ(File(kPoopTimesFile), Le({0}));
}

TEST_F(DataFilesTest, SavesAndLoadsInTheDocumentedSteps) {
  // With no fault set, the wrapper passes each step on to `files` and just records it.
  FaultFileSystem recorder(files);
  EventStore s(recorder);
  s.dataFolder = kFallbackDataFolder;
  SetKnownStore(s);

  // A times file is written in two parts, the count at offset 0 and then the entries at offset 4,
  // so a save that breaks off between them leaves a new count before old entries. The other two
  // feed files take one write each. Three feeds of four bytes make the 12.
  SaveFeeds(s);
  EXPECT_THAT(recorder.StepNames(),
              ElementsAre("open-write DFeed.rvk", "seek DFeed.rvk 0", "write DFeed.rvk 4",
                          "seek DFeed.rvk 4", "write DFeed.rvk 12", "close DFeed.rvk",
                          "open-write TFeed.rvk", "seek TFeed.rvk 0", "write TFeed.rvk 12",
                          "close TFeed.rvk", "open-write BFeed.rvk", "seek BFeed.rvk 0",
                          "write BFeed.rvk 12", "close BFeed.rvk"));

  recorder.ClearSteps();
  // SaveKind is used here in place of SavePees and SavePoops, so the route by kind is held to the
  // same steps.
  SaveKind(s, EventKind::kPee);
  SaveKind(s, EventKind::kPoop);
  EXPECT_THAT(recorder.StepNames(),
              ElementsAre("open-write DPees.rvk", "seek DPees.rvk 0", "write DPees.rvk 4",
                          "seek DPees.rvk 4", "write DPees.rvk 8", "close DPees.rvk",
                          "open-write DPoop.rvk", "seek DPoop.rvk 0", "write DPoop.rvk 4",
                          "seek DPoop.rvk 4", "write DPoop.rvk 4", "close DPoop.rvk"));

  // Memory is emptied so that the sizes read next can come only from the counts in the files.
  // Clearing the recorder keeps the earlier saves out of the expected list.
  recorder.ClearSteps();
  s.ResetStore();
  LoadAll(s);
  // The second read of a times file is sized by the count the first one returned: 3 feeds give 12
  // bytes, 2 pees 8, 1 poop 4. The feed count also sizes the reads of durations and breasts.
  EXPECT_THAT(
      recorder.StepNames(),
      ElementsAre("open-read DFeed.rvk", "seek DFeed.rvk 0", "read DFeed.rvk 4", "seek DFeed.rvk 4",
                  "read DFeed.rvk 12", "close DFeed.rvk", "open-read TFeed.rvk", "seek TFeed.rvk 0",
                  "read TFeed.rvk 12", "close TFeed.rvk", "open-read BFeed.rvk", "seek BFeed.rvk 0",
                  "read BFeed.rvk 12", "close BFeed.rvk", "open-read DPees.rvk", "seek DPees.rvk 0",
                  "read DPees.rvk 4", "seek DPees.rvk 4", "read DPees.rvk 8", "close DPees.rvk",
                  "open-read DPoop.rvk", "seek DPoop.rvk 0", "read DPoop.rvk 4", "seek DPoop.rvk 4",
                  "read DPoop.rvk 4", "close DPoop.rvk"));
}

TEST_F(DataFilesTest, SavingFewerEntriesLeavesAStaleTailThatTheNextLoadIgnores) {
  Bytes ten = Le({10});
  for (std::uint32_t i = 0; i < 10; ++i) {
    const Bytes t = Le({0x50000000u + i});
    ten.insert(ten.end(), t.begin(), t.end());
  }
  files.SetContents(PathOf(kPeeTimesFile), ten);

  store.peeCount = 4;
  for (int i = 0; i < 4; ++i) store.peeTimes[i] = 0x60000000 + i;
  SavePees(store);

  Bytes expected = Concat({Le({4, 0x60000000, 0x60000001, 0x60000002, 0x60000003})});
  // The save covers the count and four times, 4 + 4 * 4 = 20 bytes. From offset 20 on, the old
  // fifth to tenth entries remain.
  expected.insert(expected.end(), ten.begin() + 20, ten.end());
  EXPECT_EQ(File(kPeeTimesFile), expected);  // 44 bytes: the file is never shortened

  // A second store is used so that the values checked come from the file and not from what `store`
  // still holds in memory.
  EventStore loaded(files);
  loaded.dataFolder = kFallbackDataFolder;
  LoadAll(loaded);
  ASSERT_EQ(loaded.peeCount, 4);
  EXPECT_EQ(loaded.peeTimes[3], 0x60000003);
  EXPECT_EQ(loaded.peeTimes[4], 0);
}

// A cut value fills its slot from the low byte up and leaves the other bytes at their reset value.
// Times and durations reset to 0, so 34 12 loads as 0x1234 and B0 04 01 as 0x0104B0. Breasts reset
// to -1, all bits set, so 02 00 loads as 0xFFFF0002. The count follows the same rule: 03 00 is 3,
// and an empty file is 0.
TEST_F(DataFilesTest, ShortAndOverlongFilesLoadWhatIsThere) {
  struct Case {
    const char* name;
    Bytes dFeed, tFeed, bFeed, dPees;
    // Comes from the times file alone. Missing times, durations or breasts do not lower it; their
    // slots just keep the reset values.
    int feedCount;
    std::vector<Timestamp> feedTimes;     // first 3 slots
    std::vector<std::int32_t> durations;  // first 3 slots
    std::vector<BreastSide> breasts;      // first 3 slots
    int peeCount;
    std::vector<Timestamp> peeTimes;  // first 2 slots
  };
  const Bytes fullT = Le({10, 20, 30});
  const Bytes fullB = Le({0, 1, 2});
  // clang-format off
  const Case cases[] = {
      {"all empty", {}, {}, {}, {}, 0, {0, 0, 0}, {0, 0, 0}, {-1, -1, -1}, 0, {0, 0}},
      {"count cut after 2 bytes", {0x03, 0x00}, fullT, fullB, {0x02}, 3, {0, 0, 0},
       {10, 20, 30}, {0, 1, 2}, 2, {0, 0}},
      {"time cut inside: low bytes filled, high bytes 0",
       Concat({Le({3, 0x65432110}), {0x34, 0x12}}), fullT, fullB,
       Concat({Le({2, 0x11223344}), {0x99}}), 3, {0x65432110, 0x1234, 0}, {10, 20, 30},
       {0, 1, 2}, 2, {0x11223344, 0x99}},
      {"durations cut inside the second", Le({3, 7, 8, 9}),
       Concat({Le({1200}), {0xB0, 0x04, 0x01}}), fullB, Le({0}), 3, {7, 8, 9},
       {1200, 0x0104B0, 0}, {0, 1, 2}, 0, {0, 0}},
      {"breasts cut inside the second: high bytes stay 0xFF", Le({3, 7, 8, 9}), fullT,
       {0x01, 0x00, 0x00, 0x00, 0x02, 0x00}, Le({0}), 3, {7, 8, 9}, {10, 20, 30},
       {1, static_cast<BreastSide>(0xFFFF0002u), -1}, 0, {0, 0}},
      {"breasts file empty", Le({2, 7, 8}), fullT, {}, Le({0}), 2, {7, 8, 0}, {10, 20, 0},
       {-1, -1, -1}, 0, {0, 0}},
      {"bytes after the entries are ignored", Le({2, 7, 8, 9, 10}), Le({10, 20, 30, 40}),
       Le({2, 1, 0, 2}), Le({1, 5, 6, 7}), 2, {7, 8, 0}, {10, 20, 0}, {2, 1, -1}, 1, {5, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.SetContents(PathOf(kFeedTimesFile), c.dFeed);
    fs.SetContents(PathOf(kFeedDurationsFile), c.tFeed);
    fs.SetContents(PathOf(kFeedBreastsFile), c.bFeed);
    fs.SetContents(PathOf(kPeeTimesFile), c.dPees);
    EventStore s(fs);
    s.dataFolder = kFallbackDataFolder;
    LoadAll(s);
    EXPECT_EQ(s.feedCount, c.feedCount);
    EXPECT_THAT((std::vector<Timestamp>(s.feedTimes.begin(), s.feedTimes.begin() + 3)),
                ElementsAreArray(c.feedTimes));
    EXPECT_THAT((std::vector<std::int32_t>(s.feedDurations.begin(), s.feedDurations.begin() + 3)),
                ElementsAreArray(c.durations));
    EXPECT_THAT((std::vector<BreastSide>(s.feedBreasts.begin(), s.feedBreasts.begin() + 3)),
                ElementsAreArray(c.breasts));
    EXPECT_EQ(s.peeCount, c.peeCount);
    EXPECT_THAT((std::vector<Timestamp>(s.peeTimes.begin(), s.peeTimes.begin() + 2)),
                ElementsAreArray(c.peeTimes));
    // A short file stays short: loading neither pads it nor repairs its count.
    EXPECT_EQ(fs.Contents(PathOf(kFeedTimesFile)), c.dFeed);
    EXPECT_EQ(fs.Contents(PathOf(kFeedBreastsFile)), c.bFeed);
    // A fresh read of the same files gives what the load gave, reset values and all.
    for (EventKind kind : kAllKinds) {
      SCOPED_TRACE(KindName(kind));
      const FreshKind fresh(s, kind);
      EXPECT_TRUE(fresh.SameAsMemory(s));
      EXPECT_EQ(fresh.Hash(), KindFilesHash(s, kind));
    }
  }
}

// The hash that tovikka.view keeps of a kind's files is the count folded with the Hash64List
// sum of each file's values, whether it comes from the save, from memory or from a fresh read:
// lists of every length modulo the sum's row of four values, and full ones.
TEST_F(DataFilesTest, AKindsHashIsThatOfItsFilesEndToEnd) {
  // The seed is fixed, and the standard defines the generator's sequence, so a failing count fails
  // again with the same values.
  std::mt19937 random(7);
  // The small counts cover each remainder modulo 4, below and above a full row. 1999 leaves a
  // remainder of 3, and the capacity of 2000 leaves none.
  for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 1999, kStoreCapacity}) {
    SCOPED_TRACE(count);
    MemoryFileSystem fs;
    EventStore s(fs);
    s.dataFolder = kFallbackDataFolder;
    s.feedCount = s.peeCount = s.poopCount = count;
    for (int i = 0; i < count; ++i) {
      s.feedTimes[i] = static_cast<Timestamp>(random());
      s.feedDurations[i] = static_cast<std::int32_t>(random());
      // Gives -1 to 2, which are the four breast codes. The cast comes before the subtraction
      // because the generator's type is unsigned, where 0 - 1 would wrap to a huge number.
      s.feedBreasts[i] = static_cast<BreastSide>(random() % 4) - 1;
      s.peeTimes[i] = static_cast<Timestamp>(random());
      s.poopTimes[i] = static_cast<Timestamp>(random());
    }
    for (EventKind kind : kAllKinds) {
      SCOPED_TRACE(KindName(kind));
      std::uint64_t expected = Hash64MixWord(kHash64Start, static_cast<std::uint32_t>(count));
      for (const FileBytes& file : KindFileBytes(s, kind)) {
        // Only the first file of a kind starts with a count. That count is already folded in, so
        // its four bytes are skipped; the other files hold values from offset 0.
        const std::size_t at = file.name == FactsOf(kind).files[0] ? 4 : 0;  // after the count
        expected = Hash64MixWord(
            expected, Hash64ValueSum(file.bytes.data() + at, static_cast<std::size_t>(count)));
      }
      // The three checks take the hash from memory, from the save's return value and from the
      // files. The fresh read has to follow SaveKind, because `fs` holds no files before it.
      EXPECT_EQ(KindFilesHash(s, kind), expected);
      EXPECT_EQ(SaveKind(s, kind), expected);
      for (const FileBytes& file : KindFileBytes(s, kind)) {
        EXPECT_EQ(fs.Contents(PathOf(file.name.c_str())), file.bytes) << file.name;
      }
      EXPECT_EQ(FreshKind(s, kind).Hash(), expected);
    }
  }
}

TEST_F(DataFilesTest, LoadingCreatesMissingFilesEmpty) {
  files.SetContents(PathOf(kPeeTimesFile), kDPees);  // one file present, four missing
  LoadAll(store);
  EXPECT_EQ(store.feedCount, 0);
  EXPECT_EQ(store.peeCount, 2);
  EXPECT_EQ(store.poopCount, 0);
  for (const char* name : kAllFiles) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(files.Exists(PathOf(name)));
  }
  // The created files have no bytes, not even a count of zero. An empty times file loads as a
  // count of 0, so the next load accepts it.
  EXPECT_EQ(File(kFeedTimesFile), Bytes());
  EXPECT_EQ(File(kPoopTimesFile), Bytes());
  EXPECT_EQ(File(kPeeTimesFile), kDPees);
  EXPECT_EQ(files.files().size(), 5u);
}

// A count from a file is clamped to 0 ... 2000; the entries read never go past the arrays, which
// would show as changed values in the list that follows in memory.
TEST_F(DataFilesTest, CountsOutsideTheCapacityAreClamped) {
  struct Case {
    // The count as it stands in the file, taken as signed: the bytes FF FF FF FF are -1 and clamp
    // to 0, not to 2000.
    std::int32_t stored;
    std::int32_t loaded;
  };
  const Case cases[] = {
      {0, 0},         {1, 1},
      {2000, 2000},  // valid, largest valid last
      {2001, 2000},   {INT32_MAX, 2000},
      {-1, 0},  // invalid, first invalid first
      {INT32_MIN, 0},
  };
  // 2001 entries after each count, so a reader that trusted the count would find data to read.
  auto listFile = [](std::int32_t count, std::uint32_t base) {
    Bytes bytes = Le({static_cast<std::uint32_t>(count)});
    for (std::uint32_t i = 0; i < 2001; ++i) {
      const Bytes t = Le({base + i});
      bytes.insert(bytes.end(), t.begin(), t.end());
    }
    return bytes;
  };
  // The same 2001 values without a count, for durations and breasts. Their different bases (5000
  // and 9000, against 1000 for times) show which file a misplaced value came from.
  auto valuesFile = [](std::uint32_t base) {
    Bytes bytes;
    for (std::uint32_t i = 0; i < 2001; ++i) {
      const Bytes t = Le({base + i});
      bytes.insert(bytes.end(), t.begin(), t.end());
    }
    return bytes;
  };
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " stored count " +
                   std::to_string(c.stored));
      MemoryFileSystem fs;
      fs.SetContents(PathOf(kFeedTimesFile),
                     kind == EventKind::kFeed ? listFile(c.stored, 1000) : Le({0}));
      // Both files are full whichever kind is tested. When the feed count is 0, nothing from them
      // may reach the store.
      fs.SetContents(PathOf(kFeedDurationsFile), valuesFile(5000));
      fs.SetContents(PathOf(kFeedBreastsFile), valuesFile(9000));
      fs.SetContents(PathOf(kPeeTimesFile),
                     kind == EventKind::kPee ? listFile(c.stored, 1000) : Le({0}));
      fs.SetContents(PathOf(kPoopTimesFile),
                     kind == EventKind::kPoop ? listFile(c.stored, 1000) : Le({0}));
      EventStore s(fs);
      s.dataFolder = kFallbackDataFolder;
      LoadAll(s);

      EventListRef list = ListOf(s, kind);
      EXPECT_EQ(list.count, c.loaded);
      for (int i = 0; i < kStoreCapacity; ++i) {
        // Slot i holds 1000 + i, so for a stored count of 2001 the last slot is 2999 and the
        // file's value 3000 appears nowhere. ASSERT ends the test at the first wrong slot instead
        // of reporting up to 2000 of them.
        ASSERT_EQ(list.times[i], i < c.loaded ? 1000 + i : 0) << "slot " << i;
      }
      for (EventKind other : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
        if (other == kind) continue;
        EXPECT_EQ(CountOf(s, other), 0);
        for (int i = 0; i < kStoreCapacity; ++i) ASSERT_EQ(TimesOf(s, other)[i], 0) << i;
      }
      const int feeds = kind == EventKind::kFeed ? c.loaded : 0;
      for (int i = 0; i < kStoreCapacity; ++i) {
        ASSERT_EQ(s.feedDurations[i], i < feeds ? 5000 + i : 0) << "slot " << i;
        ASSERT_EQ(s.feedBreasts[i], i < feeds ? 9000 + i : kBreastNone) << "slot " << i;
      }
    }
  }
}

// Random bytes of many lengths in all five files: the load stays inside the store's limits,
// takes the entries the bytes hold and changes no file.
TEST_F(DataFilesTest, GarbageFilesLoadWithinLimitsAndStayUnchanged) {
  std::mt19937 random(20240607);
  // The long lengths lie around a full times file, 4 + 4 * 2000 = 8004 bytes: one byte short,
  // exact, one byte over and far over. 4003 cuts the thousandth entry by one byte.
  const std::size_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 100, 4003, 8003, 8004, 8005, 9000};
  for (std::size_t length : lengths) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("length " + std::to_string(length) + " round " + std::to_string(round));
      MemoryFileSystem fs;
      for (const char* name : kAllFiles) {
        Bytes bytes(length);
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
        // Make some rounds carry a small count so entries are really read.
        if (round % 2 == 1 && length >= 4) {
          // The count is stored low byte first, so clearing its upper three bytes leaves 0 to 255.
          // Without this a random count is mostly negative or far too large, and clamps to 0 or
          // 2000.
          bytes[1] = 0;
          bytes[2] = 0;
          bytes[3] = 0;
        }
        fs.SetContents(PathOf(name), bytes);
      }
      // A copy, not a reference, so that it still shows the state before the load.
      const auto before = fs.files();
      EventStore s(fs);
      s.dataFolder = kFallbackDataFolder;
      LoadAll(s);
      EXPECT_EQ(fs.files(), before);
      for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
        const std::int32_t count = CountOf(s, kind);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, kStoreCapacity);
        const Bytes& bytes = before.at(PathOf(kind == EventKind::kFeed  ? kFeedTimesFile
                                              : kind == EventKind::kPee ? kPeeTimesFile
                                                                        : kPoopTimesFile));
        // Each entry the file holds whole is exactly its four bytes.
        for (int i = 0; i < count && 4 + 4 * static_cast<std::size_t>(i) + 4 <= bytes.size(); ++i) {
          std::uint32_t v = 0;
          // Builds the value from the highest byte down: 10 21 43 65 becomes 0x65432110. This is
          // worked out apart from the store's own decoding.
          for (int k = 3; k >= 0; --k) v = (v << 8) | bytes[4 + 4 * i + k];
          ASSERT_EQ(TimesOf(s, kind)[i], static_cast<Timestamp>(v)) << "entry " << i;
        }
      }
    }
  }
}

TEST_F(DataFilesTest, AFreshReadTakesOneKindAndLeavesMemoryAlone) {
  PutKnownFiles();
  LoadAll(store);
  // Another program rewrote the pee file and cut the feeds to one without durations or breasts.
  files.SetContents(PathOf(kPeeTimesFile), Le({1, 77}));
  files.SetContents(PathOf(kFeedTimesFile), Le({1, 55}));
  files.SetContents(PathOf(kFeedBreastsFile), Bytes());
  // Kept to show below that the entry in memory is the same one; a reload into the store would
  // have handed out a new id.
  const EntryId oldPeeId = store.peeIds[0];

  const KindList pees = FreshKind(store, EventKind::kPee).List();
  ASSERT_EQ(pees.size(), 1u);
  EXPECT_EQ(pees[0].time, 77);
  // A fresh read gives its entries no identity, so the id stays 0.
  EXPECT_EQ(pees[0].id, 0u);
  const KindList feeds = FreshKind(store, EventKind::kFeed).List();
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].time, 55);
  // The durations file was left alone and its first value is 0. The breasts file is now empty, so
  // the breast keeps its reset value.
  EXPECT_EQ(feeds[0].duration, 0);
  EXPECT_EQ(feeds[0].breast, kBreastNone);

  // Memory still holds what the load read.
  EXPECT_EQ(store.peeCount, 2);
  EXPECT_EQ(store.peeIds[0], oldPeeId);
  EXPECT_EQ(store.feedCount, 3);
  EXPECT_EQ(store.feedDurations[1], 1200);
}

// The folder is everything up to and including the last backslash, and that backslash counts
// towards the length. A path without one has an empty folder, and a path that ends in one is its
// own folder.
TEST(DataFolderTest, TheProgramsFolderWhenLongerThanThreeCharacters) {
  struct Case {
    const char* programPath;
    const char* folder;      // FolderOfPath
    const char* dataFolder;  // DataFolderForProgram
  };
  const std::string fallback = kFallbackDataFolder;
  const Case cases[] = {
      {"\\Program Files\\Baby\\app.exe", "\\Program Files\\Baby\\", "\\Program Files\\Baby\\"},
      {"\\Program Files\\Tovikka\\Tovikka.exe", "\\Program Files\\Tovikka\\",
       "\\Program Files\\Tovikka\\"},
      {"\\ab\\app.exe", "\\ab\\", "\\ab\\"},           // 4 characters: accepted
      {"\\a\\app.exe", "\\a\\", kFallbackDataFolder},  // 3 characters: too short
      {"\\app.exe", "\\", kFallbackDataFolder},
      {"app.exe", "", kFallbackDataFolder},
      {"", "", kFallbackDataFolder},
      {"\\Storage Card\\", "\\Storage Card\\", "\\Storage Card\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOfPath(c.programPath), c.folder) << c.programPath;
    EXPECT_EQ(DataFolderForProgram(c.programPath), c.dataFolder) << c.programPath;
  }

  MemoryFileSystem files;
  EventStore store(files);
  ChooseDataFolder(store);
  EXPECT_EQ(store.dataFolder, "\\Program Files\\Tovikka\\");
  EXPECT_EQ(DataFilePath(store, kPeeTimesFile), "\\Program Files\\Tovikka\\DPees.rvk");
}

// The old files hold one feed; the store holds two. A step of SaveFeeds fails: the files before
// it are written, the one it works on is as far as it got, the files after it are untouched.
TEST_F(DataFilesTest, SaveFeedsStopsAtTheFailingStep) {
  // kNewCountOldTimes can occur only in the times file, the one that is written in two parts.
  enum Content { kOld, kNew, kNewCountOldTimes };
  struct Case {
    FileOperation operation;
    // Counted over the whole save and not per file. Writes 1 and 2 go to the times file, 3 to
    // durations and 4 to breasts; opens and closes come once per file.
    int n;  // the n-th step of that operation in SaveFeeds
    const char* failingFile;
    Content dFeed, tFeed, bFeed;
  };
  // The first seek and the first write expect the old bytes although the open succeeded, so
  // opening for writing must not empty the file. A failing close expects the new bytes, because
  // they were written before it.
  const Case cases[] = {
      {FileOperation::kOpen, 1, kFeedTimesFile, kOld, kOld, kOld},
      {FileOperation::kSeek, 1, kFeedTimesFile, kOld, kOld, kOld},
      {FileOperation::kWrite, 1, kFeedTimesFile, kOld, kOld, kOld},
      {FileOperation::kSeek, 2, kFeedTimesFile, kNewCountOldTimes, kOld, kOld},
      {FileOperation::kWrite, 2, kFeedTimesFile, kNewCountOldTimes, kOld, kOld},
      {FileOperation::kClose, 1, kFeedTimesFile, kNew, kOld, kOld},
      {FileOperation::kOpen, 2, kFeedDurationsFile, kNew, kOld, kOld},
      {FileOperation::kWrite, 3, kFeedDurationsFile, kNew, kOld, kOld},
      {FileOperation::kOpen, 3, kFeedBreastsFile, kNew, kNew, kOld},
      {FileOperation::kWrite, 4, kFeedBreastsFile, kNew, kNew, kOld},
      {FileOperation::kClose, 3, kFeedBreastsFile, kNew, kNew, kNew},
  };
  const Bytes oldD = Le({1, 111}), oldT = Le({11}), oldB = Le({2});
  const Bytes newD = Le({2, 300, 200}), newT = Le({0, 60}), newB = Le({0, 1});
  // The new count of 2 stands before the single old time 111. The file is still 8 bytes long, as
  // the second part was not written.
  const Bytes mixedD = Le({2, 111});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FileOperationVerb(c.operation)) + " #" + std::to_string(c.n));
    MemoryFileSystem memory;
    memory.SetContents(PathOf(kFeedTimesFile), oldD);
    memory.SetContents(PathOf(kFeedDurationsFile), oldT);
    memory.SetContents(PathOf(kFeedBreastsFile), oldB);
    FaultFileSystem faulty(memory);
    faulty.FailStep(c.operation, c.n, EIO);
    EventStore s(faulty);
    s.dataFolder = kFallbackDataFolder;
    s.feedCount = 2;
    s.feedTimes[0] = 300;
    s.feedTimes[1] = 200;
    // Slot 0 is not set and keeps its reset value of 0, the first value in newT.
    s.feedDurations[1] = 60;
    s.feedBreasts[0] = 0;
    s.feedBreasts[1] = 1;

    try {
      SaveFeeds(s);
      ADD_FAILURE() << "SaveFeeds did not report the failure";
    } catch (const FileError& e) {
      EXPECT_EQ(e.operation(), c.operation);
      EXPECT_EQ(e.devicePath(), PathOf(c.failingFile));
      EXPECT_EQ(e.errorNumber(), EIO);
      EXPECT_EQ(e.Message(), std::string("Could not ") + FileOperationVerb(c.operation) + " " +
                                 PathOf(c.failingFile) + ": " + std::strerror(EIO) + ".");
    }
    // Nothing happened after the failing step.
    ASSERT_FALSE(faulty.steps().empty());
    EXPECT_TRUE(faulty.steps().back().failed);

    // The callers for durations and breasts pass their old bytes as `mixed`, since no case expects
    // a mixed state there.
    auto pick = [](Content content, const Bytes& oldBytes, const Bytes& newBytes,
                   const Bytes& mixed) {
      return content == kOld ? oldBytes : content == kNew ? newBytes : mixed;
    };
    EXPECT_EQ(memory.Contents(PathOf(kFeedTimesFile)), pick(c.dFeed, oldD, newD, mixedD));
    EXPECT_EQ(memory.Contents(PathOf(kFeedDurationsFile)), pick(c.tFeed, oldT, newT, oldT));
    EXPECT_EQ(memory.Contents(PathOf(kFeedBreastsFile)), pick(c.bFeed, oldB, newB, oldB));
    // The store keeps what it holds; the next save that succeeds writes all three files.
    EXPECT_EQ(s.feedCount, 2);
    // The fault hits just the n-th step, so the same store can save again through the same
    // wrapper.
    SaveFeeds(s);
    EXPECT_EQ(memory.Contents(PathOf(kFeedTimesFile)), newD);
    EXPECT_EQ(memory.Contents(PathOf(kFeedDurationsFile)), newT);
    EXPECT_EQ(memory.Contents(PathOf(kFeedBreastsFile)), newB);
  }
}

TEST_F(DataFilesTest, LoadAllStopsAtTheFailingFile) {
  PutKnownFiles();
  // Removed beforehand so that its absence at the end proves something: a load that got as far as
  // this file would have created it.
  files.Delete(PathOf(kPoopTimesFile));
  FaultFileSystem faulty(files);
  // With a file name given, the count runs over the reads of that file alone. This is the read of
  // the pee count; without the name it would be the first read of the feed times.
  faulty.FailStep(FileOperation::kRead, 1, EIO, kPeeTimesFile);
  EventStore s(faulty);
  s.dataFolder = kFallbackDataFolder;
  EXPECT_THROW(LoadAll(s), FileError);
  EXPECT_EQ(s.feedCount, 3);  // read before the failure
  EXPECT_EQ(s.feedDurations[1], 1200);
  EXPECT_EQ(s.peeCount, 0);
  EXPECT_EQ(s.poopCount, 0);
  EXPECT_FALSE(files.Exists(PathOf(kPoopTimesFile)));  // never reached, so not created
}

TEST_F(DataFilesTest, DeleteDataFilesDeletesTheFiveInOrder) {
  PutKnownFiles();
  FaultFileSystem recorder(files);
  EventStore s(recorder);
  s.dataFolder = kFallbackDataFolder;
  SetKnownStore(s);
  DeleteDataFiles(s);
  EXPECT_THAT(recorder.StepNames(),
              ElementsAre("delete DFeed.rvk", "delete TFeed.rvk", "delete BFeed.rvk",
                          "delete DPees.rvk", "delete DPoop.rvk"));
  EXPECT_TRUE(files.files().empty());
  EXPECT_EQ(s.feedCount, 3);  // the store is not touched
  EXPECT_EQ(s.peeCount, 2);
}

// A file that is already missing counts as deleted, so the rest are still deleted.
TEST_F(DataFilesTest, DeleteDataFilesGoesOnPastMissingFiles) {
  for (const char* missing : kAllFiles) {
    SCOPED_TRACE(missing);
    // The files are put back in each round because the round before deleted them all.
    PutKnownFiles();
    files.Delete(PathOf(missing));
    EXPECT_NO_THROW(DeleteDataFiles(store));
    EXPECT_TRUE(files.files().empty());
  }
  EXPECT_NO_THROW(DeleteDataFiles(store));  // none there at all
}

TEST_F(DataFilesTest, DeleteDataFilesStopsAtADeleteThatFails) {
  PutKnownFiles();
  FaultFileSystem faulty(files);
  // The third delete is the breasts file. Unlike a missing file, a refused delete is reported: the
  // two files before it are already gone and are not restored, and the two after it are not tried.
  faulty.FailStep(FileOperation::kDelete, 3, EACCES);
  EventStore s(faulty);
  s.dataFolder = kFallbackDataFolder;
  try {
    DeleteDataFiles(s);
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileOperation::kDelete);
    EXPECT_EQ(e.devicePath(), PathOf(kFeedBreastsFile));
    EXPECT_EQ(e.errorNumber(), EACCES);
  }
  EXPECT_FALSE(files.Exists(PathOf(kFeedTimesFile)));
  EXPECT_FALSE(files.Exists(PathOf(kFeedDurationsFile)));
  EXPECT_TRUE(files.Exists(PathOf(kFeedBreastsFile)));
  EXPECT_TRUE(files.Exists(PathOf(kPeeTimesFile)));
  EXPECT_TRUE(files.Exists(PathOf(kPoopTimesFile)));
}

}  // namespace
}  // namespace tovikka
