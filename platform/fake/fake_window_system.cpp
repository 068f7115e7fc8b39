/*
 * Plays the user's part from queues filled before the code under test runs. The step makers return
 * closures that do nothing until RunModal calls them with the open dialog and its window. RunModal
 * takes one script per dialog and files a ModalRecord when it ends, while save questions and PDF
 * pages draw on their own queued answer or failure.
 */
#include "platform/fake/fake_window_system.h"

#include "platform/command_dispatch.h"
#include "platform/dialog_template.h"
#include "platform/report_page.h"

namespace tovikka {

void FakeListControl::DeleteAllItems() {
  items_.clear();
  selected_ = -1;
}

// An index outside 0 to the item count appends. The selection follows its item: with row 1
// selected, inserting at 0 moves it to 2, while inserting at 2 leaves it at 1.
int FakeListControl::InsertItem(int index, const std::string& text, int image) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  items_.insert(items_.begin() + index, Item{text, image});
  if (selected_ >= index) ++selected_;
  return index;
}

std::string FakeDialogWindow::ControlText(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

int FakeDialogWindow::CheckedRadio(int firstId) const {
  auto it = radios_.find(firstId);
  return it == radios_.end() ? -1 : it->second;
}

ModalStep PressButton(int controlId) {
  return [controlId](Dialog& dialog, FakeDialogWindow&) {
    RunCommand(dialog.windows(), [&] {
      if (controlId == IDOK) {
        dialog.OnOK();
      } else if (controlId == IDCANCEL) {
        dialog.OnCancel();
      } else {
        dialog.OnCommand(controlId);
      }
    });
  };
}

ModalStep ChooseRadio(int firstId, int index) {
  return [firstId, index](Dialog&, FakeDialogWindow& window) { window.CheckRadio(firstId, index); };
}

ModalStep SelectRow(int listId, int row) {
  return [listId, row](Dialog&, FakeDialogWindow& window) { window.FakeList(listId).Select(row); };
}

ModalStep Paint() {
  return [](Dialog& dialog, FakeDialogWindow& window) {
    auto surface = std::make_shared<RecordingPaintSurface>(window.client());
    RunCommand(dialog.windows(), [&] { dialog.OnPaint(*surface); });
    // On another kind of window system the dialog still paints, but no record keeps the surface.
    auto* windows = dynamic_cast<FakeWindowSystem*>(&dialog.windows());
    if (windows != nullptr) windows->lastPaint_ = surface;
  };
}

int FakeWindowSystem::RunModal(Dialog& dialog) {
  auto window = std::make_shared<FakeDialogWindow>(client_);
  ModalRecord record;
  record.templateId = dialog.templateId();
  record.titleWhileOpen = title_;
  // Without this, a session with no Paint step would record the previous dialog's picture.
  lastPaint_.reset();

  dialog.AttachWindow(window.get());
  RunCommand(*this, [&] { dialog.OnInitDialog(); });
  std::vector<ModalStep> steps;
  if (!scripts_.empty()) {
    // The script leaves the queue before its steps run, so a dialog opened by a step takes the
    // next one. That inner dialog is also recorded before the outer.
    steps = std::move(scripts_.front());
    scripts_.pop_front();
  }
  for (const ModalStep& step : steps) {
    // Checked before each step, so OnInitDialog ending the dialog skips the whole script.
    if (dialog.endRequested()) break;
    step(dialog, *window);
  }
  if (!dialog.endRequested()) RunCommand(*this, [&] { dialog.OnCancel(); });
  // The dialog holds a bare pointer, whereas the window lives on only as long as a record shares
  // it.
  dialog.AttachWindow(nullptr);

  record.result = dialog.endResult();
  record.centred = window->centred();
  record.window = window;
  record.paint = lastPaint_;
  modals_.push_back(record);
  return record.result;
}

void FakeWindowSystem::SetMainTitle(const std::string& title) {
  title_ = title;
  titles_.push_back(title);
}

void FakeWindowSystem::MessageBox(const std::string& text, int type) {
  messages_.push_back(Message{text, type});
}

std::optional<std::string> FakeWindowSystem::AskSaveFileName(const std::string& caption,
                                                             const std::string& suggestedPath,
                                                             const std::string& filter) {
  saveQuestions_.push_back({caption, suggestedPath, filter});
  if (saveAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = saveAnswers_.front();
  saveAnswers_.pop_front();
  return answer;
}

bool FakeWindowSystem::WriteReportPdf(const std::string& path, const ReportPage& page,
                                      std::string* error) {
  if (pdfFailure_) {
    *error = *pdfFailure_;
    // One queued failure spoils one call; the next succeeds again.
    pdfFailure_.reset();
    return false;
  }
  auto picture = std::make_shared<RecordingPaintSurface>(page.pictureClient);
  // A page without a picture function is still recorded, with an empty surface.
  if (page.paintPicture) page.paintPicture(*picture);
  writtenPages_.push_back({path, page.title, page.tableLines, picture});
  return true;
}

// Queued scripts and answers, save questions, written pages, cursor changes and the current title
// stay.
void FakeWindowSystem::ClearRecords() {
  titles_.clear();
  messages_.clear();
  sounds_.clear();
  modals_.clear();
}

}  // namespace tovikka
