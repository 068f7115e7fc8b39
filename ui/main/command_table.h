// The menu commands that the tracker screen handles, dispatched by id from one table, with the
// enabling rule of Undo Last Entry. About and Exit belong to the application object.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "log/event_store.h"
#include "platform/frame_host.h"

namespace tovikka {

class CRavloView;

enum class ViewAction { kUndo, kClearAll, kDirections, kHistory, kGraph, kCalendar, kSaveReport };

struct ViewCommand {
  int id;
  ViewAction action;
  EventKind kind;     // histories, graphs and calendars
  std::int32_t days;  // graphs
};

// Every command of the view, in menu order.
const std::vector<ViewCommand>& ViewCommands();
// The row of `commandId`, or nullptr.
const ViewCommand* FindViewCommand(int commandId);

class CommandTable : public CommandTarget {
 public:
  explicit CommandTable(CRavloView& view) : view_(view) {}

  bool OnCommand(int commandId) override;
  // Undo Last Entry follows the view's rule; every other command of the table is always enabled.
  std::optional<bool> IsCommandEnabled(int commandId) const override;

 private:
  CRavloView& view_;
};

}  // namespace tovikka
