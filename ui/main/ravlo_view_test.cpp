/*
 * Drives the tracker screen through its frame, with a fake clock and files in memory, and checks
 * labels, stored values, undo state, messages and sounds. Most tests write user actions as Tap
 * values, which Apply turns into button clicks, menu commands or clock steps. Later tests delete
 * entries without going through the view, or make a file operation fail, to show that undo acts on
 * what the last successful tap made. Each test and each table case builds its own clock, files and
 * screen, so nothing carries over.
 */
#include "ui/main/ravlo_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "log/change_path.h"
#include "log/data_files.h"
#include "res/resources.h"
#include "sys/clock.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/screen_fixture.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1700000000;

enum class Op { kStart, kEnd, kEndClosed, kPee, kPoop, kUndo, kClear, kWait };
struct Tap {
  Op op;
  int arg = 0;  // kEnd: the radio chosen before OK; kClear: 1 yes, 0 no; kWait: seconds
};

// Does what the user does, through the frame as the real platform does it.
void Apply(Screen& screen, ScopedFakeClock& clock, const Tap& tap) {
  switch (tap.op) {
    case Op::kStart:
      return screen.frame.ClickButton(IDC_START_FEED);
    case Op::kEnd:
      // The answer must be queued before the click, because OnEndFeed runs the breast dialog
      // inside it. The radio is chosen before OK so that OK confirms the new side.
      screen.windows.QueueModal({ChooseRadio(IDC_BOTH_BREASTS, tap.arg), PressButton(IDOK)});
      return screen.frame.ClickButton(IDC_END_FEED);
    case Op::kEndClosed:
      // No steps means that the dialog closes without a choice. The view then still ends the feed,
      // with the side that the dialog holds at that moment.
      screen.windows.QueueModal({});
      return screen.frame.ClickButton(IDC_END_FEED);
    case Op::kPee:
      return screen.frame.ClickButton(IDC_PEE);
    case Op::kPoop:
      return screen.frame.ClickButton(IDC_POOP);
    case Op::kUndo:
      screen.frame.Invoke(ID_UNDO_LAST_ENTRY);
      return;
    case Op::kClear:
      // OnClearAll goes on only after IDOK; with IDCANCEL it returns before it touches the store.
      screen.windows.QueueModal({PressButton(tap.arg == 1 ? IDOK : IDCANCEL)});
      screen.frame.Invoke(ID_CLEAR_ALL);
      return;
    case Op::kWait:
      return clock.Advance(tap.arg);
  }
}

using Values = std::vector<std::int32_t>;
// Interval and count for feeds, pees and poops, in that order. A refresh writes "0:00", which
// differs from the "0:0" that the fields hold before the first one.
const std::vector<std::string> kZeroLabels = {"0:00", "0", "0:00", "0", "0:00", "0"};

struct SequenceCase {
  const char* name;
  std::vector<Tap> taps;
  std::vector<std::string> labels;
  bool undoEnabled;
  // The five files' contents after the sequence, as 32-bit values; files are written in place,
  // so values beyond the count are what an earlier, longer save left there.
  Values dFeed, tFeed, bFeed, dPees, dPoop;
};

const Tap kStart{Op::kStart};
const Tap kPee{Op::kPee};
const Tap kPoop{Op::kPoop};
const Tap kUndo{Op::kUndo};
const Tap kEndClosed{Op::kEndClosed};
Tap End(int radio) { return {Op::kEnd, radio}; }
Tap Wait(int seconds) { return {Op::kWait, seconds}; }
Tap Clear(bool yes) { return {Op::kClear, yes ? 1 : 0}; }

// A times file starts with the count, followed by the times from newest to oldest; the duration
// and breast files have no count. Two feeds 9900 seconds apart give the label "2:45" and the
// values 2, kT0 + 9900, kT0. Undoing a single feed lowers the count to 0 but leaves kT0 behind it,
// whereas Clear All leaves the 0 alone. An end of feed with an empty list still saves the feeds,
// hence the 0 there, while kinds that were not touched have no values.
TEST(CRavloViewTest, TapSequences) {
  const std::vector<std::string> oneFeed = {"0:00", "1", "0:00", "0", "0:00", "0"};
  // clang-format off
  const SequenceCase cases[] = {
      {"start of feed", {kStart}, oneFeed, true, {1, kT0}, {0}, {0}, {}, {}},
      {"start of feed, undo", {kStart, kUndo}, kZeroLabels, false, {0, kT0}, {0}, {0}, {}, {}},
      {"start, end after 20 minutes with the right breast",
       {kStart, Wait(1200), End(1)}, oneFeed, true, {1, kT0}, {1200}, {1}, {}, {}},
      {"start, end right, undo: the feed stays as it was started",
       {kStart, Wait(1200), End(1), kUndo}, oneFeed, false, {1, kT0}, {0}, {0}, {}, {}},
      {"end twice, undo: back to the first end",
       {kStart, Wait(600), End(2), Wait(600), End(1), kUndo}, oneFeed, false, {1, kT0}, {600},
       {2}, {}, {}},
      {"end in the same second as the start", {kStart, End(1)}, oneFeed, true, {1, kT0}, {0},
       {1}, {}, {}},
      {"end in the same second, undo", {kStart, End(1), kUndo}, oneFeed, false, {1, kT0}, {0},
       {0}, {}, {}},
      {"end of feed with no feed stored", {End(0)}, kZeroLabels, true, {0}, {}, {}, {}, {}},
      {"end of feed with no feed, undo", {End(0), kUndo}, kZeroLabels, false, {0}, {}, {}, {},
       {}},
      {"breast dialog closed without OK keeps the last confirmed side",
       {kStart, Wait(60), End(2), Wait(60), kStart, Wait(60), kEndClosed},
       {"0:02", "2", "0:00", "0", "0:00", "0"}, true, {2, kT0 + 120, kT0}, {60, 60}, {2, 2}, {},
       {}},
      {"three pees within a minute", {kPee, Wait(20), kPee, Wait(20), kPee},
       {"0:00", "0", "0:00", "3", "0:00", "0"}, true, {}, {}, {}, {3, kT0 + 40, kT0 + 20, kT0},
       {}},
      {"undo goes back one step only", {kPee, Wait(60), kPee, kUndo, kUndo},
       {"0:00", "0", "0:00", "1", "0:00", "0"}, false, {}, {}, {}, {1, kT0, kT0}, {}},
      {"poop, undo", {kPoop, kUndo}, kZeroLabels, false, {}, {}, {}, {}, {0, kT0}},
      {"feeds 2:45 apart", {kStart, Wait(9900), kStart}, {"2:45", "2", "0:00", "0", "0:00", "0"},
       true, {2, kT0 + 9900, kT0}, {0, 0}, {0, 0}, {}, {}},
      {"clear all answered no", {kPee, Clear(false)}, {"0:00", "0", "0:00", "1", "0:00", "0"},
       true, {}, {}, {}, {1, kT0}, {}},
      {"clear all answered yes: empty files, undo keeps its state",
       {kStart, Wait(60), kPee, kPoop, Clear(true)}, kZeroLabels, true, {0}, {}, {}, {0}, {0}},
      {"clear all, then undo changes nothing", {kStart, kPee, kPoop, Clear(true), kUndo},
       kZeroLabels, false, {0}, {}, {}, {0}, {0}},
  };
  // clang-format on
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFakeClock clock(kT0);
    MemoryFileSystem files;
    Screen screen(files);
    // Loading an empty folder must not count as a tap, so undo starts disabled in every case.
    EXPECT_FALSE(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
    std::size_t buttonTaps = 0;
    for (const Tap& tap : c.taps) {
      Apply(screen, clock, tap);
      // The remaining operations are the form's buttons. Both ways of ending a feed count, because
      // the sound plays before the breast dialog opens.
      if (tap.op != Op::kUndo && tap.op != Op::kClear && tap.op != Op::kWait) ++buttonTaps;
    }
    EXPECT_EQ(screen.Labels(), c.labels);
    EXPECT_EQ(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY), c.undoEnabled);
    EXPECT_EQ(FileValues(files, kFeedTimesFile), c.dFeed);
    EXPECT_EQ(FileValues(files, kFeedDurationsFile), c.tFeed);
    EXPECT_EQ(FileValues(files, kFeedBreastsFile), c.bFeed);
    EXPECT_EQ(FileValues(files, kPeeTimesFile), c.dPees);
    EXPECT_EQ(FileValues(files, kPoopTimesFile), c.dPoop);
    EXPECT_EQ(screen.windows.MainTitle(), "Tovikka");
    // An empty message list shows that no step of the sequence reported a failure.
    EXPECT_TRUE(screen.windows.messages().empty());
    // Every button plays the tap sound, and nothing else does.
    EXPECT_EQ(screen.windows.sounds(), std::vector<std::string>(buttonTaps, kTapSoundPath));
  }
}

TEST(CRavloViewTest, FieldsBeforeTheFirstRefresh) {
  MemoryFileSystem files;
  FakeWindowSystem windows;
  CDirectionsDlg directions(windows);
  CHistoryDlg history(windows, files);
  CGraphDlg graph(windows);
  CClearAllDlg clearAll(windows);
  CCalendarDlg calendar(windows);
  CBreastDlg breast(windows);
  // The view is built directly and OnInitialUpdate is not called, so the placeholders are still in
  // place. The braces fill DocumentDialogs in the order of its fields. It holds references, so the
  // dialogs are declared first and outlive the view.
  CRavloView view(windows, {directions, history, graph, clearAll, calendar, breast});
  EXPECT_EQ(view.feedIntervalText, "0:0");
  EXPECT_EQ(view.feedCountText, "0");
  EXPECT_EQ(view.peeIntervalText, "0:0");
  EXPECT_EQ(view.poopCountText, "0");
  EXPECT_EQ(view.lastAction, 0);
  EXPECT_FALSE(view.CanUndo());
}

TEST(CRavloViewTest, EndOfFeedKeepsTheSlotForUndo) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Screen screen(files);
  Apply(screen, clock, kStart);
  clock.Advance(300);
  Apply(screen, clock, End(2));
  clock.Advance(300);
  Apply(screen, clock, End(1));
  EXPECT_EQ(screen.view.lastAction, 2);
  // The slot holds the state before the second end: 300 seconds and side 2 from the first end. The
  // store already has the second end, 600 seconds after the start, with side 1.
  EXPECT_EQ(screen.view.undoDuration, 300);
  EXPECT_EQ(screen.view.undoBreast, 2);
  EXPECT_EQ(screen.store().feedDurations[0], 600);
  EXPECT_EQ(screen.store().feedBreasts[0], 1);
}

TEST(CRavloViewTest, FullListStartThenUndoLeaves1999) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Values times{kStoreCapacity};
  // Builds a full list with one feed an hour, newest first: index 0 holds kT0 - 3600, and index i
  // holds kT0 - 3600 * (i + 1).
  for (int i = 0; i < kStoreCapacity; ++i) times.push_back(kT0 - 3600 * (i + 1));
  // The files must be filled before the screen is built, because the view loads them in its
  // initial update.
  files.SetContents(kDataFolder + kFeedTimesFile, ToBytes(times));
  files.SetContents(kDataFolder + kFeedDurationsFile, ToBytes(Values(kStoreCapacity, 0)));
  files.SetContents(kDataFolder + kFeedBreastsFile, ToBytes(Values(kStoreCapacity, 0)));
  Screen screen(files);
  ASSERT_EQ(screen.store().feedCount, kStoreCapacity);
  // Recording into a full list drops the oldest feed to make room, so the count stays at capacity.
  // Undo then removes the new feed, which leaves one less than capacity.
  Apply(screen, clock, kStart);
  Apply(screen, clock, kUndo);
  EXPECT_EQ(screen.store().feedCount, kStoreCapacity - 1);
  // The oldest feed, which the recording dropped, does not come back.
  EXPECT_EQ(screen.store().feedTimes[0], kT0 - 3600);
  // The last slot in use is now capacity - 2, and it holds the feed that was second to last in the
  // file.
  EXPECT_EQ(screen.store().feedTimes[kStoreCapacity - 2], kT0 - 3600 * (kStoreCapacity - 1));
  EXPECT_EQ(FileValues(files, kFeedTimesFile)[0], kStoreCapacity - 1);
}

// Undo takes back only the entry the last tap made. When the history window deleted that entry,
// the newest entry is an older one that no tap of this kind made: it stays.
struct DeletedThenUndoCase {
  const char* name;
  std::vector<Tap> taps;
  EventKind deletedKind;
  std::int32_t countAfter;
  // Not checked when countAfter is 0, since there is no newest entry then.
  Timestamp newestAfter;
};

TEST(CRavloViewTest, UndoAfterTheHistoryDeletedTheTappedEntryChangesNothing) {
  const DeletedThenUndoCase cases[] = {
      {"start of feed", {kStart, Wait(60), kStart}, EventKind::kFeed, 1, kT0},
      {"pee", {kPee, Wait(60), kPee}, EventKind::kPee, 1, kT0},
      {"poop", {kPoop, Wait(60), kPoop}, EventKind::kPoop, 1, kT0},
      {"only entry", {kPee}, EventKind::kPee, 0, kT0},
  };
  for (const DeletedThenUndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFakeClock clock(kT0);
    MemoryFileSystem files;
    Screen screen(files);
    for (const Tap& tap : c.taps) Apply(screen, clock, tap);
    const auto labelsBefore = screen.Labels();
    switch (c.deletedKind) {
      case EventKind::kFeed:
        // Index 0 is the newest entry, the one that the last tap made. The removal bypasses the
        // view, so the view still remembers the id of an entry that is gone.
        RemoveThroughChangePath(screen.store(), EventKind::kFeed, 0);
        break;
      case EventKind::kPee:
        RemoveThroughChangePath(screen.store(), EventKind::kPee, 0);
        break;
      case EventKind::kPoop:
        RemoveThroughChangePath(screen.store(), EventKind::kPoop, 0);
        break;
    }
    // The deletion leaves the labels as they were until the next tap, undo or clear.
    EXPECT_EQ(screen.Labels(), labelsBefore);
    Apply(screen, clock, kUndo);
    EXPECT_EQ(CountOf(screen.store(), c.deletedKind), c.countAfter);
    if (c.countAfter > 0) {
      EXPECT_EQ(TimesOf(screen.store(), c.deletedKind)[0], c.newestAfter);
    }
    // The undo is used up even though it found nothing to remove, because the view resets
    // lastAction once the change has gone through. A second undo would do nothing.
    EXPECT_FALSE(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
    EXPECT_EQ(screen.view.lastAction, 0);
  }
}

// The older feed runs from 0 to 600 seconds with side 2, the newer one from 1200 to 1800 with side
// 1. Once the newer feed is deleted, the older one stands at index 0. An undo that went by
// position would write the newer feed's saved state over it, so the test expects 600 and 2 to
// survive, in memory and in the files.
TEST(CRavloViewTest, UndoOfAnEndAfterTheEndedFeedWasDeletedKeepsTheOlderFeed) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Screen screen(files);
  Apply(screen, clock, kStart);
  clock.Advance(600);
  Apply(screen, clock, End(2));  // the older feed: 600 s, left
  clock.Advance(600);
  Apply(screen, clock, kStart);
  clock.Advance(600);
  Apply(screen, clock, End(1));
  RemoveThroughChangePath(screen.store(), EventKind::kFeed,
                          0);  // the history deletes the feed just ended
  Apply(screen, clock, kUndo);
  ASSERT_EQ(screen.store().feedCount, 1);
  EXPECT_EQ(screen.store().feedDurations[0], 600);
  EXPECT_EQ(screen.store().feedBreasts[0], 2);
  EXPECT_EQ(FileValues(files, kFeedDurationsFile)[0], 600);
  EXPECT_EQ(FileValues(files, kFeedBreastsFile)[0], 2);
}

// A save that fails ends the tap at that step: the message names the file and the reason, the
// entry is in memory, lastAction and the labels stay. The next successful save writes the whole
// kind again.
TEST(CRavloViewTest, FailedSaveIsReportedAndTheNextSaveWritesTheKindCompletely) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem memory;
  // The wrapper injects the failures, while reading through the memory object underneath shows
  // what really reached the files.
  FaultFileSystem files(memory);
  Screen screen(files);
  Apply(screen, clock, kPee);
  Apply(screen, clock, kUndo);
  clock.Advance(60);
  Apply(screen, clock, kPee);
  const auto labelsBefore = screen.Labels();
  clock.Advance(60);
  // The failure is set up only after a pee has been saved, so the test can see that the file, the
  // labels and lastAction keep the state of that earlier save.
  files.FailStep(FileOperation::kWrite, 1, ENOSPC, kPeeTimesFile);
  Apply(screen, clock, kPee);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  const std::string message = screen.windows.messages()[0].text;
  EXPECT_NE(message.find(kPeeTimesFile), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
  EXPECT_EQ(screen.windows.messages()[0].type, MB_OK);
  // Memory is now ahead of the file: it holds the pees at kT0 + 60 and kT0 + 120, while the file
  // still lists the first of them alone.
  EXPECT_EQ(screen.store().peeCount, 2);
  EXPECT_EQ(screen.Labels(), labelsBefore);
  EXPECT_EQ(screen.view.lastAction, 3);  // from the pee before, which was saved
  EXPECT_EQ(FileValues(memory, kPeeTimesFile), (Values{1, kT0 + 60}));

  clock.Advance(60);
  Apply(screen, clock, kPee);
  EXPECT_EQ(screen.windows.messages().size(), 1u);
  // One tap brings the count in the file from 1 to 3, because a save writes the whole list,
  // including the pee at kT0 + 120 whose own save failed.
  EXPECT_EQ(FileValues(memory, kPeeTimesFile), (Values{3, kT0 + 180, kT0 + 120, kT0 + 60}));
  EXPECT_EQ(screen.Labels()[3], "3");
}

TEST(CRavloViewTest, FailedRecordingKeepsTheEarlierUndo) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem memory;
  FaultFileSystem files(memory);
  Screen screen(files);
  Apply(screen, clock, kPoop);
  files.FailStep(FileOperation::kOpen, 1, EACCES, kFeedTimesFile);
  Apply(screen, clock, kStart);
  ASSERT_EQ(screen.windows.messages().size(), 1u);
  // RecordTap sets lastAction after the change has succeeded, so the failed feed leaves the value
  // 4 of the poop, and the undo below takes back that poop.
  EXPECT_EQ(screen.view.lastAction, 4);
  Apply(screen, clock, kUndo);
  EXPECT_EQ(screen.store().poopCount, 0);
  EXPECT_EQ(screen.store().feedCount, 1);  // the feed is in memory and stays
}

}  // namespace
}  // namespace tovikka
