// The core's costs: a recorded pee with its save, the archive's append on a full list, loading a
// full store, the statistics, and tovikka-cli status, report and the JSON export of a 100 MB
// archive as whole processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_store.h"
#include "bench/bench_table.h"
#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_store.h"
#include "log/view_record.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/status_line.h"
#include "stats/status_summary.h"
#include "sys/device_paths.h"
#include "sys/file_system_wrapper.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"

extern char** environ;

namespace tovikka::bench {
namespace {

std::string FileIn(const std::string& folder, const char* name) { return folder + "/" + name; }

std::string FileIn(const TempFolder& folder, const char* name) {
  return FileIn(std::string(folder.path()), name);
}

// Where record_pee runs: in memory, so that the row measures everything a tap does but the
// flush of its event line, which record_pee_durable measures on the disk.
constexpr const char* kMemoryFolder = "/dev/shm";

// The CPU time of this thread, and the part of it in user space and in the kernel, in
// nanoseconds, so that a row can tell what a tap costs in its own code from what its system
// calls cost. The kernel counts the whole exactly (CLOCK_THREAD_CPUTIME_ID), but tells user from
// kernel time only by the ticks it sampled: both are scaled to the whole.
struct CpuTimes {
  double cpuNs = 0;
  double userTicksNs = 0;
  double systemTicksNs = 0;

  static CpuTimes Now() {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto ns = [](const timeval& t) { return (t.tv_sec * 1e6 + t.tv_usec) * 1e3; };
    return CpuTimes{cpu.tv_sec * 1e9 + static_cast<double>(cpu.tv_nsec), ns(usage.ru_utime),
                    ns(usage.ru_stime)};
  }
  CpuTimes& operator+=(const CpuTimes& other) {
    cpuNs += other.cpuNs;
    userTicksNs += other.userTicksNs;
    systemTicksNs += other.systemTicksNs;
    return *this;
  }
  CpuTimes operator-(const CpuTimes& other) const {
    return CpuTimes{cpuNs - other.cpuNs, userTicksNs - other.userTicksNs,
                    systemTicksNs - other.systemTicksNs};
  }
};

// The CPU times of the timed iterations, per iteration: `untimed` is what the paused stretches
// spent. The split into user and kernel time comes from ticks, so only a run of many
// iterations tells it well.
void ReportCpuTimes(benchmark::State& state, const CpuTimes& start, const CpuTimes& untimed) {
  const CpuTimes spent = CpuTimes::Now() - start - untimed;
  const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double ticks = spent.userTicksNs + spent.systemTicksNs;
  const double userShare = ticks > 0 ? spent.userTicksNs / ticks : 0;
  state.counters["user_ns"] = spent.cpuNs * userShare / n;
  state.counters["system_ns"] = spent.cpuNs * (1 - userShare) / n;
}

// Open the same file, write the same bytes in place, close: the count and the times of the pee
// list as record_pee's taps write it. Their list grows from 1000 pees by one a tap until it is
// full and is then cut back to 1000 (KeepAThousand), so the taps write 1001 to 2000 times in
// turn, and so does the floor.
void RecordPeeFloorIn(benchmark::State& state, const char* parent) {
  TempFolder folder(parent);
  const std::string path = FileIn(folder, kPeeTimesFile);
  std::vector<unsigned char> bytes(4 + 4 * kStoreCapacity, 7);
  int count = 1000;
  const CpuTimes start = CpuTimes::Now();
  for (auto _ : state) {
    count = count >= kStoreCapacity ? 1001 : count + 1;
    const auto size = static_cast<std::size_t>(4 * count);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (::pwrite(fd, bytes.data(), 4, 0) != 4) state.SkipWithError("write");
    if (::pwrite(fd, bytes.data() + 4, size, 4) < 0) state.SkipWithError("write");
    ::close(fd);
  }
  ReportCpuTimes(state, start, CpuTimes());
}
void RecordPeeFloor(benchmark::State& state) { RecordPeeFloorIn(state, "/tmp"); }
BENCHMARK_CAPTURE(RecordPeeFloorIn, memory, kMemoryFolder)->Name("record_pee/floor")->UseRealTime();

// The same POSIX files without the lock, the stamps and therefore the save journal, which guard
// a data folder that another program shares: the plain in-place rewrite alone.
class UnsharedFiles : public FileSystemWrapper {
 public:
  explicit UnsharedFiles(PosixFileSystem& files) : FileSystemWrapper(files) {}
  std::unique_ptr<FileLock> Lock(const std::string&, LockMode) override { return nullptr; }
  bool Shared() const override { return false; }
};

// A store on a data folder of its own, with the journal (shared) or without it.
class BenchStore {
 public:
  BenchStore(bool shared, int entries, const char* parent = "/tmp")
      : folder_(parent),
        posix_(DataFolderAt(folder_.path())),
        unshared_(posix_),
        store_(shared ? static_cast<FileSystem&>(posix_) : unshared_) {
    ChooseDataFolder(store_);
    Fill(store_, entries);
    SaveAll(store_);  // the files hold what memory holds, as after a load
  }
  EventStore& store() { return store_; }

 private:
  TempFolder folder_;
  PosixFileSystem posix_;
  UnsharedFiles unshared_;
  EventStore store_;
};

// Cuts a full pee list back to 1000 entries, in memory and in the files alike (as a change of
// the program would), so the next record finds the files as it left them.
void KeepAThousand(benchmark::State& state, EventStore& store, CpuTimes& untimed) {
  state.PauseTiming();
  const CpuTimes start = CpuTimes::Now();
  store.peeCount = 1000;
  SaveAll(store);
  untimed += CpuTimes::Now() - start;
  state.ResumeTiming();
}

void RecordPee(benchmark::State& state, bool shared, const char* parent) {
  BenchStore bench(shared, 1000, parent);
  EventStore& store = bench.store();
  const CpuTimes start = CpuTimes::Now();
  CpuTimes untimed;
  for (auto _ : state) {
    RecordThroughChangePath(store, EventKind::kPee);
    if (store.peeCount >= kStoreCapacity) KeepAThousand(state, store, untimed);
  }
  ReportCpuTimes(state, start, untimed);
}
BENCHMARK_CAPTURE(RecordPee, shared, true, kMemoryFolder)->Name("record_pee/ours")->UseRealTime();

// The event logs and tovikka.view of an in-memory folder removed, and the files imported anew
// by a change of each kind: SaveAll's fresh start, without the host paths it removes.
void StartAfreshInMemory(EventStore& store, SharedMemoryFileSystem& files) {
  SaveFeeds(store);
  SavePees(store);
  SavePoops(store);
  std::vector<std::string> gone;
  for (const auto& [path, bytes] : files.files()) {
    const std::string name = path.substr(store.dataFolder.size());
    if (name.starts_with(kSeenFolder) || name.starts_with(kPublishedFolder) || name == kViewFile ||
        name == kDeviceFile) {
      gone.push_back(path);
    }
  }
  for (const std::string& path : gone) files.Delete(path);
  LoadStore(store);
  for (EventKind kind : kAllKinds) ChangeKind(store, kind, [](KindChange&) {});
}

// The tap of record_pee with the files and the lock in memory: the program's own work in a tap,
// without a system call (the in-memory files' own bookkeeping counts with it).
void RecordPeeInMemory(benchmark::State& state) {
  SharedMemoryFileSystem files;
  EventStore store(files);
  ChooseDataFolder(store);
  Fill(store, 1000);
  StartAfreshInMemory(store, files);
  const CpuTimes start = CpuTimes::Now();
  CpuTimes untimed;
  for (auto _ : state) {
    RecordThroughChangePath(store, EventKind::kPee);
    if (store.peeCount >= kStoreCapacity) {
      state.PauseTiming();
      const CpuTimes pause = CpuTimes::Now();
      store.peeCount = 1000;
      StartAfreshInMemory(store, files);
      untimed += CpuTimes::Now() - pause;
      state.ResumeTiming();
    }
  }
  ReportCpuTimes(state, start, untimed);
}
BENCHMARK(RecordPeeInMemory)->Name("record_pee_in_memory/ours")->UseRealTime();
BENCHMARK_CAPTURE(RecordPee, unshared, false, "/tmp")
    ->Name("record_pee_without_journal/ours")
    ->UseRealTime();
BENCHMARK(RecordPeeFloor)->Name("record_pee_without_journal/floor")->UseRealTime();

// A tap as shipped, on a folder of the disk: its event line flushed (fdatasync) before it is
// acknowledged. The floor is the least a durable tap costs: 16 bytes written in place and
// flushed, in one file kept open.
BENCHMARK_CAPTURE(RecordPee, durable, true, "/tmp")->Name("record_pee_durable/ours")->UseRealTime();

void RecordPeeDurableFloor(benchmark::State& state) {
  TempFolder folder;
  const std::string path = FileIn(folder, kPeeTimesFile);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  const unsigned char bytes[16] = {7};
  for (auto _ : state) {
    if (::pwrite(fd, bytes, sizeof bytes, 0) != 16) state.SkipWithError("write");
    if (::fdatasync(fd) != 0) state.SkipWithError("fdatasync");
  }
  ::close(fd);
}
BENCHMARK(RecordPeeDurableFloor)->Name("record_pee_durable/floor")->UseRealTime();

// Each round opens, reads (up to `size` bytes) and closes every file of `paths`.
void ReadRawEachRound(benchmark::State& state, const std::vector<std::string>& paths,
                      std::size_t size) {
  std::vector<char> bytes(size);
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      benchmark::DoNotOptimize(::read(fd, bytes.data(), bytes.size()));
      ::close(fd);
    }
  }
}

// The five files of a data folder and its logs of seen/: what a load reads.
std::vector<std::string> FilesAndSeenLogs(const std::string& folder) {
  std::vector<std::string> paths;
  for (const char* name :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
    paths.push_back(FileIn(folder, name));
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/seen")) {
    paths.push_back(entry.path());
  }
  return paths;
}

// A year of use: 2500 rounds of a feed with its end, a pee and a poop, through the change
// path, so the lists are full and this computer's log holds about 11,500 lines.
class YearFolder {
 public:
  YearFolder() : posix_(DataFolderAt(folder_.path())), store_(posix_) {
    ChooseDataFolder(store_);
    ScopedFakeClock clock(CurrentTime() - 2500 * 3 * 3600);
    for (int round = 0; round < 2500; ++round) {
      RoundOfUse(store_, clock, round);
      clock.Advance(4200);
    }
  }
  EventStore& store() { return store_; }
  std::string path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  PosixFileSystem posix_;
  EventStore store_;
};

void LoadAllFull(benchmark::State& state) {
  YearFolder year;
  EventStore& store = year.store();
  for (auto _ : state) {
    LoadStore(store);
    benchmark::DoNotOptimize(store.poopTimes[kStoreCapacity - 1]);
  }
  if (store.feedCount != kStoreCapacity) state.SkipWithError("the lists are not full");
}
BENCHMARK(LoadAllFull)->Name("load_all_full/ours")->UseRealTime();

// The same folder's five files and its log, read raw.
void LoadAllFullFloor(benchmark::State& state) {
  YearFolder year;
  ReadRawEachRound(state, FilesAndSeenLogs(year.path()), 1 << 20);
}
BENCHMARK(LoadAllFullFloor)->Name("load_all_full/floor")->UseRealTime();

// A fresh program's load of a folder whose logs hold a year of two computers' events.
void LoadAllFullTwoComputers(benchmark::State& state) {
  TwoComputerYear& year = TwoComputerYear::Get();
  EventStore store(year.store().files());
  ChooseDataFolder(store);
  for (auto _ : state) {
    LoadStore(store);
    benchmark::DoNotOptimize(store.poopTimes[kStoreCapacity - 1]);
  }
  if (store.feedCount != kStoreCapacity) state.SkipWithError("the lists are not full");
  state.counters["lines"] = static_cast<double>(year.lines());
}
BENCHMARK(LoadAllFullTwoComputers)->Name("load_all_full_two_computers/ours")->UseRealTime();

// The same folder's five files and both logs of seen/, read raw.
void LoadAllFullTwoComputersFloor(benchmark::State& state) {
  TwoComputerYear& year = TwoComputerYear::Get();
  ReadRawEachRound(state, FilesAndSeenLogs(year.path()), 1 << 20);
  state.counters["lines"] = static_cast<double>(year.lines());
}
BENCHMARK(LoadAllFullTwoComputersFloor)->Name("load_all_full_two_computers/floor")->UseRealTime();

void LoadAllWithoutJournal(benchmark::State& state) {
  BenchStore bench(false, kStoreCapacity);
  EventStore& store = bench.store();
  for (auto _ : state) {
    store.ResetStore();
    LoadAll(store);
    benchmark::DoNotOptimize(store.poopTimes[kStoreCapacity - 1]);
  }
}
BENCHMARK(LoadAllWithoutJournal)->Name("load_all_without_journal/ours")->UseRealTime();

// Read the five files' bytes raw.
void LoadAllFloor(benchmark::State& state) {
  TempFolder folder;
  const char* names[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile,
                         kPoopTimesFile};
  std::vector<unsigned char> bytes(4 + 4 * kStoreCapacity, 1);
  for (const char* name : names) {
    const int fd = ::open(FileIn(folder, name).c_str(), O_WRONLY | O_CREAT, 0644);
    if (::write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write");
    ::close(fd);
  }
  std::vector<std::string> paths;
  for (const char* name : names) paths.push_back(FileIn(folder, name));
  ReadRawEachRound(state, paths, bytes.size());
}
BENCHMARK(LoadAllFloor)->Name("load_all_without_journal/floor")->UseRealTime();

void IntervalSeries(benchmark::State& state) {
  MemoryFileSystem files;
  EventStore store(files);
  Fill(store, kStoreCapacity);
  StatisticsArrays arrays;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        BuildIntervalSeries(arrays, 90, store.peeTimes.data(), store.peeCount));
  }
}
BENCHMARK(IntervalSeries)->Name("BuildIntervalSeries_2000/ours")->UseRealTime();

void DailySummary(benchmark::State& state) {
  MemoryFileSystem files;
  EventStore store(files);
  Fill(store, kStoreCapacity);
  StatisticsArrays arrays;
  for (auto _ : state) {
    BuildDailySummary(arrays, 30, store.peeCount, store.peeTimes.data());
    benchmark::DoNotOptimize(arrays.intervalCount[0]);
  }
}
BENCHMARK(DailySummary)->Name("BuildDailySummary_2000/ours")->UseRealTime();

void StatusTextsBench(benchmark::State& state) {
  MemoryFileSystem files;
  EventStore store(files);
  Fill(store, kStoreCapacity);
  for (auto _ : state) benchmark::DoNotOptimize(ComputeStatusTexts(store));
}
BENCHMARK(StatusTextsBench)->Name("ComputeStatusTexts_2000/ours")->UseRealTime();

// The status line under the form, asked after every tap and every 30 seconds.
void StatusLineBench(benchmark::State& state) {
  MemoryFileSystem files;
  EventStore store(files);
  Fill(store, kStoreCapacity);
  const Timestamp now = store.feedTimes[0] + 5400;
  for (auto _ : state) benchmark::DoNotOptimize(ComputeStatusLine(store, now));
}
BENCHMARK(StatusLineBench)->Name("ComputeStatusLine_2000/ours")->UseRealTime();

// Runs a program to its end with stdout and stderr sent to /dev/null.
void RunProcess(benchmark::State& state, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    state.SkipWithError("spawn");
  } else {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("exit status");
  }
  posix_spawn_file_actions_destroy(&actions);
}

// tovikka-cli status on a full data folder, against status_floor (bench/status_floor.cpp), which
// reads the pee file of the same folder and prints one line. Before each timed start the other
// program of the pair starts once untimed, so that the two rows' starts alternate and meet the
// machine alike.
void CliStatus(benchmark::State& state, bool ours) {
  TempFolder folder;
  {
    PosixFileSystem files(DataFolderAt(folder.path()));
    EventStore store(files);
    ChooseDataFolder(store);
    Fill(store, kStoreCapacity);
    SaveAll(store);
  }
  const std::vector<std::string> cli = {TOVIKKA_CLI_PATH, "--data-dir", folder.path(), "status"};
  const std::vector<std::string> floor = {TOVIKKA_STATUS_FLOOR_PATH, FileIn(folder, kPeeTimesFile)};
  const std::vector<std::string>& timed = ours ? cli : floor;
  const std::vector<std::string>& partner = ours ? floor : cli;
  for (auto _ : state) {
    state.SetIterationTime(
        FastestOfThree([&] { RunProcess(state, partner); }, [&] { RunProcess(state, timed); }));
  }
}
BENCHMARK_CAPTURE(CliStatus, ours, true)->Name("cli_status_process/ours")->UseManualTime();
BENCHMARK_CAPTURE(CliStatus, floor, false)->Name("cli_status_process/floor")->UseManualTime();

// A record on a full list: the dropped pee goes to the archive first. Against a record on a list
// one short of full, which saves the same number of bytes without the archive.
void RecordOnAFullList(benchmark::State& state, bool full) {
  BenchStore bench(true, full ? kStoreCapacity : kStoreCapacity - 1);
  EventStore& store = bench.store();
  // A second passes between records, so every pee has a time of its own and no drop is taken
  // for a crash's copy and skipped.
  ScopedFakeClock clock(CurrentTime());
  for (auto _ : state) {
    clock.Advance(1);
    RecordThroughChangePath(store, EventKind::kPee);
    if (!full) {
      // One short of full again, in memory and in the files alike.
      state.PauseTiming();
      store.peeCount = kStoreCapacity - 1;
      SaveAll(store);
      state.ResumeTiming();
    }
  }
}
BENCHMARK_CAPTURE(RecordOnAFullList, full, true)->Name("archive_append/ours")->UseRealTime();
BENCHMARK_CAPTURE(RecordOnAFullList, not_full, false)->Name("archive_append/floor")->UseRealTime();

// Full lists and an archive of 100,000 lines (a year and more of dropped entries).
void FillForReport(const TempFolder& folder) {
  PosixFileSystem files(DataFolderAt(folder.path()));
  EventStore store(files);
  ChooseDataFolder(store);
  Fill(store, kStoreCapacity);
  SaveAll(store);
  std::ofstream archive(FileIn(folder, kArchiveFile), std::ios::binary);
  const Timestamp start = store.feedTimes[kStoreCapacity - 1] - 100'000 * 600;
  for (int i = 0; i < 100'000; ++i) {
    const EventKind kind = static_cast<EventKind>(i % 3);
    archive << ArchiveLine(KindEntry{kind, start + 600 * i, kind == EventKind::kFeed ? 900 : 0,
                                     kind == EventKind::kFeed ? i % 3 : kBreastNone});
  }
}

// tovikka-cli report --days 90 as a whole process, against history feed on the same folder.
void CliReport(benchmark::State& state, bool report) {
  TempFolder folder;
  FillForReport(folder);
  const std::vector<std::string> argv =
      report ? std::vector<std::string>{TOVIKKA_CLI_PATH, "--data-dir", folder.path(),
                                        "report",         "--days",     "90"}
             : std::vector<std::string>{TOVIKKA_CLI_PATH, "--data-dir", folder.path(), "history",
                                        "feed"};
  for (auto _ : state) RunProcess(state, argv);
}
BENCHMARK_CAPTURE(CliReport, report, true)->Name("cli_report_90_days/ours")->UseRealTime();
BENCHMARK_CAPTURE(CliReport, history, false)->Name("cli_report_90_days/floor")->UseRealTime();

// Full lists and an archive of 100 MB: 5,242,880 lines of every kind in turn, one every five
// minutes, older than the lists (half a century of dropped entries).
void FillWith100MbArchive(const TempFolder& folder) {
  PosixFileSystem files(DataFolderAt(folder.path()));
  EventStore store(files);
  ChooseDataFolder(store);
  Fill(store, kStoreCapacity);
  SaveAll(store);
  std::ofstream archive(FileIn(folder, kArchiveFile), std::ios::binary);
  constexpr int kLines = 5 * 1024 * 1024;
  const std::int64_t start = std::int64_t{store.feedTimes[kStoreCapacity - 1]} - 300LL * kLines;
  std::string block;
  for (int i = 0; i < kLines; ++i) {
    const EventKind kind = static_cast<EventKind>(i % 3);
    const auto time = static_cast<Timestamp>(start + 300LL * i);
    block += ArchiveLine(KindEntry{kind, time, kind == EventKind::kFeed ? 900 : 0,
                                   kind == EventKind::kFeed ? i % 3 : kBreastNone});
    if (block.size() >= (1 << 20)) {
      archive << block;
      block.clear();
    }
  }
  archive << block;
}

// How long a child process ran and the most memory it held (its peak resident set).
struct ChildCost {
  double seconds = 0;
  double peakKb = 0;
};

// Waits for `pid`, started at `start`, and says what it cost; a failed child fails the row.
ChildCost WaitMeasured(benchmark::State& state, pid_t pid,
                       std::chrono::steady_clock::time_point start) {
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ChildCost cost;
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.peakKb = static_cast<double>(usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("exit status");
  return cost;
}

// fork(2) after giving the heap's free memory back to the system: a forked child starts with
// this process's resident pages, and its peak (even after an exec) counts them. The rows before
// leave megabytes of freed heap behind that would otherwise count in both halves' peaks.
pid_t ForkSmall() {
  ::malloc_trim(0);
  return ::fork();
}

// The JSON export of a 100 MB archive as a whole process, and the least a program could do for
// it, on one folder each row sets up.
class ExportJsonAll {
 public:
  ExportJsonAll() {
    FillWith100MbArchive(folder_);
    out_ = FileIn(outside_, "export.json");  // an export never goes into the data folder
    argv_ = {TOVIKKA_CLI_PATH, "--data-dir", folder_.path(), "export", "all", out_,
             "--format",       "json",       "--all"};
  }

  // tovikka-cli export all FILE --format json --all: its time and its peak memory, which must
  // not grow with the archive.
  ChildCost Ours(benchmark::State& state) {
    std::vector<char*> args;
    for (std::string& arg : argv_) args.push_back(arg.data());
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // fork, not posix_spawn: a child that shares this process's memory until its exec would
    // count all of it in its peak.
    const pid_t pid = ForkSmall();
    if (pid == 0) {
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    const ChildCost cost = WaitMeasured(state, pid, start);
    std::error_code ignored;
    bytes_ = std::filesystem::file_size(out_, ignored);
    std::filesystem::remove(out_, ignored);
    return cost;
  }

  // Reads the archive raw, in 64 KB blocks, and writes as many bytes as the export wrote into a
  // file beside it, in a child process as well.
  ChildCost Floor(benchmark::State& state) {
    if (bytes_ == 0) Ours(state);  // the size to write
    const std::string archive = FileIn(folder_, kArchiveFile);
    const std::uint64_t bytes = bytes_;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ForkSmall();
    if (pid == 0) {
      static char block[1 << 16];
      const int in = ::open(archive.c_str(), O_RDONLY);
      while (::read(in, block, sizeof block) > 0) {
      }
      ::close(in);
      const int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      for (std::uint64_t left = bytes; left > 0;) {
        const ssize_t n = ::write(fd, block, std::min<std::uint64_t>(left, sizeof block));
        if (n <= 0) ::_exit(1);
        left -= static_cast<std::uint64_t>(n);
      }
      ::_exit(::close(fd) == 0 ? 0 : 1);
    }
    const ChildCost cost = WaitMeasured(state, pid, start);
    std::error_code ignored;
    std::filesystem::remove(out_, ignored);
    return cost;
  }

 private:
  TempFolder folder_, outside_;
  std::string out_;
  std::vector<std::string> argv_;
  std::uint64_t bytes_ = 0;  // that the export wrote
};

// Before each timed run the other program of the pair runs once untimed, so that the two rows'
// runs alternate and meet the machine alike (a burst of other work lands in both halves).
void CliExportJsonAll(benchmark::State& state, bool ours) {
  ExportJsonAll row;
  for (auto _ : state) {
    if (ours) {
      row.Floor(state);  // the partner, untimed
    } else {
      row.Ours(state);
    }
    const ChildCost cost = ours ? row.Ours(state) : row.Floor(state);
    state.SetIterationTime(cost.seconds);
    state.counters["peak_rss_kb"] = cost.peakKb;
  }
}
BENCHMARK_CAPTURE(CliExportJsonAll, ours, true)
    ->Name("cli_export_json_all_100mb/ours")
    ->UseManualTime();
BENCHMARK_CAPTURE(CliExportJsonAll, floor, false)
    ->Name("cli_export_json_all_100mb/floor")
    ->UseManualTime();

}  // namespace
}  // namespace tovikka::bench
