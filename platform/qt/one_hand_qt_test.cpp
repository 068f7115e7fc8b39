// One hand at night, on the real widgets offscreen: the single keys of the main window and the
// breast dialog, the status line and its watcher, the View menu's window choices, night colours,
// and the menus and dialogs by keyboard alone.
#include <QAccessible>
#include <QDialog>
#include <QProcess>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>

#include "app/ravlo_doc.h"
#include "log/event_line.h"
#include "log/event_log.h"
#include "platform/qt/app_qt_fixture.h"
#include "platform/qt/qt_paint_surface.h"

namespace tovikka {
namespace {

using Files = std::map<std::string, std::string>;

// What a tap leaves behind, to compare a key with its button.
struct Outcome {
  std::vector<std::string> labels;
  Files files;
  bool undo = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Keys go to the active window; a modal dialog becomes it once its showing was handled.
void ActivateDialog(QDialog& window) {
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

// Answers the breast dialog by keys alone: `key`, then Enter. Records the checked radio.
QtWindowSystem::ModalAnswer BreastByKeys(Qt::Key key, int& checkedId, bool& closedByKeys) {
  return [key, &checkedId, &closedByKeys](QDialog& window, Dialog&) {
    ActivateDialog(window);
    QTest::keyClick(&window, key);
    checkedId = 0;
    for (int id : {IDC_BOTH_BREASTS, IDC_RIGHT_BREAST, IDC_LEFT_BREAST}) {
      auto* radio = qobject_cast<QRadioButton*>(FindControl(window, id));
      if (radio != nullptr && radio->isChecked()) checkedId = id;
    }
    QTest::keyClick(&window, Qt::Key_Return);
    closedByKeys = !window.isVisible();
  };
}

class OneHandQtTest : public QtProgramTest {};

// Every part of the line is painted whole, under the form and inside the window: the window
// grew for a note's row instead of laying it over the form.
void ExpectLinesUnderTheForm(QtProgram& program) {
  QCoreApplication::processEvents();
  const int formBottom =
      program.form().mapTo(&program.window(), QPoint(0, program.form().height())).y();
  for (QLabel* label : program.statusLine()->labels()) {
    SCOPED_TRACE(label->text().toStdString());
    const QRect box(label->mapTo(&program.window(), QPoint(0, 0)), label->size());
    EXPECT_GE(box.height(), label->fontMetrics().height());
    EXPECT_GE(box.top(), formBottom);
    EXPECT_LE(box.bottom(), program.window().height());
    EXPECT_LE(box.right(), program.window().width());
  }
}

// ---- Keys.

TEST_F(OneHandQtTest, EachKeyDoesWhatItsButtonDoes) {
  struct Case {
    Qt::Key key;
    int button;
  };
  const Case cases[] = {{Qt::Key_S, IDC_START_FEED},
                        {Qt::Key_E, IDC_END_FEED},
                        {Qt::Key_P, IDC_PEE},
                        {Qt::Key_O, IDC_POOP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The same sequence twice: a feed started by click, then the tap under test, once by its
    // button and once by its key; the end of a feed is answered "Right Breast" by keys.
    Outcome outcomes[2];
    for (int byKey = 0; byKey < 2; ++byKey) {
      clock_.Set(t0_);
      QtProgram& program = Start();
      ASSERT_TRUE(started_);
      program.Click(IDC_START_FEED);
      clock_.Advance(1200);
      int checked = 0;
      bool closed = false;
      if (c.button == IDC_END_FEED) {
        program.platform.windows().QueueModal(BreastByKeys(Qt::Key_R, checked, closed));
      }
      ASSERT_TRUE(program.Activate());
      if (byKey == 1) {
        program.Key(c.key);
      } else {
        program.Click(c.button);
      }
      EXPECT_EQ(program.platform.windows().pendingAnswers(), 0u);
      if (c.button == IDC_END_FEED) {
        EXPECT_EQ(checked, IDC_RIGHT_BREAST);
        EXPECT_TRUE(closed);
      }
      outcomes[byKey] = Outcome{program.Labels(), program.AllFiles(), program.UndoEnabled()};
      EXPECT_TRUE(program.messages().empty());
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_TRUE(outcomes[1].undo);
    // The tap changed something beyond the first feed.
    EXPECT_NE(outcomes[1].files, Files()) << "files were written";
  }
}

// A key after Undo is a new tap: Undo takes back exactly what the key did.
TEST_F(OneHandQtTest, UndoTakesBackAKey) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  const Files empty = program.AllFiles();
  program.Key(Qt::Key_P);
  EXPECT_NE(program.AllFiles(), empty);
  EXPECT_TRUE(program.UndoEnabled());
  program.Choose({"File", "Undo Last Entry"});
  EXPECT_FALSE(program.UndoEnabled());
  EXPECT_EQ(program.Labels(), (std::vector<std::string>{"0:00", "0", "0:00", "0", "0:00", "0"}));
  // The count is 0 again; the file keeps its length as the removal writes it.
  EXPECT_EQ(program.AllFiles().at(kPeeTimesFile).substr(0, 4), std::string(4, '\0'));
  // A modifier makes it another key: Shift+P records nothing.
  const Files before = program.AllFiles();
  program.Key(Qt::Key_P, Qt::ShiftModifier);
  EXPECT_EQ(program.AllFiles(), before);
}

TEST_F(OneHandQtTest, TheBreastDialogByKeys) {
  struct Case {
    Qt::Key key;
    int radio;
    std::int32_t code;
  };
  const Case cases[] = {
      {Qt::Key_B, IDC_BOTH_BREASTS, kBreastBoth},  {Qt::Key_R, IDC_RIGHT_BREAST, kBreastRight},
      {Qt::Key_L, IDC_LEFT_BREAST, kBreastLeft},   {Qt::Key_1, IDC_BOTH_BREASTS, kBreastBoth},
      {Qt::Key_2, IDC_RIGHT_BREAST, kBreastRight}, {Qt::Key_3, IDC_LEFT_BREAST, kBreastLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    QtProgram& program = Start();
    ASSERT_TRUE(started_);
    program.Key(Qt::Key_S);
    int checked = 0;
    bool closed = false;
    program.platform.windows().QueueModal(BreastByKeys(c.key, checked, closed));
    program.Key(Qt::Key_E);
    EXPECT_EQ(checked, c.radio);
    EXPECT_TRUE(closed) << "Enter confirms";
    // One feed: one breast code, no count.
    EXPECT_EQ(program.AllFiles().at(kFeedBreastsFile),
              std::string({static_cast<char>(c.code), 0, 0, 0}));
  }
}

TEST_F(OneHandQtTest, KeyboardShortcutsListsTheKeys) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  std::string caption;
  std::string all;
  bool closedByEnter = false;
  program.platform.windows().QueueModal([&](QDialog& window, Dialog&) {
    caption = window.windowTitle().toStdString();
    for (QLabel* label : window.findChildren<QLabel*>()) all += label->text().toStdString() + "\n";
    QTest::keyClick(&window, Qt::Key_Return);
    closedByEnter = !window.isVisible();
  });
  program.Choose({"View", "Keyboard Shortcuts..."});
  EXPECT_EQ(caption, "Keyboard Shortcuts");
  for (const char* line :
       {"S   Start of a feed", "E   End of a feed", "P   Pee", "O   Poop", "B or 1   Both Breasts",
        "R or 2   Right Breast", "L or 3   Left Breast", "Enter   OK"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(closedByEnter);
}

// ---- The status line.

TEST_F(OneHandQtTest, TheStatusLineFollowsTapsAndTheClock) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  ASSERT_NE(program.statusLine(), nullptr);
  EXPECT_TRUE(program.statusLine()->bar()->isVisible());
  EXPECT_EQ(program.window().statusBar(), program.statusLine()->bar());
  EXPECT_EQ(program.StatusTexts(),
            (std::vector<std::string>{"Feed none yet", "Pee none yet", "Poop none yet"}));

  program.Click(IDC_START_FEED);
  program.Key(Qt::Key_P);
  EXPECT_EQ(program.StatusTexts(), (std::vector<std::string>{"Feeding now: 0:00 (started 10:00)",
                                                             "Pee 0:00 ago", "Poop none yet"}));
  ExpectLinesUnderTheForm(program);
  // A screen reader finds each part by its name.
  QAccessibleInterface* part =
      QAccessible::queryAccessibleInterface(program.statusLine()->labels()[1]);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->text(QAccessible::Name).toStdString(), "Pee 0:00 ago");

  // Only the clock moves; the line follows it on its timer, the six labels stay.
  const std::vector<std::string> labels = program.Labels();
  QTimer& timer = program.statusLine()->refreshTimer();
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 30000);
  clock_.Advance(25 * 60);
  timer.setInterval(1);
  const std::vector<std::string> later = {"Feeding now: 0:25 (started 10:00)", "Pee 0:25 ago",
                                          "Poop none yet"};
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.StatusTexts() == later; }));
  EXPECT_EQ(program.StatusTexts(), later);
  timer.setInterval(30000);
  EXPECT_EQ(program.Labels(), labels);

  // The end of the feed, then a poop.
  int checked = 0;
  bool closed = false;
  program.platform.windows().QueueModal(BreastByKeys(Qt::Key_L, checked, closed));
  program.Key(Qt::Key_E);
  EXPECT_EQ(program.StatusTexts(),
            (std::vector<std::string>{"Last feed 0:25 ago, left; next: right", "Pee 0:25 ago",
                                      "Poop none yet"}));
  clock_.Advance(15 * 60);
  program.Key(Qt::Key_O);
  EXPECT_EQ(program.StatusTexts(),
            (std::vector<std::string>{"Last feed 0:40 ago, left; next: right", "Pee 0:40 ago",
                                      "Poop 0:00 ago"}));
  // Undo is a change too.
  program.Choose({"File", "Undo Last Entry"});
  EXPECT_EQ(program.StatusTexts()[2], "Poop none yet");
}

// tovikka-cli records a pee into the folder while the window is open: the watcher sees it, the
// line says so, and Ctrl+N shows the pee and ends the note.
TEST_F(OneHandQtTest, AnotherProgramsChangeIsNotedUntilCtrlN) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  program.Key(Qt::Key_P);
  ASSERT_EQ(program.StatusTexts().size(), 3u);

  QProcess cli;
  cli.start(QStringLiteral(TOVIKKA_CLI_PATH),
            {QStringLiteral("--data-dir"), QString::fromStdString(program.folder.path()),
             QStringLiteral("record"), QStringLiteral("pee")});
  ASSERT_TRUE(cli.waitForFinished(10000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

  EXPECT_TRUE(QTest::qWaitFor([&] { return program.StatusTexts().size() == 4; }));
  ASSERT_EQ(program.StatusTexts().size(), 4u);
  EXPECT_EQ(program.StatusTexts()[3], "Changed by another program: Ctrl+N shows it");
  ExpectLinesUnderTheForm(program);
  EXPECT_EQ(program.window().width(), program.form().width()) << "the long note wraps";
  EXPECT_EQ(program.Labels()[3], "1") << "the window shows its own pee only";

  ASSERT_TRUE(program.Activate());
  program.Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(program.app.document()->history.store.peeCount, 2);
  // The files are looked at again just after the command.
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.StatusTexts().size() == 3; }));
  EXPECT_EQ(program.StatusTexts().size(), 3u);
  EXPECT_TRUE(program.messages().empty());
}

// Another computer's log arrives in events/ as a sync tool brings it (a temporary file renamed
// into place): the line shows its pee at once and names the computer; the six labels follow at
// Ctrl+N.
TEST_F(OneHandQtTest, AnotherComputersEventsShowOnTheLineAtOnce) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  program.Key(Qt::Key_P);
  clock_.Advance(10 * 60);
  ASSERT_EQ(program.StatusTexts().size(), 3u);

  Event pee;
  pee.device = 0xb0;
  pee.seq = 1;
  pee.h = std::int64_t{CurrentTime()} * 1000;
  pee.kind = EventKind::kPee;
  pee.seconds = CurrentTime();
  const std::string events = program.folder.path() + "/events/";
  const std::string name = LogFileName(pee.device);
  {
    std::ofstream out(events + ".syncthing." + name + ".tmp", std::ios::binary);
    out << EncodeLogHeader(pee.device, "bo-laptop") << EncodeEventLine(pee);
  }
  ASSERT_EQ(std::rename((events + ".syncthing." + name + ".tmp").c_str(), (events + name).c_str()),
            0);

  EXPECT_TRUE(QTest::qWaitFor([&] { return program.StatusTexts().size() == 4; }));
  ASSERT_EQ(program.StatusTexts().size(), 4u);
  EXPECT_EQ(program.StatusTexts()[1], "Pee 0:00 ago") << "this computer's pee is 0:10 old";
  EXPECT_EQ(program.StatusTexts()[3], "Changed on bo-laptop: Ctrl+N shows it");
  EXPECT_EQ(program.Labels()[3], "1") << "the labels change at the next action or Ctrl+N";

  ASSERT_TRUE(program.Activate());
  program.Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(program.app.document()->history.store.peeCount, 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.StatusTexts().size() == 3; }));
  EXPECT_EQ(program.Labels()[3], "2");
  EXPECT_TRUE(program.messages().empty());
}

// The window's own saves are no other program's change.
TEST_F(OneHandQtTest, OwnChangesAreNotNoted) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  program.Key(Qt::Key_S);
  program.Key(Qt::Key_P);
  program.Key(Qt::Key_O);
  QTest::qWait(400);
  EXPECT_EQ(program.StatusTexts().size(), 3u);
}

TEST_F(OneHandQtTest, StatusLineIsHiddenFromTheViewMenuAndStaysHidden) {
  {
    QtProgram& program = Start();
    ASSERT_TRUE(started_);
    QAction* entry = MenuAction(program.window(), {"View", "Status Line"});
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_TRUE(entry->isChecked()) << "shown by default";
    entry->trigger();
    EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(program.statusLine()->bar()->isVisible());
  }
  // The next start remembers it.
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  EXPECT_FALSE(program.statusLine()->bar()->isVisible());
  QAction* entry = MenuAction(program.window(), {"View", "Status Line"});
  EXPECT_FALSE(entry->isChecked());
  entry->trigger();
  EXPECT_TRUE(program.statusLine()->bar()->isVisible());
}

// ---- Night colours.

// The graph's background pixel, rendered as the open graph window paints it.
QRgb GraphBackground(QtProgram& program) {
  QRgb pixel = 0;
  program.platform.windows().QueueModal([&](QDialog& window, Dialog&) {
    const QImage image = window.grab().toImage();
    // The top right corner: the window's background, away from lines and texts.
    pixel = image.pixel(image.width() - 4, 2);
  });
  program.Choose({"View", "Graph Time Between Feeds", "Over Last 2 Days"});
  return pixel;
}

TEST_F(OneHandQtTest, NightColoursChangeThePaletteAndThePaintingAndPersist) {
  QRgb dayPixel = 0;
  {
    QtProgram& program = Start();
    ASSERT_TRUE(started_);
    QAction* night = MenuAction(program.window(), {"View", "Night Colours"});
    ASSERT_NE(night, nullptr);
    EXPECT_FALSE(night->isChecked()) << "off by default";
    const QColor dayWindow = program.window().palette().color(QPalette::Window);
    dayPixel = GraphBackground(program);

    night->trigger();
    EXPECT_TRUE(night->isChecked());
    // The palette reaches the windows with the next round of events.
    QCoreApplication::processEvents();
    EXPECT_EQ(program.window().palette().color(QPalette::Window),
              NightPalette().color(QPalette::Window));
    EXPECT_NE(program.window().palette().color(QPalette::Window), dayWindow);
    // Every dialog takes it too.
    QColor dialogText;
    program.platform.windows().QueueModal([&](QDialog& window, Dialog&) {
      dialogText = window.palette().color(QPalette::WindowText);
    });
    program.Choose({"File", "Directions..."});
    EXPECT_EQ(dialogText, NightPalette().color(QPalette::WindowText));

    const QRgb nightPixel = GraphBackground(program);
    EXPECT_NE(nightPixel, dayPixel);
    EXPECT_EQ(QColor(nightPixel), QtPaintSurface::ToQColor(NightColour(Colour{255, 255, 255})));
  }
  // Kept for the next start; turned off, the day comes back.
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  QAction* night = MenuAction(program.window(), {"View", "Night Colours"});
  EXPECT_TRUE(night->isChecked());
  EXPECT_TRUE(NightColoursOn());
  night->trigger();
  EXPECT_FALSE(NightColoursOn());
  QCoreApplication::processEvents();
  EXPECT_NE(program.window().palette().color(QPalette::Window),
            NightPalette().color(QPalette::Window));
  EXPECT_EQ(GraphBackground(program), dayPixel);
}

// ---- The menus and the dialogs by keyboard alone.

TEST_F(OneHandQtTest, EveryMenuEntryHasItsOwnLetterAndKeepsItsText) {
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  std::function<void(const QList<QAction*>&, const std::string&)> walk =
      [&](const QList<QAction*>& actions, const std::string& where) {
        std::set<QChar> letters;
        for (QAction* action : actions) {
          if (action->isSeparator()) continue;
          const QString text = action->text();
          const qsizetype at = text.indexOf(QLatin1Char('&'));
          ASSERT_GE(at, 0) << where << text.toStdString();
          // A letter is shared only when every letter of the text is taken before it ("3:30"
          // after "2:30" and "3:00"); pressing it then moves between the two.
          if (!letters.insert(text[at + 1].toLower()).second) {
            for (QChar c : WithoutMnemonic(text)) {
              if (c.isLetterOrNumber()) {
                EXPECT_TRUE(letters.count(c.toLower())) << where << text.toStdString();
              }
            }
          }
          EXPECT_EQ(text.count(QLatin1Char('&')), 1) << text.toStdString();
          if (action->menu() != nullptr) {
            walk(action->menu()->actions(), where + WithoutMnemonic(text).toStdString() + " > ");
          }
        }
      };
  walk(program.window().menuBar()->actions(), "");
  const QList<QAction*> titles = program.window().menuBar()->actions();
  ASSERT_EQ(titles.size(), 2);
  EXPECT_EQ(titles[0]->text(), "&File");
  EXPECT_EQ(titles[1]->text(), "&View");
  // A reader hears the texts as the resources give them.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(program.window().menuBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_GE(bar->childCount(), 2);
  EXPECT_EQ(bar->child(0)->text(QAccessible::Name).toStdString(), "File");
  EXPECT_EQ(bar->child(1)->text(QAccessible::Name).toStdString(), "View");
  // The toolbar's tooltips stay.
  QToolBar* toolBar = program.platform.frame().toolBar();
  ASSERT_NE(toolBar, nullptr);
  EXPECT_EQ(toolBar->actions()[0]->toolTip().toStdString(), "Feed History");
}

TEST_F(OneHandQtTest, AltFAndAltVOpenTheMenus) {
  struct Case {
    Qt::Key key;
    int title;
  };
  for (const Case& c : {Case{Qt::Key_F, 0}, Case{Qt::Key_V, 1}}) {
    SCOPED_TRACE(c.title);
    QtProgram& program = Start();
    ASSERT_TRUE(started_);
    QMenu* menu = program.window().menuBar()->actions()[c.title]->menu();
    ASSERT_NE(menu, nullptr);
    program.Key(c.key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
  }
  // A letter inside the open menu chooses its entry: Alt+V, then that of "Pee History...".
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  QAction* pee = MenuAction(program.window(), {"View", "Pee History..."});
  const QString text = pee->text();
  const QChar letter = text[text.indexOf(QLatin1Char('&')) + 1];
  int opened = 0;
  program.platform.windows().QueueModal(
      [&](QDialog&, Dialog& dialog) { opened = dialog.templateId(); });
  program.Key(Qt::Key_V, Qt::AltModifier);
  QMenu* view = program.window().menuBar()->actions()[1]->menu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
  QTest::keyClick(view, static_cast<Qt::Key>(letter.toUpper().unicode()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return opened != 0; }));
  EXPECT_EQ(opened, IDD_HISTORY);
  EXPECT_EQ(program.platform.windows().pendingAnswers(), 0u);
}

// Each dialog closes by a key: Enter presses its default button, Escape cancels.
TEST_F(OneHandQtTest, EveryDialogIsAnsweredByKeys) {
  struct Case {
    std::vector<QString> menu;
    Qt::Key key;
  };
  const Case cases[] = {
      {{"File", "Clear All Historic Data..."}, Qt::Key_Escape},
      {{"File", "Directions..."}, Qt::Key_Return},
      {{"File", "Directions..."}, Qt::Key_Escape},
      {{"File", "About..."}, Qt::Key_Escape},
      {{"View", "Feed History..."}, Qt::Key_Escape},
      {{"View", "Graph Time Between Pees", "Over Last 7 Days"}, Qt::Key_Escape},
      {{"View", "Poop Calendar..."}, Qt::Key_Escape},
      {{"View", "Keyboard Shortcuts..."}, Qt::Key_Escape},
  };
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  program.Key(Qt::Key_P);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu.back().toStdString());
    bool closedByKey = false;
    // Enter and Escape reach the dialog itself, whichever of its controls has the focus.
    program.platform.windows().QueueModal([&](QDialog& window, Dialog&) {
      QTest::keyClick(&window, c.key);
      closedByKey = !window.isVisible();
    });
    program.Choose(c.menu);
    EXPECT_TRUE(closedByKey);
  }
  // Clear All by Tab and Space alone: Tab moves from "Yes" to "No", Space presses it.
  const Files before = program.AllFiles();
  bool closedByKey = false;
  program.platform.windows().QueueModal([&](QDialog& window, Dialog&) {
    ActivateDialog(window);
    QWidget* no = FindControl(window, IDCANCEL);
    for (int i = 0; i < 4 && window.focusWidget() != no; ++i) {
      QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(window.focusWidget(), no);
    QTest::keyClick(no, Qt::Key_Space);
    closedByKey = !window.isVisible();
  });
  program.Choose({"File", "Clear All Historic Data..."});
  EXPECT_TRUE(closedByKey);
  EXPECT_EQ(program.AllFiles(), before);
  EXPECT_TRUE(program.messages().empty());
}

}  // namespace
}  // namespace tovikka
