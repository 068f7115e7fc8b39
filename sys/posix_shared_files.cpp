// The operations of PosixFileSystem that let two programs share one data folder: the folder's
// advisory lock and the stamps of file contents.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sys/posix_file_system.h"
#include "sys/regular_file.h"
#include "sys/reused_block.h"

namespace tovikka {

// The lock file's descriptor, kept open between locks (sys/open_file_cache.h) or not.
class LockFile {
 public:
  LockFile(int fd, OpenFileCache::Key key, std::shared_ptr<OpenFileCache> keeper)
      : fd_(fd, std::move(keeper), key) {}
  LockFile(LockFile&&) noexcept = default;
  // Closing the descriptor lets go of the lock; a kept one lets go of it first (but not in a
  // child that fork made, where the lock is its parent's).
  ~LockFile() {
    if (fd_.OwnedHere()) ::flock(fd_.fd(), LOCK_UN);
  }
  int fd() const { return fd_.fd(); }
  bool kept() const { return fd_.kept(); }

 private:
  Descriptor fd_;
};

namespace {

// The data folder's descriptor, locked, or -1; kept when the open-file cache keeps it between
// locks.
struct LockedFolder {
  int fd = -1;
  bool kept = false;
};

// The end of the process lets go of the lock too, which is why a program killed while holding
// it never blocks the next one.
class FlockLock final : public FileLock, public ReusedBlock<FlockLock> {
 public:
  FlockLock(LockFile file, std::shared_ptr<OpenFileCache> openFiles)
      : file_(std::move(file)), openFiles_(std::move(openFiles)) {
    openFiles_->LockTaken();
  }
  ~FlockLock() override {
    // Its own descriptor: closing it lets go of the folder's lock (in a child that fork made,
    // the parent's copy keeps it). A kept one is unlocked and goes back to the cache.
    if (folder_.fd >= 0 && folder_.kept) {
      openFiles_->ReleaseFolder(folder_.fd);
    } else if (folder_.fd >= 0) {
      ::close(folder_.fd);
    }
    openFiles_->LockReleased();
  }
  // Holds the locked descriptor of the data folder too (LockFolderOf).
  void HoldFolder(LockedFolder folder) { folder_ = folder; }

 private:
  LockFile file_;
  std::shared_ptr<OpenFileCache> openFiles_;
  LockedFolder folder_;
};

// Opens the lock file, creating it when missing, or throws FileError (kLock). Never through a
// symbolic link (a dangling one would create its target outside the folder), and only a regular
// file: a lock taken on a FIFO or on a link's target would not be the lock that the other
// programs take, and the open of a FIFO must not wait.
int OpenLockFile(const std::string& devicePath, const std::string& host, PathRule rule) {
  OpenedFile file = OpenRegularFile(host, O_RDWR, WhenMissing::kCreate, rule);
  // In a folder that cannot be written, a lock file someone else made can still be locked.
  if (file.fd < 0 && (file.error == EACCES || file.error == EROFS)) {
    const OpenedFile refused = file;
    file = OpenRegularFile(host, O_RDONLY, WhenMissing::kFail, rule);
    // No lock file there: the cause is what refused to make one, not that there is none.
    if (file.fd < 0 && file.error == ENOENT) file = refused;
  }
  if (file.fd < 0) ThrowOpenFailure(file, FileOperation::kLock, devicePath, host);
  return file.fd;
}

// Whether the locked descriptor `fd` is still the lock file at `host`. A lock file that another
// program renamed another file over (a restore, a sync tool) or removed is no lock of the
// programs that open the path now: the lock is taken again on the file that is there.
bool StillTheLockFile(int fd, const std::string& host) {
  struct stat open, named;
  if (::fstat(fd, &open) != 0) return true;  // nothing to compare: the lock stands as taken
  if (::lstat(host.c_str(), &named) != 0) return errno != ENOENT;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

namespace {

// Waits for the lock on `fd`, a bounded time: a program stopped while it holds the lock
// (Ctrl+Z) must not freeze every other one for ever. flock has no timeout, so it is tried again
// every few milliseconds.
//
// With `mayFail`, a lock that cannot be taken for a reason other than another holder gives false
// instead of a FileError.
bool WaitForLock(int fd, LockMode mode, const std::string& devicePath, const std::string& host,
                 bool mayFail = false) {
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  // A lock that is free is taken at once: the clock is read only once it has to be waited for.
  if (::flock(fd, operation) == 0) return true;
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  auto stopTelling = [&] {
    if (told && CurrentLockWaitNotice()) CurrentLockWaitNotice()(false);
  };
  for (;;) {
    if (::flock(fd, operation) == 0) break;
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      stopTelling();
      if (mayFail) return false;
      throw FileError(FileOperation::kLock, devicePath, host, error);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= kLockWaitLimit) {
      stopTelling();
      throw FileError(FileOperation::kLock, devicePath, host, EWOULDBLOCK,
                      "the data folder is in use by another program");
    }
    if (!told && waited >= kLockWaitNoticeAfter) {
      told = true;
      if (CurrentLockWaitNotice()) CurrentLockWaitNotice()(true);
    }
    ::usleep(5'000);
  }
  stopTelling();
  return true;
}

// The data folder's own descriptor, locked like the lock file, or -1 where a folder cannot be
// locked (a network file system that locks only files open for writing): the lock file alone
// stands there. A file renamed over the lock file while a program holds it lets the next
// program lock the new file, but never the folder, which no rename of a file in it replaces.
//
// While the open-file cache watches the folder, its descriptor is kept from one lock to the next.
LockedFolder LockFolderOf(const std::string& host, LockMode mode, const std::string& devicePath,
                          OpenFileCache& openFiles) {
  const std::size_t slash = host.rfind('/');
  LockedFolder locked;
  if (slash != std::string::npos) {
    locked.fd = openFiles.TakeFolder(std::string_view(host).substr(0, slash));
  }
  locked.kept = locked.fd >= 0;
  if (!locked.kept) {
    const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    locked.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (locked.fd < 0) return LockedFolder();
  auto letGo = [&] {
    if (locked.kept) {
      openFiles.ReleaseFolder(locked.fd);
    } else {
      ::close(locked.fd);
    }
  };
  try {
    if (WaitForLock(locked.fd, mode, devicePath, host, true)) return locked;
  } catch (const FileError&) {
    letGo();
    throw;
  }
  letGo();
  return LockedFolder();
}

}  // namespace

std::unique_ptr<FileLock> PosixFileSystem::Lock(const std::string& devicePath, LockMode mode) {
  // Nothing below maps another path (the wait's notice sets a cursor or prints a line), so the
  // mapping looked at stays (MappedPaths::Look).
  const MappedPath& path = LookOrThrow(devicePath, FileOperation::kLock);
  const std::string& host = path.hostPath;
  openFiles_->WatchOnly(std::string_view(host).substr(0, host.rfind('/')));
  std::optional<std::chrono::steady_clock::time_point> start;  // of the first retry
  const OpenFileCache::Key key = KeptKeyOf(path);
  for (;;) {
    LockFile file = OpenLock(devicePath, path);
    const int fd = file.fd();
    const bool kept = file.kept();
    WaitForLock(fd, mode, devicePath, host);
    auto lock = std::make_unique<FlockLock>(std::move(file), openFiles_);
    // The descriptor is looked at once it is locked, when no program of ours can replace the
    // lock file any more: one that another program removed or replaced since it was opened is
    // no lock of theirs, and the lock is taken again on the file that is there now (made again
    // when it was removed).
    if (kept
            ? openFiles_->StillGood(key, fd) && openFiles_->StillNamedBy(key, fd, &StillTheLockFile)
            : StillTheLockFile(fd, host)) {
      lock->HoldFolder(LockFolderOf(host, mode, devicePath, *openFiles_));
      return lock;
    }
    lock.reset();
    if (kept) openFiles_->Forget(key);
    // A lock file replaced over and over is a folder in use as much as a lock held.
    if (!start) start = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - *start >= kLockWaitLimit) {
      throw FileError(FileOperation::kLock, devicePath, host, EWOULDBLOCK,
                      "the data folder is in use by another program");
    }
  }
}

LockFile PosixFileSystem::OpenLock(const std::string& devicePath, const MappedPath& path) {
  const bool keep = KeepsOpen(path);
  const OpenFileCache::Key key = KeptKeyOf(path);
  if (keep) {
    const int fd = openFiles_->Take(key, false, false);  // looked at once locked
    if (fd >= 0) return LockFile(fd, key, openFiles_);
  }
  MakeReady(path);
  const int fd = OpenLockFile(devicePath, path.hostPath, path.rule);
  const bool kept = keep && openFiles_->Keep(key, fd, false);
  return LockFile(fd, key, kept ? openFiles_ : nullptr);
}

}  // namespace tovikka
