// A file system that hands every request to another one. A wrapper (the export's redirect, the
// tests' fault, kill and crash file systems) derives from it and overrides only the requests it
// changes, so a request added to FileSystem reaches the files through every wrapper at once.
// WatchFolder alone is not passed on: without a watch the program behind a wrapper looks at the
// folder itself, so it sees the folder as the wrapper shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sys/file_system.h"

namespace tovikka {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& base) : base_(base) {}

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath,
                                         FileAccess access) override {
    return base_.OpenBinary(devicePath, access);
  }
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override {
    return base_.OpenText(devicePath);
  }
  std::unique_ptr<TextStream> OpenReplacing(const std::string& devicePath) override {
    return base_.OpenReplacing(devicePath);
  }
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath,
                                         FileAccess access) override {
    return base_.OpenAppend(devicePath, access);
  }
  bool Delete(const std::string& devicePath) override { return base_.Delete(devicePath); }
  void MakeFolder(const std::string& devicePath) override { base_.MakeFolder(devicePath); }
  std::vector<std::string> ListFolder(const std::string& devicePath) override {
    return base_.ListFolder(devicePath);
  }
  std::string FolderIdentity(const std::string& devicePath) const override {
    return base_.FolderIdentity(devicePath);
  }
  std::uint64_t FileIdentity(const std::string& devicePath) const override {
    return base_.FileIdentity(devicePath);
  }
  // A wrapper that answers FileIdentity itself answers this too (0, or its own number).
  std::uint64_t NamesEpoch(const std::string& devicePath) const override {
    return base_.NamesEpoch(devicePath);
  }
  std::string HostPath(const std::string& devicePath) const override {
    return base_.HostPath(devicePath);
  }
  std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) override {
    return base_.Lock(devicePath, mode);
  }
  void SyncFolder(const std::string& devicePath) override { base_.SyncFolder(devicePath); }
  const std::string& BootId() const override { return base_.BootId(); }
  bool Shared() const override { return base_.Shared(); }

 protected:
  FileSystem& base_;
};

}  // namespace tovikka
