// Benchmarks come in pairs: "NAME/ours" is what the program does, "NAME/floor" the least a
// program could do for the same result (raw file calls, a bare widget). The main of the
// benchmark binary prints one row per NAME: ours, floor and their ratio, measured in one run.
#pragma once

namespace tovikka::bench {

// A temporary folder removed with the object, under /tmp (a disk here) or under `parent`
// (/dev/shm: memory, where a flush costs nothing); under /tmp when `parent` has no room for it.
class TempFolder {
 public:
  explicit TempFolder(const char* parent = "/tmp");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const char* path() const { return path_; }

 private:
  char path_[64];
};

}  // namespace tovikka::bench
