// The FileSystem of the programs: POSIX files under the mount table. Every file is opened under
// its mount's PathRule (sys/regular_file.h): in the data folder only regular files, never
// through a symbolic link, and no open waits on a FIFO.
#pragma once

#include "sys/device_paths.h"
#include "sys/file_error.h"
#include "sys/file_system.h"
#include "sys/regular_file.h"

namespace tovikka {

// A stdio stream opened with mode "w+" on `hostPath`, which must be a regular file (under
// kRegularFile a symbolic link to one is followed: a file the user named); its failures throw
// FileError naming `devicePath` and `hostPath`.
std::unique_ptr<TextStream> OpenHostTextStream(const std::string& devicePath,
                                               const std::string& hostPath,
                                               PathRule rule = PathRule::kRegularFile);

// OpenRegularFile (sys/regular_file.h) with its failure thrown as FileError (operation open,
// naming both paths; kNotRegularFile for a file of another type).
int OpenRegularFileOrThrow(const std::string& devicePath, const std::string& hostPath, int flags,
                           WhenMissing missing, PathRule rule);
// Throws the FileError of an open that failed (`file.fd` is -1).
[[noreturn]] void ThrowOpenFailure(const OpenedFile& file, FileOperation operation,
                                   const std::string& devicePath, const std::string& hostPath);

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(DevicePaths paths) : paths_(std::move(paths)) {}

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath, FileAccess access) override;
  bool Delete(const std::string& devicePath) override;
  std::string HostPath(const std::string& devicePath) const override;
  // flock(2) on the lock file: released when the process ends, however it ends.
  std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) override;
  bool Shared() const override { return true; }
  std::optional<FileStamp> Stamp(const std::string& devicePath) const override;

  const DevicePaths& paths() const { return paths_; }

 private:
  // The host path of a file about to be opened; creates a default folder when it is missing.
  // Throws FileError (operation `operation`) for a path outside the table.
  std::string PrepareHostPath(const std::string& devicePath, FileOperation operation) const;
  // What may be opened at `devicePath`: its mount's rule.
  PathRule RuleOf(const std::string& devicePath) const;

  DevicePaths paths_;
};

}  // namespace tovikka
