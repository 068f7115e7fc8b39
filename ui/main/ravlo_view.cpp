#include "ui/main/ravlo_view.h"

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/store_actions.h"
#include "platform/dialog_template.h"
#include "platform/window_system.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "stats/status_summary.h"
#include "ui/dialogs/breast_dlg.h"
#include "ui/dialogs/clear_all_dlg.h"
#include "ui/history/history_dlg.h"

namespace tovikka {

CRavloView::CRavloView(WindowSystem& windows, const DocumentDialogs& document)
    : FormView(IDD_TOVIKKA_FORM), windows_(windows), document_(document) {}

EventStore& CRavloView::store() const { return document_.history.store; }

void CRavloView::OnInitialUpdate() {
  FormView::OnInitialUpdate();
  windows_.SetMainTitle(kMainWindowTitle);
  lastAction = kLastActionNone;
  ChooseDataFolder(store());
  LoadStore(store());
  RefreshStatus();
}

void CRavloView::DoDataExchange(DataExchange& dx) {
  DdxText(dx, IDC_FEED_INTERVAL, feedIntervalText);
  DdxText(dx, IDC_FEED_COUNT, feedCountText);
  DdxText(dx, IDC_PEE_INTERVAL, peeIntervalText);
  DdxText(dx, IDC_PEE_COUNT, peeCountText);
  DdxText(dx, IDC_POOP_INTERVAL, poopIntervalText);
  DdxText(dx, IDC_POOP_COUNT, poopCountText);
}

void CRavloView::OnCommand(int controlId) {
  switch (controlId) {
    case IDC_START_FEED:
      return OnStartFeed();
    case IDC_END_FEED:
      return OnEndFeed();
    case IDC_PEE:
      return OnPee();
    case IDC_POOP:
      return OnPoop();
    default:
      return;
  }
}

void CRavloView::PlayTapSound() { windows_.PlaySoundAsync(kTapSoundPath); }

// Each recording goes through the change path, which saves its kind; when a step fails, the
// entry stays in memory for the next change to write, and the exception ends the tap here, so
// lastAction and the labels keep what they showed.
void CRavloView::OnStartFeed() { RecordTap(EventKind::kFeed, kLastActionFeedStart); }

void CRavloView::OnPee() { RecordTap(EventKind::kPee, kLastActionPee); }

void CRavloView::OnPoop() { RecordTap(EventKind::kPoop, kLastActionPoop); }

void CRavloView::RecordTap(EventKind kind, int action) {
  PlayTapSound();
  ChangeKind(store(), kind, [](KindChange& change) { change.Record(); });
  lastAction = action;
  undoEntryId_ = ListOf(store(), kind).ids[0];
  RefreshStatus();
}

// The end of a feed changes only the newest feed's duration and breast code, which no label
// shows, so it does not refresh. It belongs to the feed that was the newest when END was
// tapped, even when another program recorded a newer one while the breast was asked for.
void CRavloView::OnEndFeed() {
  PlayTapSound();
  FeedEndUndo undo = BeginFeedEnd(store());
  undoDuration = undo.duration;
  undoBreast = undo.breast;
  CBreastDlg& breast = document_.breast;
  // The lock is not held while the dialog waits for the parent, or tovikka-cli would wait too.
  breast.DoModal();  // however it closes, its current side is the answer
  lastAction = kLastActionFeedEnd;
  undoEntryId_ = undo.feedId;
  undoEndId_ = 0;
  ChangeKind(store(), EventKind::kFeed,
             [&](KindChange& change) { undoEndId_ = change.EndFeed(undo, breast.side); });
}

// Undo names the entry (or the end) the last tap made, so it never takes another in its place.
void CRavloView::OnUndoLastEntry() {
  if (lastAction == kLastActionNone) return;
  const EventKind kind = lastAction == kLastActionPee    ? EventKind::kPee
                         : lastAction == kLastActionPoop ? EventKind::kPoop
                                                         : EventKind::kFeed;
  const FeedEndUndo before{undoDuration, undoBreast, undoEntryId_, 0, undoEndId_};
  ChangeKind(store(), kind, [&](KindChange& change) {
    if (lastAction == kLastActionFeedEnd) {
      change.UndoEnd(undoEntryId_, undoEndId_, before);
    } else {
      change.Remove(undoEntryId_);
    }
  });
  lastAction = kLastActionNone;
  RefreshStatus();
}

void CRavloView::OnClearAll() {
  if (document_.clearAll.DoModal() != IDOK) return;
  ClearAllThroughChangePath(store());
  RefreshStatus();
}

void CRavloView::RefreshStatus() {
  const StatusTexts texts = ComputeStatusTexts(store());
  feedIntervalText = texts.feedInterval;
  feedCountText = texts.feedCount;
  peeIntervalText = texts.peeInterval;
  peeCountText = texts.peeCount;
  poopIntervalText = texts.poopInterval;
  poopCountText = texts.poopCount;
  UpdateData(false);
}

}  // namespace tovikka
