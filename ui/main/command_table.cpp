/*
 * Maps a menu command id to work on the tracker screen. One static table pairs an id with an
 * action, an event kind and a number of days. FindViewCommand searches it by id, and CommandTable
 * uses that search both to run a command and to tell whether it is enabled. An id without a row is
 * declined on both paths, so the caller can tell that it was not handled.
 */
#include "ui/main/command_table.h"

#include "res/resource_ids.h"
#include "ui/calendar/calendar_dlg.h"
#include "ui/dialogs/directions_dlg.h"
#include "ui/graph/graph_dlg.h"
#include "ui/history/history_dlg.h"
#include "ui/main/ravlo_view.h"
#include "ui/main/report_pdf.h"

namespace tovikka {

const std::vector<ViewCommand>& ViewCommands() {
  using A = ViewAction;
  // Rows whose action ignores the kind, such as Undo and Clear All, also carry kFeed; the value
  // has no effect there.
  constexpr EventKind kFeed = EventKind::kFeed;
  constexpr EventKind kPee = EventKind::kPee;
  constexpr EventKind kPoop = EventKind::kPoop;
  // clang-format off
  static const std::vector<ViewCommand> commands = {
      {ID_UNDO_LAST_ENTRY, A::kUndo, kFeed, 0},
      {ID_CLEAR_ALL, A::kClearAll, kFeed, 0},
      {ID_DIRECTIONS, A::kDirections, kFeed, 0},
      {ID_FEED_HISTORY, A::kHistory, kFeed, 0},
      {ID_PEE_HISTORY, A::kHistory, kPee, 0},
      {ID_POOP_HISTORY, A::kHistory, kPoop, 0},
      {ID_FEED_GRAPH_1, A::kGraph, kFeed, 1},
      {ID_FEED_GRAPH_2, A::kGraph, kFeed, 2},
      {ID_FEED_GRAPH_7, A::kGraph, kFeed, 7},
      {ID_FEED_GRAPH_30, A::kGraph, kFeed, 30},
      {ID_FEED_GRAPH_90, A::kGraph, kFeed, 90},
      {ID_PEE_GRAPH_1, A::kGraph, kPee, 1},
      {ID_PEE_GRAPH_2, A::kGraph, kPee, 2},
      {ID_PEE_GRAPH_7, A::kGraph, kPee, 7},
      {ID_PEE_GRAPH_30, A::kGraph, kPee, 30},
      {ID_PEE_GRAPH_90, A::kGraph, kPee, 90},
      {ID_POOP_GRAPH_1, A::kGraph, kPoop, 1},
      {ID_POOP_GRAPH_2, A::kGraph, kPoop, 2},
      {ID_POOP_GRAPH_7, A::kGraph, kPoop, 7},
      {ID_POOP_GRAPH_30, A::kGraph, kPoop, 30},
      {ID_POOP_GRAPH_90, A::kGraph, kPoop, 90},
      {ID_FEED_CALENDAR, A::kCalendar, kFeed, 0},
      {ID_PEE_CALENDAR, A::kCalendar, kPee, 0},
      {ID_POOP_CALENDAR, A::kCalendar, kPoop, 0},
      {ID_SAVE_REPORT_PDF, A::kSaveReport, kFeed, 0},
  };
  // clang-format on
  return commands;
}

const ViewCommand* FindViewCommand(int commandId) {
  for (const ViewCommand& command : ViewCommands()) {
    // The first match wins, so ids must be unique. The pointer refers into the static table and
    // stays valid after the return.
    if (command.id == commandId) return &command;
  }
  return nullptr;
}

bool CommandTable::OnCommand(int commandId) {
  const ViewCommand* command = FindViewCommand(commandId);
  if (command == nullptr) return false;
  const DocumentDialogs& document = view_.document();
  switch (command->action) {
    case ViewAction::kUndo:
      view_.OnUndoLastEntry();
      break;
    case ViewAction::kClearAll:
      view_.OnClearAll();
      break;
    case ViewAction::kDirections:
      document.directions.DoModal();
      break;
    case ViewAction::kHistory:
      ShowHistory(document.history, command->kind);
      break;
    case ViewAction::kGraph:
      // For example, ID_PEE_GRAPH_7 arrives here with kPee and 7.
      ShowIntervalGraph(document.graph, document.history, command->kind, command->days);
      break;
    case ViewAction::kCalendar:
      ShowCalendar(document.calendar, document.history, command->kind);
      break;
    case ViewAction::kSaveReport:
      SaveReportAsPdf(view_.store(), view_.windows());
      break;
  }
  // True means that the id has a row, not that something changed: Undo with nothing to undo also
  // ends here.
  return true;
}

std::optional<bool> CommandTable::IsCommandEnabled(int commandId) const {
  // This test must precede the lookup, because Undo has a row too and would otherwise be reported
  // as enabled all the time.
  if (commandId == ID_UNDO_LAST_ENTRY) return view_.CanUndo();
  if (FindViewCommand(commandId) != nullptr) return true;
  return std::nullopt;
}

}  // namespace tovikka
