#include "ui/main/status_line_source.h"

#include "log/change_path.h"
#include "log/event_sync.h"
#include "log/sync_ignore.h"
#include "sys/clock.h"
#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {

StatusReport StatusLineSource::CurrentStatus(int reminderAfterSeconds, bool readFiles) {
  const Timestamp now = CurrentTime();
  const bool saved = readFiles && TakeInArrived();
  const StatusLineTexts texts = ComputeStatusLine(store_, now);
  StatusReport report;
  report.parts = {texts.feed, texts.pee, texts.poop};
  // A save of what arrived leaves the files as memory shows them.
  if (readFiles) changedElsewhere_ = !saved && ChangedElsewhere();
  const std::string& arrived = LogState(store_).arrivedFrom;
  if (!arrived.empty()) {
    report.parts.push_back(ChangedOnNote(arrived));
  } else if (changedElsewhere_) {
    report.parts.push_back(kChangedElsewhereNote);
  }
  // Said once: until Ctrl+N or the next start.
  if (LogState(store_).shareOnlyEventsNotice) report.parts.push_back(kShareOnlyEventsNote);
  if (readFiles) {
    clocks_.clear();
    // A save of what arrived took every line of the logs into the view: it alone tells.
    for (const auto& [host, ahead] :
         ClocksAhead(store_, std::int64_t{now} * 1000, kClockSlackMs, saved)) {
      clocks_.push_back(ClocksDifferNote(host, ahead));
    }
  }
  report.parts.insert(report.parts.end(), clocks_.begin(), clocks_.end());
  report.reminder = FeedReminderText(store_, now, reminderAfterSeconds);
  report.notifyNow = reminder_.TakeDue(store_, now, reminderAfterSeconds);
  return report;
}

bool StatusLineSource::TakeInArrived() {
  if (store_.dataFolder.empty() || ArrivedFrom(store_).empty()) return false;
  try {
    SaveArrivedThroughChangePath(store_);
  } catch (const FileError&) {
    return false;  // the folder is busy or cannot be written now: the next refresh tries again
  }
  return true;
}

bool StatusLineSource::ChangedElsewhere() const { return ChangedByAnotherProgram(store_); }

std::string StatusLineSource::DataFolderOnHost() const {
  // Before the first load the folder is not chosen yet.
  if (store_.dataFolder.empty()) return std::string();
  return store_.files().HostPath(store_.dataFolder);
}

}  // namespace tovikka
