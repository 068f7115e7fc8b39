// Fuzz target: any bytes as the five data files (and a save journal) of a data folder, loaded
// and then read by every statistic, every entry sentence and the text export, as the window
// program and tovikka-cli read them.
//
// Input: a 16-byte header, then the files' bytes one after the other.
//   offset 0   the clock's time for this run (32-bit little-endian)
//   offset 4   six 16-bit little-endian lengths: DFeed, TFeed, BFeed, DPees, DPoop, journal;
//              0xffff leaves that file missing. A length is cut to the bytes that remain.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "log/data_files.h"
#include "log/event_store.h"
#include "log/save_journal.h"
#include "log/change_path.h"
#include "sys/clock.h"
#include "sys/device_paths.h"
#include "testing/memory_file_system.h"
#include "sys/posix_file_system.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"
#include "export/export_writer.h"

namespace tovikka {
namespace {

constexpr std::uint16_t kMissing = 0xffff;
const char* const kFiles[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile,
                              kPeeTimesFile,  kPoopTimesFile,     kSaveJournalFile};

struct Harness {
  std::string folder;
  std::unique_ptr<PosixFileSystem> files;
  std::unique_ptr<EventStore> store;
  std::unique_ptr<StatisticsArrays> arrays = std::make_unique<StatisticsArrays>();
  Timestamp now = 0;
};

Harness& TheHarness() {
  static Harness* harness = [] {
    auto* h = new Harness;
    char pattern[] = "/tmp/tovikka-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    h->folder = pattern;
    h->files = std::make_unique<PosixFileSystem>(
        DevicePaths({Mount{kFallbackDataFolder, h->folder, false},
                     Mount{"\\My Documents\\", h->folder, false}}));
    h->store = std::make_unique<EventStore>(*h->files);
    h->store->dataFolder = kFallbackDataFolder;
    SetTimeSourceForTesting([h] { return h->now; });
    return h;
  }();
  return *harness;
}

void PutFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::uint16_t Take16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Every count must lie in the store's range, or a reader would run past the arrays.
void CheckCounts(const EventStore& store) {
  for (std::int32_t count : {store.feedCount, store.peeCount, store.poopCount}) {
    if (count < 0 || count > kStoreCapacity) __builtin_trap();
  }
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with daylight saving time, so the local-time code meets its changes.
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  tovikka::TheHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  if (size < 16) return 0;
  Harness& h = TheHarness();
  h.now = static_cast<Timestamp>(static_cast<std::uint32_t>(
      data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24));
  std::size_t at = 16;
  for (int i = 0; i < 6; ++i) {
    const std::string path = h.folder + "/" + kFiles[i];
    const std::uint16_t length = Take16(data + 4 + 2 * i);
    if (length == kMissing) {
      ::unlink(path.c_str());
      continue;
    }
    const std::size_t n = std::min<std::size_t>(length, size - at);
    PutFile(path, data + at, n);
    at += n;
  }

  EventStore& store = *h.store;
  store.ResetStore();
  LoadAll(store);  // a complete journal stands in for its kind's files
  CheckCounts(store);
  for (EventKind kind : kAllKinds) {
    // Rolls the journal forward, then finds the files as the load left them: nothing to merge.
    ChangeKind(store, kind, [](KindChange&) {});
    CheckCounts(store);
  }

  ComputeStatusTexts(store);
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    const Timestamp* times = TimesOf(store, kind).data();
    const std::int32_t count = CountOf(store, kind);
    for (std::int32_t days : {1, 2, 7, 30, 90}) {
      const std::int32_t k = BuildIntervalSeries(*h.arrays, days, times, count);
      if (k < 0 || k > kStoreCapacity) __builtin_trap();
    }
    BuildDailySummary(*h.arrays, 30, count, times);
    // The export builds the sentence of every entry (EntryText), one line each, newest first.
    // No stored value may make a sentence so long that the line limit cuts its line feed.
    MemoryFileSystem documents;
    if (!WriteExportFile(documents, store, kind).ok) __builtin_trap();
    const MemoryFileSystem::Bytes text = documents.Contents(kExportDevicePath);
    std::int32_t lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      if (i + 1 - lineStart > kExportLineLimit) __builtin_trap();
      ++lines;
      lineStart = i + 1;
    }
    if (lines != count || lineStart != text.size()) __builtin_trap();
  }
  MemoryFileSystem documents;
  if (!WriteExportFile(documents, store, std::nullopt).ok) __builtin_trap();
  return 0;
}
