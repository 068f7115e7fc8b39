/*
 * Locks the data folder and reloads a kind whose files no longer carry the stamp this store
 * remembers.
 */
#include "log/store_sync.h"

#include "log/data_files.h"
#include "log/save_journal.h"

namespace tovikka {

DataFolderLock::DataFolderLock(const EventStore& store)
    : lock_(store.files().Lock(DataFilePath(store, kLockFile))) {}

bool RefreshKind(EventStore& store, EventKind kind) {
  RecoverSaveJournal(store);
  const KindFilesState& state = store.FilesState(kind);
  if (state.unsaved) return false;
  // Taken after the recovery, which may itself rewrite the files.
  const std::optional<std::uint64_t> onDisk = KindStamp(store, kind);
  if (!onDisk || onDisk == state.stamp) return false;
  ReloadKind(store, kind);
  return true;
}

}  // namespace tovikka
