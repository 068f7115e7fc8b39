/*
 * Recognizes by name alone what a sync tool leaves behind, and deletes it from the data folder and
 * the two log folders. The data folder is checked against a fixed list of file names, the log
 * folders against the pattern of a log's name, so a file that fits neither stays.
 */
#include "log/sync_leftovers.h"

#include <string>

#include "log/archive.h"
#include "log/change_path.h"
#include "log/event_log.h"
#include "log/kinds.h"
#include "log/save_journal.h"
#include "log/view_record.h"
#include "sys/file_system.h"

namespace tovikka {

bool IsLeftoverOfDataFile(std::string_view name) {
  for (const char* file :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile,
        kArchiveFile, kSaveJournalFile, kViewFile, kDeviceFile, kLockFile}) {
    if (IsSyncLeftoverOf(name, file)) return true;
  }
  return false;
}

bool IsLeftoverOfLog(std::string_view name) {
  if (DeviceOfConflictCopy(name)) return true;
  // A temporary file counts only when the name inside it is a log's; other files' temporaries are
  // left alone.
  const std::optional<std::string_view> base = SyncTemporaryBase(name);
  return base && DeviceOfLogName(*base);
}

bool SyncToolReplacing(const EventStore& store, const char* name) {
  for (const std::string& temporary : SyncTemporaryNames(name)) {
    // An identity of 0 means that no such file exists.
    if (store.files().FileIdentity(store.dataFolder + temporary) != 0) return true;
  }
  return false;
}

void RemoveSyncLeftovers(EventStore& store) {
  for (const std::string& name : store.files().ListFolder(store.dataFolder)) {
    if (IsLeftoverOfDataFile(name)) store.files().Delete(store.dataFolder + name);
  }
  for (const char* folder : {kPublishedFolder, kSeenFolder}) {
    const std::string path = store.dataFolder + folder;
    for (const std::string& name : store.files().ListFolder(path)) {
      if (IsLeftoverOfLog(name)) store.files().Delete(path + name);
    }
  }
}

}  // namespace tovikka
