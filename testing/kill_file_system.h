// A FileSystem for tests that ends the process at a chosen file step, as SIGKILL would: nothing
// is flushed and no destructor runs; a write or an append at that step first writes the front
// half of its bytes, like a write cut by the kill. Run what it wraps in a child process.
//
//   KillFileSystem files(posix);
//   files.exitAt = files.steps + 12;  // the 12th step from now
//   ChangeKind(store, kind, change);  // the child ends there with _exit(0)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sys/file_system_wrapper.h"

namespace tovikka {

class KillFileSystem : public FileSystemWrapper {
 public:
  explicit KillFileSystem(FileSystem& base) : FileSystemWrapper(base) {}
  int exitAt = 0;  // the step, counted with `steps`, at which the process ends; 0: never
  int steps = 0;   // opens, writes, appends, truncations, closes, deletions and folders made

  // Counts a step; true when it is a write to be torn first.
  bool Step(bool write);

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& path, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path, FileAccess access) override;
  bool Delete(const std::string& path) override {
    Step(false);
    return base_.Delete(path);
  }
  void MakeFolder(const std::string& path) override {
    Step(false);
    base_.MakeFolder(path);
  }
  std::unique_ptr<TextStream> OpenReplacing(const std::string& path) override;
  void SyncFolder(const std::string& path) override {
    Step(false);
    base_.SyncFolder(path);
  }

 private:
};

}  // namespace tovikka
