// PosixFileSystem::WatchFolder: an inotify watch of one folder, shared with the open-file cache's
// watch where the folder is a subfolder of the data folder that it watches.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/open_file_cache.h"
#include "sys/posix_file_system.h"

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace tovikka {

#ifdef __linux__
namespace {

class InotifyFolderWatch : public FolderWatch {
 public:
  explicit InotifyFolderWatch(int fd) : fd_(fd) {}
  ~InotifyFolderWatch() override { ::close(fd_); }
  InotifyFolderWatch(const InotifyFolderWatch&) = delete;
  InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

  std::optional<std::vector<std::string>> Changes() override {
    if (ended_) return std::nullopt;
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) return End();  // a watch that cannot be read tells nothing any more
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & (IN_IGNORED | IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
          return End();
        }
        if (event->len > 0) names.emplace_back(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      // A read that left room for more took all there was; what comes after it is read next
      // time. So a quiet folder costs one read, and a folder written once since costs one too.
      if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
        break;
      }
    }
    return names;
  }

 private:
  std::optional<std::vector<std::string>> End() {
    ended_ = true;
    return std::nullopt;
  }

  int fd_;
  bool ended_ = false;
};

// A watch read with the open-file cache's: a tap that reads the cache's watch learns this one's
// names in the same read.
class SharedFolderWatch : public FolderWatch {
 public:
  SharedFolderWatch(std::shared_ptr<OpenFileCache> cache,
                    std::shared_ptr<OpenFileCache::NamesOwed> owed)
      : cache_(std::move(cache)), owed_(std::move(owed)) {}

  std::optional<std::vector<std::string>> Changes() override {
    return cache_->NamesChanged(*owed_);
  }

 private:
  std::shared_ptr<OpenFileCache> cache_;
  std::shared_ptr<OpenFileCache::NamesOwed> owed_;
};

// Every way a file's names or bytes change: made, removed, renamed in or out, written or cut
// (IN_CLOSE_WRITE: told when its writer closes it); the folder itself removed or moved ends the
// watch. A write is not told as it happens (IN_MODIFY): this program keeps its own log in the
// folder open and appends to it on every tap, and the kernel would queue an event for each of
// those appends, which no reader needs (a sync tool or a user closes the file it wrote).
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                                         IN_ONLYDIR;

// `host` without the slashes it may end with, as the open-file cache names folders.
std::string_view FolderName(const std::string& host) {
  std::string_view folder(host);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

}  // namespace
#endif

std::unique_ptr<FolderWatch> PosixFileSystem::WatchFolder(const std::string& devicePath) {
#ifdef __linux__
  const std::string host = HostPath(devicePath);
  if (host.empty()) return nullptr;
  const int folder = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return nullptr;
  const bool local = OnLocalFileSystem(folder);
  ::close(folder);
  if (!local) return nullptr;
  // The names the shared watch reports are the ones this watch would (IN_DELETE_SELF and the
  // like end both).
  if (auto owed = openFiles_->WatchNamesIn(FolderName(host), kWatchedEvents & ~IN_ONLYDIR)) {
    return std::make_unique<SharedFolderWatch>(openFiles_, std::move(owed));
  }
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::inotify_add_watch(fd, host.c_str(), kWatchedEvents) < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<InotifyFolderWatch>(fd);
#else
  (void)devicePath;
  return nullptr;
#endif
}

}  // namespace tovikka
