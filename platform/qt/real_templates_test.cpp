// Every template of the program, built the way it is shown: the dialogs through RunModal, the
// tracker form through CreateView.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <cmath>

#include "platform/qt/qt_platform.h"
#include "platform/qt/template_window.h"
#include "res/resources.h"

namespace tovikka {
namespace {

// Turns dialog units into pixels: a horizontal unit is a quarter of the average letter width, a
// vertical one an eighth of the font height. With a width of 7 and a height of 16, x = 10 gives
// 17.5, rounded to 18, and y = 10 gives 20.
QRect Expected(int x, int y, int w, int h, const QFont& font) {
  const QFontMetrics metrics(font);
  const int sum = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Integer arithmetic rounds the average over 52 letters to the nearest whole pixel: a sum of 390
  // gives 15, then 16 / 2 = 8, for a true average of 7.5.
  const double bx = (sum / 26 + 1) / 2;
  const double by = metrics.height();
  auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
  return QRect(round(x * bx / 4), round(y * by / 8), round(w * bx / 4), round(h * by / 8));
}

// Checks the client size and every control of `t` as built on `host`.
void ExpectBuiltAsTemplate(const QWidget& host, const QSize& client, const DialogTemplate& t) {
  const QFont font = host.font();
  EXPECT_EQ(font.pointSize(), t.fontSize);
  EXPECT_EQ(client, Expected(0, 0, t.width, t.height, font).size());
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const ControlTemplate& c = t.controls[i];
    SCOPED_TRACE(testing::Message()
                 << "control " << i << " id " << c.id << " \"" << c.text << "\"");
    // Looked up by position, so the check does not depend on ids being unique.
    QWidget* widget = FindControlAt(host, static_cast<int>(i));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), Expected(c.x, c.y, c.width, c.height, font));
    EXPECT_EQ(widget->accessibleName().toStdString(), c.text);
    // isVisibleTo asks whether the control would show along with its host, so the host itself need
    // not be on screen.
    EXPECT_TRUE(widget->isVisibleTo(&host));
  }
  // One index past the end must find nothing, which rules out extra controls.
  EXPECT_EQ(FindControlAt(host, static_cast<int>(t.controls.size())), nullptr);
}

class AnyDialog : public Dialog {
 public:
  AnyDialog(WindowSystem& windows, int id, bool paints) : Dialog(windows, id), paints_(paints) {}
  bool PaintsClientArea() const override { return paints_; }

 private:
  bool paints_;
};

TEST(RealTemplatesTest, EveryDialogBuildsWithEveryControlAtItsRectangle) {
  QtPlatform platform;
  platform.windows().EnableTestSeam();
  for (int id : {IDD_ABOUTBOX, IDD_DIRECTIONS, IDD_CALENDAR, IDD_GRAPH, IDD_HISTORY, IDD_CLEAR_ALL,
                 IDD_BREAST}) {
    SCOPED_TRACE(testing::Message() << "template " << id);
    const DialogTemplate* t = FindDialogTemplate(id);
    ASSERT_NE(t, nullptr);
    // A template without controls is treated as one that paints its client area itself.
    AnyDialog dialog(platform.windows(), id, t->controls.empty());
    // Guards against a session that ends before the answer runs, which would skip the checks
    // inside it unnoticed.
    bool shown = false;
    platform.windows().QueueModal([&](QDialog& window, Dialog&) {
      shown = true;
      EXPECT_EQ(window.windowTitle().toStdString(), t->caption);
      EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowCloseButtonHint), t->systemMenu);
      ExpectBuiltAsTemplate(window, window.size(), *t);
    });
    // The answer only looks and leaves the dialog open, so RunModal cancels it.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
  }
}

TEST(RealTemplatesTest, TheTrackerFormBuildsWithEveryControlAtItsRectangle) {
  QtPlatform platform;
  const DialogTemplate* t = FindDialogTemplate(IDD_TOVIKKA_FORM);
  ASSERT_NE(t, nullptr);
  FormView view(IDD_TOVIKKA_FORM);
  ASSERT_TRUE(platform.frame().CreateCommandBar(MainMenu(), MainToolbar(), {}));
  ASSERT_TRUE(platform.frame().CreateView(view));
  ExpectBuiltAsTemplate(*platform.frame().form(), platform.frame().form()->size(), *t);
}

TEST(RealTemplatesTest, TheMainCommandBarAndTheIconBuildFromTheResources) {
  QtPlatform platform;
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  ASSERT_TRUE(platform.frame().CreateCommandBar(MainMenu(), MainToolbar(), {}));
  const QList<QAction*> buttons = platform.frame().toolBar()->actions();
  // Stops the test on a size mismatch, so the loop cannot index past the end of `buttons`.
  ASSERT_EQ(buttons.size(), static_cast<qsizetype>(MainToolbar().buttonIds.size()));
  for (std::size_t i = 0; i < MainToolbar().buttonIds.size(); ++i) {
    // Compares pointers: the toolbar must hold the very QAction that the frame returns for the
    // command id, not a lookalike.
    EXPECT_EQ(buttons[static_cast<qsizetype>(i)],
              platform.frame().action(MainToolbar().buttonIds[i]));
  }
}

}  // namespace
}  // namespace tovikka
