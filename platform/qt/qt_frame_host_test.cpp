/*
 * Drives the frame through real menu, toolbar, shortcut and form widgets and checks which commands
 * arrive where. The fixture builds a platform and registers two recording targets, the first for
 * ids 100 to 102 and the second for 103 to 105, so the received lists show the order of commands
 * and where each one stopped. Command 100 can be disabled through a flag, which tests clear to see
 * whether the actions were refreshed.
 */
#include "platform/qt/qt_frame_host.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <set>

#include "platform/qt/menu_mnemonics.h"
#include "platform/qt/qt_platform.h"
#include "res/resources.h"
#include "sys/file_error.h"

namespace tovikka {
namespace {

// Leaves kind at its default, which must be kCommand for the menu tests to hold.
MenuItem Command(std::string text, int id) {
  MenuItem item;
  item.text = std::move(text);
  item.id = id;
  return item;
}

MenuItem Separator() {
  MenuItem item;
  item.kind = MenuItem::Kind::kSeparator;
  return item;
}

MenuItem Popup(std::string text, std::vector<MenuItem> items) {
  MenuItem item;
  item.kind = MenuItem::Kind::kPopup;
  item.text = std::move(text);
  item.items = std::move(items);
  return item;
}

const MenuResource& SmallMenu() {
  static const MenuResource menu{
      1,
      {Popup("File", {Command("Undo", 100), Separator(), Command("Exit", 101)}),
       Popup("View", {Popup("Graph", {Command("One day", 102), Command("Two days", 103)}),
                      Command("History", 104)})}};
  return menu;
}

// 103 and 104 are menu commands too, while 105 is on the toolbar only, so shared and button-only
// actions are both covered.
const ToolbarResource kSmallToolbar{1, {104, 103, 105}};
// In the order CreateCommandBar deals them out: two titles, then three buttons.
const std::vector<std::string> kTooltips{"File tip", "View tip", "History tip", "Graph tip",
                                         "Extra tip"};

// Records every command; handles those in `handles`, and enables 100 while `undoEnabled`.
class Target : public CommandTarget {
 public:
  bool OnCommand(int id) override {
    // Recorded before the throw and before the answer, so received also lists commands this target
    // failed at or passed on.
    received.push_back(id);
    if (id == 100) undoEnabled = false;
    if (id == 102) throw FileError(FileOperation::kWrite, "\\x", "/data/x", ENOSPC);
    return handles.count(id) > 0;
  }
  std::optional<bool> IsCommandEnabled(int id) const override {
    // Both targets answer for 100. The first one registered decides, so clearing only first_'s
    // flag disables the action.
    if (id == 100) return undoEnabled;
    return std::nullopt;
  }
  std::set<int> handles;
  std::vector<int> received;
  bool undoEnabled = true;
};

class QtFrameHostTest : public testing::Test {
 protected:
  QtFrameHostTest() {
    platform_.windows().EnableTestSeam();
    frame().AddCommandTarget(&first_);
    frame().AddCommandTarget(&second_);
    first_.handles = {100, 101, 102};
    second_.handles = {103, 104, 105};
  }
  QtFrameHost& frame() { return platform_.frame(); }
  QtPlatform platform_;
  Target first_;
  Target second_;
};

TEST_F(QtFrameHostTest, MenuAndToolbarHoldTheirEntriesInOrderWithTheirTooltips) {
  ASSERT_TRUE(frame().CreateCommandBar(SmallMenu(), kSmallToolbar, kTooltips));
  const QList<QAction*> titles = platform_.mainWindow().menuBar()->actions();
  ASSERT_EQ(titles.size(), 2);
  EXPECT_EQ(WithoutMnemonic(titles[0]->text()), "File");
  EXPECT_EQ(titles[0]->toolTip(), "File tip");
  EXPECT_EQ(titles[1]->toolTip(), "View tip");

  const QList<QAction*> file = titles[0]->menu()->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(file[0], frame().action(100));
  EXPECT_EQ(WithoutMnemonic(file[0]->text()), "Undo");
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_EQ(file[2], frame().action(101));

  const QList<QAction*> view = titles[1]->menu()->actions();
  ASSERT_EQ(view.size(), 2);
  ASSERT_NE(view[0]->menu(), nullptr);
  EXPECT_EQ(WithoutMnemonic(view[0]->text()), "Graph");
  EXPECT_EQ(view[0]->menu()->actions(),
            (QList<QAction*>{frame().action(102), frame().action(103)}));
  EXPECT_EQ(view[1], frame().action(104));

  // The toolbar shares the menu's actions, so both show one enabled state.
  const QList<QAction*> buttons = frame().toolBar()->actions();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[0], frame().action(104));
  EXPECT_EQ(buttons[1], frame().action(103));
  EXPECT_EQ(buttons[2], frame().action(105));
  // The two titles used up entries 0 and 1, so button 0 has entry 2, button 1 entry 3 and button 2
  // entry 4.
  const char* tips[] = {"History tip", "Graph tip", "Extra tip"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->toolTip(), tips[i]);
    // A button without a picture would give an empty pixmap here.
    EXPECT_EQ(buttons[i]->icon().pixmap(QSize(16, 16)).size(), QSize(16, 16));
  }
}

TEST_F(QtFrameHostTest, CommandsGoToTheFirstTargetThatHandlesThemAndUpdateTheEnabling) {
  ASSERT_TRUE(frame().CreateCommandBar(SmallMenu(), kSmallToolbar, kTooltips));
  EXPECT_TRUE(frame().action(100)->isEnabled());

  frame().action(104)->trigger();  // the second target's
  frame().action(100)->trigger();  // the first target's; it disables itself
  // 104 passes through the first target, which declines it, and reaches the second; 100 stops at
  // the first, so the second never sees it.
  EXPECT_EQ(first_.received, (std::vector<int>{104, 100}));
  EXPECT_EQ(second_.received, (std::vector<int>{104}));
  EXPECT_FALSE(frame().action(100)->isEnabled());
  EXPECT_TRUE(frame().action(104)->isEnabled());

  // A flag changed outside a command shows only after UpdateCommandStates is called.
  first_.undoEnabled = true;
  frame().UpdateCommandStates();
  EXPECT_TRUE(frame().action(100)->isEnabled());
}

TEST_F(QtFrameHostTest, AFailedCommandShowsItsFileErrorAndTheProgramGoesOn) {
  ASSERT_TRUE(frame().CreateCommandBar(SmallMenu(), kSmallToolbar, kTooltips));
  // Cleared before the failing command, so the disabled action below proves that the refresh still
  // runs after a failure.
  first_.undoEnabled = false;
  frame().action(102)->trigger();
  ASSERT_EQ(platform_.windows().messages().size(), 1u);
  // The message names the second path given to FileError and the system's text for ENOSPC.
  EXPECT_EQ(platform_.windows().messages()[0].text,
            "Could not write /data/x: No space left on device.");
  EXPECT_TRUE(second_.received.empty());  // the failing command ended where it failed
  EXPECT_FALSE(frame().action(100)->isEnabled());
  frame().action(103)->trigger();
  EXPECT_EQ(second_.received, (std::vector<int>{103}));
}

TEST_F(QtFrameHostTest, AcceleratorsSendTheirCommand) {
  ASSERT_TRUE(frame().CreateCommandBar(SmallMenu(), kSmallToolbar, kTooltips));
  // 57600 has no menu entry or button, so it tests an accelerator without an action.
  frame().LoadAccelerators({{'Q', 101}, {'Z', 100}, {'N', 57600}});
  QMainWindow& window = platform_.mainWindow();
  frame().ShowWindow();
  window.activateWindow();
  // Qt fires these shortcuts only while their window is active, so the key clicks must wait for
  // that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_Q);  // without Ctrl: nothing
  EXPECT_EQ(first_.received, (std::vector<int>{101, 57600}));

  // The accelerator of a disabled command sends nothing.
  first_.undoEnabled = false;
  // The accelerator asks the action, not the target, so the action has to be refreshed first.
  frame().UpdateCommandStates();
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(first_.received, (std::vector<int>{101, 57600}));
}

// A form that counts its button clicks. OnCommand puts the new count in the field, and
// UpdateData(false) copies it to the label through DoDataExchange.
class Form : public FormView {
 public:
  Form() : FormView(IDD_TOVIKKA_FORM) {}
  void DoDataExchange(DataExchange& dx) override { DdxText(dx, IDC_FEED_COUNT, count); }
  void OnCommand(int id) override {
    clicks.push_back(id);
    count = std::to_string(clicks.size());
    UpdateData(false);
  }
  std::string count = "0";
  std::vector<int> clicks;
};

TEST_F(QtFrameHostTest, TheFormFillsTheWindowAndItsButtonsReachTheView) {
  ASSERT_TRUE(frame().CreateCommandBar(SmallMenu(), kSmallToolbar, kTooltips));
  Form view;
  ASSERT_TRUE(frame().CreateView(view));
  ASSERT_NE(view.window(), nullptr);
  view.OnInitialUpdate();
  frame().ShowWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&platform_.mainWindow()));

  QWidget* form = frame().form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), frame().formWindow()->clientSize());
  EXPECT_EQ(platform_.mainWindow().centralWidget(), form);
  // The whole form is inside the window, below the bars.
  EXPECT_TRUE(platform_.mainWindow().rect().contains(form->geometry()));

  auto* count = qobject_cast<QLabel*>(FindControl(*form, IDC_FEED_COUNT));
  EXPECT_EQ(count->text(), "0");
  first_.undoEnabled = false;  // the view's click must refresh the enabling
  QTest::mouseClick(FindControl(*form, IDC_PEE), Qt::LeftButton);
  QTest::mouseClick(FindControl(*form, IDC_START_FEED), Qt::LeftButton);
  EXPECT_EQ(view.clicks, (std::vector<int>{IDC_PEE, IDC_START_FEED}));
  EXPECT_EQ(count->text(), "2");
  // The click never went through Dispatch, so this shows the refresh in the form's own callback.
  EXPECT_FALSE(frame().action(100)->isEnabled());

  frame().CloseWindow();
  EXPECT_FALSE(platform_.mainWindow().isVisible());
}

TEST_F(QtFrameHostTest, AViewWithoutATemplateIsRefused) {
  class Missing : public FormView {
   public:
    Missing() : FormView(4321) {}
  } view;
  // No template has the id 4321, so CreateView returns before it attaches a window.
  EXPECT_FALSE(frame().CreateView(view));
  EXPECT_EQ(view.window(), nullptr);
}

}  // namespace
}  // namespace tovikka
