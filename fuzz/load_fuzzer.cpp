// Fuzz target: any bytes as the five data files (and a save journal) of a data folder, loaded
// and then read by every statistic, by the entry sentences and by the text export, as the
// window program and tovikka-cli read them.
//
// The folder lives in memory (SharedMemoryFileSystem: its files count as shared, so a journal
// counts as on a real folder), so a run costs no system calls. The sentences are built for a
// sample of each kind's entries (the newest, the oldest, the middle and five more picked by the
// input), and the whole text export only for short lists: building 6000 sentences per input
// would leave few runs for everything else.
//
// Input: a 16-byte header, then the files' bytes one after the other.
//   offset 0   the clock's time for this run (32-bit little-endian)
//   offset 4   six 16-bit little-endian lengths: DFeed, TFeed, BFeed, DPees, DPoop, journal;
//              0xffff leaves that file missing. A length is cut to the bytes that remain.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/entry_text.h"
#include "export/export_writer.h"
#include "fuzz/fresh_store.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/save_journal.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "stats/status_summary.h"
#include "sys/clock.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

constexpr std::uint16_t kMissing = 0xffff;
const char* const kFiles[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile,
                              kPeeTimesFile,  kPoopTimesFile,     kSaveJournalFile};
// Lists up to this long get the whole text export besides the sample.
constexpr std::int32_t kWholeExportCount = 24;

// What lives from one input to the next; the folder and the store are made anew for each input
// (fuzz/fresh_store.h).
struct Harness {
  std::optional<EventStore> store;
  std::unique_ptr<StatisticsArrays> arrays = std::make_unique<StatisticsArrays>();
  Timestamp now = 0;
};

Harness& TheHarness() {
  static Harness* harness = [] {
    auto* h = new Harness;
    SetTimeSourceForTesting([h] { return h->now; });
    return h;
  }();
  return *harness;
}

std::uint16_t Take16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Every count must lie in the store's range, or a reader would run past the arrays.
void CheckCounts(const EventStore& store) {
  for (std::int32_t count : {store.feedCount, store.peeCount, store.poopCount}) {
    if (count < 0 || count > kStoreCapacity) __builtin_trap();
  }
}

// No stored value may make a sentence so long that the line limit cuts its line feed.
void CheckSentence(const EventStore& store, EventKind kind, std::int32_t i) {
  const std::string line = ExportLine(EntryText(store, kind, i));
  if (line.empty() || line.back() != '\n') __builtin_trap();
}

// The export holds one line per entry, newest first, each ending in its line feed.
void CheckWholeExport(const EventStore& store, EventKind kind) {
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
  if (lines != CountOf(store, kind) || lineStart != text.size()) __builtin_trap();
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
  const auto clock = static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                static_cast<std::uint32_t>(data[3]) << 24);
  h.now = static_cast<Timestamp>(clock);
  SharedMemoryFileSystem files;
  const FreshStore fresh(h.store, files);
  EventStore& store = *fresh;
  std::size_t at = 16;
  for (int i = 0; i < 6; ++i) {
    const std::string path = std::string(kFallbackDataFolder) + kFiles[i];
    const std::uint16_t length = Take16(data + 4 + 2 * i);
    if (length == kMissing) continue;
    const std::size_t n = std::min<std::size_t>(length, size - at);
    files.SetContents(path, MemoryFileSystem::Bytes(data + at, data + at + n));
    at += n;
  }

  LoadAll(store);  // a complete journal stands in for its kind's files
  CheckCounts(store);
  for (EventKind kind : kAllKinds) {
    // Rolls a complete journal forward, then finds the files as the load read them (the journal
    // stood in for its kind's files): nothing to merge, nothing changes in memory.
    const std::vector<Timestamp> before(TimesOf(store, kind).begin(),
                                        TimesOf(store, kind).begin() + CountOf(store, kind));
    ChangeKind(store, kind, [](KindChange&) {});
    CheckCounts(store);
    if (!std::equal(before.begin(), before.end(), TimesOf(store, kind).begin(),
                    TimesOf(store, kind).begin() + CountOf(store, kind)))
      __builtin_trap();
  }

  ComputeStatusTexts(store);
  std::uint32_t pick = clock * 2654435761u + static_cast<std::uint32_t>(size);
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    const Timestamp* times = TimesOf(store, kind).data();
    const std::int32_t count = CountOf(store, kind);
    for (std::int32_t days : {1, 2, 7, 30, 90}) {
      const std::int32_t k = BuildIntervalSeries(*h.arrays, days, times, count);
      if (k < 0 || k > kStoreCapacity) __builtin_trap();
    }
    BuildDailySummary(*h.arrays, 30, count, times);
    if (count == 0) continue;
    for (std::int32_t i : {0, count - 1, count / 2}) CheckSentence(store, kind, i);
    for (int n = 0; n < 5; ++n) {
      pick = pick * 1103515245u + 12345u;
      CheckSentence(store, kind, static_cast<std::int32_t>((pick >> 8) % count));
    }
    if (count <= kWholeExportCount) CheckWholeExport(store, kind);
  }
  return 0;
}
