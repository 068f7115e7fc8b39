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

#include "sys/file_system.h"

namespace tovikka {

class KillFileSystem : public FileSystem {
 public:
  explicit KillFileSystem(FileSystem& base) : base_(base) {}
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
  std::vector<std::string> ListFolder(const std::string& path) override {
    return base_.ListFolder(path);
  }
  std::string FolderIdentity(const std::string& path) const override {
    return base_.FolderIdentity(path);
  }
  std::uint64_t FileIdentity(const std::string& path) const override {
    return base_.FileIdentity(path);
  }
  std::string HostPath(const std::string& path) const override { return base_.HostPath(path); }
  std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode) override {
    return base_.Lock(path, mode);
  }
  std::unique_ptr<TextStream> OpenReplacing(const std::string& path) override;
  void SyncFolder(const std::string& path) override {
    Step(false);
    base_.SyncFolder(path);
  }
  std::string BootId() const override { return base_.BootId(); }
  bool Shared() const override { return base_.Shared(); }

 private:
  FileSystem& base_;
};

}  // namespace tovikka
