// The fifteen graph commands through ShowIntervalGraph on the scripted platform: the main
// window's title while the graph is open and after, and the series of the command's kind.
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
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"
#include "ui/graph/graph_dlg.h"
#include "ui/history/history_dlg.h"

namespace tovikka {
namespace {

// The labels drawn at x = 2, bottom to top.
std::vector<std::string> LeftLabels(const RecordingPaintSurface& surface) {
  // The graph writes each axis label twice, at x 2 and right of the plot, so the filter keeps one
  // copy. Calls come in drawing order, which starts at the bottom with 0.
  std::vector<std::string> out;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kDrawText)) {
    if (call.point.x == 2) out.push_back(call.text);
  }
  return out;
}

// The eleven labels expected on an axis: Labels(1) gives "0" to "10", and a step of 2 would end at
// "20".
std::vector<std::string> Labels(std::int32_t step) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i <= 10; ++i) out.push_back(std::to_string(i * step));
  return out;
}

// The fifteen commands, through ShowIntervalGraph on the scripted platform.
struct CommandFixture : ::testing::Test {
  // Members are built in the order they are declared: the time zone and clock are set before the
  // dialogs exist, and windows and files must come before the history dialog that is given them.
  ScopedTimeZone zone{"UTC0"};
  ScopedFakeClock clock{1049889600};  // Wednesday 9 April 2003, 12:00 UTC
  FakeWindowSystem windows;
  MemoryFileSystem files;
  CHistoryDlg history{windows, files};
  CGraphDlg graph{windows};

  // Entries 0, 30, 100, 500, 1000 and 3000 hours old: windows of 1, 2, 7, 30 and 90 days hold
  // 1, 2, 3, 4 and 5 intervals.
  static void Fill(std::array<Timestamp, kStoreCapacity>& times, std::int32_t& count,
                   Timestamp now) {
    // Newest first, as the store lists are read. An interval counts by its newer end: the one-day
    // window holds only the entry of age 0, yet the 30 hours back to the next entry give one
    // interval. The 90-day window reaches 2160 hours, so the entry 3000 hours old only closes the
    // fifth interval.
    const std::int32_t hours[] = {0, 30, 100, 500, 1000, 3000};
    count = 6;
    for (int i = 0; i < 6; ++i) times[i] = now - hours[i] * 3600;
  }
};

// Each case runs one command from an emptied store to the closed graph, and compares the titles,
// the series handed over and the painted result.
TEST_F(CommandFixture, EachGraphCommandTitlesBuildsItsKindAndPlotsItsWindow) {
  struct Case {
    EventKind kind;
    std::int32_t days;
    // The title says "Days" for a single day too, as the command joins the number to a fixed
    // ending.
    const char* title;
    const char* caption;
    std::size_t points;
  };
  const Case cases[] = {
      {EventKind::kFeed, 1, "Feeds Over 1 Days", "Time Between Feeds (hours)", 1},
      {EventKind::kFeed, 2, "Feeds Over 2 Days", "Time Between Feeds (hours)", 2},
      {EventKind::kFeed, 7, "Feeds Over 7 Days", "Time Between Feeds (hours)", 3},
      {EventKind::kFeed, 30, "Feeds Over 30 Days", "Time Between Feeds (hours)", 4},
      {EventKind::kFeed, 90, "Feeds Over 90 Days", "Time Between Feeds (hours)", 5},
      {EventKind::kPee, 1, "Pees Over 1 Days", "Time Between Pees (hours)", 1},
      {EventKind::kPee, 2, "Pees Over 2 Days", "Time Between Pees (hours)", 2},
      {EventKind::kPee, 7, "Pees Over 7 Days", "Time Between Pees (hours)", 3},
      {EventKind::kPee, 30, "Pees Over 30 Days", "Time Between Pees (hours)", 4},
      {EventKind::kPee, 90, "Pees Over 90 Days", "Time Between Pees (hours)", 5},
      {EventKind::kPoop, 1, "Poops Over 1 Days", "Time Between Poops (hours)", 1},
      {EventKind::kPoop, 2, "Poops Over 2 Days", "Time Between Poops (hours)", 2},
      {EventKind::kPoop, 7, "Poops Over 7 Days", "Time Between Poops (hours)", 3},
      {EventKind::kPoop, 30, "Poops Over 30 Days", "Time Between Poops (hours)", 4},
      {EventKind::kPoop, 90, "Poops Over 90 Days", "Time Between Poops (hours)", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EventStore& store = history.store;
    // All cases share one fixture, so entries of the previous kind must go before the next kind is
    // filled.
    store.ResetStore();
    // Only the command's own kind has entries, so a wrong list shows as an empty graph.
    if (c.kind == EventKind::kFeed) Fill(store.feedTimes, store.feedCount, clock.now());
    if (c.kind == EventKind::kPee) Fill(store.peeTimes, store.peeCount, clock.now());
    if (c.kind == EventKind::kPoop) Fill(store.poopTimes, store.poopCount, clock.now());
    // Drops the titles and openings of the previous case; the checks below expect exactly one
    // opening and two titles.
    windows.ClearRecords();
    // Queued before the command, because the graph opens and closes inside ShowIntervalGraph. The
    // step makes the dialog paint once, so there is a recording to inspect.
    windows.QueueModal({Paint()});

    ShowIntervalGraph(graph, history, c.kind, c.days);

    ASSERT_EQ(windows.modals().size(), 1u);
    const ModalRecord& modal = windows.modals()[0];
    EXPECT_EQ(modal.templateId, IDD_GRAPH);
    // The graph's title exists only while the dialog is open, so it is read from the record;
    // MainTitle already shows the restored one.
    EXPECT_EQ(modal.titleWhileOpen, c.title);
    EXPECT_EQ(windows.MainTitle(), "Tovikka");
    EXPECT_EQ(windows.titles(), (std::vector<std::string>{c.title, "Tovikka"}));
    EXPECT_EQ(graph.axisCaption, c.caption);
    // Compares addresses: the graph reads the history dialog's own statistics array, not a copy,
    // so the next build overwrites what it plots.
    EXPECT_EQ(graph.series, history.statistics.meanMinutes.data());
    EXPECT_EQ(graph.count, static_cast<std::int32_t>(c.points));
    ASSERT_NE(modal.paint, nullptr);
    // The caption is the first text painted, ahead of the axis labels.
    EXPECT_EQ(modal.paint->Texts().front(), c.caption);
    // Each plotted interval gets one circle, so the circles count the points.
    EXPECT_EQ(modal.paint->CallsOf(PaintOp::kEllipse).size(), c.points);
  }
}

// The store stays empty here, since only the titles and the two results matter. The records aren't
// cleared between the openings, so the four titles also show the order of setting and restoring.
TEST_F(CommandFixture, TheTitleComesBackWhicheverWayTheGraphCloses) {
  windows.QueueModal({PressButton(IDOK)});
  ShowIntervalGraph(graph, history, EventKind::kFeed, 2);
  windows.QueueModal({PressButton(IDCANCEL)});
  ShowIntervalGraph(graph, history, EventKind::kPee, 7);
  ASSERT_EQ(windows.modals().size(), 2u);
  EXPECT_EQ(windows.modals()[0].result, IDOK);
  EXPECT_EQ(windows.modals()[1].result, IDCANCEL);
  EXPECT_EQ(windows.titles(), (std::vector<std::string>{"Feeds Over 2 Days", "Tovikka",
                                                        "Pees Over 7 Days", "Tovikka"}));
}

TEST_F(CommandFixture, EntriesAllInTheFutureGiveAnEmptyGraph) {
  EventStore& store = history.store;
  store.feedCount = 3;
  // Two hours, one hour and one minute ahead of the clock, still newest first.
  store.feedTimes[0] = clock.now() + 7200;
  store.feedTimes[1] = clock.now() + 3600;
  store.feedTimes[2] = clock.now() + 60;
  windows.QueueModal({Paint()});
  ShowIntervalGraph(graph, history, EventKind::kFeed, 90);
  // Even the widest window looks back from now, so it takes in none of the three entries.
  EXPECT_EQ(graph.count, 0);
  const ModalRecord& modal = windows.modals().at(0);
  ASSERT_NE(modal.paint, nullptr);
  EXPECT_TRUE(modal.paint->CallsOf(PaintOp::kEllipse).empty());
  // With no interval the axis falls back to its smallest top, 10 hours, which makes a step of 1.
  EXPECT_EQ(LeftLabels(*modal.paint), Labels(1));
}

}  // namespace
}  // namespace tovikka
