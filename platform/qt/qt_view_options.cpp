/*
 * Loads the View menu's choices from the user's settings, changes them on menu commands and
 * reports their check marks. A command that belongs here updates one member, saves all the choices
 * and then runs the callback, which can read the new values through the accessors. Commands of
 * other owners are declined without side effects.
 */
#include "platform/qt/qt_view_options.h"

#include <QSettings>

#include "res/resources.h"

namespace tovikka {
namespace {

// ~/.config/Tovikka/tovikka.conf (under $XDG_CONFIG_HOME when set).
QSettings Settings() {
  // QSettings cannot be copied; returning it as a temporary builds it directly in the caller's
  // variable.
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tovikka"),
                   QStringLiteral("tovikka"));
}

// The choice of `commandId`, or nullptr when it is none of the reminder's.
const FeedReminderChoice* ReminderChoice(int commandId) {
  for (const FeedReminderChoice& choice : FeedReminderChoices()) {
    if (choice.commandId == commandId) return &choice;
  }
  return nullptr;
}

bool IsReminderSetting(int seconds) {
  for (const FeedReminderChoice& choice : FeedReminderChoices()) {
    if (choice.seconds == seconds) return true;
  }
  return false;
}

}  // namespace

QtViewOptions::QtViewOptions(std::function<void()> changed) : changed_(std::move(changed)) {
  const QSettings settings = Settings();
  statusLine_ = settings.value(QLatin1String(kStatusLineKey), true).toBool();
  nightColours_ = settings.value(QLatin1String(kNightColoursKey), false).toBool();
  // A missing key or text that is not a number gives 0, the same as a reminder turned off.
  const int seconds = settings.value(QLatin1String(kFeedReminderKey), 0).toInt();
  // A hand-edited value that the menu does not offer turns the reminder off.
  reminderSeconds_ = IsReminderSetting(seconds) ? seconds : 0;
}

bool QtViewOptions::OnCommand(int commandId) {
  if (commandId == ID_VIEW_STATUS_LINE) {
    statusLine_ = !statusLine_;
  } else if (commandId == ID_VIEW_NIGHT_COLOURS) {
    nightColours_ = !nightColours_;
  } else if (const FeedReminderChoice* choice = ReminderChoice(commandId)) {
    reminderSeconds_ = choice->seconds;
  } else {
    // Returns before saving, so a foreign command neither writes the file nor runs the callback.
    return false;
  }
  Save();
  if (changed_) changed_();
  return true;
}

std::optional<bool> QtViewOptions::IsCommandChecked(int commandId) const {
  if (commandId == ID_VIEW_STATUS_LINE) return statusLine_;
  if (commandId == ID_VIEW_NIGHT_COLOURS) return nightColours_;
  if (const FeedReminderChoice* choice = ReminderChoice(commandId)) {
    // Compares seconds, not command ids, so choosing another interval moves the check mark without
    // further bookkeeping.
    return choice->seconds == reminderSeconds_;
  }
  return std::nullopt;
}

void QtViewOptions::Save() const {
  QSettings settings = Settings();
  // Every key is written whichever choice changed, so a rejected reminder value in the file is
  // replaced at the next save.
  settings.setValue(QLatin1String(kStatusLineKey), statusLine_);
  settings.setValue(QLatin1String(kNightColoursKey), nightColours_);
  settings.setValue(QLatin1String(kFeedReminderKey), reminderSeconds_);
  settings.sync();
}

}  // namespace tovikka
