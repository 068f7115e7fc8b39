// FrameHost on a QMainWindow: the menu bar and the toolbar of the command bar share one QAction
// per command id, accelerators are QShortcuts, and the form view fills the central area.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QToolBar>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/frame_host.h"
#include "platform/qt/qt_status_line.h"
#include "platform/qt/qt_view_options.h"
#include "platform/qt/template_window.h"
#include "platform/window_system.h"

namespace tovikka {

class QtFrameHost : public FrameHost {
 public:
  QtFrameHost(QMainWindow& mainWindow, WindowSystem& windows);
  ~QtFrameHost() override;

  bool CreateCommandBar(const MenuResource& menu, const ToolbarResource& toolbar,
                        const std::vector<std::string>& tooltips) override;
  void AppendMenuItems(std::size_t popupIndex, const std::vector<MenuItem>& items) override;
  void LoadAccelerators(const std::vector<Accelerator>& accelerators) override;
  bool CreateView(FormView& view) override;
  void AddCommandTarget(CommandTarget* target) override { targets_.push_back(target); }
  void UpdateCommandStates() override;
  // The first source builds the status line under the form.
  void SetStatusSource(StatusSource* source) override;
  void ShowWindow() override;
  void CloseWindow() override;

  // Sends a command to the targets in order through RunCommand, then updates the enabling.
  // Returns true when a target handled it.
  bool Dispatch(int commandId);

  // The QAction of a command of the menu or the toolbar; nullptr when it has none.
  QAction* action(int commandId) const;
  QToolBar* toolBar() const { return toolBar_; }
  // The form view's widget; nullptr before CreateView.
  QWidget* form() const { return formWidget_; }
  TemplateWindow* formWindow() const { return formWindow_.get(); }
  // nullptr until a status source was set.
  QtStatusLine* statusLine() const { return statusLine_.get(); }
  const QtViewOptions& viewOptions() const { return options_; }

 private:
  QAction* ActionFor(int commandId, const QString& text);
  void AddMenuItems(QMenu& menu, const std::vector<MenuItem>& items);
  bool IsEnabled(int commandId) const;
  // After every command: the enabling and check marks, and the status line.
  void AfterCommand();
  // Puts the View menu's window choices into effect.
  void ApplyViewOptions();

  QMainWindow& mainWindow_;
  WindowSystem& windows_;
  // Declared before the targets: the frame handles its own View choices, first of all.
  QtViewOptions options_;
  std::vector<CommandTarget*> targets_;
  std::map<int, QPointer<QAction>> actions_;
  QPointer<QToolBar> toolBar_;
  std::vector<QPointer<QShortcut>> shortcuts_;
  std::vector<QPointer<QMenu>> titles_;
  std::unique_ptr<QtStatusLine> statusLine_;
  QPointer<QWidget> formWidget_;
  std::unique_ptr<TemplateWindow> formWindow_;
  FormView* view_ = nullptr;
};

}  // namespace tovikka
