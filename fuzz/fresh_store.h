// A store made anew for each input of a fuzz target, in storage that lives from one input to the
// next. An input then frees every block it allocated (libFuzzer runs an input that leaves more
// blocks allocated than it found a second time, to look for a leak), no input sees what the one
// before left in memory, and the store's arrays of some 88 KB need no allocation per input (the
// sanitizer's quarantine would hand out fresh pages for them each time).
#pragma once

#include <optional>

#include "log/data_files.h"
#include "log/event_store.h"

namespace tovikka {

class FreshStore {
 public:
  FreshStore(std::optional<EventStore>& slot, FileSystem& files) : slot_(slot) {
    slot_.emplace(files);
    slot_->dataFolder = kFallbackDataFolder;
  }
  ~FreshStore() { slot_.reset(); }
  FreshStore(const FreshStore&) = delete;
  FreshStore& operator=(const FreshStore&) = delete;

  EventStore& operator*() const { return *slot_; }

 private:
  std::optional<EventStore>& slot_;
};

}  // namespace tovikka
