// The entry point of the window program on Qt. This header names no Qt type, so main() needs
// nothing from Qt to include it.
#pragma once

#include "platform/application.h"

namespace tovikka {

// Creates the QApplication and the platform, runs app.InitInstance; when that fails, returns 1
// without showing a window. Otherwise runs the event loop until the main window closes, then
// app.ExitInstance, and returns 0.
int RunQtApplication(int argc, char** argv, Application& app);

}  // namespace tovikka
