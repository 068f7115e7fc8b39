// Ending the event loop right after the main window's first paint, for measuring how long a
// start takes. Header-only, so that a bare Qt program can use the very same mechanism.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace tovikka {

// Set to 1, the window program quits its event loop once its main window has been painted.
inline constexpr const char* kExitAfterFirstPaintVariable = "TOVIKKA_EXIT_AFTER_FIRST_PAINT";

// Watches one window; after its first paint event it quits the loop. The quit is queued, so the
// children painted in the same pass and the flush to the screen happen first.
class FirstPaintExit : public QObject {
 public:
  explicit FirstPaintExit(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !quitting_) {
      quitting_ = true;
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool quitting_ = false;
};

// Installs a FirstPaintExit on `window` when the variable is set to 1.
inline void ExitAfterFirstPaintIfAsked(QWidget& window) {
  const char* value = std::getenv(kExitAfterFirstPaintVariable);
  if (value != nullptr && std::strcmp(value, "1") == 0) new FirstPaintExit(window);
}

}  // namespace tovikka
