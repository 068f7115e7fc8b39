// The main frame window that the framework gives the application: a command bar with the menu,
// the toolbar with tooltips and the close adornment, keyboard accelerators, the form view in the
// client area, and command dispatch by id.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/form_view.h"

namespace tovikka {

struct MenuItem {
  enum class Kind { kCommand, kSeparator, kPopup };
  Kind kind = Kind::kCommand;
  std::string text;
  int id = 0;                   // commands only
  std::vector<MenuItem> items;  // pop-ups only
};

struct MenuResource {
  int id = 0;
  std::vector<MenuItem> popups;  // the menu-bar titles, each a pop-up
};

struct ToolbarResource {
  int id = 0;
  std::vector<int> buttonIds;  // one 16 x 16 image each, in order
};

// Ctrl + `key` (an upper-case letter) sends `commandId`.
struct Accelerator {
  char key = 0;
  int commandId = 0;
};

// Receives commands from the menu, the toolbar and the accelerators.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // Returns true when the command was handled.
  virtual bool OnCommand(int commandId) = 0;
  // The enabling rule of a command; nullopt when this target has no rule for it.
  virtual std::optional<bool> IsCommandEnabled(int) const { return std::nullopt; }
};

class FrameHost {
 public:
  virtual ~FrameHost() = default;

  // Builds the command bar. `tooltips` go in order to the bar's items: the menu-bar titles
  // first, then the toolbar buttons. Returns false when the bar could not be built.
  virtual bool CreateCommandBar(const MenuResource& menu, const ToolbarResource& toolbar,
                                const std::vector<std::string>& tooltips) = 0;
  virtual void LoadAccelerators(const std::vector<Accelerator>& accelerators) = 0;
  // Builds the form view's window from its template in the client area and attaches it.
  virtual bool CreateView(FormView& view) = 0;

  // Commands go to the targets in the order they were added, until one handles it. Every
  // command runs through RunCommand; afterwards the enabling of every item is evaluated again.
  virtual void AddCommandTarget(CommandTarget* target) = 0;
  virtual void UpdateCommandStates() = 0;

  virtual void ShowWindow() = 0;
  // The framework's standard exit: closes the main window, which ends the message loop.
  virtual void CloseWindow() = 0;
};

}  // namespace tovikka
