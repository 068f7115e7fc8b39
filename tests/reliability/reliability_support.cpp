/*
 * Counts file steps and can end the process at a chosen one, and builds the real folders, stores
 * and entry snapshots that the tests compare. The file objects handed out by StepFileSystem wrap
 * those of its base and report back through Step before forwarding, so all open files share one
 * running count and one trace. They hold a plain reference to that StepFileSystem, which therefore
 * has to outlive them. TempDataFolder hands out separate file systems over the same host folders,
 * so what one run leaves on disk can be loaded afresh by the next.
 */
#include "tests/reliability/reliability_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/save_journal.h"

namespace tovikka {
namespace {

class StepBinaryFile : public BinaryFile {
 public:
  StepBinaryFile(StepFileSystem& files, std::unique_ptr<BinaryFile> base)
      : files_(files), base_(std::move(base)) {}

  void Seek(std::int64_t offset) override {
    files_.Step('s');
    base_->Seek(offset);
  }
  std::size_t Read(void* buffer, std::size_t size) override {
    files_.Step('r');
    return base_->Read(buffer, size);
  }
  void Write(const void* data, std::size_t size) override {
    // True asks for a torn write: the front half, rounded down, goes to the base and the process
    // ends before the rest. A write of 4101 bytes hands on 2050, a write of one byte none.
    if (files_.Step('w')) {
      base_->Write(data, size / 2);
      StepFileSystem::ExitNow();
    }
    base_->Write(data, size);
  }
  // Forwarded without a step, so a sync has no letter in the trace and exitAt cannot land on it.
  void Sync() override { base_->Sync(); }
  void Close() override {
    files_.Step('c');
    base_->Close();
  }

 private:
  StepFileSystem& files_;
  std::unique_ptr<BinaryFile> base_;
};

class StepTextStream : public TextStream {
 public:
  StepTextStream(StepFileSystem& files, std::unique_ptr<TextStream> base)
      : files_(files), base_(std::move(base)) {}
  void Write(const char* data, std::size_t size) override {
    files_.Step('w');
    base_->Write(data, size);
  }
  void Close() override {
    files_.Step('c');
    base_->Close();
  }

 private:
  StepFileSystem& files_;
  std::unique_ptr<TextStream> base_;
};

class StepAppendFile : public AppendFile {
 public:
  StepAppendFile(StepFileSystem& files, std::unique_ptr<AppendFile> base)
      : files_(files), base_(std::move(base)) {}
  std::uint64_t Size() override { return base_->Size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    files_.Step('r');
    return base_->ReadAt(offset, buffer, size);
  }
  void Append(const void* data, std::size_t size) override {
    if (files_.Step('w')) {
      base_->Append(data, size / 2);
      StepFileSystem::ExitNow();
    }
    base_->Append(data, size);
  }
  void Truncate(std::uint64_t size) override {
    files_.Step('w');
    base_->Truncate(size);
  }
  void Sync() override { base_->Sync(); }
  void Close() override {
    files_.Step('c');
    base_->Close();
  }

 private:
  StepFileSystem& files_;
  std::unique_ptr<AppendFile> base_;
};

}  // namespace

// The initializers read tmp_, which works because it is declared before data_ and documents_.
// create_directory makes a single level, so the temporary folder must already exist here.
TempDataFolder::TempDataFolder()
    : data_(tmp_.path() + "/data"), documents_(tmp_.path() + "/documents") {
  std::filesystem::create_directory(data_);
  std::filesystem::create_directory(documents_);
}

std::unique_ptr<PosixFileSystem> TempDataFolder::NewFiles() const {
  return std::make_unique<PosixFileSystem>(DevicePaths(
      {{"\\Program Files\\Tovikka\\", data_, false}, {"\\My Documents\\", documents_, false}}));
}

bool TempDataFolder::Exists(const char* name) const {
  return std::filesystem::exists(HostFile(name));
}

bool TempDataFolder::JournalPending() const {
  auto files = NewFiles();
  auto store = NewStore(*files);
  ChooseDataFolder(*store);
  return ReadCompleteJournal(*store).has_value();
}

bool StepFileSystem::Step(char kind) {
  // Counting comes before the comparison, so the first step is number 1 and an exitAt of 0 matches
  // nothing. With exitAt 3, two steps pass and the third ends the process before its base call.
  ++steps_;
  trace_ += kind;
  if (steps_ != exitAt) return false;
  // The data is in the caller's hands, so a torn write has to be finished there.
  if (kind == 'w' && tearWrite) return true;
  ExitNow();
}

// Status 0 lets a parent process tell a planned end from a crash. Bytes already given to the
// kernel stay readable by later processes.
void StepFileSystem::ExitNow() { ::_exit(0); }

std::unique_ptr<BinaryFile> StepFileSystem::OpenBinary(const std::string& devicePath,
                                                       FileAccess access) {
  Step('o');
  std::unique_ptr<BinaryFile> file = base_.OpenBinary(devicePath, access);
  // An open that yields no file has still used up a step number.
  if (file == nullptr) return nullptr;
  return std::make_unique<StepBinaryFile>(*this, std::move(file));
}

std::unique_ptr<TextStream> StepFileSystem::OpenText(const std::string& devicePath) {
  Step('o');
  return std::make_unique<StepTextStream>(*this, base_.OpenText(devicePath));
}

std::unique_ptr<TextStream> StepFileSystem::OpenReplacing(const std::string& devicePath) {
  Step('o');
  return std::make_unique<StepTextStream>(*this, base_.OpenReplacing(devicePath));
}

std::unique_ptr<AppendFile> StepFileSystem::OpenAppend(const std::string& devicePath,
                                                       FileAccess access) {
  Step('o');
  std::unique_ptr<AppendFile> base = base_.OpenAppend(devicePath, access);
  if (base == nullptr) return nullptr;
  return std::make_unique<StepAppendFile>(*this, std::move(base));
}

bool StepFileSystem::Delete(const std::string& devicePath) {
  Step('d');
  return base_.Delete(devicePath);
}

KindEntries EntriesOf(const EventStore& store, EventKind kind) {
  KindEntries entries;
  entries.count = CountOf(store, kind);
  const auto& times = TimesOf(store, kind);
  // Slots beyond the count are left out, so leftovers there cannot make two equal lists differ.
  // The count must lie between 0 and the array's size.
  entries.times.assign(times.begin(), times.begin() + entries.count);
  if (kind == EventKind::kFeed) {
    entries.durations.assign(store.feedDurations.begin(),
                             store.feedDurations.begin() + entries.count);
    entries.breasts.assign(store.feedBreasts.begin(), store.feedBreasts.begin() + entries.count);
  }
  return entries;
}

std::string Describe(const KindEntries& entries) {
  std::ostringstream out;
  out << "count " << entries.count;
  // At most four entries are printed: five pees end in ", ...", while two feeds read like "count
  // 2: 100/60/1, 40/0/2", each as time/duration/breast.
  const std::size_t shown = std::min<std::size_t>(entries.times.size(), 4);
  for (std::size_t i = 0; i < shown; ++i) {
    out << (i == 0 ? ": " : ", ") << entries.times[i];
    if (!entries.durations.empty()) out << "/" << entries.durations[i] << "/" << entries.breasts[i];
  }
  if (entries.times.size() > shown) out << ", ...";
  return out.str();
}

std::unique_ptr<EventStore> NewStore(FileSystem& files) {
  auto store = std::make_unique<EventStore>(files);
  store->dataFolder = kFallbackDataFolder;
  return store;
}

std::unique_ptr<EventStore> LoadedStore(FileSystem& files) {
  auto store = NewStore(files);
  LoadStore(*store);
  return store;
}

const char* Verb(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kSeek:
      return "position in";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kDelete:
      return "delete";
    case FileOperation::kLock:
      return "lock";
  }
  // Reached just for a value outside the listed cases; without a default label, compilers can warn
  // when a new enumerator lacks its verb.
  return "?";
}

}  // namespace tovikka
