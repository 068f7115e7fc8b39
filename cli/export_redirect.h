// Lets `tovikka-cli export KIND FILE` write the text export into a file the user named, and any
// export of tovikka-cli replace its file only once it is complete.
//
// The export writer names its own device path; this file system hands that one text stream to
// the host path FILE, exactly as given (or, without FILE, to the export file's own path), as a
// stream that replaces the file when it is closed and leaves it as it was when the export fails
// (OpenReplacingTextStream), and passes every other request to the data folder's file system.
// Nothing else can reach FILE, and FILE is never read, created as a folder or deleted.
#pragma once

#include <optional>
#include <string>

#include "sys/posix_file_system.h"

namespace tovikka {

class ExportRedirect : public FileSystem {
 public:
  // `exportDevicePath` is the device path the export writer opens; `hostFile` receives it
  // (without one, the file that `base` gives that path).
  ExportRedirect(PosixFileSystem& base, std::string exportDevicePath,
                 std::optional<std::string> hostFile)
      : base_(base),
        exportDevicePath_(std::move(exportDevicePath)),
        hostFile_(std::move(hostFile)) {}

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath,
                                         FileAccess access) override {
    return base_.OpenBinary(devicePath, access);
  }
  // Opens the stream that replaces `hostFile` for the export's device path; throws FileError
  // naming `hostFile` when it cannot be opened.
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath,
                                         FileAccess access) override {
    return base_.OpenAppend(devicePath, access);
  }
  bool Delete(const std::string& devicePath) override { return base_.Delete(devicePath); }
  void MakeFolder(const std::string& devicePath) override { base_.MakeFolder(devicePath); }
  void SyncFolder(const std::string& devicePath) override { base_.SyncFolder(devicePath); }
  std::string BootId() const override { return base_.BootId(); }
  std::vector<std::string> ListFolder(const std::string& devicePath) override {
    return base_.ListFolder(devicePath);
  }
  std::string FolderIdentity(const std::string& devicePath) const override {
    return base_.FolderIdentity(devicePath);
  }
  std::uint64_t FileIdentity(const std::string& devicePath) const override {
    return base_.FileIdentity(devicePath);
  }
  std::string HostPath(const std::string& devicePath) const override;
  std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) override {
    return base_.Lock(devicePath, mode);
  }
  bool Shared() const override { return base_.Shared(); }

 private:
  PosixFileSystem& base_;
  std::string exportDevicePath_;
  std::optional<std::string> hostFile_;
};

}  // namespace tovikka
