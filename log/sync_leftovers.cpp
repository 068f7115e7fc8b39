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
  for (std::string_view tool : {std::string_view(".syncthing."), std::string_view("~syncthing~")}) {
    constexpr std::string_view kTmp = ".tmp";
    if (name.size() <= tool.size() + kTmp.size() || name.substr(0, tool.size()) != tool ||
        name.substr(name.size() - kTmp.size()) != kTmp) {
      continue;
    }
    if (DeviceOfLogName(name.substr(tool.size(), name.size() - tool.size() - kTmp.size()))) {
      return true;
    }
  }
  return false;
}

bool SyncToolReplacing(const EventStore& store, const char* name) {
  for (const char* tool : {".syncthing.", "~syncthing~"}) {
    if (store.files().FileIdentity(store.dataFolder + tool + name + ".tmp") != 0) return true;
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
