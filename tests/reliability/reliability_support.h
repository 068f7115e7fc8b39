// Helpers of the reliability tests: a data folder of real files in a temporary folder, a
// FileSystem wrapper that counts steps and can end the process at one of them (the way SIGKILL
// ends it), and snapshots of one kind's entries to compare loads with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/event_store.h"
#include "sys/file_error.h"
#include "sys/file_system.h"
#include "sys/posix_file_system.h"
#include "testing/fault_file_system.h"
#include "testing/process_runner.h"
#include "testing/test_environment.h"

namespace tovikka {

// A data folder of real files: "\Program Files\Tovikka\" and "\My Documents\" lie in a fresh
// temporary folder, removed afterwards.
class TempDataFolder {
 public:
  TempDataFolder();
  const std::string& path() const { return data_; }
  const std::string& documents() const { return documents_; }
  // A new PosixFileSystem on this folder, as a fresh program would have it.
  std::unique_ptr<PosixFileSystem> NewFiles() const;
  std::string HostFile(const char* name) const { return data_ + "/" + name; }
  bool Exists(const char* name) const;
  // Whether the folder holds a complete save journal, one that the next change rolls forward
  // (the journal's file itself stays between saves).
  bool JournalPending() const;

 private:
  ScopedTempDir tmp_;
  std::string data_;
  std::string documents_;
};

// Hands every step on to another FileSystem and counts them (open, seek, read, write, close,
// delete). When the count reaches `exitAt`, the process ends there with _exit(0), before the
// step: nothing is flushed, no destructor runs, as after SIGKILL. With `tearWrite`, a write at
// that step first writes the front half of its bytes, like a write cut at a page by the kill.
class StepFileSystem : public FileSystem {
 public:
  explicit StepFileSystem(FileSystem& base) : base_(base) {}

  int exitAt = 0;  // 0: never
  bool tearWrite = false;
  // Without stamps the store neither journals nor reloads: the files behave as they did before
  // the journal existed.
  bool hideStamps = false;

  int steps() const { return steps_; }
  // The kinds of the steps so far, one letter each: o s r w c d.
  const std::string& trace() const { return trace_; }

  std::unique_ptr<BinaryFile> OpenBinary(const std::string& devicePath, FileAccess access) override;
  std::unique_ptr<TextStream> OpenText(const std::string& devicePath) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& devicePath, FileAccess access) override;
  bool Delete(const std::string& devicePath) override;
  void MakeFolder(const std::string& devicePath) override { base_.MakeFolder(devicePath); }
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
  std::unique_ptr<FileLock> Lock(const std::string& devicePath, LockMode mode) override {
    return base_.Lock(devicePath, mode);
  }
  bool Shared() const override { return !hideStamps && base_.Shared(); }

  // Counts one step; ends the process when it is the chosen one. Returns true when the step is
  // a write that must be torn first (the caller writes half, then calls ExitNow).
  bool Step(char kind);
  [[noreturn]] static void ExitNow();

 private:
  FileSystem& base_;
  int steps_ = 0;
  std::string trace_;
};

// A FaultFileSystem passes the lock and the stamps on to its base, so on shared files the store
// journals its saves and merges through it, and every step of those can be made to fail too.
using SharedFaultFileSystem = FaultFileSystem;

// The entries of one kind, as a load sees them.
struct KindEntries {
  std::int32_t count = 0;
  std::vector<std::int32_t> times;
  std::vector<std::int32_t> durations;  // feeds only
  std::vector<std::int32_t> breasts;    // feeds only
  friend bool operator==(const KindEntries&, const KindEntries&) = default;
};
KindEntries EntriesOf(const EventStore& store, EventKind kind);
std::string Describe(const KindEntries& entries);

// A store on the heap (it holds some 100 KB of arrays), in the fallback data folder.
std::unique_ptr<EventStore> NewStore(FileSystem& files);
// Resets and loads a fresh store from `files`.
std::unique_ptr<EventStore> LoadedStore(FileSystem& files);

// The verb that a failed step's message uses ("Could not position in ..."), written out here
// rather than taken from the code under test.
const char* Verb(FileOperation operation);

}  // namespace tovikka
