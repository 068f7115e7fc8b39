// The Qt platform objects of one run: the main window, the window system and the frame host,
// built without entering the event loop, so tests and benchmarks can drive them. A QApplication
// must exist first.
#pragma once

#include <QMainWindow>
#include <memory>

#include "platform/qt/qt_frame_host.h"
#include "platform/qt/qt_window_system.h"

namespace tovikka {

class QtPlatform {
 public:
  // Also sets the application icon (icon 128).
  QtPlatform();
  ~QtPlatform();
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  QMainWindow& mainWindow() { return *mainWindow_; }
  QtWindowSystem& windows() { return *windows_; }
  QtFrameHost& frame() { return *frame_; }

 private:
  // Destroyed last: the host and the window system refer to it.
  std::unique_ptr<QMainWindow> mainWindow_;
  std::unique_ptr<QtWindowSystem> windows_;
  std::unique_ptr<QtFrameHost> frame_;
};

}  // namespace tovikka
