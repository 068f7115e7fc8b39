// A computer of a two-computer test, in memory: its own files, a program's store loaded on them,
// and its published log, which a test hands to another computer whole, as a sync tool does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "testing/memory_file_system.h"

namespace tovikka {

struct MemoryComputer {
  SharedMemoryFileSystem files;
  EventStore store{files};

  MemoryComputer() {
    store.dataFolder = kFallbackDataFolder;
    LoadStore(store);
  }
  std::uint64_t Device() const { return LogState(store).device; }
  std::string PublishedPath() const {
    return std::string(kFallbackDataFolder) + kPublishedFolder + LogFileName(Device());
  }
  // Puts this computer's published log, whole, into `other`'s events/.
  void SendLogTo(MemoryComputer& other) const {
    other.files.SetContents(PublishedPath(), files.Contents(PublishedPath()));
  }

  // The pee times of a store's list, newest first.
  static std::vector<Timestamp> Pees(const EventStore& s) {
    return std::vector<Timestamp>(s.peeTimes.begin(), s.peeTimes.begin() + s.peeCount);
  }
  std::vector<Timestamp> Pees() const { return Pees(store); }
};

}  // namespace tovikka
