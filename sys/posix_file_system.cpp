#include "sys/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "sys/file_error.h"
#include "sys/regular_file.h"
#include "sys/reused_block.h"

namespace tovikka {
namespace {

// mkdir -p, for the default folders only; each folder made gets `mode`, whatever the umask.
void MakeFolders(const std::string& folder, mode_t mode) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // Failures show at the open that follows.
    if (!part.empty() && ::mkdir(part.c_str(), mode) == 0) ::chmod(part.c_str(), mode);
    if (slash == std::string::npos) break;
  }
}

class PosixBinaryFile final : public BinaryFile, public ReusedBlock<PosixBinaryFile> {
 public:
  // With `keeper`, `fd` is a kept descriptor (of the host path, under the mapping's keptKey):
  // given back instead of closed. The file shares the mapping of its path, so an open copies no
  // path.
  PosixBinaryFile(int fd, bool readAhead, std::shared_ptr<const MappedPath> path,
                  std::shared_ptr<OpenFileCache> keeper)
      : fd_(fd), keeper_(std::move(keeper)), readsAhead_(readAhead), path_(std::move(path)) {}
  PosixBinaryFile(const PosixBinaryFile&) = delete;
  PosixBinaryFile& operator=(const PosixBinaryFile&) = delete;
  ~PosixBinaryFile() override { EndUse(); }

  // The position is kept here and handed to pread/pwrite, which saves a system call per step
  // on every tap; a negative position fails as lseek would.
  void Seek(std::int64_t offset) override {
    if (offset < 0) {
      errno = EINVAL;
      Fail(FileOperation::kSeek);
    }
    position_ = static_cast<off_t>(offset);
  }

  // The first read of a file opened with kRead (a data file) takes the whole of a data file in
  // one system call; later reads are served from that copy. A file opened with kReadExisting
  // (the save journal, of which a reader mostly needs the header only) is read as asked. It never
  // reads more than a list file can hold, so a huge file costs no more than a full one.
  std::size_t Read(void* buffer, std::size_t size) override {
    if (readAhead_ == nullptr && readsAhead_ && position_ == 0 && size >= kReadAhead) {
      // A first read that wants the whole file goes straight into the caller's buffer.
      readsAhead_ = false;
      const std::size_t n = ReadOnce(static_cast<char*>(buffer), size);
      position_ += static_cast<off_t>(n);
      return n;
    }
    if (readAhead_ == nullptr && readsAhead_) {
      readAhead_.reset(new char[kReadAhead]);  // filled by the read below, not zeroed
      readAheadSize_ = ReadOnce(readAhead_.get(), kReadAhead);
    }
    if (readAhead_ != nullptr &&
        (readAheadSize_ < kReadAhead ||
         position_ + static_cast<off_t>(size) <= static_cast<off_t>(kReadAhead))) {
      std::size_t n = 0;
      if (position_ < static_cast<off_t>(readAheadSize_)) {
        n = std::min(size, readAheadSize_ - static_cast<std::size_t>(position_));
        // A read of no bytes may come with no buffer at all (an empty list's).
        if (n > 0) std::memcpy(buffer, readAhead_.get() + position_, n);
      }
      position_ += static_cast<off_t>(n);
      return n;
    }
    const std::size_t n = ReadAt(static_cast<char*>(buffer), size, position_);
    position_ += static_cast<off_t>(n);
    return n;
  }

  void Write(const void* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, position_);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) Fail(FileOperation::kWrite);
      done += static_cast<std::size_t>(n);
      position_ += n;
    }
  }

  // A flush that fails is a write that did not reach the disk.
  void Sync() override {
    if (::fdatasync(fd_) != 0) Fail(FileOperation::kWrite);
  }

  void Close() override {
    if (EndUse() != 0) Fail(FileOperation::kClose);
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    const int error = errno != 0 ? errno : EIO;
    throw FileError(operation, path_->devicePath, path_->hostPath, error);
  }

  // Ends the use of the descriptor, as a Descriptor (sys/open_file_cache.h) would: a kept one
  // goes back to its cache under the number that the mapping holds, any other is closed. Returns
  // what close(2) returned; 0 for a kept one, and once the use has ended.
  int EndUse() {
    const int fd = fd_;
    fd_ = -1;
    if (fd < 0) return 0;
    if (keeper_ == nullptr) return ::close(fd);
    keeper_->Release(path_->keptKey, fd);
    return 0;
  }

  // One call from the start of the file: on a regular file a short count means its end.
  std::size_t ReadOnce(char* buffer, std::size_t size) {
    ssize_t n;
    do {
      n = ::pread(fd_, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail(FileOperation::kRead);
    return static_cast<std::size_t>(n);
  }

  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::pread(fd_, buffer + done, size - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(FileOperation::kRead);
      if (n == 0) break;  // end of file: a short read is no error
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  static constexpr std::size_t kReadAhead = 4 + 4 * 2000;  // a count and 2000 values

  int fd_;
  std::shared_ptr<OpenFileCache> keeper_;
  bool readsAhead_;
  std::unique_ptr<char[]> readAhead_;
  std::size_t readAheadSize_ = 0;
  off_t position_ = 0;
  std::shared_ptr<const MappedPath> path_;
};

// Writes `size` bytes to `file`. A block at least as large as stdio's buffer goes straight to
// the descriptor, after what the buffer holds: stdio would first top its buffer up with the
// block's start and write that on its own, a copy and a system call more for every block of an
// export. Small writes (a line) stay buffered. False, with errno, when a write failed.
bool WriteToStream(std::FILE* file, const char* data, std::size_t size) {
  constexpr std::size_t kDirectFrom = 1 << 16;
  if (size < kDirectFrom) return std::fwrite(data, 1, size, file) == size;
  if (std::fflush(file) != 0) return false;
  const int fd = ::fileno(file);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class StdioTextStream : public TextStream {
 public:
  StdioTextStream(std::FILE* file, std::string devicePath, std::string hostPath)
      : file_(file), devicePath_(std::move(devicePath)), hostPath_(std::move(hostPath)) {}
  ~StdioTextStream() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  void Write(const char* data, std::size_t size) override {
    errno = 0;
    if (!WriteToStream(file_, data, size)) Fail(FileOperation::kWrite);
  }

  void Close() override {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) Fail(FileOperation::kClose);
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    const int error = errno != 0 ? errno : EIO;
    throw FileError(operation, devicePath_, hostPath_, error);
  }

  std::FILE* file_;
  std::string devicePath_;
  std::string hostPath_;
};

// The new file of OpenReplacingTextStream: written through stdio, renamed over its target when
// closed, removed when it is not.
class ReplacingTextStream : public TextStream {
 public:
  ReplacingTextStream(std::FILE* file, std::string newPath, std::string target,
                      std::string devicePath, std::string hostPath, bool durable)
      : durable_(durable),
        file_(file),
        newPath_(std::move(newPath)),
        target_(std::move(target)),
        devicePath_(std::move(devicePath)),
        hostPath_(std::move(hostPath)) {}
  ~ReplacingTextStream() override {
    if (file_ != nullptr) std::fclose(file_);
    if (!newPath_.empty()) ::unlink(newPath_.c_str());
  }

  void Write(const char* data, std::size_t size) override {
    errno = 0;
    if (!WriteToStream(file_, data, size)) Fail(FileOperation::kWrite);
  }

  void Close() override {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (durable_ && (std::fflush(file) != 0 || ::fdatasync(::fileno(file)) != 0)) {
      const int error = errno;
      std::fclose(file);
      errno = error;
      Fail(FileOperation::kWrite);
    }
    if (std::fclose(file) != 0) Fail(FileOperation::kClose);
    if (::rename(newPath_.c_str(), target_.c_str()) != 0) Fail(FileOperation::kWrite);
    newPath_.clear();
    if (durable_) SyncFolderOf();
  }

 private:
  [[noreturn]] void Fail(FileOperation operation) {
    const int error = errno != 0 ? errno : EIO;
    throw FileError(operation, devicePath_, hostPath_, error);
  }

  // The folder that holds the target, flushed so that the rename outlives a power cut.
  void SyncFolderOf() {
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(FileOperation::kWrite);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    if (result != 0) Fail(FileOperation::kWrite);
  }

  bool durable_;
  std::FILE* file_;
  std::string newPath_;  // empty once renamed
  std::string target_;
  std::string devicePath_;
  std::string hostPath_;
};

}  // namespace

std::unique_ptr<TextStream> OpenReplacingTextStream(const std::string& devicePath,
                                                    const std::string& hostPath, PathRule rule,
                                                    bool durable) {
  auto fail = [&](int error) {
    throw FileError(FileOperation::kOpen, devicePath, hostPath, error);
  };
  if (hostPath.empty()) fail(ENOENT);
  // The file that a link names is the one replaced (or made, when the link dangles), as an open
  // would follow it; the link stays.
  std::string target = hostPath;
  struct stat status;
  bool exists = false;
  for (int links = 0;; ++links) {
    exists = ::lstat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) fail(errno);
    if (!exists || !S_ISLNK(status.st_mode) || rule == PathRule::kRegularFileNoLink) break;
    if (links == 40) fail(ELOOP);
    std::string named(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096), '\0');
    const ssize_t n = ::readlink(target.c_str(), named.data(), named.size());
    if (n < 0) fail(errno);
    named.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    if (named.empty() || named[0] == '/' || slash == std::string::npos) {
      target = named;
    } else {
      target = target.substr(0, slash + 1) + named;
    }
  }
  if (exists && S_ISDIR(status.st_mode)) fail(EISDIR);
  // A device reached on purpose (a test's /dev/full) is written in place.
  if (exists && rule == PathRule::kAnyFile && !S_ISREG(status.st_mode)) {
    return OpenHostTextStream(devicePath, hostPath, rule);
  }
  if (exists && !S_ISREG(status.st_mode)) {
    throw FileError(FileOperation::kOpen, devicePath, hostPath, 0, kNotRegularFile);
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string newPath = (slash == std::string::npos ? std::string() : folder + "/") + "." + name;
  // The name is cut so that the new file's name stays within a file name's length.
  if (newPath.size() - folder.size() > 200) newPath.resize(folder.size() + 200);
  newPath += ".XXXXXX";
  const int fd = ::mkostemp(newPath.data(), O_CLOEXEC);
  if (fd < 0) fail(errno);
  mode_t mode;
  if (exists && S_ISREG(status.st_mode)) {
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::FILE* file = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    const int error = errno ? errno : EIO;
    ::close(fd);
    ::unlink(newPath.c_str());
    fail(error);
  }
  return std::make_unique<ReplacingTextStream>(file, std::move(newPath), std::move(target),
                                               devicePath, hostPath, durable);
}

std::string PosixFileSystem::HostPath(const std::string& devicePath) const {
  const MappedPath* path = paths_.Look(devicePath);
  return path != nullptr ? path->hostPath : std::string();
}

std::shared_ptr<const MappedPath> PosixFileSystem::MapOrThrow(const std::string& devicePath,
                                                              FileOperation operation) const {
  std::shared_ptr<const MappedPath> path = paths_.Map(devicePath);
  if (path == nullptr) throw FileError(operation, devicePath, "", ENOENT);
  return path;
}

const MappedPath& PosixFileSystem::LookOrThrow(const std::string& devicePath,
                                               FileOperation operation) const {
  const MappedPath* path = paths_.Look(devicePath);
  if (path == nullptr) throw FileError(operation, devicePath, "", ENOENT);
  return *path;
}

std::string PosixFileSystem::HostPathOrThrow(const std::string& devicePath,
                                             FileOperation operation) const {
  return LookOrThrow(devicePath, operation).hostPath;
}

void PosixFileSystem::MakeDefaultFolder(const MappedPath& path) const {
  if (path.createWhenMissing) {
    // The data folder, and the folders made to hold it, are the user's alone.
    const mode_t mode =
        path.rule == PathRule::kRegularFileNoLink ? kPrivateFolderMode : mode_t{0755};
    const std::size_t slash = path.hostPath.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(path.hostPath.substr(0, slash), mode);
  }
}

void PosixFileSystem::MakeReady(const MappedPath& path) const {
  MakeDefaultFolder(path);
  openFiles_->NamesMayChange();  // a file may be made now
}

std::string PosixFileSystem::PrepareHostPath(const std::string& devicePath,
                                             FileOperation operation) const {
  const MappedPath& path = LookOrThrow(devicePath, operation);
  MakeReady(path);
  return path.hostPath;
}

// A mapping's numbers start unknown: kNoKey.
static_assert(std::is_same_v<OpenFileCache::Key, decltype(MappedPath::keptKey)> &&
              OpenFileCache::kNoKey == ~std::uint32_t{0});

OpenFileCache::Key PosixFileSystem::KeptKeyOf(const MappedPath& path) const {
  if (path.keptKey == OpenFileCache::kNoKey) path.keptKey = openFiles_->KeyOf(path.hostPath);
  return path.keptKey;
}

OpenFileCache::Key PosixFileSystem::KeptAppendKeyOf(const MappedPath& path) const {
  if (path.keptAppendKey == OpenFileCache::kNoKey) {
    path.keptAppendKey = openFiles_->KeyOf(AppendKey(path.hostPath));
  }
  return path.keptAppendKey;
}

bool PosixFileSystem::KeepsOpen(const MappedPath& path) {
  // Files in a subfolder (the event logs) are kept too, and their subfolder is watched with the
  // data folder (sys/open_file_cache.h).
  return path.rule == PathRule::kRegularFileNoLink;
}

bool PosixFileSystem::KeepsOpen(const std::string& devicePath) const {
  return RuleOf(devicePath) == PathRule::kRegularFileNoLink;
}

void PosixFileSystem::MakeFolder(const std::string& devicePath) {
  std::string host = PrepareHostPath(devicePath, FileOperation::kOpen);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (::mkdir(host.c_str(), 0700) == 0) return;
  const int error = errno;
  struct stat st;
  // Only a real folder will do: never one reached through a link.
  if (error == EEXIST && ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  if (error == EEXIST) throw FileError(FileOperation::kOpen, devicePath, host, 0, kNotRegularFile);
  throw FileError(FileOperation::kOpen, devicePath, host, error);
}

void PosixFileSystem::SyncFolder(const std::string& devicePath) {
  std::string host = HostPathOrThrow(devicePath, FileOperation::kWrite);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // The data folder may be a link to the folder that holds the log: it is followed. Reading a
  // folder's descriptor writes nothing through it.
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError(FileOperation::kWrite, devicePath, host, errno);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw FileError(FileOperation::kWrite, devicePath, host, error);
}

const std::string& PosixFileSystem::BootId() const {
  // The same for the whole life of the process: read once.
  static const std::string boot = [] {
    std::string id;
    if (std::FILE* file = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, file) != nullptr) id = line;
      std::fclose(file);
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }();
  return boot;
}

std::vector<std::string> PosixFileSystem::ListFolder(const std::string& devicePath) {
  const std::string host = HostPathOrThrow(devicePath, FileOperation::kRead);
  std::vector<std::string> names;
  DIR* folder = ::opendir(host.c_str());
  if (folder == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw FileError(FileOperation::kRead, devicePath, host, errno);
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

std::string PosixFileSystem::FolderIdentity(const std::string& devicePath) const {
  const MappedPath* path = paths_.Look(devicePath);
  struct stat st;
  if (path == nullptr || ::stat(path->hostPath.c_str(), &st) != 0) return std::string();
  std::string machine;
  if (std::FILE* file = std::fopen("/etc/machine-id", "re")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, file) != nullptr) machine = line;
    std::fclose(file);
  }
  while (!machine.empty() && (machine.back() == '\n' || machine.back() == ' ')) machine.pop_back();
  return machine + ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

namespace {

// The device and inode of the file at `hostPath`, and the time the inode was made; 0 when
// there is no file there.
std::uint64_t IdentityAt(const std::string& hostPath) {
  struct statx st;
  if (::statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0) {
    return 0;
  }
  // A file system hands a freed inode number to the next file made (a sync tool's next
  // temporary file often gets the number of the file it removed), so the time the inode was
  // made tells the two apart where the file system keeps it.
  std::uint64_t identity = st.stx_ino;
  identity = identity * 0x9E3779B97F4A7C15ull ^ makedev(st.stx_dev_major, st.stx_dev_minor);
  if ((st.stx_mask & STATX_BTIME) != 0) {
    identity = identity * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(st.stx_btime.tv_sec);
    identity = identity * 0x9E3779B97F4A7C15ull ^ st.stx_btime.tv_nsec;
  }
  return identity == 0 ? 1 : identity;
}

}  // namespace

std::uint64_t PosixFileSystem::FileIdentity(const std::string& devicePath) const {
  const MappedPath* path = paths_.Look(devicePath);
  if (path == nullptr) return 0;
  return openFiles_->Identity(KeptKeyOf(*path), &IdentityAt);
}

std::uint64_t PosixFileSystem::NamesEpoch(const std::string& devicePath) const {
  const MappedPath* path = paths_.Look(devicePath);
  if (path == nullptr) return 0;
  std::string_view host = path->hostPath;
  while (host.size() > 1 && host.back() == '/') host.remove_suffix(1);
  return openFiles_->NamesRound(host);
}

PathRule PosixFileSystem::RuleOf(const std::string& devicePath) const {
  if (const MappedPath* path = paths_.Look(devicePath)) return path->rule;
  // A path that climbs out of its folder has no mapping, but a mount all the same.
  const Mount* mount = paths_.table().MountOf(devicePath);
  return mount != nullptr ? mount->rule : PathRule::kRegularFileNoLink;
}

std::unique_ptr<BinaryFile> PosixFileSystem::OpenBinary(const std::string& devicePath,
                                                        FileAccess access) {
  const bool reading = access != FileAccess::kWrite;
  const bool readsAhead = access == FileAccess::kRead;
  std::shared_ptr<const MappedPath> path = MapOrThrow(devicePath, FileOperation::kOpen);
  const bool keep = KeepsOpen(*path);
  if (keep) {
    const int fd = openFiles_->Take(KeptKeyOf(*path), !reading);
    if (fd >= 0)
      return std::make_unique<PosixBinaryFile>(fd, readsAhead, std::move(path), openFiles_);
  }
  MakeReady(*path);
  const std::string& host = path->hostPath;
  const WhenMissing missing =
      access == FileAccess::kReadExisting ? WhenMissing::kFail : WhenMissing::kCreate;
  const PathRule rule = path->rule;
  // A kept descriptor for writing reads as well, so that the reads of later taps can use it.
  OpenedFile file =
      OpenRegularFile(host, reading ? O_RDONLY : (keep ? O_RDWR : O_WRONLY), missing, rule);
  if (!reading && keep && file.fd < 0 && file.error == EACCES) {
    file = OpenRegularFile(host, O_WRONLY, missing, rule);  // a file that may not be read
    if (file.fd >= 0) return std::make_unique<PosixBinaryFile>(file.fd, false, path, nullptr);
  }
  if (file.fd < 0 && file.error == ENOENT && access == FileAccess::kReadExisting) return nullptr;
  if (file.fd < 0) ThrowOpenFailure(file, FileOperation::kOpen, devicePath, host);
  const bool kept = keep && openFiles_->Keep(KeptKeyOf(*path), file.fd, !reading);
  return std::make_unique<PosixBinaryFile>(file.fd, readsAhead, std::move(path),
                                           kept ? openFiles_ : nullptr);
}

void ThrowOpenFailure(const OpenedFile& file, FileOperation operation,
                      const std::string& devicePath, const std::string& hostPath) {
  if (file.NotRegular()) throw FileError(operation, devicePath, hostPath, 0, kNotRegularFile);
  throw FileError(operation, devicePath, hostPath, file.error);
}

int OpenRegularFileOrThrow(const std::string& devicePath, const std::string& hostPath, int flags,
                           WhenMissing missing, PathRule rule) {
  const OpenedFile file = OpenRegularFile(hostPath, flags, missing, rule);
  if (file.fd < 0) ThrowOpenFailure(file, FileOperation::kOpen, devicePath, hostPath);
  return file.fd;
}

std::unique_ptr<TextStream> OpenHostTextStream(const std::string& devicePath,
                                               const std::string& hostPath, PathRule rule) {
  // Mode "w+": read and write, created when missing, emptied when present.
  const int fd =
      OpenRegularFileOrThrow(devicePath, hostPath, O_RDWR | O_TRUNC, WhenMissing::kCreate, rule);
  errno = 0;
  std::FILE* file = ::fdopen(fd, "w+");
  if (file == nullptr) {
    const int error = errno ? errno : EIO;
    ::close(fd);
    throw FileError(FileOperation::kOpen, devicePath, hostPath, error);
  }
  return std::make_unique<StdioTextStream>(file, devicePath, hostPath);
}

std::unique_ptr<TextStream> PosixFileSystem::OpenText(const std::string& devicePath) {
  return OpenHostTextStream(devicePath, PrepareHostPath(devicePath, FileOperation::kOpen),
                            RuleOf(devicePath));
}

namespace {

// A replacing stream whose rename at Close is told to the open-file cache, which then reads its
// watch again before it vouches for a name.
class CacheToldReplacingStream : public TextStream {
 public:
  CacheToldReplacingStream(std::unique_ptr<TextStream> stream,
                           std::shared_ptr<OpenFileCache> openFiles)
      : stream_(std::move(stream)), openFiles_(std::move(openFiles)) {}
  void Write(const char* data, std::size_t size) override { stream_->Write(data, size); }
  void Close() override {
    stream_->Close();
    openFiles_->NamesMayChange();
  }

 private:
  std::unique_ptr<TextStream> stream_;
  std::shared_ptr<OpenFileCache> openFiles_;
};

}  // namespace

std::unique_ptr<TextStream> PosixFileSystem::OpenReplacingText(const std::string& devicePath,
                                                               bool durable) {
  return std::make_unique<CacheToldReplacingStream>(
      OpenReplacingTextStream(devicePath, PrepareHostPath(devicePath, FileOperation::kOpen),
                              RuleOf(devicePath), durable),
      openFiles_);
}

bool PosixFileSystem::Delete(const std::string& devicePath) {
  const std::string& host = LookOrThrow(devicePath, FileOperation::kDelete).hostPath;
  openFiles_->Forget(host);
  openFiles_->Forget(AppendKey(host));
  const int removed = ::unlink(host.c_str());
  openFiles_->NamesMayChange();
  if (removed == 0) return true;
  if (errno == ENOENT) return false;
  throw FileError(FileOperation::kDelete, devicePath, host, errno);
}

}  // namespace tovikka
