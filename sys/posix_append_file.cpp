// PosixFileSystem::OpenAppend: a file opened with O_APPEND, so each write lands at the end of the
// file as it is at that moment, whoever else appended before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/posix_file_system.h"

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
  const int flags =
      (access == FileAccess::kRead ? O_RDONLY : O_RDWR | O_APPEND | O_CREAT) | O_CLOEXEC;
  int fd;
  do {
    fd = ::open(host.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && access == FileAccess::kRead && errno == ENOENT) return nullptr;
  if (fd < 0) throw FileError(FileOperation::kOpen, devicePath, host, errno);
  return std::make_unique<PosixAppendFile>(fd, devicePath, host);
}

}  // namespace tovikka
