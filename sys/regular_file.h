// Opening a file so that nothing but a regular file comes back.
//
// A data folder may be synced, shared, restored or tampered with, so a FIFO, a socket, a device,
// a folder or a symbolic link may stand where one of its files belongs. Opened the plain way, a
// FIFO blocks the program for ever (while it holds the folder's lock), and a link makes every
// save rewrite a file elsewhere. So each open carries O_NONBLOCK (no open waits for a peer) and,
// for the program's own files, O_NOFOLLOW; fstat then refuses anything but a regular file, and
// only after that check is the descriptor made blocking again.
#pragma once

#include <sys/stat.h>

#include <string>

#include "sys/device_paths.h"

namespace tovikka {

enum class WhenMissing { kFail, kCreate };

// The outcome of OpenRegularFile: an open descriptor, or why there is none.
struct OpenedFile {
  int fd = -1;
  // When fd is -1: the errno of the failure (EISDIR for a folder), or 0 when a file of another
  // type stands there (kNotRegularFile).
  int error = 0;
  struct stat status = {};  // of the open file

  bool NotRegular() const { return fd < 0 && error == 0; }
};

// The mode of every file made in the program's own folders (kRegularFileNoLink), and of the
// default data folder: the log of a baby is its parents' alone, whatever the umask.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// Opens `path` with `flags` (the access mode, and O_TRUNC where wanted) under `rule`. With
// WhenMissing::kCreate a missing file is created: under kRegularFileNoLink with
// kPrivateFileMode, and only where no link stands either (O_CREAT | O_EXCL), so a dangling link
// never creates its target; elsewhere with 0644 less the umask.
OpenedFile OpenRegularFile(const std::string& path, int flags, WhenMissing missing, PathRule rule);

}  // namespace tovikka
