// A FileSystem for tests that hands every step on to another FileSystem, records the steps in
// order and can make a chosen step fail the way a real disk fails: by throwing FileError with an
// errno, before the step reaches the files.
//
//   MemoryFileSystem memory;
//   FaultFileSystem files(memory);
//   files.FailStep(FileOperation::kWrite, 1, ENOSPC, "TFeed.rvk");  // the first write of TFeed
//   EXPECT_THROW(SaveFeeds(store), FileError);
//   files.StepNames();  // {"open-write DFeed.rvk", "seek DFeed.rvk 0", ...}
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {

struct FileStep {
  FileOperation operation;
  std::string devicePath;
  // kOpen: 0 read, 1 write, 2 text stream, 3 append, 4 read of an append file; kSeek: the offset;
  // kRead, kWrite: the byte count asked for; -1 otherwise.
  std::int64_t detail = -1;
  bool failed = false;
};

class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& base) : base_(base) {}

  // Makes the n-th step (counted from 1) of `operation` fail with `errorNumber`, counting only
  // steps on device paths that end in `pathSuffix` (every path when it is empty). Each fault
  // fires once; several may be armed at the same time.
  void FailStep(FileOperation operation, int n, int errorNumber, std::string pathSuffix = "");
  void ClearFaults() {
    faults_.clear();
    lockError_ = 0;
  }

  const std::vector<FileStep>& steps() const { return steps_; }
  void ClearSteps() { steps_.clear(); }
  // The steps as short texts, with the file name only: "open-read DFeed.rvk",
  // "open-write DFeed.rvk", "open-text X.txt", "open-append A.tsv", "open-read-append A.tsv",
  // "read A.tsv 4096" (an append file's ReadAt), "seek DFeed.rvk 4", "read DFeed.rvk 8",
  // "write DFeed.rvk 8", "close DFeed.rvk", "delete DFeed.rvk"; a failed step ends in " failed".
  std::vector<std::string> StepNames() const;

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  // A missing file opened for reading (nullptr) still counts its open step.
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath, FileAccess access) override;
  bool Delete(const std::string& devicePath) override;
  // Passed on; no step of a file, so not recorded among the steps.
  void MakeFolder(const std::string& devicePath) override { base_.MakeFolder(devicePath); }
  // Passed on and not recorded either, so that the steps stay those of the files.
  void SyncFolder(const std::string& devicePath) override { base_.SyncFolder(devicePath); }
  std::string BootId() const override { return base_.BootId(); }
  std::vector<std::string> ListFolder(const std::string& devicePath) override {
    return base_.ListFolder(devicePath);
  }
  std::string FolderIdentity(const std::string& devicePath) const override {
    return base_.FolderIdentity(devicePath);
  }
  std::uint64_t FileIdentity(const std::string& devicePath) const override {
    return base_.FileIdentity(devicePath);
  }
  std::string HostPath(const std::string& devicePath) const override {
    return base_.HostPath(devicePath);
  }
  // Passed on, unless FailLocks armed a failure: the lock is no step of a file, so it is not
  // recorded among the steps.
  std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) override;
  bool Shared() const override { return base_.Shared(); }
  // Makes every Lock fail with `errorNumber` until ClearFaults.
  void FailLocks(int errorNumber) { lockError_ = errorNumber; }

  // Records one step and throws the FileError of a fault armed for it. The files this system
  // opens call it before each of their steps.
  void Step(FileOperation operation, const std::string& devicePath, std::int64_t detail);

 private:
  struct Fault {
    FileOperation operation;
    int n;
    int errorNumber;
    std::string pathSuffix;
    int seen = 0;
    bool fired = false;
  };

  FileSystem& base_;
  std::vector<Fault> faults_;
  std::vector<FileStep> steps_;
  int lockError_ = 0;
};

}  // namespace tovikka
