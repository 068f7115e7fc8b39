#include "log/archive.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "log/data_files.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

// Readers take the archive in blocks of this size, so a huge archive costs no more memory than
// the entries it holds.
constexpr std::size_t kBlock = 1 << 16;

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  if (text.empty() || text.size() > 11) return std::nullopt;
  // from_chars takes a leading minus but no plus and no blanks, which is the format written.
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<EventKind> ParseKindWord(std::string_view word) {
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    if (word == KindName(kind)) return kind;
  }
  return std::nullopt;
}

std::optional<BreastSide> ParseBreastField(std::string_view text) {
  for (BreastSide side : {kBreastBoth, kBreastRight, kBreastLeft}) {
    if (text == BreastWord(side)) return side;
  }
  return ParseInt32(text);
}

}  // namespace

KindEntry KindEntryAt(const EventStore& store, EventKind kind, std::int32_t i) {
  KindEntry entry{kind, TimesOf(store, kind)[i], 0, kBreastNone};
  if (kind == EventKind::kFeed) {
    entry.duration = store.feedDurations[i];
    entry.breast = store.feedBreasts[i];
  }
  return entry;
}

std::string ArchiveLine(const KindEntry& entry) {
  std::string line = KindName(entry.kind);
  line += '\t';
  line += std::to_string(entry.time);
  line += '\t';
  if (entry.kind == EventKind::kFeed) {
    line += std::to_string(entry.duration);
    line += '\t';
    const char* word = BreastWord(entry.breast);
    line += word != nullptr ? std::string(word) : std::to_string(entry.breast);
  } else {
    line += '\t';
  }
  line += '\n';
  return line;
}

std::optional<KindEntry> ParseArchiveLine(std::string_view line) {
  std::string_view fields[4];
  std::size_t count = 0;
  for (std::size_t from = 0;; ++count) {
    const std::size_t tab = line.find('\t', from);
    if (count == 3) {
      if (tab != std::string_view::npos) return std::nullopt;  // more than four fields
      fields[3] = line.substr(from);
      break;
    }
    if (tab == std::string_view::npos) return std::nullopt;  // fewer than four fields
    fields[count] = line.substr(from, tab - from);
    from = tab + 1;
  }
  const std::optional<EventKind> kind = ParseKindWord(fields[0]);
  const std::optional<std::int32_t> time = ParseInt32(fields[1]);
  if (!kind || !time) return std::nullopt;
  KindEntry entry{*kind, *time, 0, kBreastNone};
  if (*kind != EventKind::kFeed) {
    if (!fields[2].empty() || !fields[3].empty()) return std::nullopt;
    return entry;
  }
  const std::optional<std::int32_t> duration = ParseInt32(fields[2]);
  const std::optional<BreastSide> breast = ParseBreastField(fields[3]);
  if (!duration || !breast) return std::nullopt;
  entry.duration = *duration;
  entry.breast = *breast;
  return entry;
}

std::string ArchivePath(const EventStore& store) { return DataFilePath(store, kArchiveFile); }

std::uint64_t AppendArchiveLines(EventStore& store, const std::vector<KindEntry>& entries) {
  std::unique_ptr<AppendFile> file = store.files().OpenAppend(
      ArchivePath(store), entries.empty() ? FileAccess::kRead : FileAccess::kWrite);
  if (file == nullptr) return 0;
  std::uint64_t size = file->Size();
  if (!entries.empty()) {
    std::string lines;
    // A torn last line stays as it is; these entries go on lines of their own after it.
    char last = '\n';
    if (size > 0 && file->ReadAt(size - 1, &last, 1) == 1 && last != '\n') lines += '\n';
    for (const KindEntry& entry : entries) lines += ArchiveLine(entry);
    file->Append(lines.data(), lines.size());
    size += lines.size();
  }
  file->Close();
  return size;
}

void TruncateArchive(EventStore& store, std::uint64_t size) {
  std::unique_ptr<AppendFile> file = store.files().OpenAppend(ArchivePath(store), FileAccess::kRead);
  if (file == nullptr) return;
  const std::uint64_t now = file->Size();
  file->Close();
  if (now <= size) return;
  file = store.files().OpenAppend(ArchivePath(store), FileAccess::kWrite);
  file->Truncate(size);
  file->Close();
}

ArchiveContents ReadArchive(const EventStore& store) {
  ArchiveContents contents;
  std::unique_ptr<AppendFile> file =
      store.files().OpenAppend(ArchivePath(store), FileAccess::kRead);
  if (file == nullptr) return contents;
  std::string pending;  // the start of a line whose LF is in a later block
  std::string block(kBlock, '\0');
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = file->ReadAt(offset, block.data(), block.size());
    if (got == 0) break;
    offset += got;
    std::size_t from = 0;
    for (;;) {
      const void* lf = std::memchr(block.data() + from, '\n', got - from);
      if (lf == nullptr) break;
      const std::size_t at = static_cast<const char*>(lf) - block.data();
      std::string_view line(block.data() + from, at - from);
      if (!pending.empty()) {
        pending.append(line);
        line = pending;
      }
      if (std::optional<KindEntry> entry = ParseArchiveLine(line)) {
        contents.entries.push_back(*entry);
      } else {
        ++contents.skippedLines;
      }
      pending.clear();
      from = at + 1;
    }
    // Garbage without any LF must not grow without bound: a line longer than any real one is
    // damaged anyway, so only its first bytes are kept to count it.
    const std::size_t rest = got - from;
    if (pending.size() < kBlock) pending.append(block.data() + from, rest);
  }
  if (!pending.empty()) ++contents.skippedLines;  // the torn last line
  file->Close();
  return contents;
}

bool DeleteArchive(EventStore& store) { return store.files().Delete(ArchivePath(store)); }

}  // namespace tovikka
