// WindowSystem on Qt Widgets: modal dialogs built from their templates and run with exec(),
// the main window's title, message boxes and the tap sound.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/qt/tap_sound_player.h"
#include "platform/window_system.h"
#include "sys/device_paths.h"

namespace tovikka {

class FilePresence;

class QtWindowSystem : public WindowSystem {
 public:
  // An answer to one modal dialog: it runs once the dialog is shown and acts on its real
  // widgets as a user would (clicks, key presses).
  using ModalAnswer = std::function<void(QDialog& window, Dialog& dialog)>;
  struct Message {
    std::string text;
    int type = 0;
  };

  // `mainWindow` carries the title and parents the dialogs; it may be null.
  explicit QtWindowSystem(QMainWindow* mainWindow);
  ~QtWindowSystem() override;

  int RunModal(Dialog& dialog) override;
  void SetMainTitle(const std::string& title) override;
  std::string MainTitle() const override { return title_; }
  void MessageBox(const std::string& text, int type) override;
  void PlaySoundAsync(const std::string& devicePath) override;
  void SetBusyCursor(bool busy) override;
  // QFileDialog::getSaveFileName; with the test seam, the next queued answer (none: Cancel).
  std::optional<std::string> AskSaveFileName(const std::string& caption,
                                             const std::string& suggestedPath,
                                             const std::string& filter) override;
  bool WriteReportPdf(const std::string& path, const ReportPage& page, std::string* error) override;

  // The test seam. Once enabled, message boxes are recorded instead of shown, and each modal
  // dialog takes the next queued answer; a dialog that has no answer, or that its answer leaves
  // open, is cancelled as the Escape key cancels it, so no test waits on a loop.
  void EnableTestSeam() { testSeam_ = true; }
  void QueueModal(ModalAnswer answer) { answers_.push_back(std::move(answer)); }
  std::size_t pendingAnswers() const { return answers_.size(); }
  const std::vector<Message>& messages() const { return messages_; }
  void QueueSaveAnswer(std::optional<std::string> path) { saveAnswers_.push_back(path); }

  // The player the tap sound plays through; nullptr until the first sound whose file exists,
  // and when the sound module cannot be loaded.
  TapSoundPlayer* soundPlayer() const { return sound_.get(); }
  // Where the sound module is loaded from; by default beside the program. Tests that do not run
  // from the build tree's program folder point it at the built module.
  void SetSoundModulePath(std::string path) { soundModulePath_ = std::move(path); }

 private:
  QWidget* DialogParent() const;

  QPointer<QMainWindow> mainWindow_;
  std::string title_;
  bool testSeam_ = false;
  std::deque<ModalAnswer> answers_;
  std::vector<Message> messages_;
  std::deque<std::optional<std::string>> saveAnswers_;
  // The mount table, read from the environment at the first sound, and the last sound's device
  // path with its host path (every tap plays the same file).
  std::optional<DevicePaths> paths_;
  std::string soundDevicePath_;
  std::unique_ptr<FilePresence> soundFile_;  // at the host path
  QString soundPath_;
  std::string soundModulePath_;
  // The module is loaded once: a missing one is not looked for again at every tap.
  bool soundModuleTried_ = false;
  std::unique_ptr<TapSoundPlayer> sound_;
};

}  // namespace tovikka
