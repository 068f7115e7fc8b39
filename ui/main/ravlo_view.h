// The tracker screen: four buttons that record the start of a feed, the end of a feed, a pee
// and a poop, and six labels with the status texts. Every tap plays the tap sound, records,
// saves at once and refreshes the labels; Undo takes back the last tap.
#pragma once

#include <cstdint>
#include <string>

#include "log/event_store.h"
#include "platform/form_view.h"
#include "ui/main/document_dialogs.h"

namespace tovikka {

class WindowSystem;

// What the last tap did.
using LastAction = std::int32_t;
inline constexpr LastAction kLastActionNone = 0;
inline constexpr LastAction kLastActionFeedStart = 1;
inline constexpr LastAction kLastActionFeedEnd = 2;
inline constexpr LastAction kLastActionPee = 3;
inline constexpr LastAction kLastActionPoop = 4;

class CRavloView : public FormView {
 public:
  CRavloView(WindowSystem& windows, const DocumentDialogs& document);

  // The label texts, in the order of their controls 1011 to 1016. The first refresh replaces
  // these placeholders before the screen is first shown.
  std::string feedIntervalText = "0:0";
  std::string feedCountText = "0";
  std::string peeIntervalText = "0:0";
  std::string peeCountText = "0";
  std::string poopIntervalText = "0:0";
  std::string poopCountText = "0";

  LastAction lastAction = kLastActionNone;
  // The newest feed's duration and breast code just before the last end of feed.
  std::int32_t undoDuration = 0;
  BreastSide undoBreast = kBreastNone;

  // Title, data folder, reset and load, labels. Also the end of File New: a reload.
  void OnInitialUpdate() override;
  void DoDataExchange(DataExchange& dx) override;
  // The four buttons of the form.
  void OnCommand(int controlId) override;

  void OnStartFeed();
  void OnEndFeed();
  void OnPee();
  void OnPoop();
  void OnUndoLastEntry();
  void OnClearAll();
  void RefreshStatus();

  // The enabling rule of Undo Last Entry, for the menu and the toolbar alike.
  bool CanUndo() const { return lastAction != kLastActionNone; }

  EventStore& store() const;
  WindowSystem& windows() const { return windows_; }
  const DocumentDialogs& document() const { return document_; }

 private:
  void PlayTapSound();
  // A tap of Start of Feed, Pee or Poop: records `kind` now and remembers it for Undo.
  void RecordTap(EventKind kind, int action);

  WindowSystem& windows_;
  DocumentDialogs document_;
  // The entry the last tap made (for an end of feed, the feed it ended, and the end itself: 0
  // when it ended an empty list). Undo takes back that very entry or end wherever it now
  // stands, and nothing in its place when it is gone.
  EntryId undoEntryId_ = 0;
  EntryId undoEndId_ = 0;
};

}  // namespace tovikka
