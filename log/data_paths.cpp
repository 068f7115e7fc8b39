#include "log/data_paths.h"

#include <cstring>

#include "log/event_store.h"
#include "log/event_sync.h"

namespace tovikka {

const std::string& DataFolderPaths::Of(const std::string& folder, const char* fileName) {
  if (folder != folder_) {
    // The strings stay where they are, so a path handed out before is still a string.
    inPlace_ = 0;
    more_.clear();
    folder_ = folder;
  }
  // The names are the folder's constants, so the address finds a name at once; the bytes
  // still decide, so that a name at an address that held another one is never mistaken.
  for (std::size_t i = 0; i < inPlace_; ++i) {
    Kept& kept = slots_[i];
    if (kept.key == fileName && std::strcmp(kept.name.c_str(), fileName) == 0) return kept.path;
  }
  return Find(fileName);
}

DataFolderPaths::Kept& DataFolderPaths::Slot(std::size_t i) {
  return i < slots_.size() ? slots_[i] : more_[i - slots_.size()];
}

const std::string& DataFolderPaths::Find(const char* fileName) {
  const std::size_t count = inPlace_ + more_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Kept& kept = Slot(i);
    if (std::strcmp(kept.name.c_str(), fileName) == 0) {
      kept.key = fileName;
      return kept.path;
    }
  }
  if (inPlace_ == slots_.size()) more_.emplace_back();
  Kept& kept = inPlace_ < slots_.size() ? slots_[inPlace_++] : more_.back();
  kept.key = fileName;
  kept.name = fileName;
  kept.path.reserve(folder_.size() + kept.name.size());
  kept.path.assign(folder_).append(kept.name);
  return kept.path;
}

const std::string& KeptDataFilePath(const EventStore& store, const char* fileName) {
  return store.events().paths.Of(store.dataFolder, fileName);
}

}  // namespace tovikka
