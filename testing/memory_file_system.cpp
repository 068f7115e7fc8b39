#include "testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace tovikka {
namespace {

class MemoryBinaryFile : public BinaryFile {
 public:
  explicit MemoryBinaryFile(MemoryFileSystem::Bytes& bytes) : bytes_(bytes) {}

  void Seek(std::int64_t offset) override { position_ = static_cast<std::size_t>(offset); }

  std::size_t Read(void* buffer, std::size_t size) override {
    // A read of nothing may come with no buffer at all (an empty list reads 0 bytes), and
    // memcpy must not be handed a null pointer even for 0 bytes.
    if (size == 0 || position_ >= bytes_.size()) return 0;
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

  void Write(const void* data, std::size_t size) override {
    if (bytes_.size() < position_ + size) bytes_.resize(position_ + size);
    if (size > 0) std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
  }

  void Sync() override {}
  void Close() override {}

 private:
  MemoryFileSystem::Bytes& bytes_;
  std::size_t position_ = 0;
};

class MemoryTextStream : public TextStream {
 public:
  explicit MemoryTextStream(MemoryFileSystem::Bytes& bytes) : bytes_(bytes) { bytes_.clear(); }
  void Write(const char* data, std::size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
  }
  void Close() override {}

 private:
  MemoryFileSystem::Bytes& bytes_;
};

class MemoryAppendFile : public AppendFile {
 public:
  explicit MemoryAppendFile(MemoryFileSystem::Bytes& bytes) : bytes_(bytes) {}

  std::uint64_t Size() override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (size == 0 || offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  void Append(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
  }
  void Truncate(std::uint64_t size) override {
    if (size < bytes_.size()) bytes_.resize(size);
  }
  void Sync() override {}
  void Close() override {}

 private:
  MemoryFileSystem::Bytes& bytes_;
};

}  // namespace

std::unique_ptr<AppendFile> MemoryFileSystem::OpenAppend(const std::string& devicePath,
                                                         FileAccess access) {
  if (access == FileAccess::kRead && !Exists(devicePath)) return nullptr;
  return std::make_unique<MemoryAppendFile>(files_[devicePath]);
}

std::unique_ptr<BinaryFile> MemoryFileSystem::OpenBinary(const std::string& devicePath,
                                                         FileAccess access) {
  if (access == FileAccess::kReadExisting && !Exists(devicePath)) return nullptr;
  return std::make_unique<MemoryBinaryFile>(files_[devicePath]);
}

std::unique_ptr<TextStream> MemoryFileSystem::OpenText(const std::string& devicePath) {
  return std::make_unique<MemoryTextStream>(files_[devicePath]);
}

bool MemoryFileSystem::Delete(const std::string& devicePath) {
  identities_.erase(devicePath);
  return files_.erase(devicePath) != 0;
}

std::uint64_t MemoryFileSystem::FileIdentity(const std::string& devicePath) const {
  if (!Exists(devicePath)) return 0;
  const auto [it, made] = identities_.try_emplace(devicePath, 0);
  if (made) it->second = ++lastIdentity_;
  return it->second;
}

void MemoryFileSystem::ReplaceContents(const std::string& devicePath, Bytes bytes) {
  files_[devicePath] = std::move(bytes);
  identities_[devicePath] = ++lastIdentity_;
}

std::vector<std::string> MemoryFileSystem::ListFolder(const std::string& devicePath) {
  std::vector<std::string> names;
  for (auto it = files_.lower_bound(devicePath);
       it != files_.end() && it->first.compare(0, devicePath.size(), devicePath) == 0; ++it) {
    const std::string name = it->first.substr(devicePath.size());
    if (!name.empty() && name.find('\\') == std::string::npos) names.push_back(name);
  }
  return names;
}

std::string MemoryFileSystem::HostPath(const std::string& devicePath) const { return devicePath; }

MemoryFileSystem::Bytes MemoryFileSystem::Contents(const std::string& devicePath) const {
  auto it = files_.find(devicePath);
  return it == files_.end() ? Bytes() : it->second;
}

}  // namespace tovikka
