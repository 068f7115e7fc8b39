// The three calendar commands through ShowCalendar on the scripted platform: the main window's
// title while the calendar is open and after, and the summary of the command's kind in its grid.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/fake/fake_window_system.h"
#include "platform/fake/recording_paint_surface.h"
#include "res/resource_ids.h"
#include "sys/clock.h"
#include "sys/local_time.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"
#include "ui/calendar/calendar_dlg.h"
#include "ui/history/history_dlg.h"

namespace tovikka {
namespace {

constexpr Colour kGreen{0, 255, 0};
using Texts = std::vector<std::string>;

// FromLocalTime counts years from 1900 and months from 0, so April 2003 goes in as year 103, month
// 3.
Timestamp Local(int year, int month, int day, int hour, int minute) {
  return FromLocalTime(year - 1900, month - 1, day, hour, minute, 0);
}

// The texts drawn at one point, in order.
std::vector<std::string> TextsAt(const RecordingPaintSurface& surface, Point at) {
  // An empty result means nothing was drawn at that point, while an empty string in it means a
  // draw call with no characters.
  std::vector<std::string> out;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kDrawText)) {
    if (call.point == at) out.push_back(call.text);
  }
  return out;
}

// The three commands, through ShowCalendar on the scripted platform.
struct CommandFixture : ::testing::Test {
  // The zone is set before the clock because members initialise in order and Local needs UTC to
  // turn noon into an instant.
  ScopedTimeZone zone{"UTC0"};
  ScopedFakeClock clock{Local(2003, 4, 9, 12, 0)};
  FakeWindowSystem windows;
  MemoryFileSystem files;
  CHistoryDlg history{windows, files};
  CCalendarDlg calendar{windows};

  static void Put(std::array<Timestamp, kStoreCapacity>& times, std::int32_t& count,
                  std::vector<Timestamp> newestFirst) {
    // Only the first slots are overwritten; the count tells the reader where the valid times end,
    // newest at index 0.
    count = static_cast<std::int32_t>(newestFirst.size());
    for (std::size_t i = 0; i < newestFirst.size(); ++i) times[i] = newestFirst[i];
  }

  // Today's cell is column 3 of row 4.
  const ModalRecord& Open(EventKind kind) {
    // The script has to be queued before ShowCalendar, which runs the whole modal before it
    // returns. The record returned is the one that opening added last.
    windows.QueueModal({Paint()});
    ShowCalendar(calendar, history, kind);
    return windows.modals().back();
  }
};

TEST_F(CommandFixture, EachCalendarTitlesAndShowsOnlyItsOwnKind) {
  EventStore& store = history.store;
  // All entries fall on today, so the gaps can be worked out by hand: 8:00 to 10:30 is one
  // interval of 150 minutes, shown as "2:30" and "1". The poops give two gaps of 45 minutes, hence
  // "0:45" and "2".
  Put(store.feedTimes, store.feedCount, {Local(2003, 4, 9, 10, 30), Local(2003, 4, 9, 8, 0)});
  Put(store.peeTimes, store.peeCount, {Local(2003, 4, 9, 10, 30), Local(2003, 4, 9, 9, 0)});
  Put(store.poopTimes, store.poopCount,
      {Local(2003, 4, 9, 10, 30), Local(2003, 4, 9, 9, 45), Local(2003, 4, 9, 9, 0)});
  struct Case {
    EventKind kind;
    const char* title;
    const char* mean;
    const char* count;
  };
  // Feed comes again at the end to prove that the poop summary, built in the same shared arrays,
  // is replaced when the kind changes back.
  const Case cases[] = {
      {EventKind::kFeed, "Feed Calendar", "2:30", "1"},
      {EventKind::kPee, "Pee Calendar", "1:30", "1"},
      {EventKind::kPoop, "Poop Calendar", "0:45", "2"},
      {EventKind::kFeed, "Feed Calendar", "2:30", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Without this the titles of earlier rows would still be listed and the exact two-title
    // comparison below would fail from the second row on.
    windows.ClearRecords();
    const ModalRecord& modal = Open(c.kind);
    EXPECT_EQ(modal.templateId, IDD_CALENDAR);
    EXPECT_EQ(modal.titleWhileOpen, c.title);
    EXPECT_EQ(windows.titles(), (std::vector<std::string>{c.title, "Tovikka"}));
    // These compare addresses, not contents: the calendar reads the history dialog's own arrays
    // and keeps no copy.
    EXPECT_EQ(calendar.summaryMeans, history.statistics.meanMinutes.data());
    EXPECT_EQ(calendar.summaryCounts, history.statistics.intervalCount.data());
    EXPECT_EQ(calendar.heading, "March 9, 2003 to April 12, 2003");
    ASSERT_NE(modal.paint, nullptr);
    // Today: x0 = X(3) = 102, y0 = Y(4) = 196 on the scripted client area of 240 x 268.
    EXPECT_EQ(TextsAt(*modal.paint, Point{104, 210}), Texts{c.mean});
    EXPECT_EQ(TextsAt(*modal.paint, Point{104, 223}), Texts{c.count});
    int withData = 0;
    // The loop may run over all 49 slots because the unused rows 5 and 6 keep their initial zero
    // code and so never count as data.
    for (std::size_t i = 0; i < 49; ++i) withData += calendar.cellCode[i] == 'e' ? 1 : 0;
    EXPECT_EQ(withData, 1);
  }
}

TEST_F(CommandFixture, AStoreWhoseTimesAreAllInTheFutureShowsNoData) {
  EventStore& store = history.store;
  // The clock stands at noon on 9 April, so even the nearest entry, 23 hours ahead, falls at 11:00
  // on 10 April.
  const Timestamp now = clock.now();
  // All later than the last second of today (the clock was set back since they were recorded).
  Put(store.feedTimes, store.feedCount,
      {now + 4 * 86400, now + 3 * 86400, now + 2 * 86400, now + 86400 - 3600});
  const ModalRecord& modal = Open(EventKind::kFeed);
  EXPECT_EQ(windows.MainTitle(), "Tovikka");
  for (std::size_t i = 0; i < 49; ++i) {
    // The remainder is the row. BuildGrid never writes rows 5 and 6, whose code stays zero and
    // would fail the 'g' check.
    if (i % 7 > 4) continue;
    EXPECT_EQ(calendar.cellCode[i], 'g') << i;
    EXPECT_EQ(calendar.cellMean[i], 0) << i;
    EXPECT_EQ(calendar.cellCount[i], 0) << i;
  }
  ASSERT_NE(modal.paint, nullptr);
  for (const PaintCall& call : modal.paint->CallsOf(PaintOp::kFillRect)) {
    // The legend shows its green sample whether or not a day has data, so that one rectangle is
    // left out of the search for green.
    const bool legendMark = call.rect == Rect{122, 242, 138, 251};
    if (!legendMark) {
      EXPECT_NE(call.colour, kGreen);
    }
  }
}

TEST_F(CommandFixture, TheTitleComesBackWhicheverWayTheCalendarCloses) {
  // Here the script presses OK, where the other tests only paint; the title must return in both
  // cases.
  windows.QueueModal({PressButton(IDOK)});
  ShowCalendar(calendar, history, EventKind::kPee);
  EXPECT_EQ(windows.modals().at(0).result, IDOK);
  EXPECT_EQ(windows.titles(), (std::vector<std::string>{"Pee Calendar", "Tovikka"}));
}

}  // namespace
}  // namespace tovikka
