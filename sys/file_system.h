// File access by device path. The system names files as the device does
// ("\Program Files\Tovikka\DPees.rvk"); an implementation decides where they live.
//
// Tests replace the implementation: an in-memory or fault-injecting FileSystem stands where the
// POSIX one stands in the programs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovikka {

// kReadExisting reads like kRead but creates nothing: OpenBinary returns nullptr for a missing
// file.
enum class FileAccess { kRead, kWrite, kReadExisting };

// An open binary file. Every operation throws FileError when it fails. Destroying a file that
// was not closed closes it and ignores the outcome (that only happens while a FileError unwinds).
class BinaryFile {
 public:
  virtual ~BinaryFile() = default;
  // Sets the position, counted from the start of the file.
  virtual void Seek(std::int64_t offset) = 0;
  // Reads up to `size` bytes; returns how many were there. A short read is not an error.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // Writes all `size` bytes at the position.
  virtual void Write(const void* data, std::size_t size) = 0;
  // Puts what was written on the disk (its data and size, fdatasync): once it returns, a power
  // cut keeps it.
  virtual void Sync() = 0;
  virtual void Close() = 0;
};

// A buffered text stream opened with mode "w+": created when missing, emptied when present.
class TextStream {
 public:
  virtual ~TextStream() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
  // Flushes the buffer and closes; throws FileError when the data did not reach the file.
  virtual void Close() = 0;
};

enum class LockMode { kShared, kExclusive };

// How long a program waits for another one's lock before it gives up.
inline constexpr std::chrono::milliseconds kLockWaitLimit{10'000};
// How long it waits before it says that it is waiting.
inline constexpr std::chrono::milliseconds kLockWaitNoticeAfter{1'000};

// Told when a program has waited kLockWaitNoticeAfter for the lock (waiting = true) and again
// when that wait ends, however it ends (waiting = false). The CLI says so on stderr, the window
// shows a busy cursor. One per process; empty by default.
using LockWaitNotice = std::function<void(bool waiting)>;
void SetLockWaitNotice(LockWaitNotice notice);
const LockWaitNotice& CurrentLockWaitNotice();
// A file that only grows, such as the archive: read anywhere, written only at its end. Every
// operation throws FileError when it fails.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // The number of bytes in the file now.
  virtual std::uint64_t Size() = 0;
  // Reads up to `size` bytes from `offset`; fewer only at the end of the file.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  // Where the data before `offset` ends: `offset` itself, or less when the bytes just before it
  // are a hole of a sparse file (they read as NUL), so a reader can pass over the hole instead
  // of reading it. A file system that knows of no holes says `offset`.
  virtual std::uint64_t DataEndBefore(std::uint64_t offset) { return offset; }
  // Writes all `size` bytes at the end of the file, in one write call (a line that a kill cuts
  // is cut at its end, never mixed with another program's line).
  virtual void Append(const void* data, std::size_t size) = 0;
  // Cuts the file back to its first `size` bytes (a log's torn last line).
  virtual void Truncate(std::uint64_t size) = 0;
  // Puts what was appended or cut on the disk (fdatasync): once it returns, a power cut keeps it.
  virtual void Sync() = 0;
  virtual void Close() = 0;
};

// A watch of one folder: the names in it that were made, removed, renamed or written (told once
// their writer closed them) since the watch was made or last asked. Made by
// FileSystem::WatchFolder.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // The names changed since the last call (or since the watch was made), in no order and maybe
  // more than once; nullopt once the watch can no longer tell (it overflowed, the folder was
  // removed or moved away): it never tells again, and a new one is made after a look at the
  // folder itself.
  virtual std::optional<std::vector<std::string>> Changes() = 0;
};

// An advisory lock held until the object goes away.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a binary file, creating it when missing (but for kReadExisting) and never truncating
  // it.
  virtual std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath,
                                                 FileAccess access) = 0;
  virtual std::unique_ptr<TextStream> OpenText(const std::string& devicePath) = 0;
  // A text stream that replaces the file whole: a reader sees the old bytes or the new ones,
  // never a part (on disk, a new file that Close renames over it, flushed before the rename and
  // the rename flushed after it, so a power cut leaves one or the other too). No default: a
  // wrapper that fell back to OpenText would cut the file open in the middle of a replacement.
  virtual std::unique_ptr<TextStream> OpenReplacing(const std::string& devicePath) = 0;
  // Opens a file that only grows. kWrite reads and appends, creating the file when missing;
  // kRead only reads, and returns nullptr when there is no such file (a reader creates nothing).
  virtual std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath,
                                                 FileAccess access) = 0;
  // Deletes a file. Returns false when there was no such file; throws FileError otherwise.
  virtual bool Delete(const std::string& devicePath) = 0;
  // Creates the folder `devicePath` (ending in a backslash) when it is missing; its parent
  // must exist. Throws FileError when it cannot be made, or something else stands there.
  virtual void MakeFolder(const std::string& devicePath) = 0;
  // The names of the files in the folder `devicePath` (ending in a backslash), in no order;
  // none when the folder is missing. Throws FileError when it is there but cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& devicePath) = 0;
  // What identifies the folder `devicePath` on this machine: the machine's id and the folder's
  // device and inode numbers, so that a folder copied or restored elsewhere is told apart.
  // Empty when it cannot be told.
  virtual std::string FolderIdentity(const std::string& devicePath) const = 0;
  // The device and inode numbers of the file `devicePath` itself (a symbolic link is not
  // followed) and, where the file system keeps it, the time its inode was made, folded into one
  // nonzero number: a save that writes in place keeps it, a file that another program wrote anew
  // and renamed over it (a sync tool) has another, even when it got a freed inode number back.
  // 0 when the file is missing or its identity cannot be told (a file system that keeps none
  // says 0 always).
  virtual std::uint64_t FileIdentity(const std::string& devicePath) const = 0;
  // A number that stays the same only while no name in the folder `devicePath` (ending in a
  // backslash) was made, removed or renamed, nor a link count there changed: while it is the
  // same, every FileIdentity of a file in that folder answered since it was given still holds,
  // and a caller may keep those answers instead of asking again. A number once left is never
  // given again. 0 when it cannot be told (the folder is not watched): FileIdentity is asked.
  virtual std::uint64_t NamesEpoch(const std::string& devicePath) const {
    (void)devicePath;
    return 0;
  }

  // A watch of the folder `devicePath` (ending in a backslash), from now on; nullptr where none
  // can be made: no such folder, a file system whose changes do not all pass through this
  // machine (a network one), no watches left, or files that no other program changes (the
  // tests' in-memory ones). Without a watch the caller looks at the folder itself.
  virtual std::unique_ptr<FolderWatch> WatchFolder(const std::string& devicePath) {
    (void)devicePath;
    return nullptr;
  }

  // The path on this machine where `devicePath` lives, for messages and for other programs
  // (the sound player). Empty when the device path has no place here.
  virtual std::string HostPath(const std::string& devicePath) const = 0;

  // Files that other programs may share and that outlive this process (log/change_path.h) need
  // the two operations below. Every implementation must say what it does: a wrapper that passed
  // them over would silently run a program unlocked beside another.

  // Takes the advisory lock of the file `devicePath` (created when missing): shared for reading,
  // exclusive for a change. Waits at most kLockWaitLimit for another holder (telling the
  // LockWaitNotice after a second), then throws FileError (kLock, "the data folder is in use by
  // another program"). A lock file that cannot be opened or created throws FileError too.
  // Returns nullptr only on a file system that no other program sees (the tests' in-memory one).
  virtual std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) = 0;
  // Puts the names in the folder `devicePath` (ending in a backslash) on the disk (fsync of the
  // folder): a file created, or removed, there is created or removed for good once it returns.
  // Throws FileError.
  virtual void SyncFolder(const std::string& devicePath) = 0;
  // What tells this boot of the machine from every other one (/proc/sys/kernel/random/boot_id):
  // what a program wrote but did not flush is on the disk only while it is the same. Empty when
  // it cannot be told. The text lives as long as the file system (every save asks for it: a
  // copy would cost a heap allocation each time).
  virtual const std::string& BootId() const = 0;

  // Whether other programs see these files, so that they may change them: the store then keeps
  // its event log there and takes in what the others changed (log/event_sync.h). Elsewhere memory
  // is the truth and a change is the plain save of its kind.
  virtual bool Shared() const = 0;
};

}  // namespace tovikka
