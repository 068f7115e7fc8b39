// PosixFileSystem::OpenAppend: a file opened with O_APPEND, so each write lands at the end of the
// file as it is at that moment, whoever else appended before. Opened under the mount's PathRule
// (sys/regular_file.h) like every other file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/posix_file_system.h"
#include "sys/regular_file.h"

namespace tovikka {
namespace {

class PosixAppendFile : public AppendFile {
 public:
  PosixAppendFile(int fd, std::string devicePath, std::string hostPath)
      : fd_(fd), devicePath_(std::move(devicePath)), hostPath_(std::move(hostPath)) {}
  ~PosixAppendFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::uint64_t Size() override {
    struct stat status;
    if (::fstat(fd_, &status) != 0) Fail(FileOperation::kRead);
    return static_cast<std::uint64_t>(status.st_size);
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(FileOperation::kRead);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // A regular file takes the whole line in the first call; the loop only finishes a line that
  // a signal or a nearly full disk cut short, and then reports the error of the rest.
  void Append(const void* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) Fail(FileOperation::kWrite);
      done += static_cast<std::size_t>(n);
    }
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(FileOperation::kClose);
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    throw FileError(operation, devicePath_, hostPath_, errno != 0 ? errno : EIO);
  }

  int fd_;
  std::string devicePath_;
  std::string hostPath_;
};

}  // namespace

std::unique_ptr<AppendFile> PosixFileSystem::OpenAppend(const std::string& devicePath,
                                                        FileAccess access) {
  const std::string host = PrepareHostPath(devicePath, FileOperation::kOpen);
  const bool reading = access != FileAccess::kWrite;
  // Like every file of the data folder: never through a link, and only a regular file.
  const OpenedFile file =
      OpenRegularFile(host, reading ? O_RDONLY : O_RDWR | O_APPEND,
                      reading ? WhenMissing::kFail : WhenMissing::kCreate, RuleOf(devicePath));
  if (file.fd < 0 && reading && file.error == ENOENT) return nullptr;
  if (file.fd < 0) ThrowOpenFailure(file, FileOperation::kOpen, devicePath, host);
  return std::make_unique<PosixAppendFile>(file.fd, devicePath, host);
}

}  // namespace tovikka
