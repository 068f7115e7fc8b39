// The modal dialog of the framework: built from a template, data exchange before showing and on
// OK, and handlers for its buttons and its paint requests.
#pragma once

#include <string>

#include "platform/list_control.h"
#include "platform/paint_surface.h"

namespace tovikka {

class WindowSystem;

// The open window of a dialog, given by the platform for the time it is shown.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  virtual void SetControlText(int id, const std::string& text) = 0;
  virtual std::string ControlText(int id) const = 0;
  // Radio groups by the id of their first button; `index` counts from 0.
  virtual void CheckRadio(int firstId, int index) = 0;
  virtual int CheckedRadio(int firstId) const = 0;  // -1 when none is checked
  // The list control of a list-view control; nullptr when the template has none with that id.
  virtual ListControl* List(int id) = 0;
  virtual void CenterOverParent() = 0;
  // Asks for a paint of the whole client area.
  virtual void Invalidate() = 0;
};

// Copies fields into controls (saving = false) or back (saving = true).
struct DataExchange {
  DialogWindow& window;
  bool saving;
};
void DdxText(DataExchange& dx, int id, std::string& value);
void DdxRadio(DataExchange& dx, int firstId, int& index);
// Binds a list-view control to a pointer; nulls it once the window is gone.
void DdxList(DataExchange& dx, int id, ListControl*& list);

class Dialog {
 public:
  Dialog(WindowSystem& windows, int templateId) : windows_(&windows), templateId_(templateId) {}
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Shows the dialog modally; returns 1 for OK, 2 for Cancel (or the value given to EndDialog).
  int DoModal();

  int templateId() const { return templateId_; }
  WindowSystem& windows() const { return *windows_; }
  // The open window; nullptr while the dialog is not shown.
  DialogWindow* window() const { return window_; }

  // --- Called by the platform while the dialog is shown. ---
  // Once the window and its controls exist. The base runs the data exchange (saving = false)
  // and returns true (the platform sets the focus).
  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx);
  // OK (button 1, Enter): the base runs the data exchange (saving = true) and ends with 1.
  virtual void OnOK();
  // Cancel (button 2, Escape, the close box): ends with 2.
  virtual void OnCancel();
  // Any other button of the template.
  virtual void OnCommand(int controlId);
  // Dialogs that paint their client area override both.
  virtual bool PaintsClientArea() const { return false; }
  virtual void OnPaint(PaintSurface& surface);

  // Ends the modal loop with `result`.
  void EndDialog(int result);

  // --- For the platform's RunModal. ---
  void AttachWindow(DialogWindow* window) { window_ = window; }
  bool endRequested() const { return endRequested_; }
  int endResult() const { return endResult_; }
  void ClearEndRequest() {
    endRequested_ = false;
    endResult_ = 0;
  }

 private:
  WindowSystem* windows_;
  int templateId_;
  DialogWindow* window_ = nullptr;
  bool endRequested_ = false;
  int endResult_ = 0;
};

}  // namespace tovikka
