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

#include "sys/file_system_wrapper.h"
#include "sys/posix_file_system.h"

namespace tovikka {

class ExportRedirect : public FileSystemWrapper {
 public:
  // `exportDevicePath` is the device path the export writer opens; `hostFile` receives it
  // (without one, the file that `base` gives that path).
  ExportRedirect(PosixFileSystem& base, std::string exportDevicePath,
                 std::optional<std::string> hostFile)
      : FileSystemWrapper(base),
        posix_(base),
        exportDevicePath_(std::move(exportDevicePath)),
        hostFile_(std::move(hostFile)) {}

  // Opens the stream that replaces `hostFile` for the export's device path; throws FileError
  // naming `hostFile` when it cannot be opened.
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  // The data folder's own replacements (a log or the archive rewritten) stay the base's.
  std::unique_ptr<TextStream> OpenReplacing(const std::string& devicePath) override {
    return devicePath == exportDevicePath_ ? OpenText(devicePath) : base_.OpenReplacing(devicePath);
  }
  std::string HostPath(const std::string& devicePath) const override;

 private:
  PosixFileSystem& posix_;
  std::string exportDevicePath_;
  std::optional<std::string> hostFile_;
};

}  // namespace tovikka
