// Benchmarks come in pairs: "NAME/ours" is what the program does, "NAME/floor" the least a
// program could do for the same result (raw file calls, a bare widget). The main of the
// benchmark binary prints one row per NAME: ours, floor and their ratio, measured in one run.
#pragma once

namespace tovikka::bench {

// A temporary folder removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const char* path() const { return path_; }

 private:
  char path_[64];
};

}  // namespace tovikka::bench
