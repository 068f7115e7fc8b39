// The device paths of the data folder's files that every change names (the lock, the five data
// files, tovikka.view), built once per data folder: a path built anew costs a heap allocation
// or two, and a tap names these files a dozen times.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>

namespace tovikka {

class EventStore;

class DataFolderPaths {
 public:
  // The path of `fileName` in `folder` (folder + file name). The reference stays valid while
  // the folder is the same: a later call with another folder builds the paths anew.
  const std::string& Of(const std::string& folder, const char* fileName);

 private:
  struct Kept {
    const char* key = nullptr;  // where the name was last given
    std::string name;
    std::string path;
  };
  Kept& Slot(std::size_t i);
  const std::string& Find(const char* fileName);

  std::string folder_;
  // The names a change gives (the lock, the five files, tovikka.view, tovikka.device) fit in
  // the slots; any more go to the deque, where a path handed out stays put too.
  std::array<Kept, 10> slots_;
  std::size_t inPlace_ = 0;
  std::deque<Kept> more_;
};

// DataFilePath (log/event_store.h), kept by the store for its data folder. For the change path
// and its readers, which run on one thread.
const std::string& KeptDataFilePath(const EventStore& store, const char* fileName);

}  // namespace tovikka
