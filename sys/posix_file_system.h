// The FileSystem of the programs: POSIX files under the mount table. Every file is opened under
// its mount's PathRule (sys/regular_file.h): in the data folder only regular files, never
// through a symbolic link, and no open waits on a FIFO.
#pragma once

#include <memory>

#include "sys/device_paths.h"
#include "sys/file_error.h"
#include "sys/file_system.h"
#include "sys/open_file_cache.h"
#include "sys/regular_file.h"

namespace tovikka {

class LockFile;

// A stdio stream opened with mode "w+" on `hostPath`, which must be a regular file (under
// kRegularFile a symbolic link to one is followed: a file the user named); its failures throw
// FileError naming `devicePath` and `hostPath`.
std::unique_ptr<TextStream> OpenHostTextStream(const std::string& devicePath,
                                               const std::string& hostPath,
                                               PathRule rule = PathRule::kRegularFile);

// A text stream that replaces the file at `hostPath` whole, or makes it: the bytes go into a new
// file beside it, which Close renames over it. A stream that is destroyed before it was closed,
// or whose Close fails, removes its new file: an export that fails leaves no partial file, and a
// file it was to replace keeps what it had. Under kRegularFile a symbolic link to a regular file
// is followed (the file it names is replaced, the link stays); another type of file at the path
// is refused (kNotRegularFile). The new file gets the mode of the file it replaces, else the
// umask's. Failures throw FileError naming `devicePath` and `hostPath`.
// With `durable`, Close also puts the new file on the disk before the rename (fdatasync) and the
// rename after it (fsync of the folder): a power cut then leaves the old bytes or the new ones,
// never an empty or partial file under the name. An export needs no flush.
std::unique_ptr<TextStream> OpenReplacingTextStream(const std::string& devicePath,
                                                    const std::string& hostPath,
                                                    PathRule rule = PathRule::kRegularFile,
                                                    bool durable = false);

// OpenRegularFile (sys/regular_file.h) with its failure thrown as FileError (operation open,
// naming both paths; kNotRegularFile for a file of another type).
int OpenRegularFileOrThrow(const std::string& devicePath, const std::string& hostPath, int flags,
                           WhenMissing missing, PathRule rule);
// Throws the FileError of an open that failed (`file.fd` is -1).
[[noreturn]] void ThrowOpenFailure(const OpenedFile& file, FileOperation operation,
                                   const std::string& devicePath, const std::string& hostPath);

// The data folder's files stay open between uses (sys/open_file_cache.h); other files are
// opened and closed each time.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(DevicePaths paths)
      : paths_(std::move(paths)), openFiles_(std::make_shared<OpenFileCache>()) {}

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  // OpenReplacingTextStream on the host path of `devicePath` (a default folder is made first).
  std::unique_ptr<TextStream> OpenReplacingText(const std::string& devicePath,
                                                bool durable = false);
  // The data folder's files (a log, the archive) are replaced durably.
  std::unique_ptr<TextStream> OpenReplacing(const std::string& devicePath) override {
    return OpenReplacingText(devicePath, true);
  }
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath, FileAccess access) override;
  bool Delete(const std::string& devicePath) override;
  void MakeFolder(const std::string& devicePath) override;
  std::vector<std::string> ListFolder(const std::string& devicePath) override;
  std::string FolderIdentity(const std::string& devicePath) const override;
  std::uint64_t FileIdentity(const std::string& devicePath) const override;
  std::uint64_t NamesEpoch(const std::string& devicePath) const override;
  void SyncFolder(const std::string& devicePath) override;
  // inotify, on a local file system only (sys/posix_folder_watch.cpp).
  std::unique_ptr<FolderWatch> WatchFolder(const std::string& devicePath) override;
  const std::string& BootId() const override;
  std::string HostPath(const std::string& devicePath) const override;
  // flock(2) on the lock file: released when the process ends, however it ends.
  std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) override;
  bool Shared() const override { return true; }

  const DevicePaths& paths() const { return paths_.table(); }

 private:
  // The mapping of `devicePath` (kept from its last open), or FileError (operation `operation`)
  // for a path outside the table.
  std::shared_ptr<const MappedPath> MapOrThrow(const std::string& devicePath,
                                               FileOperation operation) const;
  // The same mapping for a use that ends before another path is mapped (MappedPaths::Look).
  const MappedPath& LookOrThrow(const std::string& devicePath, FileOperation operation) const;
  // The host path of a file about to be opened; creates a default folder when it is missing.
  // Throws FileError (operation `operation`) for a path outside the table.
  std::string PrepareHostPath(const std::string& devicePath, FileOperation operation) const;
  // The host path of `devicePath`, or FileError (operation `operation`).
  std::string HostPathOrThrow(const std::string& devicePath, FileOperation operation) const;
  // Before an open that may make the file at `path`: its default folder is made when missing,
  // and the open-file cache told that names may change.
  void MakeReady(const MappedPath& path) const;
  // Creates the default folder of `path` when it is missing.
  void MakeDefaultFolder(const MappedPath& path) const;
  // Whether the descriptors of `devicePath` are kept open: the data folder's files.
  bool KeepsOpen(const std::string& devicePath) const;
  static bool KeepsOpen(const MappedPath& path);
  // The path under which the archive's appending descriptor is kept.
  static std::string AppendKey(const std::string& hostPath);
  // The open-file cache's numbers of `path`'s descriptor and of its appending one, learnt once
  // per mapping.
  OpenFileCache::Key KeptKeyOf(const MappedPath& path) const;
  OpenFileCache::Key KeptAppendKeyOf(const MappedPath& path) const;
  // The lock file's descriptor, kept or opened (created when missing), or FileError (kLock).
  LockFile OpenLock(const std::string& devicePath, const MappedPath& path);
  // What may be opened at `devicePath`: its mount's rule.
  PathRule RuleOf(const std::string& devicePath) const;

  // Looked up by the const requests too (FileIdentity, HostPath): a mapping kept is no change
  // of the file system.
  mutable MappedPaths paths_;
  // Shared with the files it lent out, which may outlive this object.
  std::shared_ptr<OpenFileCache> openFiles_;
};

}  // namespace tovikka
