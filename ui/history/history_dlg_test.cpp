/*
 * Runs the history window against an in-memory or temporary store and checks its rows, messages,
 * titles and files. Tests queue the taps for a modal opening first, then call ShowHistory, which
 * plays them while the window is open; the fake window system keeps the closed window and its
 * messages for inspection afterwards. HistoryDlgTest shares one dialog and store across its
 * openings, with a file layer that can be told to fail. HistoryExportOnDiskTest builds everything
 * anew inside its helper, because the environment must be in place before the file paths are
 * derived from it.
 */
#include "ui/history/history_dlg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "export/entry_text.h"
#include "export/export_writer.h"
#include "log/data_files.h"
#include "platform/dialog_template.h"
#include "platform/fake/fake_window_system.h"
#include "res/resource_ids.h"
#include "sys/coding.h"
#include "sys/file_error.h"
#include "sys/local_time.h"
#include "sys/posix_file_system.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_environment.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

// Ends in a backslash because the tests append the file name directly.
constexpr const char* kDataFolder = "\\Program Files\\Tovikka\\";
// Spelled out here because the dialog keeps its message in an unnamed namespace, out of reach of
// this test.
constexpr const char* kNoSelection =
    "No entry was selected. Please select the entry first, then tap the Delete button.";

// Turns the stored bytes into a string, so that text and binary files can both be compared with
// EXPECT_EQ.
std::string FileText(const MemoryFileSystem& files, const std::string& devicePath) {
  const MemoryFileSystem::Bytes bytes = files.Contents(devicePath);
  return std::string(bytes.begin(), bytes.end());
}

// The bytes a data file holds for `values`, with a leading count when `withCount`.
std::string Fixed32s(const std::vector<std::int32_t>& values, bool withCount) {
  std::string bytes;
  auto append = [&bytes](std::int32_t v) {
    unsigned char buffer[4];
    EncodeFixed32(buffer, v);
    // The explicit length of 4 keeps zero bytes, which would end a plain C string early.
    bytes.append(reinterpret_cast<const char*>(buffer), 4);
  };
  // The count is one more value in the same encoding, so two values take 12 bytes with it and 8
  // without.
  if (withCount) append(static_cast<std::int32_t>(values.size()));
  for (std::int32_t v : values) append(v);
  return bytes;
}

// Tests fill the store's arrays directly rather than loading files, so a file found in `memory`
// afterwards was written by the action under test.
class HistoryDlgTest : public ::testing::Test {
 protected:
  // Uses the constructor that gives the dialog a store of its own; `files` passes work on to
  // `memory` unless a fault is set.
  HistoryDlgTest() : files(memory), history(windows, files) {
    history.store.dataFolder = kDataFolder;
  }

  // Local times in UTC: 9 March 2004 at h:m.
  static Timestamp At(int hour, int minute) { return FromLocalTime(104, 2, 9, hour, minute, 0); }

  // Three feeds, four pees and one poop, newest first.
  void FillStore() {
    // Sets memory only and saves nothing. The middle feed has a duration of 0 to cover the
    // sentence without duration and breast.
    EventStore& s = history.store;
    s.feedCount = 3;
    s.feedTimes[0] = At(14, 7);
    s.feedDurations[0] = 1530;
    s.feedBreasts[0] = kBreastLeft;
    s.feedTimes[1] = At(11, 2);
    s.feedDurations[1] = 0;
    s.feedBreasts[1] = kBreastBoth;
    s.feedTimes[2] = At(9, 5);
    s.feedDurations[2] = 600;
    s.feedBreasts[2] = kBreastRight;
    s.peeCount = 4;
    s.peeTimes[0] = At(10, 0);
    s.peeTimes[1] = At(8, 30);
    s.peeTimes[2] = At(7, 0);
    s.peeTimes[3] = At(5, 45);
    s.poopCount = 1;
    s.poopTimes[0] = At(0, 4);
  }

  // The rows the list would show for the store as it is now.
  std::vector<std::string> ExpectedRows(EventKind kind) const {
    // Built with the same EntryText as the dialog, so a match proves that list and store agree,
    // not that the wording is right; the tests with literal sentences cover the wording.
    std::vector<std::string> rows;
    for (int i = 0; i < CountOf(history.store, kind); ++i)
      rows.push_back(EntryText(history.store, kind, i));
    return rows;
  }

  // The list of the last opening, as it was when the window closed.
  FakeListControl& LastList() { return windows.modals().back().window->FakeList(IDC_ENTRY_LIST); }

  // Needs at least one opening since the last ClearRecords, because LastList takes the last modal
  // record.
  std::vector<std::string> LastRowTexts() {
    std::vector<std::string> texts;
    for (const FakeListControl::Item& item : LastList().items()) texts.push_back(item.text);
    return texts;
  }

  // Members are built in this order: the zone is set before any time is made, `files` wraps
  // `memory`, and the dialog takes both `windows` and `files`.
  ScopedTimeZone zone{"UTC0"};
  MemoryFileSystem memory;
  FaultFileSystem files;
  FakeWindowSystem windows;
  CHistoryDlg history;
};

TEST_F(HistoryDlgTest, OpeningEachKindShowsItsRowsIconAndTitle) {
  FillStore();
  struct Case {
    EventKind kind;
    const char* title;
    std::int32_t feeds, pees, poops;
    int icon;
  };
  // One dialog opened in turn, so each opening must replace the flags and icon of the one before.
  const Case cases[] = {
      {EventKind::kFeed, "Feed History", 1, 0, 0, IDI_FEED},
      {EventKind::kPee, "Pee History", 0, 1, 0, IDI_PEE},
      {EventKind::kPoop, "Poop History", 0, 0, 1, IDI_POOP},
      {EventKind::kFeed, "Feed History", 1, 0, 0, IDI_FEED},
  };
  // With all three flags set ShownKind would answer feeds, so the pee and poop cases pass only if
  // ShowHistory also clears the flags it does not want.
  history.showFeeds = history.showPees = history.showPoops = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    windows.ClearRecords();
    ShowHistory(history, c.kind);

    // Exactly two title changes are expected: the kind's title before the window opens and the
    // main title after it closes.
    EXPECT_EQ(windows.titles(), (std::vector<std::string>{c.title, "Tovikka"}));
    EXPECT_EQ(windows.MainTitle(), "Tovikka");
    ASSERT_EQ(windows.modals().size(), 1u);
    EXPECT_EQ(windows.modals()[0].templateId, IDD_HISTORY);
    EXPECT_EQ(windows.modals()[0].titleWhileOpen, c.title);
    EXPECT_EQ(history.showFeeds, c.feeds);
    EXPECT_EQ(history.showPees, c.pees);
    EXPECT_EQ(history.showPoops, c.poops);
    EXPECT_EQ(history.ShownKind(), c.kind);

    EXPECT_EQ(LastRowTexts(), ExpectedRows(c.kind));
    // The image is an index into the list's image list, which holds the single icon of the shown
    // kind, so it is 0 for rows of any kind.
    for (const FakeListControl::Item& item : LastList().items()) EXPECT_EQ(item.image, 0);
    ASSERT_NE(LastList().smallImages(), nullptr);
    EXPECT_EQ(LastList().smallImages()->iconIds, std::vector<int>{c.icon});
    // SetUpRowIcon adds only an icon id, so the size checked here is the one an ImageList starts
    // with.
    EXPECT_EQ(LastList().smallImages()->width, 16);
    EXPECT_EQ(LastList().smallImages()->height, 16);
    EXPECT_TRUE(windows.messages().empty());
  }
}

TEST_F(HistoryDlgTest, RowsFollowTheStoreOrderWithTheirSentences) {
  FillStore();
  ShowHistory(history, EventKind::kFeed);
  // Each gap is measured to the next older feed: 14:07 less 11:02 is 3h 05m. The oldest has
  // nothing to measure to and ends after its semicolon. 1530 seconds show as 25 min, the half
  // minute dropped.
  EXPECT_EQ(LastRowTexts(),
            (std::vector<std::string>{
                "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start "
                "of last feed is: 3h 05m",
                "Feed at 11:02 Mar 9, 2004 time past from the start of last feed is: 1h 57m",
                "Feed at 9:05 Mar 9, 2004 from right breast for 10 min; "}));
}

TEST_F(HistoryDlgTest, WithoutAFlagTheListIsEmptyAndGetsAnEmptyImageList) {
  FillStore();
  windows.QueueModal({SelectRow(IDC_ENTRY_LIST, 0), PressButton(IDC_DELETE)});
  // Calls DoModal directly, since ShowHistory would set a flag.
  history.DoModal();

  EXPECT_TRUE(LastList().items().empty());
  ASSERT_NE(LastList().smallImages(), nullptr);
  EXPECT_TRUE(LastList().smallImages()->iconIds.empty());
  // A selection with no kind shown removes nothing.
  EXPECT_EQ(history.store.feedCount, 3);
  EXPECT_EQ(history.store.peeCount, 4);
  EXPECT_EQ(history.store.poopCount, 1);
  // No message means OnDelete got a selected index and stopped at the missing kind; without a
  // selection it would have shown its prompt.
  EXPECT_TRUE(windows.messages().empty());
  EXPECT_TRUE(memory.files().empty());
}

// OnDelete tests the selection before it looks at the count, so an empty kind gives the same
// prompt as a filled one.
TEST_F(HistoryDlgTest, DeleteWithoutASelectionOnlyShowsTheMessage) {
  FillStore();
  struct Case {
    const char* name;
    bool emptyKind;
  };
  for (const Case c : {Case{"four pees", false}, Case{"no pees", true}}) {
    SCOPED_TRACE(c.name);
    windows.ClearRecords();
    // Only the count changes; the times stay in their slots but no longer belong to the list.
    if (c.emptyKind) history.store.peeCount = 0;
    const int before = history.store.peeCount;
    windows.QueueModal({PressButton(IDC_DELETE)});
    ShowHistory(history, EventKind::kPee);

    ASSERT_EQ(windows.messages().size(), 1u);
    EXPECT_EQ(windows.messages()[0].text, kNoSelection);
    EXPECT_EQ(windows.messages()[0].type, MB_OK);
    EXPECT_EQ(history.store.peeCount, before);
    EXPECT_TRUE(memory.files().empty()) << "nothing may be saved";
    EXPECT_EQ(LastRowTexts(), ExpectedRows(EventKind::kPee));
  }
}

// Covers a middle, first and last row, a feed with its side arrays, and the only entry of a kind.
// The expected sentences also show the gaps measured anew: without the 8:30 pee, the 10:00 one
// measures to 7:00 and reads 3h 00m.
TEST_F(HistoryDlgTest, DeletingRowKRemovesEntryKSavesAndRebuildsTheList) {
  struct Case {
    EventKind kind;
    int row;
    std::vector<std::string> rowsAfter;
  };
  const Case cases[] = {
      {EventKind::kPee,
       1,
       {"Pee at 10:00 Mar 9, 2004; time past from the last pee is: 3h 00m",
        "Pee at 7:00 Mar 9, 2004; time past from the last pee is: 1h 15m",
        "Pee at 5:45 Mar 9, 2004; "}},
      {EventKind::kPee,
       0,
       {"Pee at 8:30 Mar 9, 2004; time past from the last pee is: 1h 30m",
        "Pee at 7:00 Mar 9, 2004; time past from the last pee is: 1h 15m",
        "Pee at 5:45 Mar 9, 2004; "}},
      {EventKind::kPee,
       3,
       {"Pee at 10:00 Mar 9, 2004; time past from the last pee is: 1h 30m",
        "Pee at 8:30 Mar 9, 2004; time past from the last pee is: 1h 30m",
        "Pee at 7:00 Mar 9, 2004; "}},
      // A feed goes with its duration and breast: row 0 now measures to the 9:05 feed.
      {EventKind::kFeed,
       1,
       {"Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start of last "
        "feed is: 5h 02m",
        "Feed at 9:05 Mar 9, 2004 from right breast for 10 min; "}},
      {EventKind::kPoop, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " row " + std::to_string(c.row));
    // Each case starts from the same eight entries, whatever the one before removed.
    history.store.ResetStore();
    FillStore();
    windows.ClearRecords();
    // Starts at 0 so that the later check for -1 passes only if the queued step really ran.
    int selectedAfter = 0;
    // The selection is read by a step between the two taps, while the window is open and before
    // the second tap. That tap shows that a rebuilt list does not go on deleting the entry that
    // moved up.
    windows.QueueModal({SelectRow(IDC_ENTRY_LIST, c.row), PressButton(IDC_DELETE),
                        [&](Dialog&, FakeDialogWindow& w) {
                          selectedAfter = w.FakeList(IDC_ENTRY_LIST).GetNextSelectedItem();
                        },
                        PressButton(IDC_DELETE)});
    ShowHistory(history, c.kind);

    EXPECT_EQ(LastRowTexts(), c.rowsAfter);
    EXPECT_EQ(CountOf(history.store, c.kind), static_cast<int>(c.rowsAfter.size()));
    EXPECT_EQ(selectedAfter, -1) << "the rebuilt list has no selection";
    // The second tap found no selection.
    ASSERT_EQ(windows.messages().size(), 1u);
    EXPECT_EQ(windows.messages()[0].text, kNoSelection);
    // Three feeds, four pees and one poop make eight; one deletion and one refused tap must leave
    // seven.
    EXPECT_EQ(history.store.peeCount + history.store.feedCount + history.store.poopCount, 7);
  }
}

TEST_F(HistoryDlgTest, DeletionWritesTheKindsFiles) {
  FillStore();
  windows.QueueModal({SelectRow(IDC_ENTRY_LIST, 1), PressButton(IDC_DELETE)});
  ShowHistory(history, EventKind::kFeed);

  const std::string folder = kDataFolder;
  // Row 1, the 11:02 feed, must vanish from all three files together, or the remaining durations
  // and breasts would belong to the wrong times. Only the times file begins with a count.
  EXPECT_EQ(FileText(memory, folder + kFeedTimesFile), Fixed32s({At(14, 7), At(9, 5)}, true));
  EXPECT_EQ(FileText(memory, folder + kFeedDurationsFile), Fixed32s({1530, 600}, false));
  EXPECT_EQ(FileText(memory, folder + kFeedBreastsFile),
            Fixed32s({kBreastLeft, kBreastRight}, false));
  // Deleting a feed saves the feed files alone.
  EXPECT_FALSE(memory.Exists(folder + kPeeTimesFile));
  EXPECT_FALSE(memory.Exists(folder + kPoopTimesFile));

  windows.QueueModal({SelectRow(IDC_ENTRY_LIST, 2), PressButton(IDC_DELETE)});
  ShowHistory(history, EventKind::kPee);
  // Row 2 was the 7:00 pee; the other three keep their order, newest first.
  EXPECT_EQ(FileText(memory, folder + kPeeTimesFile),
            Fixed32s({At(10, 0), At(8, 30), At(5, 45)}, true));
}

TEST_F(HistoryDlgTest, AFailedSaveIsReportedAndTheListShowsWhatTheStoreHolds) {
  FillStore();
  // Makes the first open of the pee times file fail as if the disk were full, at a point where the
  // entry has already left memory.
  files.FailStep(FileOperation::kOpen, 1, ENOSPC, kPeeTimesFile);
  windows.QueueModal({SelectRow(IDC_ENTRY_LIST, 1), PressButton(IDC_DELETE)});
  ShowHistory(history, EventKind::kPee);

  // Built from the operation, the device path, the host path and the error number, so the message
  // shown must be the full text of the file error that OnDelete passes on.
  const std::string expected =
      FileError(FileOperation::kOpen, std::string(kDataFolder) + kPeeTimesFile,
                memory.HostPath(std::string(kDataFolder) + kPeeTimesFile), ENOSPC)
          .Message();
  ASSERT_EQ(windows.messages().size(), 1u);
  EXPECT_EQ(windows.messages()[0].text, expected);
  EXPECT_EQ(windows.messages()[0].type, MB_OK);
  // Memory keeps the removal; the rows must match it, or the next deletion would hit a
  // different entry than the one the parent sees.
  EXPECT_EQ(history.store.peeCount, 3);
  EXPECT_EQ(LastRowTexts(), ExpectedRows(EventKind::kPee));
  EXPECT_EQ(LastRowTexts().size(), 3u);
  // ShowHistory resets the title only after DoModal returns, so this also shows that the error was
  // reported inside the window and did not escape through DoModal.
  EXPECT_EQ(windows.MainTitle(), "Tovikka");
}

// An export must write the same sentences that the list shows, one per line, and leave the rows as
// they were.
TEST_F(HistoryDlgTest, ExportWritesTheShownKindAndConfirms) {
  FillStore();
  struct Case {
    EventKind kind;
    bool empty;
  };
  // In sequence on one file: each export replaces the whole content of the one before.
  const Case cases[] = {{EventKind::kFeed, false},
                        {EventKind::kPee, false},
                        {EventKind::kPoop, false},
                        {EventKind::kPoop, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + (c.empty ? " (empty)" : ""));
    // The last case follows an export that left one line in the file, so it shows that an empty
    // list cuts the file to nothing and still confirms.
    if (c.empty) history.store.poopCount = 0;
    windows.ClearRecords();
    windows.QueueModal({PressButton(IDC_SAVE_TEXT)});
    ShowHistory(history, c.kind);

    std::string expected;
    // Each line ends with a newline, the last one included.
    for (const std::string& row : ExpectedRows(c.kind)) expected += row + "\n";
    // Checked apart from the content, because an empty list must still leave a file.
    EXPECT_TRUE(memory.Exists(kExportDevicePath));
    EXPECT_EQ(FileText(memory, kExportDevicePath), expected);
    ASSERT_EQ(windows.messages().size(), 1u);
    EXPECT_EQ(windows.messages()[0].text, kExportSavedMessage);
    EXPECT_EQ(windows.messages()[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(LastRowTexts(), ExpectedRows(c.kind));
  }
  // Exporting only reads the store, so the counts are the ones FillStore set.
  EXPECT_EQ(history.store.feedCount, 3);
  EXPECT_EQ(history.store.peeCount, 4);
}

// Goes through each stage at which writing can fail. A failed close matters as much as the others,
// since data may be lost there after each write has reported success.
TEST_F(HistoryDlgTest, AnExportThatFailsIsReportedNeverConfirmed) {
  FillStore();
  struct Case {
    FileOperation operation;
    int n;  // which step of that kind fails
    const char* verb;
  };
  // The write fault hits the second line, once the file already holds the first.
  const Case cases[] = {{FileOperation::kOpen, 1, "open"},
                        {FileOperation::kWrite, 2, "write"},
                        {FileOperation::kClose, 1, "close"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    windows.ClearRecords();
    // Drops the fault of the case before, so that only the one set next can fire.
    files.ClearFaults();
    files.FailStep(c.operation, c.n, ENOSPC, "ZuRorezovOzav.txt");
    windows.QueueModal({PressButton(IDC_SAVE_TEXT)});
    ShowHistory(history, EventKind::kPee);

    ASSERT_EQ(windows.messages().size(), 1u);
    const FakeWindowSystem::Message& message = windows.messages()[0];
    EXPECT_EQ(message.type, MB_OK);
    // The text must name the host path, the system's reason and the failed step, and must differ
    // from the confirmation.
    EXPECT_NE(message.text, kExportSavedMessage);
    EXPECT_NE(message.text.find(memory.HostPath(kExportDevicePath)), std::string::npos)
        << message.text;
    EXPECT_NE(message.text.find(std::strerror(ENOSPC)), std::string::npos) << message.text;
    EXPECT_NE(message.text.find(c.verb), std::string::npos) << message.text;
    // A failed export must change neither the entries nor the rows on screen.
    EXPECT_EQ(history.store.peeCount, 4);
    EXPECT_EQ(LastRowTexts(), ExpectedRows(EventKind::kPee));
    EXPECT_EQ(windows.modals()[0].result, IDCANCEL) << "the window stays open until closed";
  }
}

TEST_F(HistoryDlgTest, CorruptStoredTimesStillGetARow) {
  history.store.peeCount = 3;
  // Written as a subtraction because 2147483648 does not fit in an int, so negating it directly
  // would not be an int expression.
  history.store.peeTimes[0] = -2147483647 - 1;
  // The gap between this entry and the one above it does not fit in 32 bits, so the sentence has
  // to cope with both extreme times and an extreme distance.
  history.store.peeTimes[1] = 2147483647;
  history.store.peeTimes[2] = -1;
  windows.QueueModal({PressButton(IDC_SAVE_TEXT)});
  ShowHistory(history, EventKind::kPee);

  ASSERT_EQ(LastRowTexts().size(), 3u);
  // rfind with start position 0 matches only at the beginning, which makes it a prefix test.
  for (const std::string& row : LastRowTexts()) EXPECT_EQ(row.rfind("Pee at ", 0), 0u) << row;
  EXPECT_EQ(LastRowTexts(), ExpectedRows(EventKind::kPee));
  ASSERT_EQ(windows.messages().size(), 1u);
  EXPECT_EQ(windows.messages()[0].text, kExportSavedMessage);
}

// The export on real files, with the documents folder taken from the environment. HOME and
// XDG_CONFIG_HOME point into a fresh folder, so the default documents folder is ~/Documents there.
class HistoryExportOnDiskTest : public ::testing::Test {
 protected:
  // Opens the pee history on the folders the environment names and taps Save into Text File.
  std::vector<FakeWindowSystem::Message> Export(std::optional<std::string> documentsDir) {
    // Must come before DevicePaths::FromEnvironment below, which reads these variables, and stays
    // in force until the helper returns.
    ScopedEnvironment env({{"HOME", root_.path()},
                           {"XDG_CONFIG_HOME", root_.path() + "/config"},
                           {"TOVIKKA_DOCUMENTS_DIR", documentsDir}});
    // The data folder lies under the temporary root too, apart from the documents folder that the
    // tests examine.
    PosixFileSystem files(DevicePaths::FromEnvironment(root_.path() + "/data"));
    FakeWindowSystem windows;
    CHistoryDlg history(windows, files);
    history.store.dataFolder = kDataFolder;
    history.store.peeCount = 1;
    history.store.peeTimes[0] = 1078840800;
    windows.QueueModal({PressButton(IDC_SAVE_TEXT)});
    ShowHistory(history, EventKind::kPee);
    // Taken while the store still exists, as the dialog that owns it goes away with this call.
    expectedText_ = EntryText(history.store, EventKind::kPee, 0) + "\n";
    // Returned by value, so the messages outlive the local window system.
    return windows.messages();
  }

  ScopedTimeZone zone_{"UTC0"};
  ScopedTempDir root_;
  std::string expectedText_;
};

TEST_F(HistoryExportOnDiskTest, AMissingDefaultDocumentsFolderIsCreated) {
  // No folder is named, so the default under the temporary HOME applies, and it does not exist
  // yet.
  const std::vector<FakeWindowSystem::Message> messages = Export(std::nullopt);

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, kExportSavedMessage);
  // Opened in binary mode, so that line ends are compared as they were written.
  std::ifstream in(root_.path() + "/Documents/ZuRorezovOzav.txt", std::ios::binary);
  ASSERT_TRUE(in.good());
  // The parentheses around the first argument keep the compiler from reading this line as a
  // function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, expectedText_);
}

// The counterpart of the test above: a folder named in the environment that does not exist gives
// an error message instead of being made.
TEST_F(HistoryExportOnDiskTest, AMissingNamedDocumentsFolderIsReported) {
  const std::string missing = root_.path() + "/no-such-folder";
  const std::vector<FakeWindowSystem::Message> messages = Export(missing);

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, MB_OK);
  // The message must show the path that was tried, so the reader can see which folder is missing.
  EXPECT_NE(messages[0].text.find(missing + "/ZuRorezovOzav.txt"), std::string::npos)
      << messages[0].text;
  EXPECT_NE(messages[0].text.find(std::strerror(ENOENT)), std::string::npos) << messages[0].text;
  EXPECT_FALSE(std::filesystem::exists(missing)) << "a named folder is never created";
}

}  // namespace
}  // namespace tovikka
