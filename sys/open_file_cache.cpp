#include "sys/open_file_cache.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace tovikka {
namespace {

// Counts the fork(2)s that made this process: a child sees another number than its parent did
// when it kept its descriptors.
std::atomic<unsigned long> processGeneration{1};

unsigned long ProcessGeneration() {
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, [] { processGeneration.fetch_add(1); });
    return true;
  }();
  (void)registered;
  return processGeneration.load(std::memory_order_relaxed);
}

// File systems whose close(2) reports nothing that the writes before it did not.
bool OnLocalFileSystem(int fd) {
#ifdef __linux__
  struct statfs info;
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs (containers)
    case 0x2FC12FC1:  // zfs
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// Whether `fd` still names a regular file that some folder links to.
bool StillLinked(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 0;
}

}  // namespace

OpenFileCache::~OpenFileCache() { CloseAll(); }

void OpenFileCache::CloseAll() {
  for (auto& [path, entry] : entries_) {
    if (!entry.inUse) ::close(entry.fd);
  }
  entries_.clear();
}

void OpenFileCache::DropInheritedDescriptors() {
  const unsigned long generation = ProcessGeneration();
  if (generation == generation_) return;
  // Closing the child's copies leaves the parent's descriptors, and their locks, as they are.
  // One in use stays with its user, which closes it as its own.
  CloseAll();
  generation_ = generation;
  locksHeld_ = 0;  // the parent's
}

int OpenFileCache::Take(const std::string& path, bool writable) {
  DropInheritedDescriptors();
  const auto found = entries_.find(path);
  if (found == entries_.end()) return -1;
  Entry& entry = found->second;
  if (entry.inUse || (writable && !entry.writable)) return -1;
  const unsigned long hold = CurrentHold();
  if (hold == 0 || entry.checkedInHold != hold) {
    if (!StillLinked(entry.fd)) {
      ::close(entry.fd);
      entries_.erase(found);
      return -1;
    }
    entry.checkedInHold = hold;
  }
  entry.inUse = true;
  return entry.fd;
}

bool OpenFileCache::Keep(const std::string& path, int fd, bool writable) {
  DropInheritedDescriptors();
  const auto found = entries_.find(path);
  if (found != entries_.end() && found->second.inUse) return false;
  if (!OnLocalFileSystem(fd)) return false;
  if (found != entries_.end()) ::close(found->second.fd);
  entries_[path] = Entry{fd, writable, true, CurrentHold()};  // the open checked it
  return true;
}

void OpenFileCache::LockTaken() {
  DropInheritedDescriptors();
  if (locksHeld_++ == 0) ++hold_;
}

void OpenFileCache::LockReleased() {
  if (locksHeld_ > 0) --locksHeld_;
}

void OpenFileCache::Release(const std::string& path, int fd) {
  DropInheritedDescriptors();
  const auto found = entries_.find(path);
  if (found != entries_.end() && found->second.fd == fd) {
    found->second.inUse = false;
  } else {
    ::close(fd);
  }
}

bool OpenFileCache::Owns(const std::string& path, int fd) {
  DropInheritedDescriptors();
  const auto found = entries_.find(path);
  return found != entries_.end() && found->second.fd == fd;
}

void OpenFileCache::Forget(const std::string& path) {
  DropInheritedDescriptors();
  const auto found = entries_.find(path);
  if (found == entries_.end() || found->second.inUse) return;
  ::close(found->second.fd);
  entries_.erase(found);
}

}  // namespace tovikka
