#include "ui/main/ravlo_view.h"

#include "log/data_files.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "log/store_sync.h"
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
  {
    const DataFolderLock lock(store());
    store().ResetStore();
    LoadAll(store());
  }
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

// Each recording saves its kind; when that save fails, the exception ends the tap here, so
// lastAction and the labels keep what they showed.
//
// tovikka-cli may change the data folder while the window is open. Every change therefore runs
// under the folder's lock and first reloads its kind when the files changed since this program
// last read or wrote them; otherwise the save would write the older list over the other's
// record.
void CRavloView::OnStartFeed() {
  PlayTapSound();
  {
    const DataFolderLock lock(store());
    RefreshKind(store(), EventKind::kFeed);
    store().RecordFeedNow();
  }
  lastAction = kLastActionFeedStart;
  undoEntryId_ = store().feedIds[0];
  RefreshStatus();
}

void CRavloView::OnPee() {
  PlayTapSound();
  {
    const DataFolderLock lock(store());
    RefreshKind(store(), EventKind::kPee);
    store().RecordPeeNow();
  }
  lastAction = kLastActionPee;
  undoEntryId_ = store().peeIds[0];
  RefreshStatus();
}

void CRavloView::OnPoop() {
  PlayTapSound();
  {
    const DataFolderLock lock(store());
    RefreshKind(store(), EventKind::kPoop);
    store().RecordPoopNow();
  }
  lastAction = kLastActionPoop;
  undoEntryId_ = store().poopIds[0];
  RefreshStatus();
}

// The end of a feed changes only the newest feed's duration and breast code, which no label
// shows, so it does not refresh.
void CRavloView::OnEndFeed() {
  PlayTapSound();
  FeedEndUndo undo;
  {
    const DataFolderLock lock(store());
    RefreshKind(store(), EventKind::kFeed);
    undo = MeasureFeedEnd(store());
  }
  undoDuration = undo.duration;
  undoBreast = undo.breast;
  CBreastDlg& breast = document_.breast;
  // The lock is not held while the dialog waits for the parent, or tovikka-cli would wait too.
  breast.DoModal();  // however it closes, its current side is the answer
  const DataFolderLock lock(store());
  if (RefreshKind(store(), EventKind::kFeed)) {
    // Another program changed the feeds meanwhile: the end belongs to the newest feed the files
    // now hold.
    undo = MeasureFeedEnd(store());
    undoDuration = undo.duration;
    undoBreast = undo.breast;
  }
  lastAction = kLastActionFeedEnd;
  undoEntryId_ = store().feedCount > 0 ? undo.feedId : 0;
  StoreFeedBreast(store(), breast.side);
}

bool CRavloView::IsNewestEntry(EventKind kind, EntryId id) const {
  const EventListRef list = ListOf(store(), kind);
  if (id == 0) return list.count == 0;
  return list.count > 0 && list.ids[0] == id;
}

void CRavloView::OnUndoLastEntry() {
  EventStore& events = store();
  if (lastAction == kLastActionNone) return;
  const DataFolderLock lock(events);
  // A reload gives the entries new ids, so an undo of an entry that another program's change
  // moved from index 0 finds no match and changes nothing.
  switch (lastAction) {
    case kLastActionFeedStart:
    case kLastActionFeedEnd:
      RefreshKind(events, EventKind::kFeed);
      break;
    case kLastActionPee:
      RefreshKind(events, EventKind::kPee);
      break;
    case kLastActionPoop:
      RefreshKind(events, EventKind::kPoop);
      break;
    default:
      break;
  }
  switch (lastAction) {
    case kLastActionNone:
      return;
    case kLastActionFeedStart:
      if (IsNewestEntry(EventKind::kFeed, undoEntryId_)) events.RemoveFeedAt(0);
      break;
    case kLastActionPee:
      if (IsNewestEntry(EventKind::kPee, undoEntryId_)) events.RemovePeeAt(0);
      break;
    case kLastActionPoop:
      if (IsNewestEntry(EventKind::kPoop, undoEntryId_)) events.RemovePoopAt(0);
      break;
    case kLastActionFeedEnd:
      if (IsNewestEntry(EventKind::kFeed, undoEntryId_)) {
        events.feedDurations[0] = undoDuration;
        events.feedBreasts[0] = undoBreast;
        SaveFeeds(events);
      }
      break;
    default:
      break;
  }
  lastAction = kLastActionNone;
  RefreshStatus();
}

void CRavloView::OnClearAll() {
  if (document_.clearAll.DoModal() != IDOK) return;
  {
    const DataFolderLock lock(store());
    // A save that another program left half done is completed first, so that its journal
    // cannot bring old entries back after the files were erased.
    RecoverSaveJournal(store());
    ClearAllData(store());
  }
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
