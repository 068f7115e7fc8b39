// A scripted WindowSystem for tests. It records titles, message boxes and sounds, and answers
// modal dialogs from a queue of scripts instead of running a loop.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/fake/recording_paint_surface.h"
#include "platform/window_system.h"

namespace tovikka {

class FakeListControl : public ListControl {
 public:
  struct Item {
    std::string text;
    int image = 0;
  };

  void DeleteAllItems() override;
  int GetItemCount() const override { return static_cast<int>(items_.size()); }
  int InsertItem(int index, const std::string& text, int image) override;
  int GetNextSelectedItem() const override { return selected_; }
  void SetSmallImageList(std::shared_ptr<const ImageList> images) override { images_ = images; }

  // What a user does: select a row (-1 clears the selection).
  void Select(int index) { selected_ = index; }
  const std::vector<Item>& items() const { return items_; }
  const std::shared_ptr<const ImageList>& smallImages() const { return images_; }

 private:
  std::vector<Item> items_;
  int selected_ = -1;
  std::shared_ptr<const ImageList> images_;
};

class FakeDialogWindow : public DialogWindow {
 public:
  explicit FakeDialogWindow(Rect client) : client_(client) {}

  void SetControlText(int id, const std::string& text) override { texts_[id] = text; }
  std::string ControlText(int id) const override;
  void CheckRadio(int firstId, int index) override { radios_[firstId] = index; }
  int CheckedRadio(int firstId) const override;
  ListControl* List(int id) override { return &lists_[id]; }
  FakeListControl& FakeList(int id) { return lists_[id]; }
  void CenterOverParent() override { centred_ = true; }
  void Invalidate() override { ++invalidations_; }

  bool centred() const { return centred_; }
  Rect client() const { return client_; }

 private:
  Rect client_;
  std::map<int, std::string> texts_;
  std::map<int, int> radios_;
  std::map<int, FakeListControl> lists_;
  bool centred_ = false;
  int invalidations_ = 0;
};

// One step of a scripted modal session: acts on the dialog as a user would.
using ModalStep = std::function<void(Dialog& dialog, FakeDialogWindow& window)>;

// Ready-made steps. Each handler runs through RunCommand, as the real platform runs it.
ModalStep PressButton(int controlId);  // 1 runs OnOK, 2 OnCancel, others OnCommand
ModalStep ChooseRadio(int firstId, int index);
ModalStep SelectRow(int listId, int row);
ModalStep Paint();  // paints the client area into the recorded surface

struct ModalRecord {
  int templateId = 0;
  std::string titleWhileOpen;
  int result = 0;
  bool centred = false;
  // Texts and radio state of the window as they were when it closed.
  std::shared_ptr<FakeDialogWindow> window;
  // The last paint of the session, when a Paint step ran.
  std::shared_ptr<RecordingPaintSurface> paint;
};

class FakeWindowSystem : public WindowSystem {
 public:
  struct Message {
    std::string text;
    int type = 0;
  };

  // Runs the dialog: OnInitDialog, then the next queued script's steps, stopping when the dialog
  // ends. A script that does not end the dialog, or no script at all, ends with a Cancel.
  int RunModal(Dialog& dialog) override;
  void SetMainTitle(const std::string& title) override;
  std::string MainTitle() const override { return title_; }
  void MessageBox(const std::string& text, int type) override;
  void PlaySoundAsync(const std::string& devicePath) override { sounds_.push_back(devicePath); }
  void SetBusyCursor(bool busy) override { busyCursor_.push_back(busy); }
  // Takes the next queued answer; cancels when none is queued.
  std::optional<std::string> AskSaveFileName(const std::string& caption,
                                             const std::string& suggestedPath,
                                             const std::string& filter) override;
  // Records the page, with its picture painted into a recording surface; fails when a failure
  // was queued.
  bool WriteReportPdf(const std::string& path, const ReportPage& page, std::string* error) override;

  struct SaveQuestion {
    std::string caption, suggestedPath, filter;
  };
  struct WrittenPage {
    std::string path;
    std::string title;
    std::vector<std::string> tableLines;
    std::shared_ptr<RecordingPaintSurface> picture;
  };
  // The answer of the next save dialog: a path, or nullopt for Cancel.
  void QueueSaveAnswer(std::optional<std::string> path) { saveAnswers_.push_back(path); }
  // Makes the next WriteReportPdf fail with this message.
  void FailNextPdf(std::string message) { pdfFailure_ = std::move(message); }
  const std::vector<SaveQuestion>& saveQuestions() const { return saveQuestions_; }
  const std::vector<WrittenPage>& writtenPages() const { return writtenPages_; }

  // Queues the answer of the next modal dialog, in order.
  void QueueModal(std::vector<ModalStep> steps) { scripts_.push_back(std::move(steps)); }
  // A callback for message boxes shown while a dialog is open (for checks in steps).
  std::size_t pendingScripts() const { return scripts_.size(); }

  void SetDialogClientRect(Rect client) { client_ = client; }

  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<std::string>& sounds() const { return sounds_; }
  // Each change of the cursor, in order (true: busy).
  const std::vector<bool>& busyCursor() const { return busyCursor_; }
  const std::vector<ModalRecord>& modals() const { return modals_; }
  void ClearRecords();

 private:
  std::deque<std::vector<ModalStep>> scripts_;
  std::string title_;
  std::vector<std::string> titles_;
  std::vector<Message> messages_;
  std::vector<std::string> sounds_;
  std::vector<bool> busyCursor_;
  std::vector<ModalRecord> modals_;
  std::deque<std::optional<std::string>> saveAnswers_;
  std::vector<SaveQuestion> saveQuestions_;
  std::vector<WrittenPage> writtenPages_;
  std::optional<std::string> pdfFailure_;
  Rect client_{0, 0, 240, 268};
  std::shared_ptr<RecordingPaintSurface> lastPaint_;

  friend ModalStep Paint();
};

}  // namespace tovikka
