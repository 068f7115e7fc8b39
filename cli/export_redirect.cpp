#include "cli/export_redirect.h"

#include <cerrno>
#include <cstdio>

#include "platform/file_error.h"

namespace tovikka {
namespace {

// A stdio stream on a host file; every failure becomes the FileError that the platform's own
// streams throw, so the message names the file and the reason.
class HostTextStream : public TextStream {
 public:
  HostTextStream(std::FILE* file, std::string devicePath, std::string hostPath)
      : file_(file), devicePath_(std::move(devicePath)), hostPath_(std::move(hostPath)) {}
  ~HostTextStream() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  void Write(const char* data, std::size_t size) override {
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) Fail(FileOperation::kWrite);
  }

  void Close() override {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) Fail(FileOperation::kClose);
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    throw FileError(operation, devicePath_, hostPath_, errno != 0 ? errno : EIO);
  }

  std::FILE* file_;
  std::string devicePath_;
  std::string hostPath_;
};

}  // namespace

std::unique_ptr<TextStream> ExportRedirect::OpenText(const std::string& devicePath) {
  if (devicePath != exportDevicePath_) return base_.OpenText(devicePath);
  errno = 0;
  std::FILE* file = std::fopen(hostFile_.c_str(), "w+");
  if (file == nullptr) {
    throw FileError(FileOperation::kOpen, devicePath, hostFile_, errno != 0 ? errno : EIO);
  }
  return std::make_unique<HostTextStream>(file, devicePath, hostFile_);
}

std::string ExportRedirect::HostPath(const std::string& devicePath) const {
  return devicePath == exportDevicePath_ ? hostFile_ : base_.HostPath(devicePath);
}

}  // namespace tovikka
