// A FrameHost for tests: keeps what the application built and lets a test click the form's
// buttons and invoke commands the way the real frame does.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/fake/fake_window_system.h"
#include "platform/frame_host.h"

namespace tovikka {

class FakeFrameHost : public FrameHost {
 public:
  explicit FakeFrameHost(WindowSystem& windows) : windows_(windows) {}

  bool CreateCommandBar(const MenuResource& menu, const ToolbarResource& toolbar,
                        const std::vector<std::string>& tooltips) override;
  void AppendMenuItems(std::size_t popupIndex, const std::vector<MenuItem>& items) override {
    additions_.push_back({popupIndex, items});
  }
  void LoadAccelerators(const std::vector<Accelerator>& accelerators) override {
    accelerators_ = accelerators;
  }
  bool CreateView(FormView& view) override;
  void AddCommandTarget(CommandTarget* target) override { targets_.push_back(target); }
  void UpdateCommandStates() override { ++updates_; }
  void ShowWindow() override { shown_ = true; }
  void CloseWindow() override { closed_ = true; }

  // A click on a button of the form: its handler runs through RunCommand.
  void ClickButton(int controlId);
  // A command from the menu, the toolbar or an accelerator. Returns false when no target
  // handled it.
  bool Invoke(int commandId);
  // Ctrl + key, through the accelerator table.
  bool PressAccelerator(char key);
  // The enabling of a command as the menu and the toolbar show it.
  bool IsEnabled(int commandId) const;

  // The form's control texts.
  std::string FormText(int controlId) const;
  FakeDialogWindow* form() const { return form_.get(); }

  const MenuResource& menu() const { return menu_; }
  const ToolbarResource& toolbar() const { return toolbar_; }
  // What AppendMenuItems added, per call: the title's index and the entries.
  const std::vector<std::pair<std::size_t, std::vector<MenuItem>>>& menuAdditions() const {
    return additions_;
  }
  const std::vector<std::string>& tooltips() const { return tooltips_; }
  const std::vector<Accelerator>& accelerators() const { return accelerators_; }
  bool shown() const { return shown_; }
  bool closed() const { return closed_; }
  // Makes CreateCommandBar fail, for start-up failure tests.
  void FailCommandBar() { failCommandBar_ = true; }

 private:
  WindowSystem& windows_;
  MenuResource menu_;
  ToolbarResource toolbar_;
  std::vector<std::pair<std::size_t, std::vector<MenuItem>>> additions_;
  std::vector<std::string> tooltips_;
  std::vector<Accelerator> accelerators_;
  std::vector<CommandTarget*> targets_;
  FormView* view_ = nullptr;
  std::unique_ptr<FakeDialogWindow> form_;
  int updates_ = 0;
  bool shown_ = false;
  bool closed_ = false;
  bool failCommandBar_ = false;
};

}  // namespace tovikka
