/*
 * Puts a layer over another file system that logs the operations passing through it and makes
 * chosen ones fail. The opens return wrappers around the base's files, and these report to Step
 * before they call the base. Step logs the operation and throws when a fault set by FailStep is
 * due, so an injected failure leaves the base untouched by that call. StepNames turns the log into
 * short texts for comparison. The wrappers hold a reference to the file system, which therefore
 * has to outlive them.
 */
#include "testing/fault_file_system.h"

#include <utility>

namespace tovikka {
namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The length test comes first because the subtraction would wrap for a text shorter than the
  // suffix. An empty suffix matches every path.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string FileName(const std::string& devicePath) {
  // Takes either kind of slash, and a path without one is its own name.
  const std::size_t slash = devicePath.find_last_of("\\/");
  return slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
}

class FaultBinaryFile : public BinaryFile {
 public:
  FaultBinaryFile(FaultFileSystem& files, std::unique_ptr<BinaryFile> base, std::string devicePath)
      : files_(files), base_(std::move(base)), devicePath_(std::move(devicePath)) {}

  void Seek(std::int64_t offset) override {
    files_.Step(FileOperation::kSeek, devicePath_, offset);
    base_->Seek(offset);
  }
  std::size_t Read(void* buffer, std::size_t size) override {
    // The size logged is the one asked for, which may be more than the base then returns.
    files_.Step(FileOperation::kRead, devicePath_, static_cast<std::int64_t>(size));
    return base_->Read(buffer, size);
  }
  void Write(const void* data, std::size_t size) override {
    files_.Step(FileOperation::kWrite, devicePath_, static_cast<std::int64_t>(size));
    base_->Write(data, size);
  }
  // Passed on; no step, like MakeFolder.
  void Sync() override { base_->Sync(); }
  void Close() override {
    // -1 stands for no detail, and StepNames prints none for a close. When this step fails,
    // base_->Close() is not reached.
    files_.Step(FileOperation::kClose, devicePath_, -1);
    base_->Close();
  }

 private:
  FaultFileSystem& files_;
  std::unique_ptr<BinaryFile> base_;
  std::string devicePath_;
};

class FaultTextStream : public TextStream {
 public:
  FaultTextStream(FaultFileSystem& files, std::unique_ptr<TextStream> base, std::string devicePath)
      : files_(files), base_(std::move(base)), devicePath_(std::move(devicePath)) {}

  void Write(const char* data, std::size_t size) override {
    files_.Step(FileOperation::kWrite, devicePath_, static_cast<std::int64_t>(size));
    base_->Write(data, size);
  }
  void Close() override {
    files_.Step(FileOperation::kClose, devicePath_, -1);
    base_->Close();
  }

 private:
  FaultFileSystem& files_;
  std::unique_ptr<TextStream> base_;
  std::string devicePath_;
};

class FaultAppendFile : public AppendFile {
 public:
  FaultAppendFile(FaultFileSystem& files, std::unique_ptr<AppendFile> base, std::string devicePath)
      : files_(files), base_(std::move(base)), devicePath_(std::move(devicePath)) {}

  // Taking the size is no step of its own: it reads no byte.
  std::uint64_t Size() override { return base_->Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    // The offset is not logged, so two reads of the same size at different places look alike in
    // StepNames.
    files_.Step(FileOperation::kRead, devicePath_, static_cast<std::int64_t>(size));
    return base_->ReadAt(offset, buffer, size);
  }
  void Append(const void* data, std::size_t size) override {
    files_.Step(FileOperation::kWrite, devicePath_, static_cast<std::int64_t>(size));
    base_->Append(data, size);
  }
  void Truncate(std::uint64_t size) override {
    // A truncation counts as a write of 0 bytes: it shows as "write NAME 0" and moves the count of
    // a kWrite fault on, just like an Append.
    files_.Step(FileOperation::kWrite, devicePath_, 0);
    base_->Truncate(size);
  }
  // Passed on; no step, like MakeFolder.
  void Sync() override { base_->Sync(); }
  void Close() override {
    files_.Step(FileOperation::kClose, devicePath_, -1);
    base_->Close();
  }

 private:
  FaultFileSystem& files_;
  std::unique_ptr<AppendFile> base_;
  std::string devicePath_;
};

}  // namespace

// The n-th step that matches both operation and suffix fails, counted from the moment the fault is
// added and starting at 1: with n = 3 two matching steps pass and the third throws.
void FaultFileSystem::FailStep(FileOperation operation, int n, int errorNumber,
                               std::string pathSuffix) {
  faults_.push_back(Fault{operation, n, errorNumber, std::move(pathSuffix)});
}

void FaultFileSystem::Step(FileOperation operation, const std::string& devicePath,
                           std::int64_t detail) {
  // Logged before the faults are looked at, so that a failing step is in the log too and can be
  // marked through back().
  steps_.push_back(FileStep{operation, devicePath, detail, false});
  for (Fault& fault : faults_) {
    // A fault fires once and is then passed over, so a retry of the same operation gets through
    // unless another fault is due.
    if (fault.fired || fault.operation != operation || !EndsWith(devicePath, fault.pathSuffix))
      continue;
    // Every waiting fault that matches counts the step by itself. The first one due throws, and
    // faults added after it do not count that step.
    if (++fault.seen != fault.n) continue;
    fault.fired = true;
    steps_.back().failed = true;
    throw FileError(operation, devicePath, base_.HostPath(devicePath), fault.errorNumber);
  }
}

std::vector<std::string> FaultFileSystem::StepNames() const {
  std::vector<std::string> names;
  for (const FileStep& step : steps_) {
    std::string name;
    const std::string file = FileName(step.devicePath);
    switch (step.operation) {
      case FileOperation::kOpen:
        // The details are codes set by the opens below: 0 and 1 by OpenBinary, 2 by OpenText and
        // OpenReplacing, 3 and 4 by OpenAppend. A new kind of open needs a code here as well.
        name = (step.detail == 0   ? "open-read "
                : step.detail == 1 ? "open-write "
                : step.detail == 2 ? "open-text "
                : step.detail == 3 ? "open-append "
                                   : "open-read-append ") +
               file;
        break;
      case FileOperation::kSeek:
        name = "seek " + file + " " + std::to_string(step.detail);
        break;
      case FileOperation::kRead:
        name = "read " + file + " " + std::to_string(step.detail);
        break;
      case FileOperation::kWrite:
        name = "write " + file + " " + std::to_string(step.detail);
        break;
      case FileOperation::kClose:
        name = "close " + file;
        break;
      case FileOperation::kDelete:
        name = "delete " + file;
        break;
      case FileOperation::kLock:
        name = "lock " + file;
        break;
    }
    // Marks injected failures only. An error thrown by the base itself leaves its step without the
    // mark.
    if (step.failed) name += " failed";
    names.push_back(std::move(name));
  }
  return names;
}

std::unique_ptr<BinaryFile> FaultFileSystem::OpenBinary(const std::string& devicePath,
                                                        FileAccess access) {
  // The step comes before the base is asked, so opening a missing file is logged even though the
  // caller gets nullptr.
  Step(FileOperation::kOpen, devicePath, access == FileAccess::kWrite ? 1 : 0);
  std::unique_ptr<BinaryFile> file = base_.OpenBinary(devicePath, access);
  // Passes the missing file on as nullptr; a wrapper around nothing would hide it from the caller.
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultBinaryFile>(*this, std::move(file), devicePath);
}

std::unique_ptr<TextStream> FaultFileSystem::OpenText(const std::string& devicePath) {
  Step(FileOperation::kOpen, devicePath, 2);
  return std::make_unique<FaultTextStream>(*this, base_.OpenText(devicePath), devicePath);
}

std::unique_ptr<TextStream> FaultFileSystem::OpenReplacing(const std::string& devicePath) {
  // Same code as OpenText, so both show as "open-text", under the target's name.
  Step(FileOperation::kOpen, devicePath, 2);
  return std::make_unique<FaultTextStream>(*this, base_.OpenReplacing(devicePath), devicePath);
}

std::unique_ptr<AppendFile> FaultFileSystem::OpenAppend(const std::string& devicePath,
                                                        FileAccess access) {
  // Only kRead shows as "open-read-append"; any other access is logged as "open-append".
  Step(FileOperation::kOpen, devicePath, access == FileAccess::kRead ? 4 : 3);
  std::unique_ptr<AppendFile> base = base_.OpenAppend(devicePath, access);
  if (base == nullptr) return nullptr;
  return std::make_unique<FaultAppendFile>(*this, std::move(base), devicePath);
}

bool FaultFileSystem::Delete(const std::string& devicePath) {
  // Logged even when there is nothing to delete and the base returns false.
  Step(FileOperation::kDelete, devicePath, -1);
  return base_.Delete(devicePath);
}

std::unique_ptr<FileLock> FaultFileSystem::Lock(const std::string& devicePath, LockMode mode) {
  // Locks go by lockError_ and not by the step count: while it is not 0 each call throws with that
  // error number and the base is not asked. No step is logged either way.
  if (lockError_ != 0) {
    throw FileError(FileOperation::kLock, devicePath, base_.HostPath(devicePath), lockError_);
  }
  return base_.Lock(devicePath, mode);
}

}  // namespace tovikka
