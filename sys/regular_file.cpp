#include "sys/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tovikka {
namespace {

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0644) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Creates a missing file. Under kRegularFileNoLink, O_EXCL refuses whatever stands at the path,
// a dangling link included; when another program made the file since the first open, that file
// is opened instead (and checked like any other). A file made there is the user's alone
// (kPrivateFileMode), whatever the umask.
int CreateFile(const std::string& path, int flags, PathRule rule) {
  if (rule != PathRule::kRegularFileNoLink) return OpenRetrying(path, flags | O_CREAT);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = OpenRetrying(path, flags | O_CREAT | O_EXCL, kPrivateFileMode);
    if (fd >= 0) {
      // The umask may have taken the owner's bits too; a file that its owner cannot read or
      // write would fail at its next open.
      if (::fchmod(fd, kPrivateFileMode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST) return fd;
    fd = OpenRetrying(path, flags);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;  // made and removed again each time; errno is ENOENT
}

// A failed open of a FIFO without a reader (ENXIO), of a socket (ENXIO) or of a link under
// O_NOFOLLOW (ELOOP) says nothing about the file's type; a look at the path does.
OpenedFile Failed(const std::string& path, int error, PathRule rule) {
  OpenedFile failed;
  failed.error = error;
  if (error == ENOENT || rule == PathRule::kAnyFile) return failed;
  struct stat status;
  const int found = rule == PathRule::kRegularFileNoLink ? ::lstat(path.c_str(), &status)
                                                         : ::stat(path.c_str(), &status);
  if (found == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) failed.error = 0;
  return failed;
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path, int flags, WhenMissing missing, PathRule rule) {
  flags |= O_CLOEXEC | O_NOCTTY;
  if (rule != PathRule::kAnyFile) flags |= O_NONBLOCK;
  if (rule == PathRule::kRegularFileNoLink) flags |= O_NOFOLLOW;
  // Opening an existing file without O_CREAT skips the folder's lock that creation takes; only
  // a missing file is opened again with it.
  int fd = OpenRetrying(path, flags);
  // With O_CREAT, ENOENT means the folder itself is missing: that is the error to report.
  if (fd < 0 && errno == ENOENT && missing == WhenMissing::kCreate)
    fd = CreateFile(path, flags, rule);
  if (fd < 0) return Failed(path, errno, rule);

  OpenedFile file;
  if (::fstat(fd, &file.status) != 0) {
    file.error = errno;
    ::close(fd);
    return file;
  }
  // A folder opens for reading without O_CREAT; it is no file to read, and the open is the step
  // that fails for it, as it does for writing.
  const bool folder = S_ISDIR(file.status.st_mode);
  if (folder || (rule != PathRule::kAnyFile && !S_ISREG(file.status.st_mode))) {
    file.error = folder ? EISDIR : 0;
    ::close(fd);
    return file;
  }
  // F_SETFL changes only the status flags (O_NONBLOCK among them) and ignores the rest.
  if ((flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    file.error = errno;
    ::close(fd);
    return file;
  }
  file.fd = fd;
  return file;
}

}  // namespace tovikka
