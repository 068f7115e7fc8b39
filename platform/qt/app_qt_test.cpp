// The whole window program on the real widgets, offscreen: the application's start routine on the
// Qt platform over a data folder on disk, driven by clicks on the form's push buttons, by the
// menu bar's and the toolbar's entries and by key presses, as a parent would drive it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ravlo_app.h"
#include "log/data_files.h"
#include "platform/qt/app_qt_fixture.h"
#include "platform/qt/menu_mnemonics.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window_system.h"
#include "platform/qt/template_window.h"
#include "res/resource_ids.h"
#include "sys/clock.h"
#include "sys/coding.h"
#include "sys/device_paths.h"
#include "sys/local_time.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/test_environment.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;
using Values = std::vector<std::int32_t>;

const std::vector<std::string> kZeroLabels = {"0:00", "0", "0:00", "0", "0:00", "0"};
const char* const kDataFiles[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile,
                                  kPeeTimesFile, kPoopTimesFile};

QToolBar* ToolBar(QMainWindow& window) { return window.findChild<QToolBar*>(); }

// The toolbar's button that shows `tooltip`.
QToolButton* ToolButton(QMainWindow& window, const QString& tooltip) {
  QToolBar* bar = ToolBar(window);
  if (bar == nullptr) return nullptr;
  for (QAction* action : bar->actions()) {
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button != nullptr && button->toolTip() == tooltip) return button;
  }
  return nullptr;
}

QPushButton* PushButton(const QWidget& root, int controlId) {
  return qobject_cast<QPushButton*>(FindControl(root, controlId));
}

using Program = QtProgram;
// The program started on an empty data folder of its own (app_qt_fixture.h).
class AppQtTest : public QtProgramTest {};

// ---- Taps, through real clicks.

enum class Op { kStart, kEnd, kPee, kPoop, kMenuUndo, kToolbarUndo, kWait };
struct Tap {
  Op op;
  int arg = 0;  // kEnd: the radio button's control id; kWait: seconds
};

// The breast question answered as the parent answers it: a tap on a radio button, then OK.
QtWindowSystem::ModalAnswer ChooseBreast(int radioId, bool& answered) {
  return [radioId, &answered](QDialog& window, Dialog&) {
    answered = true;
    EXPECT_EQ(window.windowTitle().toStdString(), "Indicate the Breast");
    auto* both = qobject_cast<QRadioButton*>(FindControl(window, IDC_BOTH_BREASTS));
    auto* chosen = qobject_cast<QRadioButton*>(FindControl(window, radioId));
    QPushButton* ok = PushButton(window, IDOK);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(both->isChecked()) << "the first end of a run offers both breasts";
    chosen->click();
    EXPECT_TRUE(chosen->isChecked());
    QTest::mouseClick(ok, Qt::LeftButton);
  };
}

void Apply(Program& program, ScopedFakeClock& clock, const Tap& tap) {
  switch (tap.op) {
    case Op::kStart:
      return program.Click(IDC_START_FEED);
    case Op::kEnd: {
      bool answered = false;
      program.platform.windows().QueueModal(ChooseBreast(tap.arg, answered));
      program.Click(IDC_END_FEED);
      EXPECT_TRUE(answered) << "the breast dialog was not shown";
      return;
    }
    case Op::kPee:
      return program.Click(IDC_PEE);
    case Op::kPoop:
      return program.Click(IDC_POOP);
    case Op::kMenuUndo:
      return program.Choose({"File", "Undo Last Entry"});
    case Op::kToolbarUndo: {
      QToolButton* undo = ToolButton(program.window(), "Undo");
      ASSERT_NE(undo, nullptr);
      QTest::mouseClick(undo, Qt::LeftButton);
      return;
    }
    case Op::kWait:
      return clock.Advance(tap.arg);
  }
}

struct SequenceCase {
  const char* name;
  std::vector<Tap> taps;
  std::vector<std::string> labels;
  Values dFeed, tFeed, bFeed, dPees, dPoop;
};

TEST_F(AppQtTest, TapSequencesThroughRealClicks) {
  const Tap start{Op::kStart}, pee{Op::kPee}, poop{Op::kPoop};
  const Tap menuUndo{Op::kMenuUndo}, toolbarUndo{Op::kToolbarUndo};
  const Tap endRight{Op::kEnd, IDC_RIGHT_BREAST};
  const auto wait = [](int seconds) { return Tap{Op::kWait, seconds}; };
  const std::vector<std::string> oneFeed = {"0:00", "1", "0:00", "0", "0:00", "0"};
  const Timestamp t0 = t0_;
  // clang-format off
  const SequenceCase cases[] = {
      {"a pee", {pee}, {"0:00", "0", "0:00", "1", "0:00", "0"}, {}, {}, {}, {1, t0}, {}},
      {"start at 10:00:00, end at 10:20:00 with the right breast",
       {start, wait(1200), endRight}, oneFeed, {1, t0}, {1200}, {1}, {}, {}},
      {"the same, then Undo from the menu: the feed stays as it was started",
       {start, wait(1200), endRight, menuUndo}, oneFeed, {1, t0}, {0}, {0}, {}, {}},
      {"three pees within a minute", {pee, wait(20), pee, wait(20), pee},
       {"0:00", "0", "0:00", "3", "0:00", "0"}, {}, {}, {}, {3, t0 + 40, t0 + 20, t0}, {}},
      {"a poop, then Undo from the toolbar", {poop, toolbarUndo}, kZeroLabels, {}, {}, {}, {},
       {0, t0}},
      {"feeds 2:45 apart", {start, wait(9900), start}, {"2:45", "2", "0:00", "0", "0:00", "0"},
       {2, t0 + 9900, t0}, {0, 0}, {0, 0}, {}, {}},
  };
  // clang-format on
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.Set(t0_);
    Program& program = Start();
    ASSERT_TRUE(started_);
    EXPECT_EQ(program.Labels(), kZeroLabels);
    for (const Tap& tap : c.taps) Apply(program, clock_, tap);
    EXPECT_EQ(program.Labels(), c.labels);
    EXPECT_EQ(program.FileValues(kFeedTimesFile), c.dFeed);
    EXPECT_EQ(program.FileValues(kFeedDurationsFile), c.tFeed);
    EXPECT_EQ(program.FileValues(kFeedBreastsFile), c.bFeed);
    EXPECT_EQ(program.FileValues(kPeeTimesFile), c.dPees);
    EXPECT_EQ(program.FileValues(kPoopTimesFile), c.dPoop);
    EXPECT_EQ(program.window().windowTitle().toStdString(), "Tovikka");
    EXPECT_TRUE(program.messages().empty());
  }
}

// The menu entry and the toolbar button of Undo follow the last tap, whichever button it was.
TEST_F(AppQtTest, UndoIsEnabledExactlyAfterATap) {
  const int buttons[] = {IDC_START_FEED, IDC_END_FEED, IDC_PEE, IDC_POOP};
  for (const int button : buttons) {
    SCOPED_TRACE(button);
    Program& program = Start();
    ASSERT_TRUE(started_);
    QAction* menuUndo = MenuAction(program.window(), {"File", "Undo Last Entry"});
    QToolButton* toolbarUndo = ToolButton(program.window(), "Undo");
    ASSERT_NE(menuUndo, nullptr);
    ASSERT_NE(toolbarUndo, nullptr);
    const auto expectEnabled = [&](bool enabled, const char* when) {
      EXPECT_EQ(menuUndo->isEnabled(), enabled) << "menu, " << when;
      EXPECT_EQ(toolbarUndo->isEnabled(), enabled) << "toolbar, " << when;
    };
    expectEnabled(false, "right after start");
    // The end of a feed asks for the breast; the unanswered dialog is cancelled.
    program.Click(button);
    expectEnabled(true, "after the tap");
    menuUndo->trigger();
    expectEnabled(false, "after Undo");
    // A click on the disabled button does nothing.
    const auto before = program.AllFiles();
    QTest::mouseClick(toolbarUndo, Qt::LeftButton);
    EXPECT_EQ(program.AllFiles(), before);
  }
}

// ---- Clear All, answered on the real confirmation dialog.

struct ClearCase {
  const char* answer;
  std::function<void(QDialog&)> act;
  bool erases;
};

void ClickButton(QDialog& window, int id, const char* text) {
  QPushButton* button = PushButton(window, id);
  ASSERT_NE(button, nullptr) << id;
  // A wrapping button draws its text itself and carries it as its accessible name.
  EXPECT_EQ(button->accessibleName().toStdString(), text);
  QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(AppQtTest, ClearAllErasesOnlyWhenConfirmed) {
  const ClearCase cases[] = {
      {"No. Do NOT Delete", [](QDialog& w) { ClickButton(w, IDCANCEL, "No. Do NOT Delete"); },
       false},
      {"Yes. Delete All Data", [](QDialog& w) { ClickButton(w, IDOK, "Yes. Delete All Data"); },
       true},
      {"the Enter key, which presses the default button",
       [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Return); }, true},
      {"the Escape key", [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); }, false},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.answer);
    Program& program = Start();
    ASSERT_TRUE(started_);
    program.Click(IDC_START_FEED);
    clock_.Advance(60);
    program.Click(IDC_PEE);
    program.Click(IDC_POOP);
    const auto labels = program.Labels();
    const auto files = program.AllFiles();
    ASSERT_NE(labels, kZeroLabels);

    bool closedByAnswer = false;
    program.platform.windows().QueueModal([&](QDialog& window, Dialog&) {
      c.act(window);
      closedByAnswer = !window.isVisible();
    });
    program.Choose({"File", "Clear All Historic Data..."});
    EXPECT_TRUE(closedByAnswer);
    if (c.erases) {
      EXPECT_EQ(program.Labels(), kZeroLabels);
      // The five files exist again with empty lists: counts only, no entries.
      const std::uintmax_t sizes[] = {4, 0, 0, 4, 4};
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fs::file_size(program.HostPath(kDataFiles[i])), sizes[i]) << kDataFiles[i];
      }
      EXPECT_EQ(program.FileValues(kPeeTimesFile), Values{0});
    } else {
      EXPECT_EQ(program.Labels(), labels);
      EXPECT_EQ(program.AllFiles(), files);
    }
    EXPECT_TRUE(program.messages().empty());
    EXPECT_TRUE(MenuAction(program.window(), {"File", "Undo Last Entry"})->isEnabled())
        << "clearing leaves the last tap's undo state";
  }
}

// ---- The command bar.

TEST_F(AppQtTest, MenuBarAndToolbarHoldTheirEntriesInOrder) {
  Program& program = Start();
  ASSERT_TRUE(started_);
  struct Entry {
    std::string text;  // sub-menu entries as "Sub-menu > entry"; "-" for a separator
    int id;            // 0 for separators and sub-menu titles
  };
  const auto graph = [](const std::string& popup, std::vector<int> ids) {
    std::vector<Entry> entries{{popup, 0}};
    const char* periods[] = {"Over Last 1 Day", "Over Last 2 Days", "Over Last 7 Days",
                             "Over Last 30 Days", "Over Last 90 Days"};
    for (int i = 0; i < 5; ++i) entries.push_back({popup + " > " + periods[i], ids[i]});
    return entries;
  };
  const std::vector<Entry> file = {{"Undo Last Entry", ID_UNDO_LAST_ENTRY},
                                   {"-", 0},
                                   {"Clear All Historic Data...", ID_CLEAR_ALL},
                                   {"-", 0},
                                   {"Directions...", ID_DIRECTIONS},
                                   {"-", 0},
                                   {"About...", ID_APP_ABOUT},
                                   {"-", 0},
                                   {"Save Report as PDF...", ID_SAVE_REPORT_PDF},
                                   {"Exit", ID_APP_EXIT}};
  std::vector<Entry> view = {{"Feed History...", ID_FEED_HISTORY},
                             {"Pee History...", ID_PEE_HISTORY},
                             {"Poop History...", ID_POOP_HISTORY},
                             {"-", 0}};
  for (const auto& popup :
       {graph("Graph Time Between Feeds", {32805, 32800, 32799, 32776, 32779}),
        graph("Graph Time Between Pees", {32806, 32802, 32801, 32788, 32780}),
        graph("Graph Time Between Poops", {32807, 32804, 32803, 32781, 32782})}) {
    view.insert(view.end(), popup.begin(), popup.end());
  }
  view.insert(view.end(), {{"-", 0},
                           {"Feed Calendar...", ID_FEED_CALENDAR},
                           {"Pee Calendar...", ID_PEE_CALENDAR},
                           {"Poop Calendar...", ID_POOP_CALENDAR}});
  // The window's own choices follow the menu's first entries, behind a separator.
  view.insert(view.end(), {{"-", 0},
                           {"Status Line", ID_VIEW_STATUS_LINE},
                           {"Night Colours", ID_VIEW_NIGHT_COLOURS},
                           {"Feed Reminder", 0},
                           {"Feed Reminder > Off", ID_FEED_REMINDER_OFF},
                           {"Feed Reminder > 2:00", ID_FEED_REMINDER_2_00},
                           {"Feed Reminder > 2:30", ID_FEED_REMINDER_2_30},
                           {"Feed Reminder > 3:00", ID_FEED_REMINDER_3_00},
                           {"Feed Reminder > 3:30", ID_FEED_REMINDER_3_30},
                           {"Feed Reminder > 4:00", ID_FEED_REMINDER_4_00},
                           {"Keyboard Shortcuts...", ID_KEYBOARD_SHORTCUTS}});

  // What the menus really hold, flattened the same way.
  std::function<void(const QMenu&, const std::string&, std::vector<QAction*>&,
                     std::vector<std::string>&)>
      flatten = [&](const QMenu& menu, const std::string& prefix, std::vector<QAction*>& actions,
                    std::vector<std::string>& texts) {
        for (QAction* action : menu.actions()) {
          const std::string text =
              action->isSeparator() ? "-" : WithoutMnemonic(action->text()).toStdString();
          texts.push_back(prefix + text);
          actions.push_back(action);
          if (action->menu() != nullptr) flatten(*action->menu(), text + " > ", actions, texts);
        }
      };
  const QList<QAction*> titles = program.window().menuBar()->actions();
  ASSERT_EQ(titles.size(), 2);
  const std::pair<const char*, const std::vector<Entry>*> menus[] = {{"File", &file},
                                                                     {"View", &view}};
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE(menus[m].first);
    EXPECT_EQ(WithoutMnemonic(titles[m]->text()).toStdString(), menus[m].first);
    ASSERT_NE(titles[m]->menu(), nullptr);
    std::vector<QAction*> actions;
    std::vector<std::string> texts;
    flatten(*titles[m]->menu(), "", actions, texts);
    std::vector<std::string> expected;
    for (const Entry& entry : *menus[m].second) expected.push_back(entry.text);
    ASSERT_EQ(texts, expected);
    // Each entry sends its own command.
    for (std::size_t i = 0; i < actions.size(); ++i) {
      const int id = (*menus[m].second)[i].id;
      if (id != 0) {
        EXPECT_EQ(actions[i], program.platform.frame().action(id)) << texts[i];
      }
    }
  }

  QToolBar* bar = ToolBar(program.window());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  const std::pair<const char*, int> buttons[] = {
      {"Feed History", ID_FEED_HISTORY},   {"Pee History", ID_PEE_HISTORY},
      {"Poop History", ID_POOP_HISTORY},   {"Feed Graph", ID_FEED_GRAPH_2},
      {"Feed Calendar", ID_FEED_CALENDAR}, {"Undo", ID_UNDO_LAST_ENTRY}};
  const QList<QAction*> actions = bar->actions();
  ASSERT_EQ(actions.size(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(buttons[i].first);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(actions[i]));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip().toStdString(), buttons[i].first);
    EXPECT_EQ(actions[i], program.platform.frame().action(buttons[i].second));
  }
}

// ---- Windows opened from the command bar, and the main window's title.

struct OpenCase {
  const char* how;
  std::function<void(Program&)> open;
  const char* titleWhileOpen;
  int templateId;
};

TEST_F(AppQtTest, WindowsSetTheTitleWhileOpenAndPutItBack) {
  const auto toolbar = [](const char* tooltip) {
    return [tooltip](Program& program) {
      QToolButton* button = ToolButton(program.window(), tooltip);
      ASSERT_NE(button, nullptr) << tooltip;
      QTest::mouseClick(button, Qt::LeftButton);
    };
  };
  const auto menu = [](std::vector<QString> path) {
    return [path](Program& program) { program.Choose(path); };
  };
  const OpenCase cases[] = {
      {"View > Poop History...", menu({"View", "Poop History..."}), "Poop History", IDD_HISTORY},
      {"View > Graph Time Between Pees > Over Last 1 Day",
       menu({"View", "Graph Time Between Pees", "Over Last 1 Day"}), "Pees Over 1 Days", IDD_GRAPH},
      {"the toolbar's Feed Graph button", toolbar("Feed Graph"), "Feeds Over 2 Days", IDD_GRAPH},
      {"the toolbar's Pee History button", toolbar("Pee History"), "Pee History", IDD_HISTORY},
      {"View > Poop Calendar...", menu({"View", "Poop Calendar..."}), "Poop Calendar",
       IDD_CALENDAR},
      {"File > Directions...", menu({"File", "Directions..."}), "Tovikka", IDD_DIRECTIONS},
      {"File > About...", menu({"File", "About..."}), "Tovikka", IDD_ABOUTBOX},
  };
  Program& program = Start();
  ASSERT_TRUE(started_);
  program.Click(IDC_PEE);
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.how);
    std::string titleWhileOpen = "<not shown>";
    int templateId = 0;
    program.platform.windows().QueueModal([&](QDialog& window, Dialog& dialog) {
      EXPECT_TRUE(window.isVisible());
      titleWhileOpen = program.window().windowTitle().toStdString();
      templateId = dialog.templateId();
    });
    c.open(program);
    EXPECT_EQ(titleWhileOpen, c.titleWhileOpen);
    EXPECT_EQ(templateId, c.templateId);
    EXPECT_EQ(program.window().windowTitle().toStdString(), "Tovikka");
  }
  EXPECT_TRUE(program.messages().empty());
  // None of these windows is a tap: Undo still takes back the pee.
  EXPECT_TRUE(MenuAction(program.window(), {"File", "Undo Last Entry"})->isEnabled());
}

// ---- Keys and the end of the run.

struct ExitCase {
  const char* how;
  std::function<void(Program&)> act;
};

TEST_F(AppQtTest, ExitAndCtrlQCloseTheWindowAndWriteNothing) {
  const ExitCase cases[] = {
      {"File > Exit",
       [](Program& program) {
         program.Choose({"File", "Exit"});
       }},
      {"Ctrl+Q",
       [](Program& program) {
         QTest::keyClick(&program.window(), Qt::Key_Q, Qt::ControlModifier);
       }},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.how);
    Program& program = Start();
    ASSERT_TRUE(started_);
    program.Click(IDC_POOP);
    program.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    const auto before = program.AllFiles();
    c.act(program);
    EXPECT_FALSE(program.window().isVisible());
    program.app.ExitInstance();
    EXPECT_EQ(program.AllFiles(), before);
  }
}

// Ctrl+N runs the new-document sequence again: the store is reloaded from the files, which the
// reload leaves as they are. Here another program changed the pee file in between.
TEST_F(AppQtTest, CtrlNReloadsTheStoreFromTheFiles) {
  Program& program = Start();
  ASSERT_TRUE(started_);
  program.Click(IDC_PEE);
  program.WriteFile(kPeeTimesFile, {2, t0_, t0_ - 5400});
  const auto before = program.AllFiles();
  program.window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
  QTest::keyClick(&program.window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(program.Labels(), (std::vector<std::string>{"0:00", "0", "1:30", "2", "0:00", "0"}));
  EXPECT_EQ(program.AllFiles(), before);
  EXPECT_FALSE(MenuAction(program.window(), {"File", "Undo Last Entry"})->isEnabled());
  EXPECT_EQ(program.window().windowTitle().toStdString(), "Tovikka");
}

// ---- A data folder that cannot take a file.

// A folder stands where the pee file should be: the tap is reported with the file and the
// reason, changes neither the labels nor Undo, and the program goes on with the other kinds.
// Once the file is back, the next pee writes the older pees, the failed tap's and its own.
TEST_F(AppQtTest, AFileThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
  Program& program = Start();
  ASSERT_TRUE(started_);
  const std::string pees = program.HostPath(kPeeTimesFile);
  fs::remove(pees);
  fs::create_directory(pees);

  program.Click(IDC_PEE);
  ASSERT_EQ(program.messages().size(), 1u);
  const std::string message = program.messages()[0].text;
  EXPECT_EQ(message, "Could not open " + pees + ": " + std::strerror(EISDIR) + ".");
  EXPECT_EQ(program.messages()[0].type, 0);
  EXPECT_EQ(program.Labels(), kZeroLabels);
  EXPECT_FALSE(MenuAction(program.window(), {"File", "Undo Last Entry"})->isEnabled());

  // The failed tap's pee is kept in memory for the next pee to write; the poop's refresh shows it.
  program.Click(IDC_POOP);
  EXPECT_EQ(program.messages().size(), 1u);
  EXPECT_EQ(program.Labels(), (std::vector<std::string>{"0:00", "0", "0:00", "1", "0:00", "1"}));
  EXPECT_EQ(program.FileValues(kPoopTimesFile), (Values{1, t0_}));
  EXPECT_TRUE(program.window().isVisible());
  EXPECT_TRUE(fs::is_directory(pees));

  fs::remove(pees);
  {
    std::ofstream out(pees, std::ios::binary);
    const unsigned char older[] = {1, 0, 0, 0, 7, 0, 0, 0};  // one pee at time 7
    out.write(reinterpret_cast<const char*>(older), sizeof older);
  }
  program.Click(IDC_PEE);
  EXPECT_EQ(program.messages().size(), 1u);
  EXPECT_EQ(program.FileValues(kPeeTimesFile), (Values{3, t0_, t0_, 7}));
}

// ---- The tap sound, loaded at the first tap.

// Whether a file whose name contains `name` is mapped into this process.
bool Mapped(const char* name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

// The module is looked for beside this test binary, which lies in the program's own folder of
// the build tree. No earlier test of this binary loads it: they all tap with no sound file.
TEST_F(AppQtTest, AStartMapsNothingOfQtMultimediaAndTheFirstTapLoadsTheSoundModule) {
  ScopedEnvironment share{{{"TOVIKKA_SHARE_DIR", TOVIKKA_BUILD_SHARE_DIR}}};
  Program& program = Start();
  EXPECT_FALSE(Mapped("libQt6Multimedia"));
  EXPECT_FALSE(Mapped("libtovikka_sound"));

  program.Click(IDC_PEE);
  EXPECT_TRUE(Mapped("libtovikka_sound.so"));
  EXPECT_TRUE(Mapped("libQt6Multimedia"));
  TapSoundPlayer* player = program.platform.windows().soundPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->source().toStdString(), std::string(TOVIKKA_BUILD_SHARE_DIR) + "/hwandsw.wav");
  (void)QTest::qWaitFor([player] { return !player->loading(); }, 5000);
  EXPECT_EQ(program.FileValues(kPeeTimesFile).size(), 2u);
  EXPECT_TRUE(program.platform.windows().messages().empty());
}

}  // namespace
}  // namespace tovikka
