#include "platform/qt/qt_status_line.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>

namespace tovikka {

QtStatusLine::QtStatusLine(QMainWindow& window) : bar_(new QStatusBar(&window)), notifier_(*bar_) {
  bar_->setObjectName(QStringLiteral("statusLine"));
  bar_->setSizeGripEnabled(false);
  window.setStatusBar(bar_);
  // The parts stand in rows under the form, so the window keeps the form's width: the feed on
  // the first row, pee and poop on the second, each note on a row of its own.
  lines_ = new QWidget(bar_);
  lines_->setObjectName(QStringLiteral("statusLines"));
  grid_ = new QGridLayout(lines_);
  grid_->setContentsMargins(2, 0, 2, 0);
  grid_->setHorizontalSpacing(12);
  grid_->setVerticalSpacing(0);
  bar_->addWidget(lines_, 1);
  timer_.setInterval(kStatusLineRefreshMs);
  QObject::connect(&timer_, &QTimer::timeout, bar_, [this] { RefreshAll(); });
  timer_.start();
  settle_.setSingleShot(true);
  settle_.setInterval(100);
  QObject::connect(&settle_, &QTimer::timeout, bar_, [this] { RefreshAll(); });
  const auto changed = [this] { settle_.start(); };
  QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, bar_, changed);
  QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, bar_, changed);
}

QtStatusLine::~QtStatusLine() { *alive_ = false; }

void QtStatusLine::SetSource(StatusSource* source) {
  source_ = source;
  if (source_ == nullptr) {
    ShowParts({});
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watchedFolder_.clear();
    return;
  }
  Refresh();
}

void QtStatusLine::SetVisible(bool visible) {
  if (!bar_ || bar_->isHidden() != visible) return;
  bar_->setVisible(visible);
  FitWindow();
}

void QtStatusLine::SetReminderSeconds(int seconds) {
  // A reminder already standing on the line stays while it is due under the new setting.
  reminderSeconds_ = seconds;
  Refresh();
}

std::vector<QLabel*> QtStatusLine::labels() const {
  std::vector<QLabel*> shown;
  for (const QPointer<QLabel>& label : labels_) {
    if (label && !label->isHidden()) shown.push_back(label);
  }
  return shown;
}

void QtStatusLine::ShowParts(const std::vector<QString>& texts) {
  if (!bar_) return;
  while (labels_.size() < texts.size()) {
    const int index = static_cast<int>(labels_.size());
    auto* label = new QLabel(lines_);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("statusPart%1").arg(index));
    // A new text never resizes the window: the rows take the form's width as it is.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (index == 1 || index == 2) {
      grid_->addWidget(label, 1, index - 1);
    } else {
      label->setWordWrap(index > 2);
      grid_->addWidget(label, index == 0 ? 0 : index - 1, 0, 1, 2);
    }
    labels_.push_back(label);
  }
  bool rowsChanged = false;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    QLabel* label = labels_[i];
    if (label == nullptr) continue;
    const QString text = i < texts.size() ? texts[i] : QString();
    // What stays the same is not set again: the line is refreshed at every tap.
    if (label->text() != text) label->setText(text);
    if (label->accessibleName() != text) label->setAccessibleName(text);
    if (label->isHidden() != text.isEmpty()) {
      rowsChanged = true;
      label->setVisible(!text.isEmpty());
    }
  }
  if (rowsChanged) FitWindow();
}

// A note's row makes the window taller; the form above keeps its size, and a long note wraps
// within its width. The main window's layout does not ask a wrapped row for its height, so the
// rows' height at the form's width is given to it.
void QtStatusLine::FitWindow() {
  auto* window = qobject_cast<QMainWindow*>(bar_ ? bar_->window() : nullptr);
  if (window == nullptr) return;
  const QWidget* form = window->centralWidget();
  const int width = form != nullptr ? form->width() : window->width();
  // Without a wrapping row the layout has no height for a width.
  // Sizes are known once the style has polished the rows.
  bar_->ensurePolished();
  for (QLabel* label : labels()) label->ensurePolished();
  lines_->setFixedHeight(grid_->hasHeightForWidth() ? grid_->totalHeightForWidth(width)
                                                    : grid_->totalSizeHint().height());
  // The bar lays itself out lazily; it is asked now, so the window's size is right before it is
  // shown and never changes under a shown window by itself.
  if (QLayout* layout = bar_->layout()) layout->activate();
  window->adjustSize();
  if (QLayout* layout = window->layout()) layout->activate();
}

void QtStatusLine::Refresh() {
  Show(false);
  if (source_ != nullptr) settle_.start();
}

void QtStatusLine::RefreshAll() { Show(true); }

void QtStatusLine::Show(bool readFiles) {
  if (source_ == nullptr) return;
  // A dialog open is a command under way (the breast dialog holds a measured end of feed in
  // memory only); its end refreshes the line again.
  if (QApplication::activeModalWidget() != nullptr) readFiles = false;
  refreshing_ = true;
  if (readFiles) WatchDataFolder();
  const StatusReport report = source_->CurrentStatus(reminderSeconds_, readFiles);
  if (report.notifyNow) SendReminder(QString::fromStdString(*report.notifyNow));
  if (!report.reminder) reminderOnLine_ = false;
  std::vector<QString> texts;
  for (const std::string& part : report.parts) texts.push_back(QString::fromStdString(part));
  if (report.reminder && reminderOnLine_) texts.push_back(QString::fromStdString(*report.reminder));
  ShowParts(texts);
  refreshing_ = false;
}

void QtStatusLine::SendReminder(const QString& text) {
  std::weak_ptr<bool> alive = alive_;
  notifier_.Notify(text, [this, alive](bool taken) {
    if (alive.expired()) return;
    const bool onLine = !taken;
    if (onLine == reminderOnLine_) return;
    reminderOnLine_ = onLine;
    // Without a bus the answer comes at once, inside the refresh that sent it.
    if (!refreshing_) Refresh();
  });
}

// The folder catches files that appear and vanish (a save's journal); the files themselves
// catch rewrites in place, which change no folder entry.
void QtStatusLine::WatchDataFolder() {
  const QString folder = QDir::cleanPath(QString::fromStdString(source_->DataFolderOnHost()));
  if (folder != watchedFolder_) {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watchedFolder_.clear();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    watcher_.addPath(folder);
    watchedFolder_ = folder;
  }
  if (watchedFolder_.isEmpty()) return;
  const QStringList watched = watcher_.files();
  for (const QFileInfo& file :
       QDir(watchedFolder_)
           .entryInfoList({QStringLiteral("*.rvk")}, QDir::Files | QDir::NoSymLinks)) {
    if (!watched.contains(file.filePath())) watcher_.addPath(file.filePath());
  }
  // Other computers' events arrive in events/: a sync tool renames a log into place (a folder
  // change), or a log grows (a change of the file).
  const QString events = watchedFolder_ + QStringLiteral("/events");
  if (!QFileInfo(events).isDir()) return;
  if (!watcher_.directories().contains(events)) watcher_.addPath(events);
  for (const QFileInfo& file :
       QDir(events).entryInfoList({QStringLiteral("*.tsv")}, QDir::Files | QDir::NoSymLinks)) {
    if (!watched.contains(file.filePath())) watcher_.addPath(file.filePath());
  }
}

}  // namespace tovikka
