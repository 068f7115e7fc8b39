// PosixFileSystem::OpenAppend: a file opened with O_APPEND, so each write lands at the end of the
// file as it is at that moment, whoever else appended before. Opened under the mount's PathRule
// (sys/regular_file.h) like every other file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "sys/posix_file_system.h"
#include "sys/regular_file.h"

namespace tovikka {
namespace {

class PosixAppendFile : public AppendFile {
 public:
  // With `keeper`, `fd` is a kept descriptor (under `key`): given back instead of closed.
  // The file shares the mapping of its path for its messages, so an open copies no path.
  PosixAppendFile(int fd, bool readOnly, std::shared_ptr<const MappedPath> path,
                  std::shared_ptr<OpenFileCache> keeper, std::string key)
      : fd_(fd, std::move(keeper), std::move(key)), readOnly_(readOnly), path_(std::move(path)) {}

  // Where the end is: reads and appends never use the descriptor's position (pread, and
  // O_APPEND writes), so moving it there costs nothing else.
  std::uint64_t Size() override {
    const off_t end = ::lseek(fd_.fd(), 0, SEEK_END);
    if (end < 0) Fail(FileOperation::kRead);
    return static_cast<std::uint64_t>(end);
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_.fd(), static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(FileOperation::kRead);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // SEEK_DATA and SEEK_HOLE find the holes; a file system without them reports no hole, and
  // any failure counts as data (it is read as it is).
  std::uint64_t DataEndBefore(std::uint64_t offset) override {
    if (offset == 0) return 0;
    const int fd = fd_.fd();
    const off_t last = static_cast<off_t>(offset - 1);
    const off_t data = ::lseek(fd, last, SEEK_DATA);
    if (data == last || (data < 0 && errno != ENXIO)) return offset;
    // The byte before `offset` lies in a hole: look back ever further for data, then walk
    // forward over the stretches found to the end of the last one before the hole.
    for (std::uint64_t reach = std::uint64_t{1} << 20;;
         reach = reach > offset / 16 ? offset : reach * 16) {
      const std::uint64_t from = offset > reach ? offset - reach : 0;
      off_t at = ::lseek(fd, static_cast<off_t>(from), SEEK_DATA);
      if (at < 0 && errno != ENXIO) return offset;
      if (at >= 0 && at < last) {
        std::uint64_t dataEnd = static_cast<std::uint64_t>(at);
        while (at >= 0 && at < last) {
          const off_t hole = ::lseek(fd, at, SEEK_HOLE);
          if (hole < 0) return offset;
          dataEnd = std::min(static_cast<std::uint64_t>(hole), offset);
          at = ::lseek(fd, hole, SEEK_DATA);
        }
        return dataEnd;
      }
      if (from == 0) return 0;
    }
  }

  // A regular file takes the whole line in the first call; the loop only finishes a line that
  // a signal or a nearly full disk cut short, and then reports the error of the rest.
  void Append(const void* data, std::size_t size) override {
    // A reader may have been lent the kept appending descriptor; it appends nothing all the same.
    if (readOnly_) {
      errno = EBADF;
      Fail(FileOperation::kWrite);
    }
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_.fd(), static_cast<const char*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) Fail(FileOperation::kWrite);
      done += static_cast<std::size_t>(n);
    }
  }

  void Truncate(std::uint64_t size) override {
    if (readOnly_) {
      errno = EBADF;
      Fail(FileOperation::kWrite);
    }
    int result;
    do {
      result = ::ftruncate(fd_.fd(), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) Fail(FileOperation::kWrite);
  }

  // A flush that fails is a write that did not reach the disk.
  void Sync() override {
    if (::fdatasync(fd_.fd()) != 0) Fail(FileOperation::kWrite);
  }

  void Close() override {
    if (fd_.Close() != 0) Fail(FileOperation::kClose);
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    throw FileError(operation, path_->devicePath, path_->hostPath, errno != 0 ? errno : EIO);
  }

  Descriptor fd_;
  bool readOnly_;
  std::shared_ptr<const MappedPath> path_;
};

}  // namespace

std::string PosixFileSystem::AppendKey(const std::string& hostPath) {
  // Its descriptor appends (O_APPEND): kept apart from one that a BinaryFile would take.
  return hostPath + "\n(append)";
}

std::unique_ptr<AppendFile> PosixFileSystem::OpenAppend(const std::string& devicePath,
                                                        FileAccess access) {
  const bool reading = access != FileAccess::kWrite;
  std::shared_ptr<const MappedPath> path = MapOrThrow(devicePath, FileOperation::kOpen);
  const std::string& host = path->hostPath;
  const bool keep = KeepsOpen(*path);
  std::string key = AppendKey(host);
  if (keep) {
    // A kept descriptor appends and reads alike.
    const int fd = openFiles_->Take(key, !reading);
    if (fd >= 0) {
      return std::make_unique<PosixAppendFile>(fd, reading, std::move(path), openFiles_,
                                               std::move(key));
    }
  }
  MakeReady(*path);
  // Like every file of the data folder: never through a link, and only a regular file.
  const OpenedFile file =
      OpenRegularFile(host, reading ? O_RDONLY : O_RDWR | O_APPEND,
                      reading ? WhenMissing::kFail : WhenMissing::kCreate, path->rule);
  if (file.fd < 0 && reading && file.error == ENOENT) return nullptr;
  if (file.fd < 0) ThrowOpenFailure(file, FileOperation::kOpen, devicePath, host);
  // Only an appending descriptor is kept: a reader's would not serve the next record.
  const bool kept = keep && !reading && openFiles_->Keep(key, file.fd, true);
  return std::make_unique<PosixAppendFile>(file.fd, reading, std::move(path),
                                           kept ? openFiles_ : nullptr, std::move(key));
}

}  // namespace tovikka
