// The status line under the form: a QStatusBar of real QLabels (a screen reader reads each, by
// its text as its accessible name), asked anew from its StatusSource every 30 seconds, after
// every command and when a QFileSystemWatcher sees the data folder change. It also sends the
// feed reminder, and shows it itself when no notification service takes it.
#pragma once

#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <vector>

#include "platform/frame_host.h"
#include "platform/qt/desktop_notifier.h"

namespace tovikka {

inline constexpr int kStatusLineRefreshMs = 30 * 1000;

class QtStatusLine {
 public:
  explicit QtStatusLine(QMainWindow& window);
  ~QtStatusLine();
  QtStatusLine(const QtStatusLine&) = delete;
  QtStatusLine& operator=(const QtStatusLine&) = delete;

  void SetSource(StatusSource* source);
  void SetVisible(bool visible);
  // 0 turns the reminder off.
  void SetReminderSeconds(int seconds);
  // Asks the source again and shows its answer; sends a reminder that fell due. The data files
  // are looked at again shortly after, off the path of the tap (RefreshAll).
  void Refresh();
  // The same, looking at the data folder and its files now.
  void RefreshAll();
  // Sizes the window to the form and the rows of the line.
  void FitWindow();

  QStatusBar* bar() const { return bar_; }
  // The texts shown now, left to right (the reminder last, when the line shows it).
  std::vector<QLabel*> labels() const;
  QFileSystemWatcher& watcher() { return watcher_; }
  QTimer& refreshTimer() { return timer_; }

 private:
  void Show(bool readFiles);
  void ShowParts(const std::vector<QString>& texts);
  void WatchDataFolder();
  void SendReminder(const QString& text);

  QPointer<QStatusBar> bar_;
  QPointer<QWidget> lines_;
  QGridLayout* grid_ = nullptr;
  std::vector<QPointer<QLabel>> labels_;
  QTimer timer_;
  // Changes come in bursts (a save writes several files); one refresh follows each burst.
  QTimer settle_;
  QFileSystemWatcher watcher_;
  QString watchedFolder_;
  DesktopNotifier notifier_;
  StatusSource* source_ = nullptr;
  int reminderSeconds_ = 0;
  // Whether the last reminder found no notification service: the line then shows it while it
  // is due.
  bool reminderOnLine_ = false;
  bool refreshing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovikka
