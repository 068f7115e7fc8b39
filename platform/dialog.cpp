/*
 * Carries a modal dialog from DoModal to its result. One DoDataExchange override serves both
 * directions, as the Ddx functions choose by `saving`.
 */
#include "platform/dialog.h"

#include "platform/dialog_template.h"
#include "platform/window_system.h"

namespace tovikka {

void DdxText(DataExchange& dx, int id, std::string& value) {
  if (dx.saving) {
    value = dx.window.ControlText(id);
  } else {
    dx.window.SetControlText(id, value);
  }
}

void DdxRadio(DataExchange& dx, int firstId, int& index) {
  if (dx.saving) {
    const int checked = dx.window.CheckedRadio(firstId);
    // With no button checked (-1) the field keeps its old value.
    if (checked >= 0) index = checked;
  } else {
    dx.window.CheckRadio(firstId, index);
  }
}

void DdxList(DataExchange& dx, int id, ListControl*& list) { list = dx.window.List(id); }

int Dialog::DoModal() {
  // A dialog shown again would otherwise start with the end request of its last run.
  ClearEndRequest();
  return windows_->RunModal(*this);
}

bool Dialog::OnInitDialog() {
  if (window_ != nullptr) {
    DataExchange dx{*window_, false};
    DoDataExchange(dx);
  }
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

// Fields are filled before the end is requested; an override that skips the base must do both.
void Dialog::OnOK() {
  if (window_ != nullptr) {
    DataExchange dx{*window_, true};
    DoDataExchange(dx);
  }
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::OnCommand(int) {}

void Dialog::OnPaint(PaintSurface&) {}

// Only records the request and returns; a later call replaces the result.
void Dialog::EndDialog(int result) {
  endRequested_ = true;
  endResult_ = result;
}

}  // namespace tovikka
