#include "ui/main/status_line_source.h"

#include <algorithm>

#include "log/data_files.h"
#include "log/kind_list.h"
#include "sys/clock.h"
#include "sys/file_error.h"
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

// Whether a kind's files hold what this program neither read nor wrote: another program changed
// them. Only shared files can change so. A kind without a base (its load failed) or with a save
// of its own under way is left to its next change, which merges it.
bool StatusLineSource::ChangedElsewhere() const {
  if (store_.dataFolder.empty() || !store_.files().Shared()) return false;
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    const KindSync& sync = store_.Sync(kind);
    if (sync.unsaved || (!sync.base && !sync.baseIsMemory)) continue;
    KindList disk;
    try {
      disk = ReadKindFresh(store_, kind);
    } catch (const FileError&) {
      // A file that cannot be read tells nothing about other programs; the next change meets
      // the same error and reports it.
      continue;
    }
    const auto same = [](const StoredEntry& a, const StoredEntry& b) { return a.SameValue(b); };
    const bool unchanged = sync.baseIsMemory ? SameAsMemory(disk, store_, kind)
                                             : std::equal(sync.base->begin(), sync.base->end(),
                                                          disk.begin(), disk.end(), same);
    if (!unchanged) return true;
  }
  return false;
}

std::string StatusLineSource::DataFolderOnHost() const {
  // Before the first load the folder is not chosen yet.
  if (store_.dataFolder.empty()) return std::string();
  return store_.files().HostPath(store_.dataFolder);
}

}  // namespace tovikka
