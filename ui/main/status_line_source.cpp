#include "ui/main/status_line_source.h"

#include "log/save_journal.h"
#include "sys/clock.h"
#include "sys/file_system.h"

namespace tovikka {

StatusReport StatusLineSource::CurrentStatus(int reminderAfterSeconds) {
  const Timestamp now = CurrentTime();
  const StatusLineTexts texts = ComputeStatusLine(store_, now);
  StatusReport report;
  report.parts = {texts.feed, texts.pee, texts.poop};
  if (ChangedElsewhere()) report.parts.push_back(kChangedElsewhereNote);
  report.reminder = FeedReminderText(store_, now, reminderAfterSeconds);
  report.notifyNow = reminder_.TakeDue(store_, now, reminderAfterSeconds);
  return report;
}

// A kind's files differ from what this program last read or wrote, unless its own save is still
// incomplete (then memory holds the newer list).
bool StatusLineSource::ChangedElsewhere() const {
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    const KindFilesState& state = store_.filesState[static_cast<int>(kind)];
    if (state.unsaved || !state.stamp) continue;
    const std::optional<std::uint64_t> onDisk = KindStamp(store_, kind);
    if (onDisk && onDisk != state.stamp) return true;
  }
  return false;
}

std::string StatusLineSource::DataFolderOnHost() const {
  // Before the first load the folder is not chosen yet.
  if (store_.dataFolder.empty()) return std::string();
  return store_.files().HostPath(store_.dataFolder);
}

}  // namespace tovikka
