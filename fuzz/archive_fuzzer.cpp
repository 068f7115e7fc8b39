// Fuzz target: any bytes as the archive of dropped entries, read as tovikka-cli's history --all,
// export --all and report read it, then appended to as a record on a full list appends.
//
// Input: byte 0 picks the kind of the appended entry (its low two bits, 3 meaning no append),
// bytes 1 to 12 its time, duration and breast code (32-bit little-endian each), the rest is the
// archive. Checked: no crash; the entries and the count of skipped lines that the backward
// reader gives are those of a plain forward split; the report's rows are those of the sorted
// entries; and after an append the archive's last line is that entry's (or, when its line was
// already the last complete line of its kind in the archive's tail, the archive is unchanged).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "export/csv_export.h"
#include "export/entry_list.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/data_files.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

std::int32_t Le32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

// The archive read forward: every line before an LF parsed, the rest a torn line.
ArchiveContents ReadForward(const MemoryFileSystem::Bytes& bytes) {
  ArchiveContents contents;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    const std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                           bytes.begin() + static_cast<std::ptrdiff_t>(i));
    if (const std::optional<KindEntry> entry = ParseArchiveLine(line)) {
      contents.entries.push_back(*entry);
    } else {
      ++contents.skippedLines;
    }
    start = i + 1;
  }
  if (start < bytes.size()) ++contents.skippedLines;
  return contents;
}

// The report's rows from every entry sorted by time: feeds counted in the day of their start,
// each gap measured from the feed before it in that order.
void CheckReport(const Report& report, const std::vector<KindEntry>& entries) {
  std::vector<KindEntry> feeds;
  std::vector<Timestamp> pees, poops;
  for (const KindEntry& entry : entries) {
    if (entry.kind == EventKind::kFeed) feeds.push_back(entry);
    if (entry.kind == EventKind::kPee) pees.push_back(entry.time);
    if (entry.kind == EventKind::kPoop) poops.push_back(entry.time);
  }
  std::stable_sort(feeds.begin(), feeds.end(),
                   [](const KindEntry& a, const KindEntry& b) { return a.time < b.time; });
  for (const ReportRow& row : report.days) {
    ReportRow expected;
    std::int64_t feedingSeconds = 0;
    for (std::size_t i = 0; i < feeds.size(); ++i) {
      const KindEntry& feed = feeds[i];
      if (feed.time < row.start || feed.time >= row.end) continue;
      ++expected.feeds;
      if (i > 0) {
        const std::int64_t gap = std::int64_t{feed.time} - feeds[i - 1].time;
        expected.longestGapSeconds = std::max(expected.longestGapSeconds.value_or(0), gap);
      }
      if (feed.duration <= 0) continue;
      feedingSeconds += feed.duration;
      expected.left += feed.breast == kBreastLeft;
      expected.right += feed.breast == kBreastRight;
      expected.both += feed.breast == kBreastBoth;
    }
    for (Timestamp t : pees) expected.pees += t >= row.start && t < row.end;
    for (Timestamp t : poops) expected.poops += t >= row.start && t < row.end;
    if (row.start > row.end) continue;  // no day of any zone; nothing to compare
    if (row.feeds != expected.feeds || row.feedingMinutes != feedingSeconds / 60 ||
        row.left != expected.left || row.right != expected.right || row.both != expected.both ||
        row.longestGapSeconds != expected.longestGapSeconds || row.pees != expected.pees ||
        row.poops != expected.poops)
      std::abort();
  }
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return;
  MemoryFileSystem files;
  auto store = std::make_unique<EventStore>(files);
  store->dataFolder = kFallbackDataFolder;
  const std::string path = ArchivePath(*store);
  files.SetContents(path, MemoryFileSystem::Bytes(data + 13, data + size));

  const ArchiveContents contents = ReadArchive(*store);
  const ArchiveContents forward = ReadForward(files.Contents(path));
  if (contents.entries != forward.entries || contents.skippedLines != forward.skippedLines)
    std::abort();
  for (EventKind kind : kAllKinds) {
    const std::vector<KindEntry> entries = EntriesNewestFirst(*store, kind, &contents.entries);
    SentencesOf(entries);
    for (const KindEntry& entry : entries) CsvRow(entry);
  }
  CheckReport(BuildReport(*store, contents.entries, kMaxReportDays, Le32At(data + 1)),
              contents.entries);

  if ((data[0] & 3) == 3) return;
  KindEntry entry{static_cast<EventKind>(data[0] & 3), Le32At(data + 1), 0, kBreastNone};
  if (entry.kind == EventKind::kFeed) {
    entry.duration = Le32At(data + 5);
    entry.breast = Le32At(data + 9);
  }
  // An entry's line is appended whatever the archive holds (twins are kept), after an LF of its
  // own when the archive ends in a torn line.
  const MemoryFileSystem::Bytes before = files.Contents(path);
  const std::string line = ArchiveLine(entry);
  const std::uint64_t appended = AppendArchiveLines(*store, {entry});
  const MemoryFileSystem::Bytes after = files.Contents(path);
  const bool torn = !before.empty() && before.back() != '\n';
  if (after.size() != before.size() + line.size() + (torn ? 1 : 0) || appended != after.size()) {
    std::abort();
  }
  if (!std::equal(before.begin(), before.end(), after.begin())) std::abort();
  const std::string tail(after.end() - static_cast<std::ptrdiff_t>(line.size()), after.end());
  if (tail != line) std::abort();
  const ArchiveContents reread = ReadArchive(*store);
  if (reread.entries.empty() || !(reread.entries.back() == entry)) std::abort();
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with daylight saving time, so the report's local days meet its changes. Set once: with
  // TZ unset, the C library looks at /etc/localtime again on every conversion.
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovikka::Run(data, size);
  return 0;
}
