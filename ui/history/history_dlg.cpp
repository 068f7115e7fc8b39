#include "ui/history/history_dlg.h"

#include "export/entry_text.h"
#include "export/export_writer.h"
#include "log/change_path.h"
#include "platform/window_system.h"
#include "res/resource_ids.h"
#include "res/resources.h"

namespace tovikka {
namespace {

inline constexpr const char* kListChangedMessage =
    "Another program changed this list. It is shown again as it is now; nothing was deleted.";
inline constexpr const char* kNoSelectionMessage =
    "No entry was selected. Please select the entry first, then tap the Delete button.";

int RowIconOf(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return IDI_FEED;
    case EventKind::kPee:
      return IDI_PEE;
    case EventKind::kPoop:
      return IDI_POOP;
  }
  return IDI_FEED;
}

const char* HistoryTitleOf(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return "Feed History";
    case EventKind::kPee:
      return "Pee History";
    case EventKind::kPoop:
      return "Poop History";
  }
  return "Feed History";
}

}  // namespace

CHistoryDlg::CHistoryDlg(WindowSystem& windows, FileSystem& files, EventStore& store)
    : Dialog(windows, IDD_HISTORY), store(store), files_(files) {}

CHistoryDlg::CHistoryDlg(WindowSystem& windows, FileSystem& files)
    : Dialog(windows, IDD_HISTORY),
      ownStore_(std::make_unique<EventStore>(files)),
      store(*ownStore_),
      files_(files) {}

std::optional<EventKind> CHistoryDlg::ShownKind() const {
  if (showFeeds != 0) return EventKind::kFeed;
  if (showPees != 0) return EventKind::kPee;
  if (showPoops != 0) return EventKind::kPoop;
  return std::nullopt;
}

bool CHistoryDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  SetUpRowIcon();
  FillList();
  return true;
}

void CHistoryDlg::DoDataExchange(DataExchange& dx) { DdxList(dx, IDC_ENTRY_LIST, list_); }

ListControl* CHistoryDlg::OpenList() {
  // The bound control lives only as long as the window; once it is gone the binding is dropped.
  if (window() == nullptr) list_ = nullptr;
  return list_;
}

void CHistoryDlg::OnCommand(int controlId) {
  if (controlId == IDC_DELETE) {
    OnDelete();
  } else if (controlId == IDC_SAVE_TEXT) {
    ExportText();
  }
}

void CHistoryDlg::SetUpRowIcon() {
  // Each opening gets a list of its own; the list control keeps the earlier one alive only until
  // this one replaces it.
  auto images = std::make_shared<ImageList>();
  if (std::optional<EventKind> kind = ShownKind()) images->iconIds.push_back(RowIconOf(*kind));
  rowImages_ = images;
  if (ListControl* list = OpenList()) list->SetSmallImageList(rowImages_);
}

void CHistoryDlg::FillList() {
  ListControl* list = OpenList();
  if (list == nullptr) return;
  list->DeleteAllItems();
  const std::optional<EventKind> kind = ShownKind();
  if (!kind) return;
  // The count is read anew before every row, as the rows are built from the live store.
  for (int i = 0; i < CountOf(store, *kind); ++i) AddRow(EntryText(store, *kind, i), 0);
}

void CHistoryDlg::AddRow(const std::string& text, std::int16_t image) {
  ListControl* list = OpenList();
  if (list == nullptr) return;
  list->InsertItem(list->GetItemCount(), text, image);
}

void CHistoryDlg::OnDelete() {
  ListControl* list = OpenList();
  if (list == nullptr) return;
  const int index = list->GetNextSelectedItem();
  if (index == -1) {
    windows().MessageBox(kNoSelectionMessage, MB_OK);
    return;
  }
  const std::optional<EventKind> kind = ShownKind();
  if (!kind || index >= CountOf(store, *kind)) return FillList();
  // The rows show memory, which only this program's own changes move while the window is open;
  // another program may have changed the data since. The change path brings the kind up to
  // date first, keeping each entry's id, so the entry the row shows is removed by id wherever
  // it now is. When it is gone, nothing is deleted in its place: the rows are filled again and
  // the parent is told why.
  const EntryId selected = ListOf(store, *kind).ids[index];
  bool gone = false;
  try {
    ChangeKind(store, *kind, [&](KindChange& change) {
      const EventListRef now = ListOf(store, *kind);
      if (index < now.count && now.ids[index] == selected) return change.RemoveAt(index);
      gone = !change.Remove(selected);
    });
  } catch (...) {
    // The removal changed memory before the save failed: the rows must show what the store now
    // holds, or the next deletion would take the entry below the one it shows. The failure
    // itself goes on to the framework's report.
    FillList();
    throw;
  }
  FillList();
  if (gone) windows().MessageBox(kListChangedMessage, MB_ICONINFORMATION);
}

void CHistoryDlg::ExportText() {
  const ExportResult result = WriteExportFile(files_, store, ShownKind());
  if (result.ok) {
    windows().MessageBox(kExportSavedMessage, MB_ICONINFORMATION);
  } else {
    // A file that could not be opened, written or closed is reported, never confirmed.
    windows().MessageBox(result.errorMessage, MB_OK);
  }
}

void ShowHistory(CHistoryDlg& history, EventKind kind) {
  WindowSystem& windows = history.windows();
  windows.SetMainTitle(HistoryTitleOf(kind));
  history.showFeeds = kind == EventKind::kFeed ? 1 : 0;
  history.showPees = kind == EventKind::kPee ? 1 : 0;
  history.showPoops = kind == EventKind::kPoop ? 1 : 0;
  history.DoModal();
  windows.SetMainTitle(kMainWindowTitle);
}

}  // namespace tovikka
