/*
 * Stands in for the main frame without widgets. Set-up calls store the menu, the tables and the
 * view. A test's clicks then run through RunCommand and its commands through DispatchCommand, each
 * followed by a state update that is merely counted.
 */
#include "platform/fake/fake_frame_host.h"

#include "platform/command_dispatch.h"

namespace tovikka {

bool FakeFrameHost::CreateCommandBar(const MenuResource& menu, const ToolbarResource& toolbar,
                                     const std::vector<std::string>& tooltips) {
  if (failCommandBar_) return false;
  menu_ = menu;
  toolbar_ = toolbar;
  tooltips_ = tooltips;
  return true;
}

bool FakeFrameHost::CreateView(FormView& view) {
  form_ = std::make_unique<FakeDialogWindow>(Rect{0, 0, 240, 268});
  view_ = &view;
  view.AttachWindow(form_.get());
  return true;
}

void FakeFrameHost::ClickButton(int controlId) {
  if (view_ == nullptr) return;
  RunCommand(windows_, [&] { view_->OnCommand(controlId); });
  UpdateCommandStates();
}

bool FakeFrameHost::Invoke(int commandId) {
  const bool handled = DispatchCommand(windows_, targets_, commandId);
  UpdateCommandStates();
  return handled;
}

// The first entry with exactly this character decides, so case matters. False means either that no
// entry has the key or that no target handled its command.
bool FakeFrameHost::PressAccelerator(char key) {
  for (const Accelerator& accelerator : accelerators_) {
    if (accelerator.key == key) return Invoke(accelerator.commandId);
  }
  return false;
}

bool FakeFrameHost::IsEnabled(int commandId) const { return IsCommandEnabled(targets_, commandId); }

std::string FakeFrameHost::FormText(int controlId) const {
  return form_ ? form_->ControlText(controlId) : std::string();
}

}  // namespace tovikka
