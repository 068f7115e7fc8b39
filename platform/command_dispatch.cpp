/*
 * Offers a command to an ordered list of targets, where the first one with an answer decides, and
 * turns a FileError from a handler into a message box.
 */
#include "platform/command_dispatch.h"

#include "platform/frame_host.h"
#include "platform/window_system.h"
#include "sys/file_error.h"

namespace tovikka {

// Other exceptions pass through to the caller.
bool RunCommand(WindowSystem& windows, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const FileError& error) {
    windows.MessageBox(error.Message(), MB_OK);
    return false;
  }
}

bool DispatchCommand(WindowSystem& windows, const std::vector<CommandTarget*>& targets,
                     int commandId) {
  bool handled = false;
  RunCommand(windows, [&] {
    // A throw from a target also ends the loop, leaving `handled` false.
    for (CommandTarget* target : targets) {
      if (target->OnCommand(commandId)) {
        handled = true;
        return;
      }
    }
  });
  return handled;
}

bool IsCommandEnabled(const std::vector<CommandTarget*>& targets, int commandId) {
  for (const CommandTarget* target : targets) {
    // Tests whether there is an answer, not its value: a target answering false stops the search
    // and disables the command.
    if (std::optional<bool> enabled = target->IsCommandEnabled(commandId)) return *enabled;
  }
  return true;
}

std::optional<bool> IsCommandChecked(const std::vector<CommandTarget*>& targets, int commandId) {
  for (const CommandTarget* target : targets) {
    if (std::optional<bool> checked = target->IsCommandChecked(commandId)) return checked;
  }
  return std::nullopt;
}

}  // namespace tovikka
