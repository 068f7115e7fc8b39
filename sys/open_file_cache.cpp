#include "sys/open_file_cache.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

namespace tovikka {
namespace {

// Whether `fd` still names a regular file that some folder links to.
bool StillLinked(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 0;
}

// The folder part of `path` (without its last slash), as a view into it: asked at every use of a
// kept descriptor, it makes no string.
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

FileSystemKind FileSystemOf(int fd) {
#ifdef __linux__
  struct statfs info;
  if (::fstatfs(fd, &info) != 0) return FileSystemKind::kOther;
  switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0x01021994:  // tmpfs
      return FileSystemKind::kMemory;
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs (containers)
    case 0x2FC12FC1:  // zfs
      return FileSystemKind::kDisk;
    default:
      return FileSystemKind::kOther;
  }
#else
  (void)fd;
  return FileSystemKind::kOther;
#endif
}

std::atomic<unsigned long> OpenFileCache::processGeneration_{1};

OpenFileCache::OpenFileCache() {
  // Counted from the first cache on: no descriptor is kept before it.
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, [] { processGeneration_.fetch_add(1); });
    return true;
  }();
  (void)registered;
}

OpenFileCache::~OpenFileCache() {
  CloseAll();
  CloseWatch();
}

void OpenFileCache::CloseAll() {
  // The paths keep their numbers: callers hold them.
  for (Path& path : paths_) {
    if (path.entry.fd >= 0 && !path.entry.inUse) ::close(path.entry.fd);
    path.entry = Entry();
  }
}

OpenFileCache::Key OpenFileCache::KeyOf(const std::string& path) {
  const auto [found, added] = keys_.try_emplace(path, static_cast<Key>(paths_.size()));
  if (added) paths_.push_back(Path{path, Entry(), KnownIdentity()});
  return found->second;
}

void OpenFileCache::CloseWatch() {
  if (watch_ >= 0) ::close(watch_);
  watch_ = -1;
  watchedFolder_.clear();
  subfolders_.clear();
  parentWd_ = -1;
  parentVouches_ = false;
  folderName_ = std::string_view();
  // A watch of names that shared it can tell nothing any more either.
  for (const std::weak_ptr<NamesOwed>& weak : namesOwed_) {
    if (const std::shared_ptr<NamesOwed> owed = weak.lock()) owed->ended = true;
  }
  namesOwed_.clear();
  CloseKeptFolder();
}

void OpenFileCache::CloseKeptFolder() {
  if (folder_.fd < 0) return;
  if (folder_.inUse) {
    folder_.stale = true;  // its user still holds a lock on it
    return;
  }
  ::close(folder_.fd);
  folder_ = KeptFolder();
}

void OpenFileCache::DropInheritedDescriptorsOf(unsigned long generation) {
  // Closing the child's copies leaves the parent's descriptors, and their locks, as they are.
  // One in use stays with its user, which closes it as its own.
  CloseAll();
  CloseWatch();
  // One in use is the parent's, locked: its user only closes the child's copy.
  folder_ = KeptFolder();
  generation_ = generation;
  locksHeld_ = 0;  // the parent's
}

#ifdef __linux__
// What can make a kept descriptor stale: a file made, removed or renamed in the folder, a link
// count changed (IN_ATTRIB), the folder itself removed or moved. Writes are no change.
constexpr std::uint32_t kStaleningEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                           IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What the parent tells of the folder: its name removed, or renamed away or over; the parent
// itself removed or moved (the folder's path then names nothing, or another folder).
constexpr std::uint32_t kParentEvents =
    IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events after which a watch tells nothing more: its folder gone or moved, or events lost.
constexpr std::uint32_t kEndingEvents =
    IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF;
// Names a watch of names holds for its reader at most; beyond, it ends as an overflowing
// inotify queue does, and the reader looks at the folder itself.
constexpr std::size_t kMostNamesOwed = 4096;
#endif

bool OpenFileCache::MaybeWatchFolderOf(const std::string& path) {
  if (watch_ >= 0) return WatchSubfolderOf(path);
  // Making a watch and closing it again costs milliseconds (the kernel waits for its readers to
  // go), more than a short-lived program (tovikka-cli) saves with it; a program that goes on
  // to a third lock of the folder is one that taps.
  if (watchRefused_ || holds_ < kHoldsBeforeWatch) return false;
  const std::string folder(FolderOf(path));
  if (folder.empty() || (!watchOnly_.empty() && folder != watchOnly_)) return false;
  return StartWatch(folder);
}

bool OpenFileCache::StartWatch(const std::string& folder) {
#ifdef __linux__
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0) {
    watchRefused_ = true;  // out of watches: fstat does it
    return false;
  }
  watchedFolder_ = folder;
  // The parent first: a folder replaced after that is told, whichever one the next watch sees.
  WatchParent();
  if (::inotify_add_watch(watch_, folder.c_str(), kStaleningEvents) < 0) {
    CloseWatch();
    watchRefused_ = true;
    return false;
  }
  watchRound_ = NewRound();  // nothing checked before the watch counts under it
  for (Path& path : paths_) path.entry.watched = FolderOf(path.name) == folder;
  return true;
#else
  (void)folder;
  return false;
#endif
}

void OpenFileCache::WatchParent() {
#ifdef __linux__
  const std::size_t slash = watchedFolder_.rfind('/');
  if (slash == std::string::npos || slash + 1 == watchedFolder_.size()) return;
  const std::string parent = slash == 0 ? std::string("/") : watchedFolder_.substr(0, slash);
  parentWd_ = ::inotify_add_watch(watch_, parent.c_str(), kParentEvents);
  if (parentWd_ < 0) return;
  folderName_ = std::string_view(watchedFolder_).substr(slash + 1);
  // A folder's path that ends in a link: the parent tells when the link is removed or replaced,
  // not when the folder it leads to is (the link count does).
  struct stat named;
  parentVouches_ = ::lstat(watchedFolder_.c_str(), &named) == 0 && S_ISDIR(named.st_mode);
#endif
}

bool OpenFileCache::WatchSubfolderOf(const std::string& path) {
  const std::string_view folder = FolderOf(path);
  // Only a folder right inside the watched one, and only once.
  if (FolderOf(folder) != watchedFolder_ || Watches(folder)) return false;
  return AddSubfolder(folder, 0) >= 0;
}

int OpenFileCache::AddSubfolder(std::string_view folder, std::uint32_t extra) {
#ifdef __linux__
  // Where the system will not watch one more folder, its files are looked at by fstat. A folder
  // watched already keeps its events and gains `extra` (the same watch descriptor).
  const std::string name(folder);
  const int wd = ::inotify_add_watch(watch_, name.c_str(), kStaleningEvents | extra | IN_MASK_ADD);
  if (wd < 0 || Watches(folder)) return wd;
  subfolders_.push_back(name);
  // Checks made before the watch do not count under it: each is made once more.
  for (Path& path : paths_) {
    if (FolderOf(path.name) != folder) continue;
    path.entry.watched = true;
    path.entry.checkedIn = 0;
  }
  return wd;
#else
  (void)folder;
  (void)extra;
  return -1;
#endif
}

bool OpenFileCache::Watches(std::string_view folder) const {
  if (watch_ < 0) return false;
  if (folder == watchedFolder_) return true;
  return std::find(subfolders_.begin(), subfolders_.end(), folder) != subfolders_.end();
}

bool OpenFileCache::TakeEvent(int wd, std::uint32_t mask, std::string_view name, bool& ended) {
#ifdef __linux__
  if (wd == parentWd_ && parentWd_ >= 0) {
    // Of the parent's other names, nothing matters here.
    if ((mask & kEndingEvents) != 0 || name == folderName_) ended = true;
    return false;
  }
  if ((mask & kEndingEvents) != 0) ended = true;
  for (const std::weak_ptr<NamesOwed>& weak : namesOwed_) {
    const std::shared_ptr<NamesOwed> owed = weak.lock();
    if (owed == nullptr || owed->wd != wd || (mask & owed->events) == 0 || name.empty()) continue;
    // The same name again, unread, is told once (as inotify itself does).
    if (!owed->names.empty() && owed->names.back() == name) continue;
    if (owed->names.size() >= kMostNamesOwed) {
      ended = true;
    } else {
      owed->names.emplace_back(name);
    }
  }
  // A file written (only a watch of names asks for that) makes no kept descriptor stale.
  return (mask & ~static_cast<std::uint32_t>(IN_CLOSE_WRITE | IN_ISDIR)) != 0;
#else
  (void)wd;
  (void)mask;
  (void)name;
  (void)ended;
  return false;
#endif
}

void OpenFileCache::ReadWatch() {
#ifdef __linux__
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  bool ended = false;
  for (;;) {
    const ssize_t n = ::read(watch_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      ended = true;  // a watch that cannot be read tells nothing any more
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string_view name(event->name,
                                  event->len == 0 ? 0 : ::strnlen(event->name, event->len));
      if (TakeEvent(event->wd, event->mask, name, ended)) changed = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // A read that left room for more took all there was; what comes after it is read next
    // time. So a quiet folder costs one read, and a folder written once since costs one too.
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
      break;
    }
  }
  // A folder that some process holds open (the kept descriptor of TakeFolder) sends no
  // IN_DELETE_SELF when it is removed, not before the last descriptor is closed: its parent's
  // watch tells then, and where there is none, the folder's link count.
  struct stat folder;
  if (!ended && !parentVouches_ && folder_.fd >= 0 &&
      (::fstat(folder_.fd, &folder) != 0 || folder.st_nlink == 0)) {
    ended = true;
  }
  if (changed) watchRound_ = NewRound();
  // Watching again would not tell what happened while nobody watched: the folder is looked at
  // by fstat until a later open watches it afresh.
  if (ended) CloseWatch();
#endif
}

void OpenFileCache::ReadWatchOncePerHold() {
  if (locksHeld_ > 0 && watchReadInHold_ == holdRound_) return;
  ReadWatch();
  if (locksHeld_ > 0) watchReadInHold_ = holdRound_;
}

unsigned long OpenFileCache::CurrentRound(const Entry& entry, bool readWatch) {
  if (entry.watched && watch_ >= 0) {
    if (readWatch) ReadWatchOncePerHold();
    if (watch_ >= 0) return watchRound_;
  }
  return locksHeld_ > 0 ? holdRound_ : 0;
}

bool OpenFileCache::Watching(std::string_view folder) {
  if (watch_ < 0 || folder != watchedFolder_) return false;
  ReadWatchOncePerHold();
  return watch_ >= 0;
}

bool OpenFileCache::CheckEntry(Entry& entry) {
  const unsigned long round = CurrentRound(entry);
  if (round != 0 && entry.checkedIn == round) return true;
  if (!StillLinked(entry.fd)) return false;
  entry.checkedIn = round;
  return true;
}

OpenFileCache::Entry* OpenFileCache::KeptEntry(Key path, int fd) {
  DropInheritedDescriptors();
  if (path >= paths_.size() || fd < 0) return nullptr;
  Entry& entry = paths_[path].entry;
  return entry.fd == fd ? &entry : nullptr;
}

int OpenFileCache::Take(Key path, bool writable, bool check) {
  DropInheritedDescriptors();
  if (path >= paths_.size()) return -1;
  Entry& entry = paths_[path].entry;
  if (entry.fd < 0 || entry.inUse || (writable && !entry.writable)) return -1;
  if (!entry.watched || watch_ < 0) MaybeWatchFolderOf(paths_[path].name);
  if (check && !CheckEntry(entry)) {
    ::close(entry.fd);
    entry = Entry();
    return -1;
  }
  entry.inUse = true;
  return entry.fd;
}

bool OpenFileCache::StillGood(Key path, int fd) {
  Entry* entry = KeptEntry(path, fd);
  return entry != nullptr && CheckEntry(*entry);
}

bool OpenFileCache::StillNamedBy(Key path, int fd, NameLook look) {
  Entry* kept = KeptEntry(path, fd);
  if (kept == nullptr) return look(fd, paths_[path].name);
  Entry& entry = *kept;
  const unsigned long round = CurrentRound(entry);
  // Only a round of the watch vouches across lock holds; one of a hold ends with it.
  const bool watchRound = entry.watched && watch_ >= 0;
  if (watchRound && entry.namedIn == round) return true;
  if (!look(fd, paths_[path].name)) return false;
  entry.namedIn = watchRound ? round : 0;
  return true;
}

std::uint64_t OpenFileCache::Identity(Key path, IdentityLook look) {
  DropInheritedDescriptors();
  const std::string& name = paths_[path].name;
  if (!Watching(FolderOf(name))) return look(name);
  KnownIdentity& known = paths_[path].identity;
  if (known.round != watchRound_) {
    // Looked at after the watch was read: a change from now on starts a new round.
    known.identity = look(name);
    known.round = watchRound_;
  }
  return known.identity;
}

int OpenFileCache::TakeFolder(std::string_view folder) {
  DropInheritedDescriptors();
  if (!Watching(folder) || folder_.inUse) return -1;
  if (folder_.fd < 0) {
    // The watched folder's name, which `folder` is.
    folder_.fd = ::open(watchedFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_.fd < 0) return -1;
  }
  folder_.inUse = true;
  return folder_.fd;
}

void OpenFileCache::ReleaseFolder(int fd) {
  DropInheritedDescriptors();
  if (fd != folder_.fd || !folder_.inUse) {
    ::close(fd);  // a child's copy of its parent's: the parent's lock stays
    return;
  }
  folder_.inUse = false;
  if (folder_.stale) {
    CloseKeptFolder();
  } else {
    ::flock(fd, LOCK_UN);
  }
}

bool OpenFileCache::Keep(Key path, int fd, bool writable) {
  DropInheritedDescriptors();
  Path& kept = paths_[path];
  if (kept.entry.fd >= 0 && kept.entry.inUse) return false;
  const FileSystemKind fileSystem = FileSystemOf(fd);
  if (fileSystem == FileSystemKind::kOther) return false;
  // A watch made after the open did not see what happened in between: one look settles it.
  if (MaybeWatchFolderOf(kept.name) && !StillLinked(fd)) return false;
  if (kept.entry.fd >= 0) ::close(kept.entry.fd);
  Entry entry{.fd = fd,
              .writable = writable,
              .inUse = true,
              .watched = Watches(FolderOf(kept.name)),
              .inMemory = fileSystem == FileSystemKind::kMemory};
  // The open checked it; what the watch holds unread is looked at before the next use.
  entry.checkedIn = CurrentRound(entry, false);
  kept.entry = entry;
  return true;
}

void OpenFileCache::LockTaken() {
  DropInheritedDescriptors();
  if (locksHeld_++ == 0) {
    holdRound_ = NewRound();
    ++holds_;
  }
}

void OpenFileCache::LockReleased() {
  if (locksHeld_ > 0) --locksHeld_;
}

void OpenFileCache::Release(Key path, int fd) {
  if (Entry* entry = KeptEntry(path, fd)) {
    entry->inUse = false;
  } else {
    ::close(fd);
  }
}

bool OpenFileCache::Owns(Key path, int fd) { return KeptEntry(path, fd) != nullptr; }

void OpenFileCache::Forget(Key path) {
  DropInheritedDescriptors();
  Entry& entry = paths_[path].entry;
  if (entry.fd < 0 || entry.inUse) return;
  ::close(entry.fd);
  entry = Entry();
}

void OpenFileCache::Forget(const std::string& path) {
  const auto found = keys_.find(path);
  if (found != keys_.end()) Forget(found->second);
}

std::optional<std::uint64_t> OpenFileCache::EndOf(Key path, int fd) {
  const Entry* entry = KeptEntry(path, fd);
  return entry == nullptr ? std::nullopt : entry->end;
}

bool OpenFileCache::InMemory(Key path, int fd) {
  const Entry* entry = KeptEntry(path, fd);
  return entry != nullptr && entry->inMemory;
}

void OpenFileCache::NoteEnd(Key path, int fd, std::optional<std::uint64_t> end) {
  Entry* entry = KeptEntry(path, fd);
  if (entry == nullptr) return;
  entry->end = end;
}

std::shared_ptr<OpenFileCache::NamesOwed> OpenFileCache::WatchNamesIn(std::string_view folder,
                                                                      std::uint32_t events) {
  DropInheritedDescriptors();
  if (watch_ < 0 || folder.empty() || FolderOf(folder) != watchedFolder_) return nullptr;
  const int wd = AddSubfolder(folder, events);
  if (wd < 0) return nullptr;
  auto owed = std::make_shared<NamesOwed>();
  owed->wd = wd;
  owed->events = events;
  // The watches of names that ended go first: a program makes one now and then, not many.
  namesOwed_.erase(
      std::remove_if(namesOwed_.begin(), namesOwed_.end(),
                     [](const std::weak_ptr<NamesOwed>& weak) { return weak.expired(); }),
      namesOwed_.end());
  namesOwed_.push_back(owed);
  return owed;
}

std::optional<std::vector<std::string>> OpenFileCache::NamesChanged(NamesOwed& owed) {
  DropInheritedDescriptors();
  if (!owed.ended && watch_ >= 0) ReadWatchOncePerHold();
  if (owed.ended || watch_ < 0) {
    owed.ended = true;
    return std::nullopt;
  }
  std::vector<std::string> names;
  names.swap(owed.names);
  return names;
}

}  // namespace tovikka
