#include "platform/command_dispatch.h"

#include "platform/file_error.h"
#include "platform/window_system.h"

namespace tovikka {

bool RunCommand(WindowSystem& windows, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const FileError& error) {
    windows.MessageBox(error.Message(), MB_OK);
    return false;
  }
}

}  // namespace tovikka
