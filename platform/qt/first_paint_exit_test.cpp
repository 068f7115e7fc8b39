// The start measurement's stop: the loop ends right after the window's first paint, and only
// when the variable asks for it.
#include "platform/qt/first_paint_exit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>
#include <cstdlib>

namespace tovikka {
namespace {

// Counts its own paint events.
class CountingWindow : public QMainWindow {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    QMainWindow::paintEvent(event);
  }
};

class ScopedVariable {
 public:
  explicit ScopedVariable(const char* value) {
    if (value == nullptr) {
      ::unsetenv(kExitAfterFirstPaintVariable);
    } else {
      ::setenv(kExitAfterFirstPaintVariable, value, 1);
    }
  }
  ~ScopedVariable() { ::unsetenv(kExitAfterFirstPaintVariable); }
};

TEST(FirstPaintExitTest, TheLoopEndsAfterTheFirstPaintOfTheWindow) {
  const ScopedVariable variable("1");
  CountingWindow window;
  ExitAfterFirstPaintIfAsked(window);
  window.show();
  // Without the paint the loop would run on; this ends it then and marks the test failed.
  bool stoppedByFallback = false;
  QTimer::singleShot(20000, &window, [&] {
    stoppedByFallback = true;
    QCoreApplication::quit();
  });
  QApplication::exec();
  EXPECT_FALSE(stoppedByFallback);
  EXPECT_GE(window.paints, 1);
}

TEST(FirstPaintExitTest, OnlyTheValueOneInstallsTheStop) {
  struct Case {
    const char* value;
    bool installed;
  };
  for (const Case c : {Case{nullptr, false}, Case{"0", false}, Case{"", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    const ScopedVariable variable(c.value);
    QMainWindow window;
    ExitAfterFirstPaintIfAsked(window);
    // The stop has no meta-object of its own, so findChild cannot tell it from other children.
    bool installed = false;
    for (QObject* child : window.children())
      installed = installed || dynamic_cast<FirstPaintExit*>(child) != nullptr;
    EXPECT_EQ(installed, c.installed);
  }
}

}  // namespace
}  // namespace tovikka
