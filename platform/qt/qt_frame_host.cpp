/*
 * Builds the main window's menus, toolbar, shortcuts and form, and passes on what the user picks
 * there as command ids. Menu entries and buttons find their QAction by id in one map, so a command
 * shown in both places has one state. Actions and accelerators end in Dispatch, which offers the
 * id to the targets; a click in the form goes to the view alone. Both ways finish with the same
 * refresh of the actions and the status line.
 */
#include "platform/qt/qt_frame_host.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QPixmap>
#include <cctype>

#include "platform/command_dispatch.h"
#include "platform/qt/menu_mnemonics.h"
#include "platform/qt/night_colours.h"
#include "res/resources.h"

namespace tovikka {
namespace {

constexpr int kButtonSize = 16;

}  // namespace

QtFrameHost::QtFrameHost(QMainWindow& mainWindow, WindowSystem& windows)
    : mainWindow_(mainWindow), windows_(windows), options_([this] { ApplyViewOptions(); }) {
  targets_.push_back(&options_);
}

// The view may already be gone (the application tears its document down first), so it is not
// touched here; its window pointer must not be used once the platform is gone.
QtFrameHost::~QtFrameHost() = default;

// Returns the one action of a command id and makes it on first use. The text counts only then: a
// button whose id already has a menu entry keeps the menu's text. An entry whose action has been
// deleted reads as null and gets a new action.
QAction* QtFrameHost::ActionFor(int commandId, const QString& text) {
  auto it = actions_.find(commandId);
  if (it != actions_.end() && it->second) return it->second;
  auto* action = new QAction(text, &mainWindow_);
  // Qt flips the mark of a checkable action itself before it emits triggered; the refresh at the
  // end of Dispatch then sets the mark to what the targets report.
  QObject::connect(action, &QAction::triggered, &mainWindow_,
                   [this, commandId] { Dispatch(commandId); });
  actions_[commandId] = action;
  return action;
}

void QtFrameHost::AddMenuItems(QMenu& menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    const QString text = LiteralMenuText(item.text);
    switch (item.kind) {
      case MenuItem::Kind::kCommand: {
        QAction* action = ActionFor(item.id, text);
        if (item.checkable) action->setCheckable(true);
        menu.addAction(action);
        break;
      }
      case MenuItem::Kind::kSeparator:
        menu.addSeparator();
        break;
      case MenuItem::Kind::kPopup:
        AddMenuItems(*menu.addMenu(text), item.items);
        break;
    }
  }
}

// Replaces the menus and the toolbar. The strip is checked before anything is touched, so a false
// return leaves the old bars as they were. The tooltips are one list, titles first: with two
// titles and three buttons, entries 0 and 1 go to the titles and 2 to 4 to the buttons.
bool QtFrameHost::CreateCommandBar(const MenuResource& menu, const ToolbarResource& toolbar,
                                   const std::vector<std::string>& tooltips) {
  // The buttons' pictures are cut from one strip, 16 pixels each; without it the bar cannot
  // be built.
  const char* const* xpm = ToolbarXpm();
  if (xpm == nullptr) return false;
  const QPixmap strip(xpm);
  if (strip.isNull() || strip.width() < kButtonSize * static_cast<int>(toolbar.buttonIds.size()) ||
      strip.height() < kButtonSize) {
    return false;
  }

  QMenuBar* bar = mainWindow_.menuBar();
  // The command actions are children of the main window, so they outlive the cleared menus and the
  // deleted toolbar, and ActionFor finds them again by id.
  bar->clear();
  titles_.clear();
  std::size_t tip = 0;
  for (const MenuItem& popup : menu.popups) {
    QMenu* title = bar->addMenu(LiteralMenuText(popup.text));
    if (tip < tooltips.size())
      title->menuAction()->setToolTip(QString::fromStdString(tooltips[tip]));
    ++tip;
    AddMenuItems(*title, popup.items);
    titles_.push_back(title);
    // The enabling is evaluated again whenever a menu opens.
    QObject::connect(title, &QMenu::aboutToShow, &mainWindow_, [this] { UpdateCommandStates(); });
  }

  delete toolBar_;
  toolBar_ = new QToolBar(QStringLiteral("Command bar"), &mainWindow_);
  toolBar_->setObjectName(QStringLiteral("commandBar"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(kButtonSize, kButtonSize));
  toolBar_->toggleViewAction()->setVisible(false);
  mainWindow_.addToolBar(Qt::TopToolBarArea, toolBar_);
  for (std::size_t i = 0; i < toolbar.buttonIds.size(); ++i, ++tip) {
    const QString tooltip =
        tip < tooltips.size() ? QString::fromStdString(tooltips[tip]) : QString();
    QAction* action = ActionFor(toolbar.buttonIds[i], tooltip);
    action->setIcon(
        QIcon(strip.copy(static_cast<int>(i) * kButtonSize, 0, kButtonSize, kButtonSize)));
    // The menu shows text only, as the device's menus do.
    action->setIconVisibleInMenu(false);
    if (!tooltip.isEmpty()) action->setToolTip(tooltip);
    toolBar_->addAction(action);
  }
  AssignMnemonics(bar->actions());
  UpdateCommandStates();
  return true;
}

void QtFrameHost::AppendMenuItems(std::size_t popupIndex, const std::vector<MenuItem>& items) {
  if (popupIndex >= titles_.size() || !titles_[popupIndex]) return;
  AddMenuItems(*titles_[popupIndex], items);
  AssignMnemonics(mainWindow_.menuBar()->actions());
  UpdateCommandStates();
}

void QtFrameHost::LoadAccelerators(const std::vector<Accelerator>& accelerators) {
  // The old shortcuts go first: two shortcuts with the same keys are ambiguous to Qt, and neither
  // would emit activated.
  for (QPointer<QShortcut>& shortcut : shortcuts_) delete shortcut;
  shortcuts_.clear();
  for (const Accelerator& accelerator : accelerators) {
    // toupper needs a value in the range of unsigned char, so a negative char is converted first;
    // 'q' and 'Q' both give Ctrl+Q.
    const int key = std::toupper(static_cast<unsigned char>(accelerator.key));
    // Qt's key codes of letters and digits are their upper-case character codes.
    auto* shortcut =
        new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(key))),
                      &mainWindow_);
    const int commandId = accelerator.commandId;
    QObject::connect(shortcut, &QShortcut::activated, &mainWindow_, [this, commandId] {
      // As on the device, an accelerator of a disabled menu command sends nothing.
      QAction* menuAction = action(commandId);
      // The action is looked up at each key press, so the accelerators may be loaded before the
      // menus. An id without an action is still sent.
      if (menuAction != nullptr && !menuAction->isEnabled()) return;
      Dispatch(commandId);
    });
    shortcuts_.push_back(shortcut);
  }
}

bool QtFrameHost::CreateView(FormView& view) {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(view.templateId());
  if (dialogTemplate == nullptr) return false;

  // The old view must let go of its window before that is destroyed, but only when it still holds
  // this one.
  if (view_ != nullptr && view_->window() == formWindow_.get()) view_->AttachWindow(nullptr);
  // This window was built on the old form widget, so it goes before setCentralWidget deletes that
  // widget.
  formWindow_.reset();

  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("form"));
  auto window = std::make_unique<TemplateWindow>(*widget, *dialogTemplate, [this](int id) {
    // view_ is read at click time and is still null while the first form is being built.
    if (view_ == nullptr) return;
    RunCommand(windows_, [&] { view_->OnCommand(id); });
    AfterCommand();
  });
  widget->setFixedSize(window->clientSize());
  // Replacing the central widget deletes the previous form.
  mainWindow_.setCentralWidget(widget);
  formWidget_ = widget;
  formWindow_ = std::move(window);
  view_ = &view;
  view.AttachWindow(formWindow_.get());
  mainWindow_.adjustSize();
  return true;
}

bool QtFrameHost::IsEnabled(int commandId) const { return IsCommandEnabled(targets_, commandId); }

void QtFrameHost::UpdateCommandStates() {
  // After every command, most states stay as they were; an action told its own state again
  // still tells every widget that shows it.
  for (auto& [commandId, action] : actions_) {
    if (!action) continue;
    const bool enabled = IsEnabled(commandId);
    if (action->isEnabled() != enabled) action->setEnabled(enabled);
    if (action->isCheckable()) {
      // A command no target answers for shows no mark. setChecked does not emit triggered, so the
      // refresh sends no command.
      const bool checked = IsCommandChecked(targets_, commandId).value_or(false);
      if (action->isChecked() != checked) action->setChecked(checked);
    }
  }
}

void QtFrameHost::AfterCommand() {
  UpdateCommandStates();
  if (statusLine_) statusLine_->Refresh();
}

bool QtFrameHost::Dispatch(int commandId) {
  const bool handled = DispatchCommand(windows_, targets_, commandId);
  AfterCommand();
  return handled;
}

// A null source builds no status line, but is passed on to one that exists.
void QtFrameHost::SetStatusSource(StatusSource* source) {
  if (source != nullptr && !statusLine_) {
    statusLine_ = std::make_unique<QtStatusLine>(mainWindow_);
    ApplyViewOptions();
  }
  if (statusLine_) statusLine_->SetSource(source);
}

void QtFrameHost::ApplyViewOptions() {
  ApplyNightColours(options_.nightColours());
  if (statusLine_) {
    statusLine_->SetVisible(options_.statusLine());
    statusLine_->SetReminderSeconds(options_.reminderSeconds());
  }
  UpdateCommandStates();
}

QAction* QtFrameHost::action(int commandId) const {
  auto it = actions_.find(commandId);
  return it == actions_.end() ? nullptr : it->second.data();
}

void QtFrameHost::ShowWindow() {
  // Applied before show, so the window first appears with the chosen colours and status line.
  ApplyViewOptions();
  if (statusLine_) statusLine_->FitWindow();
  mainWindow_.show();
}

void QtFrameHost::CloseWindow() { mainWindow_.close(); }

}  // namespace tovikka
