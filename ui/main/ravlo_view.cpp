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
// shows, so it does not refresh.
void CRavloView::OnEndFeed() {
  PlayTapSound();
  FeedEndUndo undo = BeginFeedEnd(store());
  undoDuration = undo.duration;
  undoBreast = undo.breast;
  CBreastDlg& breast = document_.breast;
  // The lock is not held while the dialog waits for the parent, or tovikka-cli would wait too.
  breast.DoModal();  // however it closes, its current side is the answer
  lastAction = kLastActionFeedEnd;
  ChangeKind(store(), EventKind::kFeed, [&](KindChange& change) {
    if (change.merged()) {
      // Another program changed the feeds meanwhile: the end belongs to the newest feed the
      // files now hold.
      undo = MeasureFeedEnd(store());
      undoDuration = undo.duration;
      undoBreast = undo.breast;
    }
    undoEntryId_ = store().feedCount > 0 ? store().feedIds[0] : 0;
    change.EndFeed(undo, breast.side);
  });
}

bool CRavloView::IsNewestEntry(EventKind kind, EntryId id) const {
  const EventListRef list = ListOf(store(), kind);
  if (id == 0) return list.count == 0;
  return list.count > 0 && list.ids[0] == id;
}

// The change path keeps each entry's id through a merge with another program's changes, so the
// undo finds its entry by value: it acts only while index 0 still holds it.
void CRavloView::OnUndoLastEntry() {
  if (lastAction == kLastActionNone) return;
  const EventKind kind = lastAction == kLastActionPee    ? EventKind::kPee
                         : lastAction == kLastActionPoop ? EventKind::kPoop
                                                         : EventKind::kFeed;
  ChangeKind(store(), kind, [&](KindChange& change) {
    if (!IsNewestEntry(kind, undoEntryId_)) return;
    if (lastAction == kLastActionFeedEnd) {
      change.SetFeedEnd(0, undoDuration, undoBreast);
    } else {
      change.RemoveAt(0);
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
