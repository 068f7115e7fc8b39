/*
 * Turns a dialog template into live Qt widgets on a host and lets dialog code reach them by
 * control id. The constructor sets the font, derives the units from it, builds the widgets in
 * template order while gathering runs of radio buttons into groups, and adds the keys last. The
 * host owns the widgets, so they are held through guarded pointers and a lookup passes over those
 * already gone. Clicks leave through the handler given at construction; texts go in and out
 * through one pair of helpers that choose by widget type.
 */
#include "platform/qt/template_window.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cctype>

#include "res/resources.h"

namespace tovikka {
namespace {

// A push button whose text wraps over several lines: QPushButton draws one line only, so a
// word-wrapping label inside the button carries the text.
class WrappingPushButton : public QPushButton {
 public:
  explicit WrappingPushButton(QWidget* parent) : QPushButton(parent), label_(new QLabel(this)) {
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    // Plain text keeps characters such as < from being taken for markup.
    label_->setTextFormat(Qt::PlainText);
    // The label would otherwise use the window's text colour, which can differ from that of a
    // button.
    label_->setForegroundRole(QPalette::ButtonText);
    // The mouse passes through the label, so a press on the text lands on the button itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(label_);
  }

  // The text lives in the label and the button's own text stays empty, so reading it through
  // QAbstractButton would give nothing.
  void SetWrappedText(const QString& text) { label_->setText(text); }
  QString WrappedText() const { return label_->text(); }

 private:
  QLabel* label_;
};

QString WidgetText(const QWidget* widget);

// The wrapping button is tested before QAbstractButton, which it also is: setText there would draw
// a second, one-line text behind the label. It takes a dynamic_cast because the class has no
// meta-object of its own for qobject_cast to tell it by. A widget with no text of its own, such as
// a list, gets just the accessible name.
void SetWidgetText(QWidget* widget, const QString& text) {
  // A text that stays the same changes nothing, and tells assistive tools nothing new: the main
  // window sets its six texts at every tap, and most of them stay.
  if (widget->accessibleName() == text && WidgetText(widget) == text) return;
  if (auto* wrapping = dynamic_cast<WrappingPushButton*>(widget)) {
    wrapping->SetWrappedText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Setting a text on a QLabel drops its pixmap, so a label showing an icon keeps the picture
    // and changes its name alone.
    if (label->pixmap().isNull()) label->setText(text);
  }
  widget->setAccessibleName(text);
}

// Tests the types in the same order as SetWidgetText, so that a text is read from where it was
// put; a list gives an empty string.
QString WidgetText(const QWidget* widget) {
  if (auto* wrapping = dynamic_cast<const WrappingPushButton*>(widget)) {
    return wrapping->WrappedText();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    return button->text();
  } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
    return group->title();
  } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
    return label->text();
  }
  return QString();
}

}  // namespace

// Several controls may share an id, as static texts do, and the lowest template index wins. The
// order of findChildren cannot decide this: Build lowers group boxes, which moves them ahead of
// their siblings. With one id on a label at index 3 and a box at index 12, the box is met first
// but the label is returned.
QWidget* FindControl(const QWidget& root, int controlId) {
  QWidget* best = nullptr;
  int bestIndex = 0;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    const QVariant id = widget->property(kControlIdProperty);
    // Widgets inside a control, such as the label of a wrapping button, carry no id; without the
    // validity test they would read as id 0.
    if (!id.isValid() || id.toInt() != controlId) continue;
    const int index = widget->property(kControlIndexProperty).toInt();
    if (best == nullptr || index < bestIndex) {
      best = widget;
      bestIndex = index;
    }
  }
  return best;
}

QWidget* FindControlAt(const QWidget& root, int index) {
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    const QVariant value = widget->property(kControlIndexProperty);
    if (value.isValid() && value.toInt() == index) return widget;
  }
  return nullptr;
}

TemplateWindow::TemplateWindow(QWidget& host, const DialogTemplate& dialogTemplate,
                               ButtonHandler onButton)
    : host_(host), onButton_(std::move(onButton)), paintArea_(&host) {
  const QFont font = TemplateFont(dialogTemplate);
  host_.setFont(font);
  // The units come from the font and Build places each control by them, so font, units and widgets
  // have to be made in this order.
  units_ = BaseUnitsOf(font);
  clientSize_ = ClientSize(dialogTemplate, units_);

  bool previousWasRadio = false;
  for (std::size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
    const ControlTemplate& source = dialogTemplate.controls[i];
    QWidget* widget = Build(source, static_cast<int>(i));
    const bool isRadio = source.kind == ControlKind::kRadioButton;
    if (isRadio) {
      // Consecutive radio buttons form one group, named by its first button.
      if (!previousWasRadio) {
        auto* group = new QButtonGroup(&host_);
        group->setExclusive(true);
        radioGroups_.push_back(RadioGroup{source.id, group});
      }
      QButtonGroup* group = radioGroups_.back().group;
      // The button's id is the group's size before it joins, so a run of three gets 0, 1 and 2,
      // the indexes CheckRadio and CheckedRadio work with. The group at the back exists because
      // the first button of a run has just added it. Any other kind of control in between ends the
      // run.
      group->addButton(static_cast<QAbstractButton*>(widget), group->buttons().size());
    }
    previousWasRadio = isRadio;
    controls_.push_back(Control{source, widget});
  }
  for (const TemplateKey& key : TemplateKeys(dialogTemplate.id)) AddKey(key);
}

// The key does what a click on its control does: a push button runs its command, a radio button
// is checked and takes the focus.
void TemplateWindow::AddKey(const TemplateKey& key) {
  // The cast matters because toupper is undefined for a negative char.
  const int code = std::toupper(static_cast<unsigned char>(key.key));
  // Qt's key codes of letters and digits are their upper-case character codes.
  auto* shortcut = new QShortcut(QKeySequence(static_cast<Qt::Key>(code)), &host_);
  shortcut->setContext(Qt::WindowShortcut);
  // A key held down runs its command once.
  shortcut->setAutoRepeat(false);
  const int controlId = key.controlId;
  // The control is looked up at the key press, not kept from now, so a widget deleted meanwhile is
  // simply not found.
  QObject::connect(shortcut, &QShortcut::activated, &host_, [this, controlId] {
    const Control* control = FindById(controlId);
    auto* button = control ? qobject_cast<QAbstractButton*>(control->widget.data()) : nullptr;
    if (button == nullptr || !button->isEnabled()) return;
    // click() does not move the focus by itself, so a radio button is given it first.
    if (qobject_cast<QRadioButton*>(button) != nullptr) button->setFocus(Qt::ShortcutFocusReason);
    button->click();
  });
}

// Releases the list wrappers; the widgets, button groups and shortcuts are children of the host
// and go with it.
TemplateWindow::~TemplateWindow() = default;

QWidget* TemplateWindow::Build(const ControlTemplate& control, int index) {
  const QString text = QString::fromStdString(control.text);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::kPushButton:
    case ControlKind::kDefaultPushButton: {
      QPushButton* button = nullptr;
      if (control.multiLine) {
        auto* wrapping = new WrappingPushButton(&host_);
        wrapping->SetWrappedText(text);
        button = wrapping;
      } else {
        button = new QPushButton(text, &host_);
      }
      button->setDefault(control.kind == ControlKind::kDefaultPushButton);
      const int id = control.id;
      // The handler reaches onButton_ through this object, which therefore has to live as long as
      // clicks can arrive.
      QObject::connect(button, &QPushButton::clicked, button, [this, id] {
        if (onButton_) onButton_(id);
      });
      widget = button;
      break;
    }
    case ControlKind::kStaticText: {
      auto* label = new QLabel(text, &host_);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::kGroupBox: {
      auto* group = new QGroupBox(text, &host_);
      // The frame lies under the controls it surrounds and never takes their clicks.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = group;
      break;
    }
    case ControlKind::kRadioButton:
      widget = new QRadioButton(text, &host_);
      break;
    case ControlKind::kListView: {
      auto* listWidget = new QListWidget(&host_);
      // The wrapper refers to the widget, and lists_ owns the wrapper that List hands out.
      lists_.push_back(ListEntry{control.id, std::make_unique<QtListControl>(*listWidget)});
      widget = listWidget;
      break;
    }
    case ControlKind::kIcon: {
      // The icon keeps its own size at the control's top-left corner, as the device shows it.
      auto* label = new QLabel(&host_);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // An icon id without a picture leaves an empty label, which still holds its place and index.
      if (const char* const* xpm = IconXpm(control.iconId)) label->setPixmap(QPixmap(xpm));
      widget = label;
      break;
    }
  }
  widget->setGeometry(ControlRect(control, units_));
  widget->setAccessibleName(text);
  widget->setProperty(kControlIdProperty, control.id);
  widget->setProperty(kControlIndexProperty, index);
  // Index 2 with id 1102 gives "control2_1102"; the index keeps names distinct where ids repeat.
  widget->setObjectName(QStringLiteral("control%1_%2").arg(index).arg(control.id));
  // A box listed after the controls it surrounds would otherwise be stacked above them.
  if (control.kind == ControlKind::kGroupBox) widget->lower();
  return widget;
}

const TemplateWindow::Control* TemplateWindow::FindById(int id) const {
  for (const Control& control : controls_) {
    if (control.source.id == id && control.widget) return &control;
  }
  return nullptr;
}

// A group answers to the id of its first button alone; the id of a later button finds nothing.
const TemplateWindow::RadioGroup* TemplateWindow::FindGroup(int firstId) const {
  for (const RadioGroup& group : radioGroups_) {
    if (group.firstId == firstId) return &group;
  }
  return nullptr;
}

void TemplateWindow::SetControlText(int id, const std::string& text) {
  if (const Control* control = FindById(id)) {
    SetWidgetText(control->widget, QString::fromStdString(text));
  }
}

std::string TemplateWindow::ControlText(int id) const {
  const Control* control = FindById(id);
  return control ? WidgetText(control->widget).toStdString() : std::string();
}

void TemplateWindow::CheckRadio(int firstId, int index) {
  const RadioGroup* group = FindGroup(firstId);
  if (group == nullptr) return;
  if (QAbstractButton* button = group->group->button(index)) {
    button->setChecked(true);
    return;
  }
  // An index outside the group leaves no button checked, as the device does.
  group->group->setExclusive(false);
  // An exclusive group refuses to uncheck its checked button, hence the switch off before this
  // loop and on again after it.
  for (QAbstractButton* button : group->group->buttons()) button->setChecked(false);
  group->group->setExclusive(true);
}

int TemplateWindow::CheckedRadio(int firstId) const {
  const RadioGroup* group = FindGroup(firstId);
  // -1 stands both for an unknown group and for a group with no button checked.
  return group ? group->group->checkedId() : -1;
}

ListControl* TemplateWindow::List(int id) {
  for (ListEntry& entry : lists_) {
    if (entry.id == id) return entry.list.get();
  }
  return nullptr;
}

void TemplateWindow::CenterOverParent() {
  // Records the request even when the host is not a window or has no parent and so stays where it
  // is.
  centred_ = true;
  QWidget* parent = host_.parentWidget();
  if (!host_.isWindow() || parent == nullptr) return;
  // The frame's size is known once the native window exists.
  host_.winId();
  const QRect over = parent->window()->frameGeometry();
  QRect frame = host_.frameGeometry();
  frame.moveCenter(over.center());
  // For a window, move() places the frame's corner, not the client area's, so the frame rectangle
  // is the one to centre.
  host_.move(frame.topLeft());
}

void TemplateWindow::Invalidate() {
  // update() schedules a repaint for the event loop, so several calls in a row can merge into one.
  if (paintArea_) paintArea_->update();
}

}  // namespace tovikka
