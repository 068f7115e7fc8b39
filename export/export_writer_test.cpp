/*
 * Runs WriteExportFile over three kinds of file system and compares whole files, step lists and
 * error messages with literal text. The fixture fills one small store, in UTC, whose sentences are
 * spelled out in kFeedFile, kPeeFile and kPoopFile. An in-memory file system serves the content
 * tests, a FaultFileSystem wrapped around it records the steps and makes a chosen one fail, and a
 * temporary folder shows the behaviour on real files. ExportLine is tested by itself for the cut
 * at 199 bytes. Changing a time in the fixture means changing the expected texts and byte counts
 * with it.
 */
#include "export/export_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "export/entry_text.h"
#include "log/event_store.h"
#include "sys/device_paths.h"
#include "sys/file_error.h"
#include "sys/posix_file_system.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_environment.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

// 14:07 on 9 March 2004 in UTC.
constexpr Timestamp kT = 1078841220;

class ExportWriterTest : public ::testing::Test {
 protected:
  // store_ is built on memory_, so memory_ must be declared before it; members are initialized in
  // the order of declaration, whatever this list says.
  ExportWriterTest() : tz_("UTC"), store_(std::make_unique<EventStore>(memory_)) {
    // Two feeds: the newest ended from the left breast after 1530 s, the oldest never ended.
    store_->feedCount = 2;
    store_->feedTimes[0] = kT;
    store_->feedTimes[1] = kT - 11100;
    store_->feedDurations[0] = 1530;
    store_->feedBreasts[0] = kBreastLeft;
    // The breast words need a positive duration and none is set for this feed, so "from both
    // breasts" must not show up in kFeedFile.
    store_->feedBreasts[1] = kBreastBoth;
    store_->peeCount = 3;
    store_->peeTimes[0] = kT - 60;
    store_->peeTimes[1] = kT - 4560;
    // 25 hours before kT, which puts the oldest pee on the previous day, and 85440 s before the
    // middle one: 23h 44m.
    store_->peeTimes[2] = kT - 90000;
    store_->poopCount = 1;
    store_->poopTimes[0] = kT - 50220;
  }

  std::string FileText() const {
    const MemoryFileSystem::Bytes bytes = memory_.Contents(kExportDevicePath);
    return std::string(bytes.begin(), bytes.end());
  }

  // Holds the zone at UTC for the whole test, so the clock times in the expected texts don't
  // depend on the machine's own zone.
  ScopedTimeZone tz_;
  MemoryFileSystem memory_;
  std::unique_ptr<EventStore> store_;
};

// 1530 s is cut to 25 min, and the 11100 s between the feeds give 3h 05m. The oldest sentence ends
// in its separator, so a blank stands before its line feed.
const char kFeedFile[] =
    "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start of last feed "
    "is: 3h 05m\n"
    "Feed at 11:02 Mar 9, 2004 \n";
const char kPeeFile[] =
    "Pee at 14:06 Mar 9, 2004; time past from the last pee is: 1h 15m\n"
    "Pee at 12:51 Mar 9, 2004; time past from the last pee is: 23h 44m\n"
    "Pee at 13:07 Mar 8, 2004; \n";
const char kPoopFile[] = "Poop at 0:10 Mar 9, 2004; \n";

TEST_F(ExportWriterTest, WritesTheLinesOfTheShownKindNewestFirst) {
  struct Case {
    std::optional<EventKind> kind;
    const char* text;
  };
  // The cases share memory_, so the last one also shows that an export with no kind empties the
  // file left by the poop case.
  const Case kCases[] = {
      {EventKind::kFeed, kFeedFile},
      {EventKind::kPee, kPeeFile},
      {EventKind::kPoop, kPoopFile},
      {std::nullopt, ""},  // no kind shown: an empty file
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const ExportResult result = WriteExportFile(memory_, *store_, c.kind);
    EXPECT_TRUE(result.ok) << result.errorMessage;
    EXPECT_EQ(result.errorMessage, "");
    // Checked apart from the content, because the text of the last case is empty and must come
    // from a file that exists.
    ASSERT_TRUE(memory_.Exists(kExportDevicePath));
    EXPECT_EQ(FileText(), c.text);
  }
  EXPECT_EQ(memory_.files().size(), 1u) << "the export touches no other file";
}

TEST_F(ExportWriterTest, AKindWithoutEntriesGivesAnExistingEmptyFile) {
  store_->poopCount = 0;
  const ExportResult result = WriteExportFile(memory_, *store_, EventKind::kPoop);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(memory_.Exists(kExportDevicePath));
  EXPECT_EQ(FileText(), "");
}

// The pee file has 158 bytes and the poop file 27, so leftovers of the first export would show
// after the second.
TEST_F(ExportWriterTest, EachExportReplacesTheWholeFile) {
  ASSERT_TRUE(WriteExportFile(memory_, *store_, EventKind::kPee).ok);
  ASSERT_TRUE(WriteExportFile(memory_, *store_, EventKind::kPoop).ok);
  EXPECT_EQ(FileText(), kPoopFile);
}

// The file's lines carry exactly the history's sentences.
TEST_F(ExportWriterTest, AFullListGivesOneLinePerEntry) {
  store_->peeCount = kStoreCapacity;
  // Half-hour steps make every sentence of the list different, so a skipped, repeated or swapped
  // line fails the comparison. The last entry, at 22:37 on January 27, lies 1999 steps before kT.
  for (int i = 0; i < kStoreCapacity; ++i) store_->peeTimes[i] = kT - 1800 * i;
  ASSERT_TRUE(WriteExportFile(memory_, *store_, EventKind::kPee).ok);
  std::istringstream in(FileText());
  std::string line;
  std::string last;
  int n = 0;
  while (std::getline(in, line)) {
    // Stops before PeeEntryText is asked for an index past the list, which its precondition
    // forbids.
    ASSERT_LT(n, kStoreCapacity);
    ASSERT_EQ(line, PeeEntryText(*store_, n)) << "line " << n;
    last = line;
    ++n;
  }
  EXPECT_EQ(n, kStoreCapacity);
  // getline also accepts a last line without a line feed, so the loop can't notice a missing one.
  EXPECT_EQ(FileText().back(), '\n');
  EXPECT_EQ(last, "Pee at 22:37 Jan 27, 2004; ");
}

TEST(ExportLineTest, AddsALineFeedAndKeepsAtMost199Bytes) {
  struct Case {
    std::size_t length;
    std::string line;
  };
  // With its line feed a sentence of 198 bytes makes exactly 199 and stays whole; one of 199 makes
  // 200 and loses the line feed.
  const Case kCases[] = {
      {0, "\n"},
      {117, std::string(117, 'x') + "\n"},
      {198, std::string(198, 'x') + "\n"},
      {199, std::string(199, 'x')},  // the line feed is cut off
      {300, std::string(199, 'x')},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ExportLine(std::string(c.length, 'x')), c.line) << "sentence of " << c.length;
  }
}

// Each line goes out in one write of exactly its bytes, between one opening and one closing.
TEST_F(ExportWriterTest, OpensWritesEachLineOnceAndCloses) {
  FaultFileSystem files(memory_);
  ASSERT_TRUE(WriteExportFile(files, *store_, EventKind::kPee).ok);
  // The sizes count the line feed: 64 + 1 for the first line, one more for the second because 23h
  // has two digits, and 26 + 1 for the oldest, which has no elapsed clause.
  const std::vector<std::string> expected = {
      "open-text ZuRorezovOzav.txt", "write ZuRorezovOzav.txt 65", "write ZuRorezovOzav.txt 66",
      "write ZuRorezovOzav.txt 27", "close ZuRorezovOzav.txt"};
  EXPECT_EQ(files.StepNames(), expected);
}

// A failed step is reported with the file's name and the reason, never as success, and nothing
// is attempted after it.
TEST_F(ExportWriterTest, EveryFailedStepIsReported) {
  struct Case {
    FileOperation operation;
    // Counts the calls of this operation alone: 3 with kWrite fails the third write, which is the
    // fourth step overall.
    int n;
    int errorNumber;
    const char* message;
    // The list ends at the failed step, so after a failed write no "close" step is expected, even
    // though the stream's destructor still closes the file.
    std::vector<std::string> steps;
  };
  const Case kCases[] = {
      {FileOperation::kOpen,
       1,
       EACCES,
       "Could not open \\My Documents\\ZuRorezovOzav.txt: Permission denied.",
       {"open-text ZuRorezovOzav.txt failed"}},
      {FileOperation::kWrite,
       1,
       ENOSPC,
       "Could not write \\My Documents\\ZuRorezovOzav.txt: No space left on device.",
       {"open-text ZuRorezovOzav.txt", "write ZuRorezovOzav.txt 65 failed"}},
      {FileOperation::kWrite,
       3,
       EIO,
       "Could not write \\My Documents\\ZuRorezovOzav.txt: Input/output error.",
       {"open-text ZuRorezovOzav.txt", "write ZuRorezovOzav.txt 65", "write ZuRorezovOzav.txt 66",
        "write ZuRorezovOzav.txt 27 failed"}},
      {FileOperation::kClose,
       1,
       ENOSPC,
       "Could not close \\My Documents\\ZuRorezovOzav.txt: No space left on device.",
       {"open-text ZuRorezovOzav.txt", "write ZuRorezovOzav.txt 65", "write ZuRorezovOzav.txt 66",
        "write ZuRorezovOzav.txt 27", "close ZuRorezovOzav.txt failed"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    // A new wrapper for each case starts with an empty step list and no failure left over from the
    // case before.
    FaultFileSystem files(memory_);
    files.FailStep(c.operation, c.n, c.errorNumber);
    const ExportResult result = WriteExportFile(files, *store_, EventKind::kPee);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorMessage, c.message);
    EXPECT_EQ(files.StepNames(), c.steps);
  }
}

// Reads in binary so that line feeds are compared as stored. A file that can't be opened gives an
// empty string, which fails against the non-empty texts expected here.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// On real files: a shorter export leaves nothing of a longer one behind, and a missing
// documents folder is reported with the path on this machine.
TEST_F(ExportWriterTest, RealFilesAreReplacedAndAMissingFolderIsNamed) {
  ScopedTempDir dir;
  PosixFileSystem files(DevicePaths({Mount{"\\My Documents\\", dir.path(), false}}));
  ASSERT_TRUE(WriteExportFile(files, *store_, EventKind::kPee).ok);
  EXPECT_EQ(ReadHostFile(dir.path() + "/ZuRorezovOzav.txt"), kPeeFile);
  ASSERT_TRUE(WriteExportFile(files, *store_, EventKind::kPoop).ok);
  EXPECT_EQ(ReadHostFile(dir.path() + "/ZuRorezovOzav.txt"), kPoopFile);

  // The mount points to a folder that is never created, so the opening fails. The message must
  // name the mapped host path, unlike the in-memory cases, which show the device path.
  PosixFileSystem missing(DevicePaths({Mount{"\\My Documents\\", dir.path() + "/gone", false}}));
  const ExportResult result = WriteExportFile(missing, *store_, EventKind::kPee);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errorMessage,
            "Could not open " + dir.path() + "/gone/ZuRorezovOzav.txt: No such file or directory.");
}

TEST(ExportTextsTest, PathAndConfirmation) {
  EXPECT_STREQ(kExportDevicePath, "\\My Documents\\ZuRorezovOzav.txt");
  EXPECT_STREQ(kExportSavedMessage,
               "I have saved the data into the text file: My Documents\\ ZuRorezovOzav.txt");
}

}  // namespace
}  // namespace tovikka
