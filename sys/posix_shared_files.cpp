// The operations of PosixFileSystem that let two programs share one data folder: the folder's
// advisory lock and the stamps of file contents.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "sys/posix_file_system.h"

namespace tovikka {
namespace {

class FlockLock : public FileLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  // Closing the descriptor lets go of the lock; so does the end of the process, which is why a
  // program killed while holding it never blocks the next one.
  ~FlockLock() override { ::close(fd_); }

 private:
  int fd_;
};

int OpenRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// FNV-1a, 64 bits: a change of any byte changes the stamp.
std::uint64_t HashBytes(std::uint64_t hash, const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::unique_ptr<FileLock> PosixFileSystem::Lock(const std::string& devicePath) {
  std::string host;
  try {
    host = PrepareHostPath(devicePath, FileOperation::kOpen);
  } catch (const FileError&) {
    return nullptr;
  }
  int fd = OpenRetrying(host, O_RDWR | O_CREAT);
  // In a folder that cannot be written, a lock file someone else made can still be locked.
  if (fd < 0) fd = OpenRetrying(host, O_RDONLY);
  if (fd < 0) return nullptr;
  int status;
  do {
    status = ::flock(fd, LOCK_EX);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FlockLock>(fd);
}

std::optional<FileStamp> PosixFileSystem::Stamp(const std::string& devicePath) const {
  // Matches no real content: a file that is there but cannot be read.
  const FileStamp unreadable{true, std::numeric_limits<std::uint64_t>::max(), 0};
  const std::optional<std::string> host = paths().ToHost(devicePath);
  if (!host) return unreadable;
  const int fd = OpenRetrying(*host, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FileStamp{} : unreadable;
  // Only a regular file has a content to stamp; a device in its place (/dev/full) could be
  // read for ever.
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return unreadable;
  }
  FileStamp stamp{true, 0, 0xcbf29ce484222325ULL};
  unsigned char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      stamp = unreadable;
      break;
    }
    if (n == 0) break;
    stamp.size += static_cast<std::uint64_t>(n);
    stamp.hash = HashBytes(stamp.hash, buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return stamp;
}

}  // namespace tovikka
