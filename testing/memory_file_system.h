// An in-memory FileSystem for tests: files are byte vectors keyed by device path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sys/file_system.h"

namespace tovikka {

class MemoryFileSystem : public FileSystem {
 public:
  using Bytes = std::vector<unsigned char>;

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  // In memory no reader runs while a stream writes, so a replacement is a plain rewrite.
  std::unique_ptr<TextStream> OpenReplacing(const std::string& devicePath) override {
    return OpenText(devicePath);
  }
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath, FileAccess access) override;
  bool Delete(const std::string& devicePath) override;
  // Folders are implied by the paths of their files.
  void MakeFolder(const std::string&) override {}
  // Memory is never cut off: what was written is kept without a flush.
  void SyncFolder(const std::string&) override {}
  const std::string& BootId() const override { return bootId_; }
  // A new boot, as after a power cut.
  void SetBootId(std::string id) { bootId_ = std::move(id); }
  std::vector<std::string> ListFolder(const std::string& devicePath) override;
  std::string FolderIdentity(const std::string&) const override { return "memory"; }
  // A number given to a file when it is first looked at; a deletion or ReplaceContents gives
  // it a new one, a write in place (SetContents too) keeps it.
  std::uint64_t FileIdentity(const std::string& devicePath) const override;
  std::string HostPath(const std::string& devicePath) const override;
  // No other program sees these files: nothing to lock against, nothing that could change them.
  std::unique_ptr<FileLock> Lock(const std::string&, LockMode) override { return nullptr; }
  bool Shared() const override { return false; }

  bool Exists(const std::string& devicePath) const { return files_.count(devicePath) != 0; }
  // The bytes of a file; empty when it does not exist.
  Bytes Contents(const std::string& devicePath) const;
  void SetContents(const std::string& devicePath, Bytes bytes) {
    files_[devicePath] = std::move(bytes);
  }
  // Another program's new file renamed over `devicePath`: other bytes under a new identity.
  void ReplaceContents(const std::string& devicePath, Bytes bytes);
  const std::map<std::string, Bytes>& files() const { return files_; }

 private:
  std::map<std::string, Bytes> files_;
  mutable std::map<std::string, std::uint64_t> identities_;
  mutable std::uint64_t lastIdentity_ = 0;
  std::string bootId_ = "memory";
};

// A MemoryFileSystem whose files count as shared (FileSystem::Shared), so that the store keeps
// its event log on it and goes the whole change path as on the real files, with no disk (the
// fuzz targets, the event log's tests). It has no lock: one program uses it at a time.
class SharedMemoryFileSystem : public MemoryFileSystem {
 public:
  bool Shared() const override { return true; }
};

}  // namespace tovikka
