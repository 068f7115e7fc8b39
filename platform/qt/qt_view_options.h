// The View menu's choices that belong to the window rather than to the data: the status line,
// night colours and the feed reminder. They are kept with QSettings, in
// ~/.config/Tovikka/tovikka.conf, and each menu entry shows its check mark from here.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/frame_host.h"

namespace tovikka {

class QtViewOptions : public CommandTarget {
 public:
  // `changed` runs after a choice changed, to apply it.
  explicit QtViewOptions(std::function<void()> changed);

  bool statusLine() const { return statusLine_; }
  bool nightColours() const { return nightColours_; }
  int reminderSeconds() const { return reminderSeconds_; }

  bool OnCommand(int commandId) override;
  std::optional<bool> IsCommandChecked(int commandId) const override;

 private:
  void Save() const;

  std::function<void()> changed_;
  bool statusLine_ = true;
  bool nightColours_ = false;
  int reminderSeconds_ = 0;
};

// The settings file's keys.
inline constexpr const char* kStatusLineKey = "view/statusLine";
inline constexpr const char* kNightColoursKey = "view/nightColours";
inline constexpr const char* kFeedReminderKey = "view/feedReminderSeconds";

}  // namespace tovikka
