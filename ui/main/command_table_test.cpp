/*
 * Checks the command table against the fake screen, the toolbar and the menu. Commands are mostly
 * sent through the frame, as a menu choice would be, and the tests then read what the fake window
 * system recorded or what the dialog objects hold. Other tests compare ids alone, so that the
 * menu, the toolbar and the table stay in step.
 */
#include "ui/main/command_table.h"

#include <gtest/gtest.h>

#include "res/resources.h"
#include "sys/clock.h"
#include "testing/fake_clock.h"
#include "testing/screen_fixture.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1700000000;

struct WindowCommandCase {
  int id;
  int templateId;
  const char* titleWhileOpen;
};

// Every command that opens a window names it in the main window's title while it is open and
// puts "Tovikka" back when it closes, however it was closed.
TEST(CommandTableTest, WindowCommandsSetTheTitleWhileOpen) {
  // The graph titles keep the plural for one day as well. Directions is the exception among the
  // rows: it leaves the main title at "Tovikka" while it is open.
  const WindowCommandCase cases[] = {
      {ID_FEED_HISTORY, IDD_HISTORY, "Feed History"},
      {ID_PEE_HISTORY, IDD_HISTORY, "Pee History"},
      {ID_POOP_HISTORY, IDD_HISTORY, "Poop History"},
      {ID_FEED_GRAPH_1, IDD_GRAPH, "Feeds Over 1 Days"},
      {ID_FEED_GRAPH_2, IDD_GRAPH, "Feeds Over 2 Days"},
      {ID_FEED_GRAPH_7, IDD_GRAPH, "Feeds Over 7 Days"},
      {ID_FEED_GRAPH_30, IDD_GRAPH, "Feeds Over 30 Days"},
      {ID_FEED_GRAPH_90, IDD_GRAPH, "Feeds Over 90 Days"},
      {ID_PEE_GRAPH_1, IDD_GRAPH, "Pees Over 1 Days"},
      {ID_PEE_GRAPH_2, IDD_GRAPH, "Pees Over 2 Days"},
      {ID_PEE_GRAPH_7, IDD_GRAPH, "Pees Over 7 Days"},
      {ID_PEE_GRAPH_30, IDD_GRAPH, "Pees Over 30 Days"},
      {ID_PEE_GRAPH_90, IDD_GRAPH, "Pees Over 90 Days"},
      {ID_POOP_GRAPH_1, IDD_GRAPH, "Poops Over 1 Days"},
      {ID_POOP_GRAPH_2, IDD_GRAPH, "Poops Over 2 Days"},
      {ID_POOP_GRAPH_7, IDD_GRAPH, "Poops Over 7 Days"},
      {ID_POOP_GRAPH_30, IDD_GRAPH, "Poops Over 30 Days"},
      {ID_POOP_GRAPH_90, IDD_GRAPH, "Poops Over 90 Days"},
      {ID_FEED_CALENDAR, IDD_CALENDAR, "Feed Calendar"},
      {ID_PEE_CALENDAR, IDD_CALENDAR, "Pee Calendar"},
      {ID_POOP_CALENDAR, IDD_CALENDAR, "Poop Calendar"},
      {ID_DIRECTIONS, IDD_DIRECTIONS, "Tovikka"},
  };
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  // One screen serves all 44 runs, 22 commands closed in two ways, so a title or a record left
  // behind by one run would show up in the next.
  Screen screen(files);
  for (const WindowCommandCase& c : cases) {
    for (bool pressOk : {true, false}) {
      SCOPED_TRACE(std::to_string(c.id) + (pressOk ? " closed with OK" : " cancelled"));
      screen.windows.ClearRecords();
      // The steps are queued before the command, because the modal window runs inside Invoke. An
      // empty list presses no button, which is the cancelled case.
      screen.windows.QueueModal(pressOk ? std::vector<ModalStep>{PressButton(IDOK)}
                                        : std::vector<ModalStep>{});
      EXPECT_TRUE(screen.frame.IsEnabled(c.id));
      EXPECT_TRUE(screen.frame.Invoke(c.id));
      // This has to be an ASSERT, since the next checks index the first record.
      ASSERT_EQ(screen.windows.modals().size(), 1u);
      EXPECT_EQ(screen.windows.modals()[0].templateId, c.templateId);
      EXPECT_EQ(screen.windows.modals()[0].titleWhileOpen, c.titleWhileOpen);
      EXPECT_EQ(screen.windows.MainTitle(), "Tovikka");
    }
  }
}

TEST(CommandTableTest, HistoryCommandsSelectExactlyOneKind) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Screen screen(files);
  // Feeds are shown first so that the 0 expected for showFeeds proves that the second command
  // clears the earlier choice instead of adding to it.
  screen.frame.Invoke(ID_FEED_HISTORY);
  screen.frame.Invoke(ID_PEE_HISTORY);
  EXPECT_EQ(screen.history.showFeeds, 0);
  EXPECT_EQ(screen.history.showPees, 1);
  EXPECT_EQ(screen.history.showPoops, 0);
}

TEST(CommandTableTest, GraphCommandsGiveTheKindsCaption) {
  const std::pair<int, const char*> cases[] = {
      {ID_FEED_GRAPH_7, "Time Between Feeds (hours)"},
      {ID_PEE_GRAPH_30, "Time Between Pees (hours)"},
      {ID_POOP_GRAPH_1, "Time Between Poops (hours)"},
  };
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Screen screen(files);
  for (const auto& [id, caption] : cases) {
    // The caption is read after the window has closed; it stays in the dialog object, which
    // outlives its window.
    screen.frame.Invoke(id);
    EXPECT_EQ(screen.graph.axisCaption, caption) << id;
  }
}

// The toolbar's graph button is the two-day feed graph of the menu.
TEST(CommandTableTest, ToolbarButtonsAreMenuCommands) {
  for (int id : MainToolbar().buttonIds) {
    const ViewCommand* command = FindViewCommand(id);
    ASSERT_NE(command, nullptr) << id;
  }
  // Index 3 fixes the position of the graph button, so reordering the toolbar makes this test
  // fail.
  const ViewCommand* graph = FindViewCommand(MainToolbar().buttonIds[3]);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->action, ViewAction::kGraph);
  EXPECT_EQ(graph->kind, EventKind::kFeed);
  EXPECT_EQ(graph->days, 2);
}

// The rule of Undo Last Entry: off at start, on after any of the four buttons, off after undo.
TEST(CommandTableTest, UndoIsEnabledExactlyAfterATap) {
  for (int button : {IDC_START_FEED, IDC_END_FEED, IDC_PEE, IDC_POOP}) {
    SCOPED_TRACE(button);
    ScopedFakeClock clock(kT0);
    MemoryFileSystem files;
    // A new screen for each button makes the check for the disabled state start from a screen
    // without taps.
    Screen screen(files);
    EXPECT_FALSE(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
    screen.frame.ClickButton(button);
    EXPECT_TRUE(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
    screen.frame.Invoke(ID_FEED_HISTORY);  // windows leave the last action alone
    EXPECT_TRUE(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
    screen.frame.Invoke(ID_UNDO_LAST_ENTRY);
    EXPECT_FALSE(screen.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
  }
}

TEST(CommandTableTest, LeavesOtherCommandsToTheApplication) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Screen screen(files);
  for (int id : {ID_APP_ABOUT, ID_APP_EXIT, ID_FILE_NEW, ID_FILE_OPEN}) {
    EXPECT_FALSE(screen.table.OnCommand(id)) << id;
    // An empty optional differs from false: it says that the id is not in this table, not that the
    // command is disabled.
    EXPECT_FALSE(screen.table.IsCommandEnabled(id).has_value()) << id;
  }
  EXPECT_TRUE(screen.windows.modals().empty());
}

// Every command of the menu is either the view's or one of the application's three.
TEST(CommandTableTest, CoversEveryMenuCommand) {
  std::vector<int> ids;
  // The lambda calls itself for nested popups, which is why it needs a named std::function type
  // instead of auto.
  std::function<void(const std::vector<MenuItem>&)> collect = [&](const auto& items) {
    for (const MenuItem& item : items) {
      if (item.kind == MenuItem::Kind::kCommand) ids.push_back(item.id);
      if (item.kind == MenuItem::Kind::kPopup) collect(item.items);
    }
  };
  collect(MainMenu().popups);
  for (int id : ids) {
    if (id == ID_APP_ABOUT || id == ID_APP_EXIT) continue;
    EXPECT_NE(FindViewCommand(id), nullptr) << id;
  }
  // The loop above finds menu ids without a row; the total finds the reverse, a row without a menu
  // item. With 25 rows the menu must hold 27 commands, the 2 being About and Exit.
  EXPECT_EQ(ids.size(), ViewCommands().size() + 2);
}

}  // namespace
}  // namespace tovikka
