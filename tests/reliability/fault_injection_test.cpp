// Fault injection at every file step. Each operation is first run once with every step recorded;
// then, for each step n and each errno of a real disk, the operation runs again with step n made
// to fail. It must stop there and report exactly that step, the files must hold what the steps
// before n wrote and nothing of the steps after it, and memory must be what the operation
// leaves there when it stops at that step.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/export_writer.h"
#include "log/data_files.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

using Bytes = MemoryFileSystem::Bytes;
using Files = std::map<std::string, Bytes>;

constexpr Timestamp kT0 = 1'700'000'000;
constexpr int kErrors[] = {ENOSPC, EIO, EACCES, ENOENT};

// One step as it reached the files, with what it wrote.
struct Recorded {
  char op;  // o open, t open text (empties), s seek, r read, w write, c close, d delete
  std::string path;
  std::int64_t offset = 0;
  Bytes bytes;
};

Recorded Step(char op, const std::string& path) { return Recorded{op, path, 0, {}}; }

// Passes everything on and keeps a log of the steps that reached the files (a step that the
// FaultFileSystem above makes fail never gets here).
class RecordingFileSystem : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& base) : base_(base) {}
  std::vector<Recorded> log;

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& path, FileAccess access) override {
    log.push_back(Step('o', path));
    std::unique_ptr<BinaryFile> file = base_.OpenBinary(path, access);
    if (file == nullptr) return nullptr;
    return std::make_unique<File>(*this, path, std::move(file));
  }
  std::unique_ptr<TextStream> OpenText(const std::string& path) override {
    log.push_back(Step('t', path));
    return std::make_unique<Text>(*this, path, base_.OpenText(path));
  }
  // The archive's steps are not logged: the tables below follow the data files.
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path, FileAccess access) override {
    return base_.OpenAppend(path, access);
  }
  bool Delete(const std::string& path) override {
    log.push_back(Step('d', path));
    return base_.Delete(path);
  }
  void MakeFolder(const std::string& path) override { base_.MakeFolder(path); }
  void SyncFolder(const std::string& path) override { base_.SyncFolder(path); }
  std::string BootId() const override { return base_.BootId(); }
  std::vector<std::string> ListFolder(const std::string& path) override {
    return base_.ListFolder(path);
  }
  std::string FolderIdentity(const std::string& path) const override {
    return base_.FolderIdentity(path);
  }
  std::uint64_t FileIdentity(const std::string& path) const override {
    return base_.FileIdentity(path);
  }
  std::string HostPath(const std::string& path) const override { return base_.HostPath(path); }
  std::unique_ptr<FileLock> Lock(const std::string& path, LockMode mode) override {
    return base_.Lock(path, mode);
  }
  bool Shared() const override { return base_.Shared(); }

 private:
  struct File : BinaryFile {
    File(RecordingFileSystem& fs, std::string path, std::unique_ptr<BinaryFile> base)
        : fs(fs), path(std::move(path)), base(std::move(base)) {}
    void Seek(std::int64_t offset) override {
      fs.log.push_back(Step('s', path));
      base->Seek(offset);
      position = offset;
    }
    std::size_t Read(void* buffer, std::size_t size) override {
      fs.log.push_back(Step('r', path));
      const std::size_t n = base->Read(buffer, size);
      position += static_cast<std::int64_t>(n);
      return n;
    }
    void Write(const void* data, std::size_t size) override {
      const auto* bytes = static_cast<const unsigned char*>(data);
      fs.log.push_back({'w', path, position, Bytes(bytes, bytes + size)});
      base->Write(data, size);
      position += static_cast<std::int64_t>(size);
    }
    void Sync() override { base->Sync(); }
    void Close() override {
      fs.log.push_back(Step('c', path));
      base->Close();
    }
    RecordingFileSystem& fs;
    std::string path;
    std::unique_ptr<BinaryFile> base;
    std::int64_t position = 0;
  };
  struct Text : TextStream {
    Text(RecordingFileSystem& fs, std::string path, std::unique_ptr<TextStream> base)
        : fs(fs), path(std::move(path)), base(std::move(base)) {}
    void Write(const char* data, std::size_t size) override {
      const auto* bytes = reinterpret_cast<const unsigned char*>(data);
      fs.log.push_back({'w', path, position, Bytes(bytes, bytes + size)});
      base->Write(data, size);
      position += static_cast<std::int64_t>(size);
    }
    void Close() override {
      fs.log.push_back(Step('c', path));
      base->Close();
    }
    RecordingFileSystem& fs;
    std::string path;
    std::unique_ptr<TextStream> base;
    std::int64_t position = 0;
  };

  FileSystem& base_;
};

// In-memory files that count as shared, as the programs' are.
class StampedMemory : public FileSystem {
 public:
  explicit StampedMemory(MemoryFileSystem& memory) : memory_(memory) {}
  std::unique_ptr<BinaryFile> OpenBinary(const std::string& path, FileAccess access) override {
    return memory_.OpenBinary(path, access);
  }
  std::unique_ptr<TextStream> OpenText(const std::string& path) override {
    return memory_.OpenText(path);
  }
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path, FileAccess access) override {
    return memory_.OpenAppend(path, access);
  }
  bool Delete(const std::string& path) override { return memory_.Delete(path); }
  void MakeFolder(const std::string& path) override { memory_.MakeFolder(path); }
  void SyncFolder(const std::string& path) override { memory_.SyncFolder(path); }
  std::string BootId() const override { return memory_.BootId(); }
  std::vector<std::string> ListFolder(const std::string& path) override {
    return memory_.ListFolder(path);
  }
  std::string FolderIdentity(const std::string& path) const override {
    return memory_.FolderIdentity(path);
  }
  std::uint64_t FileIdentity(const std::string& path) const override {
    return memory_.FileIdentity(path);
  }
  std::string HostPath(const std::string& path) const override { return memory_.HostPath(path); }
  std::unique_ptr<FileLock> Lock(const std::string&, LockMode) override { return nullptr; }
  bool Shared() const override { return true; }

 private:
  MemoryFileSystem& memory_;
};

// What the files hold after `steps` were done on `files`: a binary open creates a missing file
// and truncates nothing, a text open empties its file, a write puts its bytes at its position.
Files Replay(Files files, const std::vector<Recorded>& steps) {
  for (const Recorded& step : steps) {
    switch (step.op) {
      case 'o':
        files.try_emplace(step.path);
        break;
      case 't':
        files[step.path].clear();
        break;
      case 'w': {
        Bytes& bytes = files[step.path];
        const std::size_t end = static_cast<std::size_t>(step.offset) + step.bytes.size();
        if (bytes.size() < end) bytes.resize(end);
        std::copy(step.bytes.begin(), step.bytes.end(), bytes.begin() + step.offset);
        break;
      }
      case 'd':
        files.erase(step.path);
        break;
      default:
        break;
    }
  }
  return files;
}

std::string DataPath(const char* name) { return std::string(kFallbackDataFolder) + name; }
const std::string kJournalPath = DataPath(kSaveJournalFile);
const char* const kDataFiles[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile,
                                  kPeeTimesFile, kPoopTimesFile};

// The files before each operation: three feeds, two pees, one poop.
void PutStartingFiles(MemoryFileSystem& memory) {
  auto store = NewStore(memory);
  store->feedCount = 3;
  for (int i = 0; i < 3; ++i) {
    store->feedTimes[i] = kT0 - 3600 * i;
    store->feedDurations[i] = 600 + i;
    store->feedBreasts[i] = i;
  }
  store->peeCount = 2;
  store->peeTimes[0] = kT0 - 100;
  store->peeTimes[1] = kT0 - 200;
  store->poopCount = 1;
  store->poopTimes[0] = kT0 - 300;
  SaveFeeds(*store);
  SavePees(*store);
  SavePoops(*store);
}

// What memory holds before a save: different from the files in every kind.
void FillNewContent(EventStore& store) {
  store.feedCount = 4;
  for (int i = 0; i < 4; ++i) {
    store.feedTimes[i] = kT0 + 60 - 3600 * i;
    store.feedDurations[i] = 900 + i;
    store.feedBreasts[i] = 2 - i % 3;
  }
  store.peeCount = 3;
  for (int i = 0; i < 3; ++i) store.peeTimes[i] = kT0 + 50 - 100 * i;
  store.poopCount = 0;
}

enum class Memory {
  kUnchanged,   // saves, deletes and the export do not change the store
  kLoadedUpTo,  // the kinds before the failing one are loaded, those after it still reset
  kReset,       // clearing resets the store before it touches a file
};

struct Operation {
  const char* name;
  bool loadsFirst;   // the store starts reset (a load) instead of holding new content
  bool journalLeft;  // the files start with a complete journal of new pees
  Memory memory;
  // Runs the operation; returns the export's message when it reports instead of throwing.
  std::function<std::optional<std::string>(EventStore&, FileSystem&)> run;
};

const Operation kOperations[] = {
    {"SaveFeeds", false, false, Memory::kUnchanged,
     [](EventStore& s, FileSystem&) {
       SaveFeeds(s);
       return std::optional<std::string>();
     }},
    {"SavePees", false, false, Memory::kUnchanged,
     [](EventStore& s, FileSystem&) {
       SavePees(s);
       return std::optional<std::string>();
     }},
    {"SavePoops", false, false, Memory::kUnchanged,
     [](EventStore& s, FileSystem&) {
       SavePoops(s);
       return std::optional<std::string>();
     }},
    {"LoadAll", true, false, Memory::kLoadedUpTo,
     [](EventStore& s, FileSystem&) {
       LoadAll(s);
       return std::optional<std::string>();
     }},
    {"LoadAll after a killed save", true, true, Memory::kLoadedUpTo,
     [](EventStore& s, FileSystem&) {
       LoadAll(s);
       return std::optional<std::string>();
     }},
    {"DeleteDataFiles", false, false, Memory::kUnchanged,
     [](EventStore& s, FileSystem&) {
       DeleteDataFiles(s);
       return std::optional<std::string>();
     }},
    {"ClearAllData", false, false, Memory::kReset,
     [](EventStore& s, FileSystem&) {
       ClearAllData(s);
       return std::optional<std::string>();
     }},
    {"WriteExportFile", false, false, Memory::kUnchanged,
     [](EventStore& s, FileSystem& files) -> std::optional<std::string> {
       const ExportResult result = WriteExportFile(files, s, EventKind::kFeed);
       if (result.ok) return std::nullopt;
       return result.errorMessage;
     }},
};

struct Setup {
  MemoryFileSystem memory;
  StampedMemory stamped{memory};
  RecordingFileSystem recorder;
  SharedFaultFileSystem faulty;
  std::unique_ptr<EventStore> store;

  Setup(const Operation& operation, bool shared)
      : recorder(shared ? static_cast<FileSystem&>(stamped) : memory), faulty(recorder) {
    PutStartingFiles(memory);
    if (operation.journalLeft) {
      auto pees = NewStore(memory);
      pees->peeCount = 1;
      pees->peeTimes[0] = kT0 + 5;
      const std::vector<unsigned char> journal =
          EncodeJournal(KindFileBytes(*pees, EventKind::kPee));
      memory.SetContents(kJournalPath, Bytes(journal.begin(), journal.end()));
    }
    store = NewStore(faulty);
    if (!operation.loadsFirst) FillNewContent(*store);
  }
};

EventKind KindOfFile(const std::string& path) {
  if (path.ends_with(kPeeTimesFile)) return EventKind::kPee;
  if (path.ends_with(kPoopTimesFile)) return EventKind::kPoop;
  return EventKind::kFeed;
}

bool IsSave(const Operation& operation) {
  return std::string(operation.name).starts_with("Save") ||
         std::string(operation.name) == "ClearAllData";
}

void CheckEveryStep(const Operation& operation, bool shared) {
  // The clean run: every step, what it wrote, the files and the store afterwards.
  ScopedFakeClock clock(kT0 + 600);
  Setup clean(operation, shared);
  const Files startFiles = clean.memory.files();
  auto storeBefore = NewStore(clean.memory);
  if (!operation.loadsFirst) FillNewContent(*storeBefore);
  ASSERT_EQ(operation.run(*clean.store, clean.faulty), std::nullopt);
  const std::vector<FileStep> steps = clean.faulty.steps();
  const std::vector<Recorded> log = clean.recorder.log;
  ASSERT_EQ(steps.size(), log.size());
  const Files endFiles = clean.memory.files();
  // Loaded as the operation's own program would: on shared files a journal stands in for its
  // kind.
  StampedMemory stampedEnd(clean.memory);
  auto loadedAfter = LoadedStore(shared ? static_cast<FileSystem&>(stampedEnd) : clean.memory);
  auto loadedBefore = NewStore(clean.memory);
  {
    MemoryFileSystem start;
    for (const auto& [path, bytes] : startFiles) start.SetContents(path, bytes);
    StampedMemory stampedStart(start);
    loadedBefore = LoadedStore(shared ? static_cast<FileSystem&>(stampedStart) : start);
  }

  // The steps that roll a journal forward, up to its removal; none when there is no journal.
  std::size_t recoverySteps = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].devicePath == kJournalPath && steps[i].operation == FileOperation::kDelete &&
        operation.loadsFirst) {
      recoverySteps = i + 1;
    }
  }

  for (std::size_t n = 1; n <= steps.size(); ++n) {
    const FileStep& failing = steps[n - 1];
    int occurrence = 0;
    for (std::size_t i = 0; i < n; ++i) occurrence += steps[i].operation == failing.operation;
    for (int error : kErrors) {
      SCOPED_TRACE(std::string(operation.name) + (shared ? " on shared files" : "") + ": step " +
                   std::to_string(n) + " (" + Verb(failing.operation) + " " + failing.devicePath +
                   ") fails with " + std::strerror(error));
      Setup run(operation, shared);
      run.faulty.FailStep(failing.operation, occurrence, error);
      std::optional<std::string> reported;
      bool threw = false;
      try {
        reported = operation.run(*run.store, run.faulty);
      } catch (const FileError& e) {
        threw = true;
        EXPECT_EQ(e.operation(), failing.operation);
        EXPECT_EQ(e.devicePath(), failing.devicePath);
        EXPECT_EQ(e.errorNumber(), error);
        reported = e.Message();
      }

      // Reported, with the step's operation, file and reason; never as a success.
      ASSERT_TRUE(reported.has_value()) << "the failure was not reported";
      EXPECT_EQ(*reported, std::string("Could not ") + Verb(failing.operation) + " " +
                               failing.devicePath + ": " + std::strerror(error) + ".");
      EXPECT_EQ(threw, std::string(operation.name) != "WriteExportFile");

      // Stopped at that step: nothing after it but, on shared files, the journal's removal.
      const std::vector<FileStep>& done = run.faulty.steps();
      ASSERT_GE(done.size(), n);
      EXPECT_TRUE(done[n - 1].failed);
      for (std::size_t i = n; i < done.size(); ++i) {
        EXPECT_TRUE(shared && done[i].devicePath == kJournalPath)
            << "step " << i + 1 << " after the failure: " << done[i].devicePath;
      }

      // The files hold what the steps before the failing one wrote, and nothing else.
      const Files expected =
          Replay(startFiles, std::vector<Recorded>(log.begin(), log.begin() + (n - 1)));
      for (const char* name : kDataFiles) {
        const std::string path = DataPath(name);
        EXPECT_EQ(run.memory.Exists(path), expected.count(path) == 1) << name;
        EXPECT_EQ(run.memory.Contents(path), expected.count(path) ? expected.at(path) : Bytes())
            << name;
      }
      if (expected.count(kExportDevicePath)) {
        EXPECT_EQ(run.memory.Contents(kExportDevicePath), expected.at(kExportDevicePath));
      }

      // Memory as the operation leaves it at that step.
      for (EventKind kind : kAllKinds) {
        const KindEntries now = EntriesOf(*run.store, kind);
        switch (operation.memory) {
          case Memory::kUnchanged:
            EXPECT_EQ(now, EntriesOf(*storeBefore, kind)) << KindName(kind);
            break;
          case Memory::kReset:
            EXPECT_EQ(now.count, 0) << KindName(kind);
            break;
          case Memory::kLoadedUpTo: {
            // A failure while a journal is rolled forward comes before any kind is read.
            const int failingKind =
                n <= recoverySteps ? -1 : static_cast<int>(KindOfFile(failing.devicePath));
            const int thisKind = static_cast<int>(kind);
            if (failingKind < 0 || thisKind > failingKind) {
              EXPECT_EQ(now.count, 0) << KindName(kind) << " is read after the failing step";
            } else if (thisKind < failingKind) {
              EXPECT_EQ(now, EntriesOf(*loadedAfter, kind)) << KindName(kind);
            }
            break;
          }
        }
      }
      // On shared files, a later load finds every kind whole: as before or as meant. A save on
      // its own is the plain rewrite in place: the change path's event log keeps a kind whole
      // around it (tests/reliability/crash_consistency_test.cpp).
      if (shared && !IsSave(operation)) {
        StampedMemory later(run.memory);
        auto loaded = LoadedStore(later);
        for (EventKind kind : kAllKinds) {
          const KindEntries now = EntriesOf(*loaded, kind);
          EXPECT_TRUE(now == EntriesOf(*loadedBefore, kind) || now == EntriesOf(*loadedAfter, kind))
              << KindName(kind) << ": " << Describe(now);
        }
      }
    }
  }
}

TEST(FaultInjectionTest, EveryStepOfEveryFileOperationFailsCleanly) {
  for (const Operation& operation : kOperations) {
    for (bool shared : {false, true}) {
      if (operation.journalLeft && !shared) continue;  // only shared files keep a journal
      CheckEveryStep(operation, shared);
    }
  }
}

}  // namespace
}  // namespace tovikka
