// A FileSystem for tests that shows what a power cut may leave of an operation.
//
// It holds its files in memory as names and inodes, like a disk's folders and files, and
// records every step of an operation that changes them: each write (an append included) and
// truncation of an inode, each creation, rename (a new file given the name of an old one) and
// removal of a name, each folder made, each flush of a file (Sync) and of a folder (SyncFolder).
// A power cut after the first `prefix` steps leaves: every step that a later flush (within the
// prefix) covered, as it was made; of every other step, each part kept or lost independently of
// the others: a write per 512-byte sector of the file, a truncation whole, the creation, rename
// or removal of a name whole, a folder made whole (and with it lost, every name in it). The
// states are applied in order over the files as they were when the recording started, which
// were all on the disk then.
//
//   CrashFileSystem files;
//   ... fill the folder ...
//   files.StartRecording();
//   RecordThroughChangePath(store, EventKind::kPee);
//   for (std::size_t prefix = 0; prefix <= files.steps().size(); ++prefix) {
//     files.ForEachCrashState(prefix, 256, 7, [](CrashFileSystem& after) { ...load, check... });
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sys/file_system.h"

namespace tovikka {

class CrashFileSystem : public FileSystem {
 public:
  using Bytes = std::vector<unsigned char>;

  enum class StepType {
    kWrite,
    kTruncate,
    kCreate,
    kRename,  // a new inode given the name, over the file there (OpenReplacing)
    kRemove,
    kMakeFolder,
    kSyncFile,
    kSyncFolder
  };
  struct Step {
    StepType type;
    // kCreate, kRemove, kMakeFolder, kSyncFolder: the name or folder; the others: the name the
    // inode had when the step was made (for messages).
    std::string path;
    int inode = 0;         // kWrite, kTruncate, kCreate, kSyncFile
    std::uint64_t at = 0;  // kWrite: the offset; kTruncate: the new size
    Bytes bytes;           // kWrite
  };

  // The data folder (a device path ending in a backslash) exists from the start.
  explicit CrashFileSystem(std::string rootFolder);

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  // As the POSIX one: the bytes go into a new inode (named ".NAME.new" in the steps), which
  // Close flushes, renames over the file and flushes the folder of.
  std::unique_ptr<TextStream> OpenReplacing(const std::string& devicePath) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath, FileAccess access) override;
  bool Delete(const std::string& devicePath) override;
  void MakeFolder(const std::string& devicePath) override;
  std::vector<std::string> ListFolder(const std::string& devicePath) override;
  std::string FolderIdentity(const std::string&) const override { return "crash"; }
  // No identities: every save of the explorer's states is taken as one in place.
  std::uint64_t FileIdentity(const std::string&) const override { return 0; }
  std::string HostPath(const std::string& devicePath) const override { return devicePath; }
  void SyncFolder(const std::string& devicePath) override;
  const std::string& BootId() const override { return bootId_; }
  // One program at a time: no lock. Shared, so the store keeps its event log here.
  std::unique_ptr<FileLock> Lock(const std::string&, LockMode) override { return nullptr; }
  bool Shared() const override { return true; }

  // From now on the steps are recorded; the files as they are count as on the disk.
  void StartRecording();
  const std::vector<Step>& steps() const { return steps_; }
  // The steps as short texts: "write seen\X.tsv 12@0", "sync seen\X.tsv", "create DPees.rvk".
  std::vector<std::string> StepNames() const;

  // Calls `visit` with each state that a power cut after the first `prefix` steps may leave,
  // in a new boot: all of them when there are at most `limit`, else `limit` of them drawn with
  // `seed` (the one that keeps every step and the one that loses every unflushed step among
  // them). Returns how many it visited.
  int ForEachCrashState(std::size_t prefix, int limit, std::uint32_t seed,
                        const std::function<void(CrashFileSystem&)>& visit) const;

  // The bytes of a file; empty when there is none.
  Bytes Contents(const std::string& devicePath) const;
  bool Exists(const std::string& devicePath) const { return names_.count(devicePath) != 0; }
  // Every file under the root, name and bytes.
  std::map<std::string, Bytes> Files() const;

  // Used by the files this system opens.
  Bytes& InodeBytes(int inode) { return inodes_[inode]; }
  int NewInode() { return nextInode_++; }
  void Record(Step step);

 private:
  // The inode of `devicePath`, made (and its creation recorded) when `create`; 0 when missing.
  int InodeOf(const std::string& devicePath, bool create);
  // The state left when the unflushed parts chosen by `keep` (one flag per part) are kept.
  CrashFileSystem StateWith(std::size_t prefix, const std::vector<bool>& keep) const;
  // How many parts of the first `prefix` steps a cut may keep or lose.
  std::size_t ChoicesOf(std::size_t prefix) const;

  std::string root_;
  std::map<std::string, int> names_;
  std::map<int, Bytes> inodes_;
  std::set<std::string> folders_;
  int nextInode_ = 1;
  std::string bootId_ = "boot-1";
  int boots_ = 1;

  bool recording_ = false;
  std::vector<Step> steps_;
  // The files when the recording started.
  std::map<std::string, int> baseNames_;
  std::map<int, Bytes> baseInodes_;
  std::set<std::string> baseFolders_;
};

}  // namespace tovikka
