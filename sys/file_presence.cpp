/*
 * Answers from the kept descriptor while its file has a link, else looks along the path again.
 */
#include "sys/file_presence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovikka {

FilePresence::~FilePresence() {
  if (fd_ >= 0) ::close(fd_);
}

bool FilePresence::RegularFileThere() {
  struct stat status;
  if (fd_ >= 0) {
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 0) return true;
    ::close(fd_);
    fd_ = -1;
  }
  const int fd = ::open(path_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    fd_ = fd;
    return true;
  }
  if (fd >= 0) ::close(fd);
  // O_PATH with O_NOFOLLOW opens a symbolic link itself, so its target is judged here.
  return ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace tovikka
