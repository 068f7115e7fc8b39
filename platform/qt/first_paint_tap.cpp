/*
 * Clicks one button after the main window's first paint and then ends the program. An event filter
 * sees the paint and queues the click; after it, a 10 ms timer polls the sound player until
 * loading ends or the time limit passes. The filter object is a child of the main window, which
 * owns it.
 */
#include "platform/qt/first_paint_tap.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cstdlib>

#include "platform/qt/template_window.h"

namespace tovikka {
namespace {

// How long the program waits for the tap sound to load before it ends anyway.
constexpr int kSoundLoadLimitMs = 5000;

class FirstPaintTap : public QObject {
 public:
  FirstPaintTap(QtPlatform& platform, int controlId)
      : QObject(&platform.mainWindow()), platform_(platform), controlId_(controlId) {
    platform.mainWindow().installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !tapped_) {
      tapped_ = true;
      // Queued, so the click runs after the paint event has been handled and not inside it.
      QTimer::singleShot(0, this, [this] { Tap(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Tap() {
    QWidget* form = platform_.frame().form();
    // Without a form, or when the id names no button, the click is skipped but the program still
    // quits.
    auto* button = form ? qobject_cast<QAbstractButton*>(FindControl(*form, controlId_)) : nullptr;
    if (button != nullptr) button->click();
    // Started after click() returns, so time spent in the button's handlers does not use up the
    // limit.
    waited_.start();
    QuitOnceTheSoundHasLoaded();
  }

  // The sound loads in the background; ending before it has would not show whether it was found.
  void QuitOnceTheSoundHasLoaded() {
    TapSoundPlayer* player = platform_.windows().soundPlayer();
    if (player == nullptr || !player->loading() || waited_.elapsed() > kSoundLoadLimitMs) {
      QCoreApplication::quit();
      return;
    }
    QTimer::singleShot(10, this, [this] { QuitOnceTheSoundHasLoaded(); });
  }

  QtPlatform& platform_;
  int controlId_;
  bool tapped_ = false;
  QElapsedTimer waited_;
};

}  // namespace

void TapAfterFirstPaintIfAsked(QtPlatform& platform) {
  const char* value = std::getenv(kTapAfterFirstPaintVariable);
  if (value == nullptr) return;
  char* end = nullptr;
  const long id = std::strtol(value, &end, 10);
  // Only a whole decimal number from 1 to 65535 arms the tap; "12x" stops at the x and is ignored.
  if (end == value || *end != '\0' || id <= 0 || id > 0xFFFF) return;
  new FirstPaintTap(platform, static_cast<int>(id));
}

}  // namespace tovikka
