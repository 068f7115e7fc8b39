// The history window on the real widgets, offscreen: built from its template, rows with the
// kind's icon, and a deletion made with a real selection and a real click.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "export/entry_text.h"
#include "platform/dialog_template.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_list_control.h"
#include "platform/qt/qt_window_system.h"
#include "platform/qt/template_window.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"
#include "ui/history/history_dlg.h"

namespace tovikka {
namespace {

// Icons are compared as images of one size and one format, so a difference in storage format
// cannot make equal pictures differ.
QImage IconImage(const QIcon& icon) {
  return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each test starts with three pees and one feed in the store, newest first. A test queues a
// callback that works on the modal window, then calls ShowHistory, which has run the callback by
// the time it returns.
class HistoryDlgQtTest : public ::testing::Test {
 protected:
  HistoryDlgQtTest() : history(windows, files) {
    windows.EnableTestSeam();
    // The deletion test looks for the saved file under this folder.
    history.store.dataFolder = "\\Program Files\\Tovikka\\";
    history.store.peeCount = 3;
    history.store.peeTimes[0] = 1078840800;
    history.store.peeTimes[1] = 1078830000;
    history.store.peeTimes[2] = 1078820000;
    history.store.feedCount = 1;
    history.store.feedTimes[0] = 1078840000;
  }

  // The zone is pinned so that texts made from the timestamps do not depend on the machine. The
  // order of the members matters: history is constructed from windows and files, so it comes after
  // them and is destroyed before them.
  ScopedTimeZone zone{"UTC0"};
  MemoryFileSystem files;
  QtWindowSystem windows{nullptr};
  CHistoryDlg history;
};

TEST_F(HistoryDlgQtTest, TheWindowIsBuiltFromItsTemplate) {
  const DialogTemplate* t = FindDialogTemplate(IDD_HISTORY);
  ASSERT_NE(t, nullptr);
  // The checks inside the callback prove nothing if it never runs, so this flag is tested after
  // ShowHistory.
  bool answered = false;
  windows.QueueModal([&](QDialog& window, Dialog&) {
    answered = true;
    EXPECT_EQ(window.windowTitle().toStdString(), "History");
    // The expected sizes come from the template and the font in use, not from fixed pixel numbers,
    // so the test holds whatever font the machine has.
    const BaseUnits units = BaseUnitsOf(TemplateFont(*t));
    EXPECT_EQ(window.size(), ClientSize(*t, units));
    for (const ControlTemplate& control : t->controls) {
      SCOPED_TRACE(control.id);
      QWidget* widget = FindControl(window, control.id);
      // A fatal assertion leaves only this lambda; the test body goes on after ShowHistory.
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->geometry(), ControlRect(control, units));
      EXPECT_TRUE(widget->isVisible());
    }
    // The list fills the window above one row of buttons: Delete, Save into Text File, Close.
    const QRect list = FindControl(window, IDC_ENTRY_LIST)->geometry();
    const QRect remove = FindControl(window, IDC_DELETE)->geometry();
    const QRect save = FindControl(window, IDC_SAVE_TEXT)->geometry();
    const QRect close = FindControl(window, IDOK)->geometry();
    EXPECT_LE(list.bottom(), remove.top());
    // QRect::right() is the last column inside the rectangle, so a strict comparison rules out
    // even one shared column.
    EXPECT_LT(remove.right(), save.left());
    EXPECT_LT(save.right(), close.left());
    EXPECT_NE(qobject_cast<QListWidget*>(FindControl(window, IDC_ENTRY_LIST)), nullptr);
  });
  ShowHistory(history, EventKind::kPee);
  EXPECT_TRUE(answered);
  EXPECT_EQ(windows.MainTitle(), "Tovikka");
}

TEST_F(HistoryDlgQtTest, RowsCarryTheIconOfTheShownKind) {
  struct Case {
    EventKind kind;
    int icon;
    int rows;
  };
  // The two kinds differ in icon and in row count, 3 against 1, so a window that ignored the
  // requested kind would fail.
  for (const Case c : {Case{EventKind::kPee, IDI_PEE, 3}, Case{EventKind::kFeed, IDI_FEED, 1}}) {
    SCOPED_TRACE(c.icon);
    const QImage expected =
        SmallIconPixmap(c.icon, QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so without this check an icon that failed to load on both
    // sides would pass.
    ASSERT_FALSE(expected.isNull());
    // No list has -1 rows, so the count check below also fails when the callback never ran or
    // stopped early.
    int rows = -1;
    windows.QueueModal([&](QDialog& window, Dialog&) {
      auto* list = qobject_cast<QListWidget*>(FindControl(window, IDC_ENTRY_LIST));
      ASSERT_NE(list, nullptr);
      rows = list->count();
      for (int row = 0; row < list->count(); ++row) {
        // A row's number is also the entry's index in the store, so row 0 is the newest entry.
        EXPECT_EQ(list->item(row)->text().toStdString(), EntryText(history.store, c.kind, row));
        EXPECT_EQ(IconImage(list->item(row)->icon()), expected) << "row " << row;
      }
    });
    ShowHistory(history, c.kind);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(HistoryDlgQtTest, ASelectedRowAndAClickOnDeleteRemoveThatEntry) {
  // Copied before the deletion, because removing index 1 moves the oldest entry from index 2 to
  // index 1.
  const Timestamp newest = history.store.peeTimes[0];
  const Timestamp oldest = history.store.peeTimes[2];
  std::vector<std::string> rowsAfter;
  windows.QueueModal([&](QDialog& window, Dialog&) {
    window.show();
    // The row's rectangle and the clicks below rely on a window that is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = qobject_cast<QListWidget*>(FindControl(window, IDC_ENTRY_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // Click on the middle row as the parent taps it.
    const QRect rowRect = list->visualItemRect(list->item(1));
    // visualItemRect answers in viewport coordinates, so the click has to go to the viewport and
    // not to the list widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
    ASSERT_TRUE(list->item(1)->isSelected());

    auto* remove = qobject_cast<QPushButton*>(FindControl(window, IDC_DELETE));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The rows are read while the window is still open, which shows that the list itself was
    // updated and not just the store.
    for (int row = 0; row < list->count(); ++row) {
      rowsAfter.push_back(list->item(row)->text().toStdString());
      EXPECT_FALSE(list->item(row)->isSelected());
    }
  });
  ShowHistory(history, EventKind::kPee);

  EXPECT_TRUE(windows.messages().empty());
  ASSERT_EQ(history.store.peeCount, 2);
  // Both neighbours of the removed entry, 1078830000, must survive in their old order.
  EXPECT_EQ(history.store.peeTimes[0], newest);
  EXPECT_EQ(history.store.peeTimes[1], oldest);
  // The expected texts are made from the store after the deletion, so the rows seen in the window
  // must agree with what the store now holds.
  EXPECT_EQ(rowsAfter, (std::vector<std::string>{EntryText(history.store, EventKind::kPee, 0),
                                                 EntryText(history.store, EventKind::kPee, 1)}));
  // The deletion must also have been written out, here to the in-memory file system.
  EXPECT_TRUE(files.Exists("\\Program Files\\Tovikka\\DPees.rvk"));
}

}  // namespace
}  // namespace tovikka
