#include "testing/sync_simulator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_line.h"
#include "log/event_log.h"
#include "log/event_store.h"
#include "log/kind_list.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "log/view_record.h"
#include "sys/clock.h"
#include "sys/file_error.h"
#include "sys/posix_file_system.h"
#include "testing/kill_file_system.h"
#include "testing/little_endian.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace fs = std::filesystem;

namespace {

// The first time of the simulation: an ordinary afternoon.
constexpr Timestamp kStartTime = 1'700'000'000;
constexpr int kMaxConflictCopies = 10;
constexpr const char* kConflictMark = ".sync-conflict-";
constexpr const char* kTempPrefix = ".syncthing.";
constexpr const char* kTempSuffix = ".tmp";

// The files of the data folder's root that travel in a run without .stignore.
const std::vector<std::string>& RootSharedNames() {
  static const std::vector<std::string> names = {
      kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile,
      kPoopTimesFile, kArchiveFile,       kSaveJournalFile, kViewFile};
  return names;
}

std::optional<std::string> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SetMtimeNs(const std::string& path, std::int64_t ns) {
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// "STEM.sync-conflict-...": the stem and the extension (with its dot) of a file name.
std::pair<std::string, std::string> StemAndExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

bool IsSyncTemporary(const std::string& name) {
  return name.rfind(kTempPrefix, 0) == 0 && name.size() > std::string(kTempSuffix).size() &&
         name.compare(name.size() - 4, 4, kTempSuffix) == 0;
}

// Whether `name` is one of the root files that travel, or a conflict copy of one.
bool IsRootShared(const std::string& name) {
  for (const std::string& shared : RootSharedNames()) {
    if (name == shared) return true;
    const auto [stem, ext] = StemAndExtension(shared);
    if (name.rfind(stem + kConflictMark, 0) == 0) return true;
  }
  return false;
}

// Version vectors: the counter of each computer's changes that a version contains.
using Version = std::map<int, int>;

bool Contains(const Version& a, const Version& b) {
  for (const auto& [computer, n] : b) {
    const auto it = a.find(computer);
    if (it == a.end() || it->second < n) return false;
  }
  return true;
}

Version Merged(Version a, const Version& b) {
  for (const auto& [computer, n] : b) a[computer] = std::max(a[computer], n);
  return a;
}

std::string KindAndTime(EventKind kind, Timestamp time) {
  return std::string(KindName(kind)) + " " + std::to_string(time);
}

}  // namespace

// One shared file as a computer's sync tool knows it.
struct FileIndex {
  std::optional<std::string> bytes;  // nullopt: deleted
  std::int64_t mtimeNs = 0;
  Version version;
};

struct SyncSimulator::Program {
  std::unique_ptr<PosixFileSystem> posix;
  std::unique_ptr<KillFileSystem> files;
  std::unique_ptr<EventStore> store;
  // What the window's Undo takes back: 0 nothing, 1 a record, 2 an end.
  int lastAction = 0;
  EventKind lastKind = EventKind::kPee;
  EntryId undoEntry = 0;
  EntryId undoEnd = 0;
  Timestamp undoTime = 0;
  FeedEndUndo undoBefore;
};

struct SyncSimulator::Computer {
  ScopedTempDir root;
  std::string data;
  std::string documents;
  std::int32_t offset = 0;
  std::string shortId;
  std::unique_ptr<Program> programs[2];
  std::map<std::string, FileIndex> index;
  std::function<void()> gap;
};

struct SyncSimulator::Delivery {
  int from = 0;
  int to = 0;
  std::string relative;
  FileIndex file;
  int due = 0;
};

struct SyncSimulator::Tracked {
  enum class State { kThere, kMaybe, kGone };
  State state = State::kThere;
  // Removed by a clear whose change returned success: once all have synced, no log holds it.
  bool cleared = false;
  // The duration and breast pairs that some end gave this feed (a new feed's first).
  std::set<std::pair<std::int32_t, BreastSide>> ends;
};

namespace {
Timestamp* gClock = nullptr;
}

SyncSimulator::SyncSimulator(SimulatorOptions options)
    : options_(std::move(options)), random_(options_.seed), now_(kStartTime) {
  static Timestamp clock = kStartTime;
  gClock = &clock;
  SetTimeSourceForTesting([] { return *gClock; });
  for (int i = 0; i < options_.computers; ++i) {
    auto computer = std::make_unique<Computer>();
    computer->offset = i < static_cast<int>(options_.clockOffsets.size())
                           ? options_.clockOffsets[static_cast<std::size_t>(i)]
                           : 0;
    computers_.push_back(std::move(computer));
  }
  for (int i = 0; i < options_.computers; ++i) {
    Computer& c = *computers_[static_cast<std::size_t>(i)];
    c.data = c.root.path() + "/data";
    c.documents = c.root.path() + "/documents";
    fs::create_directories(c.data + "/events");
    fs::create_directories(c.documents);
    c.shortId = "SIMDEV" + std::to_string(i % 10);
    // The device id from the seed, in the form the programs write it, so that the order of
    // entries with the same H (which the id decides) and so the whole run replay exactly.
    const PosixFileSystem files(DevicePaths({{kFallbackDataFolder, c.data, false}}));
    std::uint64_t device = 0;
    while (device == 0) device = random_();
    WriteFile(i, kDeviceFile,
              DeviceText(device) + "\t" + files.FolderIdentity(kFallbackDataFolder) + "\n");
  }
}

SyncSimulator::~SyncSimulator() {
  for (auto& computer : computers_) {
    for (auto& program : computer->programs) program.reset();
  }
  SetTimeSourceForTesting(nullptr);
}

int SyncSimulator::computers() const { return static_cast<int>(computers_.size()); }

SyncSimulator::Computer& SyncSimulator::At(int computer) const {
  return *computers_.at(static_cast<std::size_t>(computer));
}

void SyncSimulator::SetClockFor(int computer) { *gClock = now_ + At(computer).offset; }

Timestamp SyncSimulator::FreshTime(int computer) {
  while (usedTimes_.count(now_ + At(computer).offset) != 0) ++now_;
  SetClockFor(computer);
  return now_ + At(computer).offset;
}

void SyncSimulator::AdvanceClock(std::int32_t seconds) { now_ += seconds; }

void SyncSimulator::Note(const std::string& what) {
  // An action's own line counts a step; its details (indented) do not.
  if (!what.empty() && what[0] != ' ') ++step_;
  trace_.push_back("step " + std::to_string(step_) + ": " + what);
  // TOVIKKA_SIM_TRACE=1 prints every action as it is taken, to follow one entry through a run.
  static const bool printAll = std::getenv("TOVIKKA_SIM_TRACE") != nullptr;
  if (printAll) std::fprintf(stderr, "%s\n", trace_.back().c_str());
  if (trace_.size() > 60) trace_.erase(trace_.begin());
}

void SyncSimulator::Fail(const std::string& what) {
  failures_.push_back("seed " + std::to_string(options_.seed) + ", step " + std::to_string(step_) +
                      ": " + what);
}

SyncSimulator::Program& SyncSimulator::ProgramOf(int computer, int program) {
  Computer& c = At(computer);
  std::unique_ptr<Program>& slot = c.programs[program];
  if (slot == nullptr) Restart(computer, program);
  return *slot;
}

// A program starts (the window's start): a store on the computer's folder, loaded.
void SyncSimulator::Restart(int computer, int program) {
  Computer& c = At(computer);
  auto p = std::make_unique<Program>();
  p->posix = std::make_unique<PosixFileSystem>(DevicePaths(
      {{kFallbackDataFolder, c.data, false}, {"\\My Documents\\", c.documents, false}}));
  p->files = std::make_unique<KillFileSystem>(*p->posix);
  p->store = std::make_unique<EventStore>(*p->files);
  p->store->dataFolder = kFallbackDataFolder;
  c.programs[program].reset();
  c.programs[program] = std::move(p);
  SetClockFor(computer);
  try {
    LoadStore(*c.programs[program]->store);
  } catch (const FileError& error) {
    Note(std::string("  load failed: ") + error.what());
  }
}

namespace {

// Runs one change; false when it failed with a FileError (its change stays pending).
template <typename Change>
bool Attempt(Change change, int& failures, std::string& message) {
  try {
    change();
    return true;
  } catch (const FileError& error) {
    ++failures;
    message = error.what();
  }
  return false;
}

int IndexOf(const EventStore& store, EventKind kind, EntryId id) {
  const EventListRef list = ListOf(const_cast<EventStore&>(store), kind);
  for (int i = 0; i < list.count; ++i) {
    if (list.ids[static_cast<std::size_t>(i)] == id) return i;
  }
  return -1;
}

bool Shows(const EventStore& store, EventKind kind, Timestamp time) {
  for (int i = 0; i < CountOf(store, kind); ++i) {
    if (TimesOf(store, kind)[static_cast<std::size_t>(i)] == time) return true;
  }
  return false;
}

std::set<std::pair<int, Timestamp>> ShownBy(const EventStore& store) {
  std::set<std::pair<int, Timestamp>> shown;
  for (EventKind kind : kAllKinds) {
    for (int i = 0; i < CountOf(store, kind); ++i) {
      shown.emplace(static_cast<int>(kind), TimesOf(store, kind)[static_cast<std::size_t>(i)]);
    }
  }
  return shown;
}

}  // namespace

bool SyncSimulator::Tap(int computer, EventKind kind, int program) {
  Program& p = ProgramOf(computer, program);
  const Timestamp time = FreshTime(computer);
  std::string error;
  const bool ok =
      Attempt([&] { ChangeKind(*p.store, kind, [](KindChange& change) { change.Record(); }); },
              failedChanges_, error);
  usedTimes_.insert(time);
  TrackRecord(kind, time, ok);
  Note("computer " + std::to_string(computer) + "/" + std::to_string(program) + " taps " +
       KindAndTime(kind, time) + (ok ? "" : " (failed: " + error + ")"));
  if (ok) {
    p.lastAction = 1;
    p.lastKind = kind;
    p.undoEntry = ListOf(*p.store, kind).ids[0];
    p.undoTime = time;
  }
  return ok;
}

bool SyncSimulator::EndFeed(int computer, BreastSide side, int program) {
  Program& p = ProgramOf(computer, program);
  SetClockFor(computer);
  EventStore& store = *p.store;
  const FeedEndUndo undo = BeginFeedEnd(store);
  EntryId end = 0;
  std::string error;
  const bool ok = Attempt(
      [&] {
        ChangeKind(store, EventKind::kFeed,
                   [&](KindChange& change) { end = change.EndFeed(undo, side); });
      },
      failedChanges_, error);
  const int index = IndexOf(store, EventKind::kFeed, undo.feedId);
  std::string what = "computer " + std::to_string(computer) + "/" + std::to_string(program) +
                     " ends a feed on side " + std::to_string(side);
  if (index >= 0 && end != 0) {
    const Timestamp time = store.feedTimes[static_cast<std::size_t>(index)];
    const auto pair = std::make_pair(store.feedDurations[static_cast<std::size_t>(index)],
                                     store.feedBreasts[static_cast<std::size_t>(index)]);
    auto it = tracked_.find({static_cast<int>(EventKind::kFeed), time});
    if (it == tracked_.end()) {
      Fail("memory shows a feed from nowhere at " + std::to_string(time));
    } else {
      it->second.ends.insert(pair);
    }
    what += ": feed " + std::to_string(time) + " gets " + std::to_string(pair.first) + "/" +
            std::to_string(pair.second);
  }
  Note(what + (ok ? "" : " (failed: " + error + ")"));
  if (ok) {
    p.lastAction = 2;
    p.undoEntry = undo.feedId;
    p.undoEnd = end;
    p.undoBefore = undo;
  }
  return ok;
}

bool SyncSimulator::DeleteAt(int computer, EventKind kind, int index, int program) {
  Program& p = ProgramOf(computer, program);
  SetClockFor(computer);
  EventStore& store = *p.store;
  if (index < 0 || index >= CountOf(store, kind)) return false;
  const Timestamp time = TimesOf(store, kind)[static_cast<std::size_t>(index)];
  const EntryId id = ListOf(store, kind).ids[static_cast<std::size_t>(index)];
  std::string error;
  // As the history's Delete and tovikka-cli's: the entry the row showed, by its id wherever it
  // now stands; when it is gone, nothing is deleted and the user is told.
  bool gone = false;
  const bool ok = Attempt(
      [&] {
        ChangeKind(store, kind, [&](KindChange& change) {
          const EventListRef now = ListOf(store, kind);
          if (index < now.count && now.ids[static_cast<std::size_t>(index)] == id) {
            return change.RemoveAt(index);
          }
          gone = !change.Remove(id);
        });
      },
      failedChanges_, error);
  if (!gone) Removed(kind, time, ok);
  Note("computer " + std::to_string(computer) + "/" + std::to_string(program) + " deletes " +
       KindAndTime(kind, time) + (ok ? "" : " (failed: " + error + ")") +
       (gone ? " (not found: nothing deleted)" : ""));
  // Gone is right only when another program or computer removed it meanwhile.
  if (gone && Shows(store, kind, time)) {
    Fail("the delete did not find " + KindAndTime(kind, time) + " by its id, yet it is there");
  }
  return ok && !gone;
}

bool SyncSimulator::Undo(int computer, int program) {
  Program& p = ProgramOf(computer, program);
  SetClockFor(computer);
  if (p.lastAction == 0) return false;
  EventStore& store = *p.store;
  std::string error;
  bool ok = false;
  if (p.lastAction == 1) {
    const bool shown = IndexOf(store, p.lastKind, p.undoEntry) >= 0;
    bool removed = false;
    ok = Attempt(
        [&] {
          ChangeKind(store, p.lastKind,
                     [&](KindChange& change) { removed = change.Remove(p.undoEntry); });
        },
        failedChanges_, error);
    if (removed) Removed(p.lastKind, p.undoTime, ok);
    // An entry the tap made that memory still shows once up to date: Undo must find it by id.
    if (shown && ok && !removed && Shows(store, p.lastKind, p.undoTime)) {
      Fail("Undo did not find the " + KindAndTime(p.lastKind, p.undoTime) + " its tap made");
    }
    Note("computer " + std::to_string(computer) + "/" + std::to_string(program) +
         " undoes its tap " + KindAndTime(p.lastKind, p.undoTime) +
         (ok ? "" : " (failed: " + error + ")") + (removed || !ok ? "" : " (not found)"));
  } else {
    const FeedEndUndo before{p.undoBefore.duration, p.undoBefore.breast, p.undoEntry, 0, p.undoEnd};
    ok = Attempt(
        [&] {
          ChangeKind(store, EventKind::kFeed,
                     [&](KindChange& change) { change.UndoEnd(p.undoEntry, p.undoEnd, before); });
        },
        failedChanges_, error);
    Note("computer " + std::to_string(computer) + "/" + std::to_string(program) +
         " undoes its end" + (ok ? "" : " (failed: " + error + ")"));
  }
  if (ok) p.lastAction = 0;
  return ok;
}

bool SyncSimulator::ClearAll(int computer, int program) {
  Program& p = ProgramOf(computer, program);
  SetClockFor(computer);
  const std::set<std::pair<int, Timestamp>> shown = ShownBy(*p.store);
  std::string error;
  const bool ok = Attempt([&] { ClearAllThroughChangePath(*p.store); }, failedChanges_, error);
  ClearedBy(computer, shown, ok);
  p.lastAction = 0;
  Note("computer " + std::to_string(computer) + "/" + std::to_string(program) + " clears all (" +
       std::to_string(shown.size()) + " shown)" + (ok ? "" : " (failed: " + error + ")"));
  return ok;
}

void SyncSimulator::Reload(int computer, int program) {
  Program& p = ProgramOf(computer, program);
  SetClockFor(computer);
  std::string error;
  const bool ok = Attempt([&] { LoadStore(*p.store); }, failedChanges_, error);
  Note("computer " + std::to_string(computer) + "/" + std::to_string(program) + " reloads" +
       (ok ? "" : " (failed: " + error + ")"));
}

void SyncSimulator::Read(int computer) {
  Computer& c = At(computer);
  SetClockFor(computer);
  PosixFileSystem files(DevicePaths(
      {{kFallbackDataFolder, c.data, false}, {"\\My Documents\\", c.documents, false}}));
  EventStore store(files);
  store.dataFolder = kFallbackDataFolder;
  std::string error;
  const bool ok = Attempt([&] { LoadStore(store); }, failedChanges_, error);
  // A reader only reads: whatever it shows is an entry that some program recorded.
  for (const auto& [kind, time] : ShownBy(store)) {
    if (tracked_.count({kind, time}) == 0) {
      Fail("a reader on computer " + std::to_string(computer) +
           " shows an entry from nowhere: " + KindAndTime(static_cast<EventKind>(kind), time));
    }
  }
  Note("computer " + std::to_string(computer) + " reads" + (ok ? "" : " (failed: " + error + ")"));
}

void SyncSimulator::Refresh(int computer, int program) {
  Program& p = ProgramOf(computer, program);
  SetClockFor(computer);
  std::string error;
  bool ok = true;
  for (EventKind kind : kAllKinds) {
    ok = Attempt([&] { ChangeKind(*p.store, kind, [](KindChange&) {}); }, failedChanges_, error) &&
         ok;
  }
  Note("computer " + std::to_string(computer) + "/" + std::to_string(program) + " refreshes" +
       (ok ? "" : " (failed: " + error + ")"));
}

void SyncSimulator::KillDuringChange(int computer, int what, int step, int program) {
  Program& p = ProgramOf(computer, program);
  EventStore& store = *p.store;
  const EventKind kind = what <= 2 ? kAllKinds[static_cast<std::size_t>(what)] : EventKind::kPee;
  const Timestamp time = what <= 2 ? FreshTime(computer) : (SetClockFor(computer), 0);
  Timestamp deleted = 0;
  EntryId deletedId = 0;
  if (what == 4) {
    if (CountOf(store, kind) == 0) return;
    deleted = TimesOf(store, kind)[0];
    deletedId = ListOf(store, kind).ids[0];
  }
  const std::set<std::pair<int, Timestamp>> shown = ShownBy(store);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    p.files->exitAt = p.files->steps + step;
    try {
      if (what <= 2) {
        ChangeKind(store, kind, [](KindChange& change) { change.Record(); });
      } else if (what == 4) {
        ChangeKind(store, kind, [&](KindChange& change) { change.Remove(deletedId); });
      } else {
        ClearAllThroughChangePath(store);
      }
    } catch (const FileError&) {
      ::_exit(6);
    }
    ::_exit(7);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    Fail("the killed program's child did not end as planned");
    return;
  }
  const int code = WEXITSTATUS(status);
  const bool acknowledged = code == 7;
  if (code == 0) ++kills_;
  if (what <= 2) {
    usedTimes_.insert(time);
    TrackRecord(kind, time, acknowledged);
  } else if (what == 4) {
    Removed(kind, deleted, acknowledged);
  } else {
    ClearedBy(computer, shown, acknowledged);
  }
  Note("computer " + std::to_string(computer) + "/" + std::to_string(program) + " killed at step " +
       std::to_string(step) + " of " +
       (what <= 2   ? "a tap " + KindAndTime(kind, time)
        : what == 4 ? "a delete of " + KindAndTime(kind, deleted)
                    : "a clear") +
       (code == 0   ? ""
        : code == 7 ? " (it had finished)"
                    : " (it had failed)"));
  // The program that was killed starts again; its memory went with it.
  Restart(computer, program);
}

// ---- the sync tool ----

std::vector<std::string> SyncSimulator::SharedFiles(int computer) const {
  const Computer& c = At(computer);
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(c.data + "/events", ignored)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !IsSyncTemporary(name)) names.insert("events/" + name);
  }
  if (options_.shareWholeFolder) {
    for (const auto& entry : fs::directory_iterator(c.data, ignored)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && IsRootShared(name)) names.insert(name);
    }
  }
  for (const auto& [relative, file] : c.index) names.insert(relative);
  return StableOrder({names.begin(), names.end()});
}

// Device ids are random: files are taken in the order of the names they would have with each
// log named by its computer's index instead, so that the random draws of a seed fall the same.
std::vector<std::string> SyncSimulator::StableOrder(std::vector<std::string> names) const {
  std::map<std::uint64_t, int> owners;
  for (int c = 0; c < computers(); ++c) owners[DeviceOf(c)] = c;
  const auto stable = [&owners](const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    if (relative.size() < at + 16) return relative;
    const std::uint64_t device = std::strtoull(relative.substr(at, 16).c_str(), nullptr, 16);
    const auto owner = owners.find(device);
    if (device == 0 || owner == owners.end()) return relative;
    return relative.substr(0, at) + "computer-" + std::to_string(owner->second) +
           relative.substr(at + 16);
  };
  std::vector<std::pair<std::string, std::string>> keyed;
  for (std::string& name : names) keyed.emplace_back(stable(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> sorted;
  for (auto& [key, name] : keyed) sorted.push_back(std::move(name));
  return sorted;
}

void SyncSimulator::Scan(int computer, bool tornPrefix) {
  Computer& c = At(computer);
  for (const std::string& relative : SharedFiles(computer)) {
    const std::string path = c.data + "/" + relative;
    std::optional<std::string> bytes = ReadHostFile(path);
    FileIndex& known = c.index[relative];
    // Only a file that a program of this computer is writing can be read half written: one
    // that changed since the last scan (the sync tool's own writes update the index).
    const bool written = bytes && !(known.bytes == bytes);
    if (written && tornPrefix && !bytes->empty() &&
        std::uniform_int_distribution<int>(0, 3)(random_) == 0) {
      bytes->resize(std::uniform_int_distribution<std::size_t>(0, bytes->size() - 1)(random_));
    }
    if (known.bytes == bytes && !known.version.empty()) continue;
    if (!bytes && !known.bytes) continue;
    known.bytes = std::move(bytes);
    known.mtimeNs = ModificationTime(computer);
    ++known.version[computer];
  }
}

// The modification time that a change found now on `computer` has, by that computer's clock (so
// clocks set apart decide clashes as they would): the simulation's own, so that a seed replays
// exactly, with a count below the second that keeps every change apart.
std::int64_t SyncSimulator::ModificationTime(int computer) {
  return std::int64_t{now_ + At(computer).offset} * 1'000'000'000 + ++ticks_;
}

void SyncSimulator::Sync(int from, int to, int delaySteps, bool tornPrefix) {
  if (from == to || partitions_.count({std::min(from, to), std::max(from, to)}) != 0) return;
  Scan(from, tornPrefix);
  lastDelivered_.clear();
  std::vector<std::string> names;
  for (const auto& [relative, file] : At(from).index) names.push_back(relative);
  for (const std::string& relative : StableOrder(std::move(names))) {
    Delivery delivery{from, to, relative, At(from).index[relative], step_ + delaySteps};
    if (delaySteps > 0) {
      queued_.push_back(delivery);
    } else {
      Deliver(delivery);
    }
    lastDelivered_.push_back(std::move(delivery));
  }
  Note("sync " + std::to_string(from) + " -> " + std::to_string(to) +
       (delaySteps > 0 ? " due in " + std::to_string(delaySteps) + " steps" : "") +
       (tornPrefix ? " (copies read mid-write)" : ""));
}

void SyncSimulator::RedeliverLast() {
  for (const Delivery& delivery : lastDelivered_) Deliver(delivery);
  Note("the last sync's deliveries given again");
}

void SyncSimulator::FlushDeliveries(bool all) {
  std::vector<Delivery> due;
  for (auto it = queued_.begin(); it != queued_.end();) {
    const bool cut = partitions_.count({std::min(it->from, it->to), std::max(it->from, it->to)});
    if ((all || it->due <= step_) && !cut) {
      due.push_back(std::move(*it));
      it = queued_.erase(it);
    } else {
      ++it;
    }
  }
  for (const Delivery& delivery : due) Deliver(delivery);
}

void SyncSimulator::Deliver(const Delivery& delivery) {
  Computer& to = At(delivery.to);
  // The receiving side first learns of its own changes of the file.
  const std::string path = to.data + "/" + delivery.relative;
  {
    FileIndex& known = to.index[delivery.relative];
    const std::optional<std::string> bytes = ReadHostFile(path);
    if (!(known.bytes == bytes) && (bytes || !known.version.empty())) {
      known.bytes = bytes;
      known.mtimeNs = ModificationTime(delivery.to);
      ++known.version[delivery.to];
    }
  }
  FileIndex& local = to.index[delivery.relative];
  const FileIndex& remote = delivery.file;
  if (Contains(local.version, remote.version)) return;  // nothing new, a duplicate included
  ++deliveries_;
  const bool remoteNewer = Contains(remote.version, local.version);
  if (remoteNewer || !local.bytes) {
    if (remote.bytes) {
      Replace(delivery.to, delivery.relative, *remote.bytes, remote.mtimeNs);
    } else {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
    const Version merged = Merged(local.version, remote.version);
    local = remote;
    local.version = merged;
    if (remote.bytes) local.mtimeNs = remote.mtimeNs;
    return;
  }
  // A clash: both changed the file.
  const Version merged = Merged(local.version, remote.version);
  if (!remote.bytes) {
    local.version = merged;  // a changed file wins over a deletion
    ++local.version[delivery.to];
    return;
  }
  const bool remoteWins = remote.mtimeNs != local.mtimeNs ? remote.mtimeNs > local.mtimeNs
                                                          : delivery.from > delivery.to;
  if (remoteWins) {
    MakeConflictCopy(delivery.to, delivery.relative, *local.bytes);
    Replace(delivery.to, delivery.relative, *remote.bytes, remote.mtimeNs);
    local.bytes = remote.bytes;
    local.mtimeNs = remote.mtimeNs;
  } else {
    MakeConflictCopy(delivery.to, delivery.relative, *remote.bytes);
  }
  local.version = merged;
  ++local.version[delivery.to];
}

void SyncSimulator::Replace(int computer, const std::string& relative, const std::string& bytes,
                            std::int64_t mtimeNs) {
  Computer& c = At(computer);
  const fs::path path = c.data + "/" + relative;
  const fs::path temporary =
      path.parent_path() / (kTempPrefix + path.filename().string() + kTempSuffix);
  WriteHostFile(temporary.string(), bytes);
  SetMtimeNs(temporary.string(), mtimeNs);
  std::error_code ignored;
  fs::remove(path, ignored);
  if (c.gap) {
    std::function<void()> during = std::move(c.gap);
    c.gap = nullptr;
    Note("  " + relative + " is missing on computer " + std::to_string(computer) + " for a moment");
    during();
  }
  fs::rename(temporary, path);
}

void SyncSimulator::MakeConflictCopy(int computer, const std::string& relative,
                                     const std::string& bytes) {
  Computer& c = At(computer);
  const fs::path path = c.data + "/" + relative;
  const auto [stem, ext] = StemAndExtension(path.filename().string());
  std::string name;
  for (std::time_t when = now_;; ++when) {
    std::tm tm{};
    ::gmtime_r(&when, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    name = stem + kConflictMark + stamp + "-" + c.shortId.substr(0, 7) + ext;
    if (!fs::exists(path.parent_path() / name)) break;
  }
  WriteHostFile((path.parent_path() / name).string(), bytes);
  ++conflictCopies_;
  Note("  conflict copy " + name + " on computer " + std::to_string(computer));
  // Copies beyond the tenth of one file go, the oldest first.
  std::vector<std::string> copies;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    const std::string other = entry.path().filename().string();
    if (other.rfind(stem + kConflictMark, 0) == 0) copies.push_back(other);
  }
  std::sort(copies.begin(), copies.end());
  while (copies.size() > kMaxConflictCopies) {
    fs::remove(path.parent_path() / copies.front());
    copies.erase(copies.begin());
  }
}

void SyncSimulator::SyncEverything() {
  for (int round = 0; round < 20; ++round) {
    const int before = deliveries_;
    for (int a = 0; a < computers(); ++a) {
      for (int b = 0; b < computers(); ++b) Sync(a, b);
    }
    if (deliveries_ == before) return;
  }
}

void SyncSimulator::SetPartitioned(int a, int b, bool partitioned) {
  const std::pair<int, int> pair{std::min(a, b), std::max(a, b)};
  if (partitioned) {
    partitions_.insert(pair);
  } else {
    partitions_.erase(pair);
  }
  Note("computers " + std::to_string(a) + " and " + std::to_string(b) +
       (partitioned ? " cut apart" : " joined again"));
}

void SyncSimulator::OnNextReplacementGap(int computer, std::function<void()> during) {
  At(computer).gap = std::move(during);
}

// ---- the user's hands ----

void SyncSimulator::DeleteEventsFolder(int computer) {
  fs::remove_all(At(computer).data + "/events");
  Note("the user deletes events/ on computer " + std::to_string(computer));
}

int SyncSimulator::CopyComputer(int computer) {
  auto copy = std::make_unique<Computer>();
  const Computer& source = At(computer);
  copy->data = copy->root.path() + "/data";
  copy->documents = copy->root.path() + "/documents";
  fs::copy(source.data, copy->data, fs::copy_options::recursive);
  fs::create_directories(copy->documents);
  copy->offset = source.offset;
  // The sync tool of the new computer starts with what it found (it was set up on the copy).
  copy->index = source.index;
  const int index = computers();
  copy->shortId = "SIMDEV" + std::to_string(index % 10);
  computers_.push_back(std::move(copy));
  Note("computer " + std::to_string(index) + " is a copy of computer " + std::to_string(computer));
  return index;
}

void SyncSimulator::PlantConflictCopyOfLog(int fromComputer, int toComputer, int logOwner,
                                           std::size_t bytes) {
  const std::uint64_t device = DeviceOf(logOwner);
  if (device == 0) return;
  const std::string name = LogFileName(device);
  std::optional<std::string> log = ReadFile(fromComputer, "events/" + name);
  if (!log) return;
  log->resize(std::min(bytes, log->size()));
  MakeConflictCopy(toComputer, "events/" + name, *log);
  --conflictCopies_;
  ++plantedCopies_;
}

std::optional<std::string> SyncSimulator::ReadFile(int computer,
                                                   const std::string& relative) const {
  return ReadHostFile(At(computer).data + "/" + relative);
}

void SyncSimulator::WriteFile(int computer, const std::string& relative, const std::string& bytes) {
  WriteHostFile(At(computer).data + "/" + relative, bytes);
}

void SyncSimulator::WriteFolderFromBefore(int computer, EventKind kind,
                                          const std::vector<Timestamp>& times) {
  std::vector<std::int32_t> list{static_cast<std::int32_t>(times.size())};
  for (Timestamp time : times) {
    list.push_back(time);
    usedTimes_.insert(time);
    TrackRecord(kind, time, true);
  }
  const auto text = [](const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  const KindFacts& facts = FactsOf(kind);
  WriteFile(computer, facts.files[0], text(Le(list)));
  if (kind == EventKind::kFeed) {
    const std::vector<std::int32_t> zeros(times.size(), 0);
    WriteFile(computer, facts.files[1], text(Le(zeros)));
    WriteFile(computer, facts.files[2], text(Le(zeros)));
  }
  Note("computer " + std::to_string(computer) + " gets " + std::to_string(times.size()) + " " +
       KindName(kind) + " entries written by a program without events");
}

void SyncSimulator::WriteJournalFromBefore(int computer, EventKind kind) {
  const KindFacts& facts = FactsOf(kind);
  std::vector<JournalFile> files;
  for (int f = 0; f < facts.fileCount; ++f) {
    const std::string bytes = ReadFile(computer, facts.files[f]).value_or("");
    files.push_back({facts.files[f], std::vector<unsigned char>(bytes.begin(), bytes.end())});
  }
  const std::vector<unsigned char> journal = EncodeJournal(files);
  WriteFile(computer, kSaveJournalFile, std::string(journal.begin(), journal.end()));
  Note("computer " + std::to_string(computer) + " gets a complete journal of its " +
       KindName(kind) + " files from an earlier version");
}

std::uint64_t SyncSimulator::DeviceOf(int computer) const {
  const std::optional<std::string> text = ReadFile(computer, kDeviceFile);
  if (!text || text->size() < 16) return 0;
  return std::strtoull(text->substr(0, 16).c_str(), nullptr, 16);
}

std::vector<StoredEntry> SyncSimulator::EntriesOf(int computer, EventKind kind, int program) {
  const EventStore& store = *ProgramOf(computer, program).store;
  std::vector<StoredEntry> entries;
  for (int i = 0; i < CountOf(store, kind); ++i) entries.push_back(EntryOfKind(store, kind, i));
  return entries;
}

// ---- tracking ----

namespace {

// The entries that the record and import lines of a data folder's logs name (seen/ and events/;
// with `copies`, their conflict copies too).
std::set<std::pair<int, Timestamp>> RecordsInLogs(const std::string& data, bool copies) {
  std::set<std::pair<int, Timestamp>> logged;
  for (const char* folder : {"/seen", "/events"}) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(data + folder, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 16 || (!copies && !DeviceOfLogName(name))) continue;
      const std::uint64_t device = std::strtoull(name.substr(0, 16).c_str(), nullptr, 16);
      const std::optional<std::string> bytes = ReadHostFile(entry.path().string());
      if (!bytes) continue;
      for (const Event& event : ParseLog(*bytes, 0, device).events) {
        if (event.op == EventOp::kRecord || event.op == EventOp::kImport) {
          logged.emplace(static_cast<int>(event.kind), event.seconds);
        }
      }
    }
  }
  return logged;
}

}  // namespace

void SyncSimulator::TrackRecord(EventKind kind, Timestamp time, bool acknowledged) {
  Tracked& tracked = tracked_[{static_cast<int>(kind), time}];
  tracked.state = acknowledged ? Tracked::State::kThere : Tracked::State::kMaybe;
  if (kind == EventKind::kFeed) tracked.ends.insert({0, kBreastBoth});
  if (acknowledged) ++acknowledged_;
}

void SyncSimulator::Removed(EventKind kind, Timestamp time, bool acknowledged) {
  const auto it = tracked_.find({static_cast<int>(kind), time});
  if (it == tracked_.end()) {
    Fail("memory shows an entry from nowhere: " + KindAndTime(kind, time));
    return;
  }
  if (acknowledged) {
    it->second.state = Tracked::State::kGone;
  } else if (it->second.state == Tracked::State::kThere) {
    it->second.state = Tracked::State::kMaybe;
  }
}

void SyncSimulator::ClearedBy(int computer, const std::set<std::pair<int, Timestamp>>& shown,
                              bool acknowledged) {
  // What the clearing computer's logs hold may be covered too (archived entries, entries that
  // another program of it recorded): those may go or stay.
  const std::set<std::pair<int, Timestamp>> logged = RecordsInLogs(At(computer).data, true);
  for (auto& [key, tracked] : tracked_) {
    if (shown.count(key) != 0) {
      if (acknowledged) {
        tracked.state = Tracked::State::kGone;
        tracked.cleared = true;
      } else if (tracked.state == Tracked::State::kThere) {
        tracked.state = Tracked::State::kMaybe;
      }
    } else if (logged.count(key) != 0 && tracked.state == Tracked::State::kThere) {
      tracked.state = Tracked::State::kMaybe;
    }
  }
}

// ---- the seeded workload ----

void SyncSimulator::RandomStep() {
  auto roll = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); };
  AdvanceClock(1 + roll(120));
  FlushDeliveries(false);
  const int c = roll(computers());
  const int other = (c + 1 + roll(std::max(1, computers() - 1))) % computers();
  const int program = roll(10) == 0 ? 1 : 0;
  const EventKind kind = kAllKinds[static_cast<std::size_t>(roll(3))];
  const int r = roll(1000);
  if (r < 300) {
    Tap(c, kind, program);
  } else if (r < 380) {
    EndFeed(c, roll(3), program);
  } else if (r < 420) {
    DeleteAt(c, kind, roll(3) == 0 ? roll(40) : roll(3), program);
  } else if (r < 460) {
    Undo(c, program);
  } else if (r < 461) {
    ClearAll(c, program);
  } else if (r < 481) {
    Reload(c, program);
  } else if (r < 496) {
    Read(c);
  } else if (r < 516) {
    const int what = roll(20) == 0 ? 5 : roll(4) == 0 ? 4 : roll(3);
    KillDuringChange(c, what, 1 + roll(60), program);
  } else if (r < 526) {
    At(c).programs[1].reset();
    Note("computer " + std::to_string(c) + "'s second program quits");
  } else if (r < 790) {
    const int delay = roll(4) == 0 ? 1 + roll(20) : 0;
    Sync(c, other, delay, roll(20) == 0);
  } else if (r < 820) {
    RedeliverLast();
  } else if (r < 840) {
    const bool cut = partitions_.count({std::min(c, other), std::max(c, other)}) != 0;
    SetPartitioned(c, other, !cut);
  } else if (r < 870) {
    AdvanceClock(600 + roll(3000));
    Note("an hour or so goes by");
  } else if (r < 890) {
    const int tapper = roll(2) == 0 ? other : c;
    OnNextReplacementGap(other, [this, tapper, other, kind] {
      if (tapper == other) {
        Tap(other, kind);
      } else {
        Read(other);
      }
    });
    Sync(c, other);
    At(other).gap = nullptr;
  } else if (r < 892) {
    DeleteEventsFolder(c);
  } else if (r < 896) {
    PlantConflictCopyOfLog(c, other, c, static_cast<std::size_t>(roll(4000)));
  } else {
    Refresh(c, program);
  }
}

void SyncSimulator::RunRandom(int steps) {
  // Draws that did nothing (an Undo with nothing to undo, a sync across a partition) take no
  // step: the run goes on until `steps` actions were taken.
  const int end = step_ + steps;
  while (step_ < end && failures_.empty()) {
    try {
      RandomStep();
    } catch (const std::exception& error) {
      Fail(std::string("an action threw: ") + error.what());
      return;
    }
  }
}

// ---- the end ----

std::vector<std::string> SyncSimulator::FinishAndCheck() {
  Note("final sync");
  partitions_.clear();
  for (auto& computer : computers_) computer->gap = nullptr;
  try {
    FlushDeliveries(true);
    for (int round = 0; round < 6; ++round) {
      SyncEverything();
      const int before = deliveries_;
      for (int c = 0; c < computers(); ++c) {
        for (int program = 0; program < 2; ++program) {
          if (program == 0 || At(c).programs[program] != nullptr) Refresh(c, program);
        }
      }
      SyncEverything();
      if (deliveries_ == before) break;
    }
  } catch (const std::exception& error) {
    Fail(std::string("the final sync threw: ") + error.what());
  }
  std::vector<std::string> faults = failures_;
  CheckComputers(faults);
  if (!faults.empty()) faults.push_back("last steps:\n" + RecentTrace());
  return faults;
}

namespace {

struct Contents {
  std::map<std::pair<int, Timestamp>, int> inList;
  std::map<std::pair<int, Timestamp>, int> inArchive;
  std::map<std::pair<int, Timestamp>, std::set<std::pair<std::int32_t, BreastSide>>> ends;
};

Contents ContentsOf(const std::string& data, const std::string& documents) {
  Contents contents;
  PosixFileSystem files(
      DevicePaths({{kFallbackDataFolder, data, false}, {"\\My Documents\\", documents, false}}));
  auto store = std::make_unique<EventStore>(files);
  store->dataFolder = kFallbackDataFolder;
  store->ResetStore();
  // The five files as the programs show them: beside the logs, a journal of an earlier version
  // (one that a sync tool brought, say) is never the truth for its kind.
  LoadAll(*store, false);
  for (EventKind kind : kAllKinds) {
    for (int i = 0; i < CountOf(*store, kind); ++i) {
      const StoredEntry entry = EntryOfKind(*store, kind, i);
      const std::pair<int, Timestamp> key{static_cast<int>(kind), entry.time};
      ++contents.inList[key];
      if (kind == EventKind::kFeed) contents.ends[key].insert({entry.duration, entry.breast});
    }
  }
  const std::string archive = ReadHostFile(data + "/" + kArchiveFile).value_or("");
  std::size_t at = 0;
  for (std::size_t lf; (lf = archive.find('\n', at)) != std::string::npos; at = lf + 1) {
    const std::optional<KindEntry> entry = ParseArchiveLine(archive.substr(at, lf - at));
    if (!entry) continue;
    const std::pair<int, Timestamp> key{static_cast<int>(entry->kind), entry->time};
    ++contents.inArchive[key];
    if (entry->kind == EventKind::kFeed)
      contents.ends[key].insert({entry->duration, entry->breast});
  }
  return contents;
}

}  // namespace

void SyncSimulator::CheckComputers(std::vector<std::string>& faults) {
  const std::size_t limit = faults.size() + 40;
  auto fault = [&](const std::string& what) {
    if (faults.size() < limit) {
      faults.push_back("seed " + std::to_string(options_.seed) + ", after step " +
                       std::to_string(step_) + ": " + what);
    }
  };
  // The five files hold the same count and entries everywhere; what lies beyond them (the stale
  // tail that a longer list left, which a save in place keeps) is each computer's own history.
  // The archive is the same byte for byte.
  const auto data = [this](int c, const std::string& name, std::size_t count) {
    std::optional<std::string> bytes = ReadFile(c, name);
    if (bytes && count != std::string::npos) bytes->resize(std::min(bytes->size(), count));
    return bytes;
  };
  for (int c = 1; c < computers(); ++c) {
    for (const KindFacts& facts : kKindFacts) {
      const std::optional<std::string> list = ReadFile(0, facts.files[0]);
      std::size_t count = 0;
      if (list && list->size() >= 4) {
        count = static_cast<std::size_t>(std::max(
            0, std::min(kStoreCapacity,
                        LeValues(reinterpret_cast<const unsigned char*>(list->data()), 4)[0])));
      }
      for (int f = 0; f < facts.fileCount; ++f) {
        const std::size_t bytes = 4 * count + (f == 0 ? 4 : 0);
        if (!(data(c, facts.files[f], bytes) == data(0, facts.files[f], bytes))) {
          fault("computer " + std::to_string(c) + "'s " + facts.files[f] +
                " differs from computer 0's in its count or entries");
        }
      }
    }
    if (!(ReadFile(c, kArchiveFile) == ReadFile(0, kArchiveFile))) {
      fault("computer " + std::to_string(c) + "'s archive differs from computer 0's");
    }
  }
  for (int c = 0; c < computers(); ++c) {
    const Contents contents = ContentsOf(At(c).data, At(c).documents);
    const std::string on = " on computer " + std::to_string(c);
    for (const auto& [key, tracked] : tracked_) {
      const std::pair<int, Timestamp> entry = key;
      const auto count = [&entry](const std::map<std::pair<int, Timestamp>, int>& where) {
        const auto it = where.find(entry);
        return it == where.end() ? 0 : it->second;
      };
      const int listed = count(contents.inList);
      const int archived = count(contents.inArchive);
      const std::string what = KindAndTime(static_cast<EventKind>(key.first), key.second);
      if (listed > 0 && archived > 0) fault(what + " is archived and in its list" + on);
      const int total = listed + archived;
      if (tracked.state == Tracked::State::kThere && total != 1) {
        fault("acknowledged " + what + " is there " + std::to_string(total) + " times" + on);
      } else if (tracked.state == Tracked::State::kMaybe && total > 1) {
        fault(what + " (not acknowledged) is there " + std::to_string(total) + " times" + on);
      } else if (tracked.state == Tracked::State::kGone && total != 0) {
        fault(what + " was deleted or cleared, yet is there " + std::to_string(total) + " times" +
              on);
      }
      if (key.first == static_cast<int>(EventKind::kFeed)) {
        const auto shown = contents.ends.find(key);
        if (shown == contents.ends.end()) continue;
        for (const auto& pair : shown->second) {
          if (tracked.ends.count(pair) == 0) {
            fault("feed " + std::to_string(key.second) + " shows duration " +
                  std::to_string(pair.first) + " and breast " + std::to_string(pair.second) +
                  ", which no end gave it" + on);
          }
        }
      }
    }
    for (const auto* where : {&contents.inList, &contents.inArchive}) {
      for (const auto& [key, n] : *where) {
        if (tracked_.count(key) == 0) {
          fault(KindAndTime(static_cast<EventKind>(key.first), key.second) + " comes from nowhere" +
                on);
        }
      }
    }
  }
  // Clear All everywhere: once all have synced, no log of any computer keeps a cleared entry.
  // Checked last, so that a lost or doubled entry is told first.
  for (int c = 0; c < computers(); ++c) {
    const std::set<std::pair<int, Timestamp>> logged = RecordsInLogs(At(c).data, false);
    int kept = 0;
    for (const auto& [key, tracked] : tracked_) kept += tracked.cleared && logged.count(key) != 0;
    if (kept > 0) {
      fault(std::to_string(kept) + " cleared entries are still in the logs on computer " +
            std::to_string(c));
    }
  }
}

std::string SyncSimulator::Summary() const {
  std::ostringstream out;
  int there = 0;
  int gone = 0;
  for (const auto& [key, tracked] : tracked_) {
    there += tracked.state == Tracked::State::kThere;
    gone += tracked.state == Tracked::State::kGone;
  }
  out << "seed " << options_.seed << ": " << step_ << " steps, " << acknowledged_
      << " acknowledged records (" << there << " to be there, " << gone << " deleted or cleared), "
      << kills_ << " kills, " << deliveries_ << " deliveries, " << conflictCopies_
      << " conflict copies made by the sync tool and " << plantedCopies_ << " planted, "
      << failedChanges_ << " changes failed";
  return out.str();
}

std::string SyncSimulator::RecentTrace() const {
  std::string text;
  for (const std::string& line : trace_) text += "  " + line + "\n";
  return text;
}

}  // namespace tovikka
