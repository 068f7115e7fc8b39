// The one place that catches a failed file operation: every command, button and menu handler
// runs through RunCommand, which ends the command at the failing step and shows the framework's
// standard message naming the file and the reason.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace tovikka {

class CommandTarget;
class WindowSystem;

// Runs `handler`; a FileError it throws is reported with a message box of type 0. Returns false
// when the handler failed that way.
bool RunCommand(WindowSystem& windows, const std::function<void()>& handler);

// Sends a command of the menu, the toolbar or an accelerator to the targets in order, through
// RunCommand, until one handles it. Returns whether one did.
bool DispatchCommand(WindowSystem& windows, const std::vector<CommandTarget*>& targets,
                     int commandId);
// The enabling of a command: the rule of the first target that has one; enabled otherwise.
bool IsCommandEnabled(const std::vector<CommandTarget*>& targets, int commandId);
// The check mark of a command: the rule of the first target that has one; nullopt otherwise.
std::optional<bool> IsCommandChecked(const std::vector<CommandTarget*>& targets, int commandId);

}  // namespace tovikka
