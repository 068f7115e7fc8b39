// The widgets of one dialog template, built on a host widget (a QDialog or the main window's
// form), and the DialogWindow through which the dialog or the form view reaches them.
#pragma once

#include <QButtonGroup>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_list_control.h"

namespace tovikka {

// Every control widget carries its template id and its index in the template as properties,
// so that tests and tools can find it.
inline constexpr const char* kControlIdProperty = "tovikkaControlId";
inline constexpr const char* kControlIndexProperty = "tovikkaControlIndex";

// The first control widget under `root` with `controlId`, or the control at `index` of its
// template; nullptr when there is none.
QWidget* FindControl(const QWidget& root, int controlId);
QWidget* FindControlAt(const QWidget& root, int index);

class TemplateWindow : public DialogWindow {
 public:
  // Called with the control id when a push button is clicked.
  using ButtonHandler = std::function<void(int controlId)>;

  // Sets the host's font from the template and builds one widget per control at its rectangle.
  // The host keeps ownership of the widgets.
  TemplateWindow(QWidget& host, const DialogTemplate& dialogTemplate, ButtonHandler onButton);
  ~TemplateWindow() override;

  void SetControlText(int id, const std::string& text) override;
  std::string ControlText(int id) const override;
  void CheckRadio(int firstId, int index) override;
  int CheckedRadio(int firstId) const override;
  ListControl* List(int id) override;
  void CenterOverParent() override;
  void Invalidate() override;

  BaseUnits baseUnits() const { return units_; }
  QSize clientSize() const { return clientSize_; }
  // The widget that Invalidate repaints; the host until another is set.
  void SetPaintArea(QWidget* area) { paintArea_ = area; }
  bool centred() const { return centred_; }

 private:
  struct Control {
    ControlTemplate source;
    QPointer<QWidget> widget;
  };
  struct RadioGroup {
    int firstId = 0;
    QButtonGroup* group = nullptr;
  };
  struct ListEntry {
    int id = 0;
    std::unique_ptr<QtListControl> list;
  };

  QWidget* Build(const ControlTemplate& control, int index);
  void AddKey(const TemplateKey& key);
  const Control* FindById(int id) const;
  const RadioGroup* FindGroup(int firstId) const;

  QWidget& host_;
  ButtonHandler onButton_;
  BaseUnits units_;
  QSize clientSize_;
  std::vector<Control> controls_;
  std::vector<RadioGroup> radioGroups_;
  std::vector<ListEntry> lists_;
  QPointer<QWidget> paintArea_;
  bool centred_ = false;
};

}  // namespace tovikka
