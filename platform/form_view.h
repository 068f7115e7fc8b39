// The form view: the main window's client area built from a dialog template, with label texts
// exchanged on request and button clicks handed to OnCommand.
#pragma once

#include "platform/dialog.h"

namespace tovikka {

class FormView {
 public:
  explicit FormView(int templateId) : templateId_(templateId) {}
  virtual ~FormView() = default;
  FormView(const FormView&) = delete;
  FormView& operator=(const FormView&) = delete;

  int templateId() const { return templateId_; }

  // Sent by the framework once the view is built and attached (and again by File New).
  // The base copies the fields into the controls.
  virtual void OnInitialUpdate() { UpdateData(false); }
  virtual void DoDataExchange(DataExchange&) {}
  // A click of one of the form's buttons.
  virtual void OnCommand(int) {}

  // Copies fields into the controls (saving = false) or back.
  void UpdateData(bool saving) {
    if (window_ == nullptr) return;
    DataExchange dx{*window_, saving};
    DoDataExchange(dx);
  }

  DialogWindow* window() const { return window_; }
  void AttachWindow(DialogWindow* window) { window_ = window; }

 private:
  int templateId_;
  DialogWindow* window_ = nullptr;
};

}  // namespace tovikka
