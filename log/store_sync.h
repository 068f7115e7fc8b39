// Sharing one data folder between programs: the window program and tovikka-cli may work on the
// same files at the same time.
//
// Each program holds the folder's advisory lock (DataFolderLock) around every load-change-save,
// so their steps never interleave. A long-running program (the window) also keeps, per kind,
// the stamp of the files as it last read or wrote them (EventStore::filesState); before it
// changes a kind it calls RefreshKind, which reloads the kind when someone else changed its
// files since. Without that, its next save would write its older list over the other's record.
//
// On a file system that cannot lock or stamp (the in-memory one of the tests), both are no-ops.
#pragma once

#include <memory>

#include "log/event_store.h"
#include "sys/file_system.h"

namespace tovikka {

// The lock file, beside the data files. It holds no data.
inline constexpr const char* kLockFile = "tovikka.lock";

// Holds the lock of the store's data folder while it lives; waits for another holder. Where no
// lock can be had (no such folder) it holds nothing, and the file operations that follow report
// the folder's ordinary error.
class DataFolderLock {
 public:
  explicit DataFolderLock(const EventStore& store);
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  bool held() const { return lock_ != nullptr; }

 private:
  std::unique_ptr<FileLock> lock_;
};

// Under the lock, before changing `kind`: completes a save that another program left half done
// (the save journal), then reloads the kind when its files differ from what this store last read
// or wrote. A kind whose last save did not complete is not reloaded: its memory wins, and the
// next save writes it completely. Returns true when it reloaded; the reloaded entries get new
// entry ids, so an undo kept from before no longer matches them. Throws FileError when a read
// fails.
bool RefreshKind(EventStore& store, EventKind kind);

}  // namespace tovikka
