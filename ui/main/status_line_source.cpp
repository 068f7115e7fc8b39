#include "ui/main/status_line_source.h"

#include "log/change_path.h"
#include "sys/clock.h"
#include "sys/file_system.h"

namespace tovikka {

StatusReport StatusLineSource::CurrentStatus(int reminderAfterSeconds, bool readFiles) {
  const Timestamp now = CurrentTime();
  const StatusLineTexts texts = ComputeStatusLine(store_, now);
  StatusReport report;
  report.parts = {texts.feed, texts.pee, texts.poop};
  if (readFiles) changedElsewhere_ = ChangedElsewhere();
  if (changedElsewhere_) report.parts.push_back(kChangedElsewhereNote);
  report.reminder = FeedReminderText(store_, now, reminderAfterSeconds);
  report.notifyNow = reminder_.TakeDue(store_, now, reminderAfterSeconds);
  return report;
}

bool StatusLineSource::ChangedElsewhere() const { return ChangedByAnotherProgram(store_); }

std::string StatusLineSource::DataFolderOnHost() const {
  // Before the first load the folder is not chosen yet.
  if (store_.dataFolder.empty()) return std::string();
  return store_.files().HostPath(store_.dataFolder);
}

}  // namespace tovikka
