// PosixFileSystem::OpenAppend: a file opened with O_APPEND, so each write lands at the end of the
// file as it is at that moment, whoever else appended before. Opened under the mount's PathRule
// (sys/regular_file.h) like every other file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sys/posix_file_system.h"
#include "sys/regular_file.h"
#include "sys/reused_block.h"

namespace tovikka {
namespace {

class PosixAppendFile final : public AppendFile, public ReusedBlock<PosixAppendFile> {
 public:
  // With `keeper`, `fd` is a kept descriptor (under `key`): given back instead of closed.
  // The file shares the mapping of its path for its messages, so an open copies no path.
  PosixAppendFile(int fd, bool readOnly, std::shared_ptr<const MappedPath> path,
                  std::shared_ptr<OpenFileCache> keeper, OpenFileCache::Key key)
      : fd_(fd, std::move(keeper), key),
        end_(fd_.KeptEnd()),
        readOnly_(readOnly),
        path_(std::move(path)) {}
  ~PosixAppendFile() override { LetGoOfEnd(); }

  // Where the end is. Where this object knows where the end was (it looked, then appended), it
  // reads the bytes before that end and one more: exactly those bytes back tell that the file
  // still ends there, and they serve the reader's next look at the last line (one call for
  // both). Anything else is answered by lseek: reads and appends never use the descriptor's
  // position (pread, and O_APPEND writes), so moving it there costs nothing else.
  std::uint64_t Size() override {
    window_.size = 0;
    if (EndStillAt()) return *end_;
    end_.reset();
    const off_t end = ::lseek(fd_.fd(), 0, SEEK_END);
    if (end < 0) Fail(FileOperation::kRead);
    end_ = static_cast<std::uint64_t>(end);
    return *end_;
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (end_ && offset + size == *end_) looksAtTail_ = true;
    if (FromWindow(offset, buffer, size)) return size;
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
    window_.size = 0;
    // Where it ends is known only after a look at the end; a failed append knows nothing.
    const std::optional<std::uint64_t> end = std::exchange(end_, std::nullopt);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_.fd(), static_cast<const char*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) Fail(FileOperation::kWrite);
      done += static_cast<std::size_t>(n);
    }
    if (end) end_ = *end + size;
  }

  void Truncate(std::uint64_t size) override {
    if (readOnly_) {
      errno = EBADF;
      Fail(FileOperation::kWrite);
    }
    window_.size = 0;
    end_.reset();
    int result;
    do {
      result = ::ftruncate(fd_.fd(), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) Fail(FileOperation::kWrite);
  }

  // A flush that fails is a write that did not reach the disk. A file held in memory only has
  // no disk to reach, and a power cut takes it whole: fdatasync does nothing for it there.
  void Sync() override {
    if (fd_.InMemoryOnly()) return;
    if (::fdatasync(fd_.fd()) != 0) Fail(FileOperation::kWrite);
  }

  void Close() override {
    LetGoOfEnd();
    if (fd_.Close() != 0) Fail(FileOperation::kClose);
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    throw FileError(operation, path_->devicePath, path_->hostPath, errno != 0 ? errno : EIO);
  }

  // Tells the kept descriptor's next user where the file ends, when this one looked at its last
  // bytes after its size (the own log, before each change): the next look at the size reads
  // those bytes with it. A file only appended to is looked at by lseek, which is cheaper.
  void LetGoOfEnd() {
    if (fd_.kept()) fd_.KeepEnd(looksAtTail_ ? end_ : std::nullopt);
  }

  // Whether the file still ends at end_: a read of the bytes before it and one more gets
  // exactly those bytes. They are kept for one ReadAt.
  bool EndStillAt() {
    if (!end_) return false;
    const std::uint64_t end = *end_;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(end, kWindow));
    ssize_t n;
    do {
      n = ::pread(fd_.fd(), window_.bytes, size + 1, static_cast<off_t>(end - size));
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(size)) return false;
    window_.at = end - size;
    window_.size = size;
    return true;
  }

  // Serves a read that lies within the bytes EndStillAt just read, once.
  bool FromWindow(std::uint64_t offset, void* buffer, std::size_t size) {
    const std::size_t held = std::exchange(window_.size, 0);
    if (held == 0 || offset < window_.at || offset - window_.at > held ||
        size > held - (offset - window_.at)) {
      return false;
    }
    std::memcpy(buffer, window_.bytes + (offset - window_.at), size);
    return true;
  }

  // A line is a few dozen bytes: the look at the last one reads it with its newline.
  static constexpr std::size_t kWindow = 256;
  struct Window {
    std::uint64_t at = 0;
    std::size_t size = 0;  // 0: none
    char bytes[kWindow + 1];
  };

  Descriptor fd_;
  // Where the file ended at this object's last look, plus its appends since; unknown after a
  // failed append or a cut. Only a hint: EndStillAt looks before it is believed (under the
  // lock nobody else appends, so it is right there).
  std::optional<std::uint64_t> end_;
  bool looksAtTail_ = false;  // a read of the bytes before end_ followed a look at the size
  Window window_;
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
  const OpenFileCache::Key key = keep ? KeptAppendKeyOf(*path) : OpenFileCache::kNoKey;
  if (keep) {
    // A kept descriptor appends and reads alike.
    const int fd = openFiles_->Take(key, !reading);
    if (fd >= 0)
      return std::make_unique<PosixAppendFile>(fd, reading, std::move(path), openFiles_, key);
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
                                           kept ? openFiles_ : nullptr, key);
}

}  // namespace tovikka
