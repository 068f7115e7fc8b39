// The application object of the framework: the platform builds its window system and main
// frame, runs the start routine, then the message loop until the main window closes.
#pragma once

namespace tovikka {

class FrameHost;
class WindowSystem;

class Application {
 public:
  virtual ~Application() = default;
  // The start routine. Returning false ends the program without showing its window.
  virtual bool InitInstance(WindowSystem& windows, FrameHost& frame) = 0;
  // After the message loop, while the platform still exists: tear down the document.
  virtual void ExitInstance() {}
};

}  // namespace tovikka
