// The main frame window that the framework gives the application: a command bar with the menu,
// the toolbar with tooltips and the close adornment, keyboard accelerators, the form view in the
// client area, and command dispatch by id.
#pragma once

#include <cstddef>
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
  bool checkable = false;       // commands only: shows a check mark while its target says so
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
  // The check mark of a checkable command; nullopt when this target has no rule for it.
  virtual std::optional<bool> IsCommandChecked(int) const { return std::nullopt; }
};

// What the status line under the form shows, left to right.
struct StatusReport {
  // Each part is one label; the last may be the note that another program changed the files.
  std::vector<std::string> parts;
  // The feed reminder's text while it is due (shown on the line when no notification service
  // takes it), and the text to send as a notification now (once per feed).
  std::optional<std::string> reminder;
  std::optional<std::string> notifyNow;
};

// The application's side of the status line: the frame asks it after every command, every 30
// seconds and whenever something in the data folder changed.
class StatusSource {
 public:
  virtual ~StatusSource() = default;
  // `reminderAfterSeconds` is the feed reminder's setting; 0 turns it off. With `readFiles` the
  // data files are read again to see whether another program changed them; otherwise the last
  // finding stands, so that the line follows a tap without reading the files.
  virtual StatusReport CurrentStatus(int reminderAfterSeconds, bool readFiles) = 0;
  // The data files' folder on this machine's disk, to watch for other programs' changes; empty
  // when the files are not on disk.
  virtual std::string DataFolderOnHost() const = 0;
};

class FrameHost {
 public:
  virtual ~FrameHost() = default;

  // Builds the command bar. `tooltips` go in order to the bar's items: the menu-bar titles
  // first, then the toolbar buttons. Returns false when the bar could not be built.
  virtual bool CreateCommandBar(const MenuResource& menu, const ToolbarResource& toolbar,
                                const std::vector<std::string>& tooltips) = 0;
  // Adds entries at the end of the menu-bar title at `popupIndex`, after the ones that
  // CreateCommandBar built.
  virtual void AppendMenuItems(std::size_t popupIndex, const std::vector<MenuItem>& items) = 0;
  virtual void LoadAccelerators(const std::vector<Accelerator>& accelerators) = 0;
  // Builds the form view's window from its template in the client area and attaches it.
  virtual bool CreateView(FormView& view) = 0;

  // Commands go to the targets in the order they were added, until one handles it. Every
  // command runs through RunCommand; afterwards the enabling of every item is evaluated again.
  virtual void AddCommandTarget(CommandTarget* target) = 0;
  virtual void UpdateCommandStates() = 0;

  // The status line's source (nullptr: none). A frame without a status line ignores it.
  virtual void SetStatusSource(StatusSource*) {}
  virtual void ShowWindow() = 0;
  // The framework's standard exit: closes the main window, which ends the message loop.
  virtual void CloseWindow() = 0;
};

}  // namespace tovikka
