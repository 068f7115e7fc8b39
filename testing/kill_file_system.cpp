#include "testing/kill_file_system.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tovikka {
namespace {

class KillBinaryFile : public BinaryFile {
 public:
  KillBinaryFile(KillFileSystem& files, std::unique_ptr<BinaryFile> base)
      : files_(files), base_(std::move(base)) {}
  void Seek(std::int64_t offset) override { base_->Seek(offset); }
  std::size_t Read(void* buffer, std::size_t size) override { return base_->Read(buffer, size); }
  void Write(const void* data, std::size_t size) override {
    if (files_.Step(true)) {
      base_->Write(data, size / 2);
      ::_exit(0);
    }
    base_->Write(data, size);
  }
  void Sync() override {
    files_.Step(false);
    base_->Sync();
  }
  void Close() override {
    files_.Step(false);
    base_->Close();
  }

 private:
  KillFileSystem& files_;
  std::unique_ptr<BinaryFile> base_;
};

class KillTextStream : public TextStream {
 public:
  KillTextStream(KillFileSystem& files, std::unique_ptr<TextStream> base)
      : files_(files), base_(std::move(base)) {}
  void Write(const char* data, std::size_t size) override {
    files_.Step(false);
    base_->Write(data, size);
  }
  void Close() override {
    files_.Step(false);
    base_->Close();
  }

 private:
  KillFileSystem& files_;
  std::unique_ptr<TextStream> base_;
};

class KillAppendFile : public AppendFile {
 public:
  KillAppendFile(KillFileSystem& files, std::unique_ptr<AppendFile> base)
      : files_(files), base_(std::move(base)) {}
  std::uint64_t Size() override { return base_->Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    return base_->ReadAt(offset, buffer, size);
  }
  std::uint64_t DataEndBefore(std::uint64_t offset) override {
    return base_->DataEndBefore(offset);
  }
  void Append(const void* data, std::size_t size) override {
    if (files_.Step(true)) {
      base_->Append(data, size / 2);
      ::_exit(0);
    }
    base_->Append(data, size);
  }
  void Truncate(std::uint64_t size) override {
    files_.Step(false);
    base_->Truncate(size);
  }
  void Sync() override {
    files_.Step(false);
    base_->Sync();
  }
  void Close() override {
    files_.Step(false);
    base_->Close();
  }

 private:
  KillFileSystem& files_;
  std::unique_ptr<AppendFile> base_;
};

}  // namespace

bool KillFileSystem::Step(bool write) {
  ++steps;
  if (steps != exitAt) return false;
  if (write) return true;
  ::_exit(0);
}

std::unique_ptr<BinaryFile> KillFileSystem::OpenBinary(const std::string& path, FileAccess access) {
  Step(false);
  auto file = base_.OpenBinary(path, access);
  if (file == nullptr) return nullptr;
  return std::make_unique<KillBinaryFile>(*this, std::move(file));
}

std::unique_ptr<TextStream> KillFileSystem::OpenText(const std::string& path) {
  Step(false);
  return std::make_unique<KillTextStream>(*this, base_.OpenText(path));
}

// The real file system replaces a file by a new one renamed over it: a kill while it is written
// leaves the old file whole.
std::unique_ptr<TextStream> KillFileSystem::OpenReplacing(const std::string& path) {
  Step(false);
  return std::make_unique<KillTextStream>(*this, base_.OpenReplacing(path));
}

std::unique_ptr<AppendFile> KillFileSystem::OpenAppend(const std::string& path, FileAccess access) {
  Step(false);
  auto file = base_.OpenAppend(path, access);
  if (file == nullptr) return nullptr;
  return std::make_unique<KillAppendFile>(*this, std::move(file));
}

}  // namespace tovikka
