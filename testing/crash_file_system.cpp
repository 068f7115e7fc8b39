/*
 * Keeps files in memory as names pointing at inodes and rebuilds what a power cut could leave of
 * them. Changes to file contents, names and folders made through the opened files or the file
 * system go through Record, which applies the step at once and, after StartRecording, also logs
 * it. ForEachCrashState then replays a prefix of that log over the copies taken by StartRecording:
 * StateWith keeps the flushed steps and lets one flag decide on each unflushed part. StateWith and
 * ChoicesOf have to split the steps into the same parts, since the flags are matched to parts by
 * order alone.
 */
#include "testing/crash_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "sys/file_error.h"

namespace tovikka {
namespace {

// The unit in which StateWith keeps or loses an unflushed write. ChoicesOf counts parts by the
// same unit, so the two stay in step.
constexpr std::uint64_t kSector = 512;

CrashFileSystem::Step StepOf(CrashFileSystem::StepType type, std::string path, int inode = 0,
                             std::uint64_t at = 0, CrashFileSystem::Bytes bytes = {}) {
  return CrashFileSystem::Step{type, std::move(path), inode, at, std::move(bytes)};
}

// The folder that holds `path` (a file, or a folder ending in a backslash): up to and with the
// backslash before its last part.
std::string FolderOf(const std::string& path) {
  // Without the trim a folder would come out as its own folder: "C:\data\seen\" has to give
  // "C:\data\", just as "C:\data\x.tsv" does.
  const std::string trimmed =
      !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
  const std::size_t slash = trimmed.rfind('\\');
  return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

// A folder keeps its trailing backslash here ("seen\"), which ListFolder takes off again.
std::string NameOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

void WriteInto(CrashFileSystem::Bytes& bytes, std::uint64_t at, const unsigned char* data,
               std::size_t size) {
  // Grows the file when the write ends past it, and resize fills any gap with zeros. So when a
  // replay loses an earlier sector and keeps a later one, the lost range beyond the old end reads
  // as zeros.
  if (bytes.size() < at + size) bytes.resize(static_cast<std::size_t>(at + size));
  if (size > 0) std::memcpy(bytes.data() + at, data, size);
}

class CrashBinaryFile : public BinaryFile {
 public:
  CrashBinaryFile(CrashFileSystem& files, int inode, std::string path)
      : files_(files), inode_(inode), path_(std::move(path)) {}
  void Seek(std::int64_t offset) override { position_ = static_cast<std::uint64_t>(offset); }
  std::size_t Read(void* buffer, std::size_t size) override {
    const CrashFileSystem::Bytes& bytes = files_.InodeBytes(inode_);
    // The end is checked against the inode as it is now, since another handle may have shortened
    // it. Past the end the subtraction below would wrap around.
    if (size == 0 || position_ >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - position_);
    std::memcpy(buffer, bytes.data() + position_, n);
    position_ += n;
    return n;
  }
  // A write of nothing reaches no file (the POSIX file makes no system call for it).
  void Write(const void* data, std::size_t size) override {
    if (size == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The step takes its own copy of the bytes, so the caller may reuse its buffer while the log
    // still holds what was written.
    files_.Record(StepOf(CrashFileSystem::StepType::kWrite, path_, inode_, position_,
                         CrashFileSystem::Bytes(bytes, bytes + size)));
    position_ += size;
  }
  void Sync() override {
    files_.Record(StepOf(CrashFileSystem::StepType::kSyncFile, path_, inode_));
  }
  // Closing flushes nothing: writes without a Sync stay open to loss in the replay.
  void Close() override {}

 private:
  CrashFileSystem& files_;
  int inode_;
  std::string path_;
  std::uint64_t position_ = 0;
};

class CrashAppendFile : public AppendFile {
 public:
  CrashAppendFile(CrashFileSystem& files, int inode, std::string path)
      : files_(files), inode_(inode), path_(std::move(path)) {}
  std::uint64_t Size() override { return files_.InodeBytes(inode_).size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    const CrashFileSystem::Bytes& bytes = files_.InodeBytes(inode_);
    if (size == 0 || offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
  }
  void Append(const void* data, std::size_t size) override {
    if (size == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Size() is asked at each append instead of being remembered, so the bytes land at the present
    // end even if another handle has changed the file.
    files_.Record(StepOf(CrashFileSystem::StepType::kWrite, path_, inode_, Size(),
                         CrashFileSystem::Bytes(bytes, bytes + size)));
  }
  void Truncate(std::uint64_t size) override {
    // Only shrinks. A size at or beyond the end changes nothing and records no step.
    if (size < Size())
      files_.Record(StepOf(CrashFileSystem::StepType::kTruncate, path_, inode_, size));
  }
  void Sync() override {
    files_.Record(StepOf(CrashFileSystem::StepType::kSyncFile, path_, inode_));
  }
  void Close() override {}

 private:
  CrashFileSystem& files_;
  int inode_;
  std::string path_;
};

// The new file of OpenReplacing, given its name when closed.
class CrashReplacingStream : public TextStream {
 public:
  CrashReplacingStream(CrashFileSystem& files, std::string target)
      : files_(files),
        inode_(files.NewInode()),
        target_(std::move(target)),
        file_(files, inode_, FolderOf(target_) + "." + NameOf(target_) + ".new") {
    // Makes the empty entry of the new inode without a step, as no name leads to it until Close. A
    // stream dropped without Close leaves the target as it was.
    files_.InodeBytes(inode_);
  }
  void Write(const char* data, std::size_t size) override { file_.Write(data, size); }
  void Close() override {
    // The order matters. With the flush before the rename, any prefix that holds the rename also
    // holds the flush, so the target shows either its old contents or all of the new ones. The
    // folder flush last makes the rename itself certain.
    file_.Sync();
    files_.Record(StepOf(CrashFileSystem::StepType::kRename, target_, inode_));
    files_.SyncFolder(FolderOf(target_));
  }

 private:
  CrashFileSystem& files_;
  // inode_ and target_ must be declared before file_, whose initializer uses both.
  int inode_;
  std::string target_;
  CrashBinaryFile file_;
};

class CrashTextStream : public TextStream {
 public:
  CrashTextStream(CrashFileSystem& files, int inode, std::string path)
      : file_(files, inode, std::move(path)) {}
  void Write(const char* data, std::size_t size) override { file_.Write(data, size); }
  void Close() override {}

 private:
  CrashBinaryFile file_;
};

}  // namespace

// The root goes in directly, not as a step, so no replay can lose it.
CrashFileSystem::CrashFileSystem(std::string rootFolder) : root_(std::move(rootFolder)) {
  folders_.insert(root_);
}

// Applies the step first and logs it last, because the step is moved into the log. Flushes change
// no file, but they are logged because Flushed looks for them.
void CrashFileSystem::Record(Step step) {
  switch (step.type) {
    case StepType::kWrite:
      WriteInto(inodes_[step.inode], step.at, step.bytes.data(), step.bytes.size());
      break;
    case StepType::kTruncate:
      inodes_[step.inode].resize(static_cast<std::size_t>(step.at));
      break;
    case StepType::kCreate:
    case StepType::kRename:
      names_[step.path] = step.inode;
      // Indexing alone makes an empty entry, so a file that was never written still has an inode.
      inodes_[step.inode];
      break;
    case StepType::kRemove:
      // Only the name goes. The inode keeps its bytes, so a handle opened before the removal goes
      // on working.
      names_.erase(step.path);
      break;
    case StepType::kMakeFolder:
      folders_.insert(step.path);
      break;
    case StepType::kSyncFile:
    case StepType::kSyncFolder:
      break;
  }
  if (recording_) steps_.push_back(std::move(step));
}

// 0 can stand for a missing file because inode numbers start at 1. The folder is checked only when
// a file has to be made; a plain lookup in a missing folder just returns 0.
int CrashFileSystem::InodeOf(const std::string& devicePath, bool create) {
  const auto it = names_.find(devicePath);
  if (it != names_.end()) return it->second;
  if (!create) return 0;
  if (folders_.count(FolderOf(devicePath)) == 0) {
    throw FileError(FileOperation::kOpen, devicePath, devicePath, ENOENT);
  }
  const int inode = nextInode_++;
  Record(StepOf(StepType::kCreate, devicePath, inode));
  return inode;
}

std::unique_ptr<BinaryFile> CrashFileSystem::OpenBinary(const std::string& devicePath,
                                                        FileAccess access) {
  // With kReadExisting a missing file is not made, and the caller gets nullptr.
  const int inode = InodeOf(devicePath, access != FileAccess::kReadExisting);
  if (inode == 0) return nullptr;
  return std::make_unique<CrashBinaryFile>(*this, inode, devicePath);
}

std::unique_ptr<TextStream> CrashFileSystem::OpenText(const std::string& devicePath) {
  const int inode = InodeOf(devicePath, true);
  // Emptying an old file is a step of its own that a cut can lose while it keeps later writes, so
  // old bytes may then show behind the new ones. A file that is already empty gets no step.
  if (!inodes_[inode].empty()) Record(StepOf(StepType::kTruncate, devicePath, inode, 0));
  return std::make_unique<CrashTextStream>(*this, inode, devicePath);
}

std::unique_ptr<TextStream> CrashFileSystem::OpenReplacing(const std::string& devicePath) {
  // Checked at the open, so that a missing folder fails here and not at Close, where the name is
  // first touched.
  if (folders_.count(FolderOf(devicePath)) == 0) {
    throw FileError(FileOperation::kOpen, devicePath, devicePath, ENOENT);
  }
  return std::make_unique<CrashReplacingStream>(*this, devicePath);
}

std::unique_ptr<AppendFile> CrashFileSystem::OpenAppend(const std::string& devicePath,
                                                        FileAccess access) {
  const int inode = InodeOf(devicePath, access == FileAccess::kWrite);
  if (inode == 0) return nullptr;
  return std::make_unique<CrashAppendFile>(*this, inode, devicePath);
}

bool CrashFileSystem::Delete(const std::string& devicePath) {
  // Deleting a missing file is no error and leaves no step.
  if (names_.count(devicePath) == 0) return false;
  Record(StepOf(StepType::kRemove, devicePath));
  return true;
}

void CrashFileSystem::MakeFolder(const std::string& devicePath) {
  // A folder that exists already is accepted without a step. Otherwise its parent must exist, so
  // nested folders are made one level at a time from the outside in.
  if (folders_.count(devicePath) != 0) return;
  if (folders_.count(FolderOf(devicePath)) == 0) {
    throw FileError(FileOperation::kOpen, devicePath, devicePath, ENOENT);
  }
  Record(StepOf(StepType::kMakeFolder, devicePath));
}

std::vector<std::string> CrashFileSystem::ListFolder(const std::string& devicePath) {
  std::vector<std::string> names;
  for (const auto& [path, inode] : names_) {
    if (FolderOf(path) == devicePath) names.push_back(NameOf(path));
  }
  for (const std::string& folder : folders_) {
    if (folder != devicePath && FolderOf(folder) == devicePath) {
      std::string name = NameOf(folder);
      // Takes off the backslash that NameOf leaves on a folder, so files and folders are listed
      // alike.
      name.pop_back();
      names.push_back(name);
    }
  }
  return names;
}

void CrashFileSystem::SyncFolder(const std::string& devicePath) {
  if (folders_.count(devicePath) == 0) {
    throw FileError(FileOperation::kWrite, devicePath, devicePath, ENOENT);
  }
  Record(StepOf(StepType::kSyncFolder, devicePath));
}

// Takes full copies of the present files as the base of the replays. A second call drops the
// earlier steps and starts from the files as they are then.
void CrashFileSystem::StartRecording() {
  recording_ = true;
  steps_.clear();
  baseNames_ = names_;
  baseInodes_ = inodes_;
  baseFolders_ = folders_;
}

std::vector<std::string> CrashFileSystem::StepNames() const {
  std::vector<std::string> names;
  for (const Step& step : steps_) {
    // Shows paths relative to the root. The min keeps substr within range for a path shorter than
    // the root.
    const std::string name = step.path.substr(std::min(step.path.size(), root_.size()));
    switch (step.type) {
      case StepType::kWrite:
        names.push_back("write " + name + " " + std::to_string(step.bytes.size()) + "@" +
                        std::to_string(step.at));
        break;
      case StepType::kTruncate:
        names.push_back("truncate " + name + " " + std::to_string(step.at));
        break;
      case StepType::kCreate:
        names.push_back("create " + name);
        break;
      case StepType::kRename:
        names.push_back("rename " + name);
        break;
      case StepType::kRemove:
        names.push_back("remove " + name);
        break;
      case StepType::kMakeFolder:
        names.push_back("make-folder " + name);
        break;
      case StepType::kSyncFile:
        names.push_back("sync " + name);
        break;
      case StepType::kSyncFolder:
        names.push_back("sync-folder " + name);
        break;
    }
  }
  return names;
}

namespace {

// Whether a flush among steps (i, prefix) covers step i: a Sync of its inode for a write or a
// truncation, a SyncFolder of the folder that holds the name for the others.
bool Flushed(const std::vector<CrashFileSystem::Step>& steps, std::size_t i, std::size_t prefix) {
  using Type = CrashFileSystem::StepType;
  const CrashFileSystem::Step& step = steps[i];
  const bool ofData = step.type == Type::kWrite || step.type == Type::kTruncate;
  const std::string folder = FolderOf(step.path);
  // Only flushes after step i and inside the prefix count. With a write at 0 and its Sync at 1,
  // the write is unflushed for prefix 1 and flushed for prefix 2.
  for (std::size_t j = i + 1; j < prefix; ++j) {
    if (ofData && steps[j].type == Type::kSyncFile && steps[j].inode == step.inode) return true;
    if (!ofData && steps[j].type == Type::kSyncFolder && steps[j].path == folder) return true;
  }
  return false;
}

}  // namespace

// Replays onto a fresh system and leaves this one untouched; prefix may be at most steps_.size().
// The new system takes over nextInode_, so files made in it cannot collide with inodes of the log,
// and it gets the next boot id: "boot-2" after "boot-1".
CrashFileSystem CrashFileSystem::StateWith(std::size_t prefix,
                                           const std::vector<bool>& keep) const {
  CrashFileSystem out(root_);
  out.names_ = baseNames_;
  out.inodes_ = baseInodes_;
  out.folders_ = baseFolders_;
  out.nextInode_ = nextInode_;
  out.boots_ = boots_ + 1;
  out.bootId_ = "boot-" + std::to_string(out.boots_);
  std::size_t choice = 0;
  // Each unflushed part takes the next flag; with no flags (counting) every part is kept.
  auto kept = [&](bool flushed) {
    if (flushed) return true;
    // The flag index moves on for unflushed parts only, in the order in which ChoicesOf counts
    // them.
    const std::size_t at = choice++;
    return at >= keep.size() || keep[at];
  };
  for (std::size_t i = 0; i < prefix; ++i) {
    const Step& step = steps_[i];
    const bool flushed = Flushed(steps_, i, prefix);
    switch (step.type) {
      case StepType::kWrite: {
        const std::uint64_t end = step.at + step.bytes.size();
        for (std::uint64_t from = step.at; from < end;) {
          // The end of the sector that holds `from`, or of the write if that comes first. 1000
          // bytes at 100 split into 100-512, 512-1024 and 1024-1100, each with a flag of its own.
          const std::uint64_t to = std::min(end, (from / kSector + 1) * kSector);
          if (kept(flushed)) {
            WriteInto(out.inodes_[step.inode], from, step.bytes.data() + (from - step.at),
                      static_cast<std::size_t>(to - from));
          }
          from = to;
        }
        break;
      }
      case StepType::kTruncate:
        // May also lengthen the file with zeros, when the writes that had made it longer were
        // lost.
        if (kept(flushed)) out.inodes_[step.inode].resize(static_cast<std::size_t>(step.at));
        break;
      case StepType::kCreate:
      case StepType::kRename:
        // The inode gets its entry even when the name is lost, as its contents and its name
        // survive independently.
        out.inodes_[step.inode];
        if (kept(flushed)) out.names_[step.path] = step.inode;
        break;
      case StepType::kRemove:
        if (kept(flushed)) out.names_.erase(step.path);
        break;
      case StepType::kMakeFolder:
        if (kept(flushed)) out.folders_.insert(step.path);
        break;
      case StepType::kSyncFile:
      case StepType::kSyncFolder:
        break;
    }
  }
  // A name in a folder that the cut lost is lost with it.
  auto reachable = [&](std::string folder) {
    // Walks up towards the root and fails at the first folder that is gone: for "seen\old\" below
    // the root it looks up that folder, then "seen\".
    for (; folder.size() > root_.size(); folder = FolderOf(folder)) {
      if (out.folders_.count(folder) == 0) return false;
    }
    return true;
  };
  std::erase_if(out.names_, [&](const auto& name) { return !reachable(FolderOf(name.first)); });
  std::erase_if(out.folders_, [&](const std::string& folder) { return !reachable(folder); });
  return out;
}

std::size_t CrashFileSystem::ChoicesOf(std::size_t prefix) const {
  std::size_t choices = 0;
  for (std::size_t i = 0; i < prefix; ++i) {
    const Step& step = steps_[i];
    if (step.type == StepType::kSyncFile || step.type == StepType::kSyncFolder) continue;
    if (Flushed(steps_, i, prefix)) continue;
    if (step.type != StepType::kWrite) {
      ++choices;
      continue;
    }
    const std::uint64_t end = step.at + step.bytes.size();
    // Counts the sectors touched, from that of the first byte to that of the last: 1000 bytes at
    // 100 give 1099 / 512 - 100 / 512 + 1 = 3, as many as StateWith splits off. An empty write has
    // no part, and end - 1 would be wrong for it.
    if (end > step.at)
      choices += static_cast<std::size_t>((end - 1) / kSector - step.at / kSector + 1);
  }
  return choices;
}

int CrashFileSystem::ForEachCrashState(std::size_t prefix, int limit, std::uint32_t seed,
                                       const std::function<void(CrashFileSystem&)>& visit) const {
  const std::size_t choices = ChoicesOf(prefix);
  int visited = 0;
  auto run = [&](const std::vector<bool>& keep) {
    // Each visit gets a state of its own, so it may change the files without affecting the next
    // one.
    CrashFileSystem state = StateWith(prefix, keep);
    visit(state);
    ++visited;
  };
  // With a limit of 256, 8 choices (256 states) are all visited, while 9 (512) are drawn at
  // random. The bound of 31 is tested first and keeps the shift in range.
  if (choices < 31 && (std::uint64_t{1} << choices) <= static_cast<std::uint64_t>(limit)) {
    for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << choices); ++mask) {
      std::vector<bool> keep(choices);
      // Bit c of the mask is the flag of part c: mask 5 with three parts keeps the first and third
      // and loses the second. With no choices the single mask 0 still visits one state.
      for (std::size_t c = 0; c < choices; ++c) keep[c] = ((mask >> c) & 1) != 0;
      run(keep);
    }
    return visited;
  }
  run(std::vector<bool>(choices, true));
  run(std::vector<bool>(choices, false));
  // The prefix goes into the seed, so prefixes draw different series while a run with the same
  // arguments repeats exactly.
  std::mt19937 random(seed + static_cast<std::uint32_t>(prefix) * 7919u);
  while (visited < limit) {
    std::vector<bool> keep(choices);
    // Mostly a few losses among many kept parts, or the other way round, as well as even odds:
    // each draw picks how likely a part is kept.
    const double odds = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    std::bernoulli_distribution part(odds);
    for (std::size_t c = 0; c < choices; ++c) keep[c] = part(random);
    run(keep);
  }
  return visited;
}

CrashFileSystem::Bytes CrashFileSystem::Contents(const std::string& devicePath) const {
  const auto it = names_.find(devicePath);
  // A missing file and an empty one both give no bytes; Exists tells them apart.
  if (it == names_.end()) return Bytes();
  const auto inode = inodes_.find(it->second);
  return inode == inodes_.end() ? Bytes() : inode->second;
}

std::map<std::string, CrashFileSystem::Bytes> CrashFileSystem::Files() const {
  std::map<std::string, Bytes> files;
  for (const auto& [path, inode] : names_) files[path] = Contents(path);
  return files;
}

}  // namespace tovikka
