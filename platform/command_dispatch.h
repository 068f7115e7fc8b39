// The one place that catches a failed file operation: every command, button and menu handler
// runs through RunCommand, which ends the command at the failing step and shows the framework's
// standard message naming the file and the reason.
#pragma once

#include <functional>

namespace tovikka {

class WindowSystem;

// Runs `handler`; a FileError it throws is reported with a message box of type 0. Returns false
// when the handler failed that way.
bool RunCommand(WindowSystem& windows, const std::function<void()>& handler);

}  // namespace tovikka
