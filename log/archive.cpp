#include "log/archive.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "log/data_files.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

// Readers take the archive in blocks of this size, so a huge archive costs no more memory than
// a block.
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
  const bool made = size == 0;
  if (!entries.empty()) {
    std::string lines;
    // A torn last line stays as it is; these entries go on lines of their own after it.
    char last = '\n';
    if (size > 0 && file->ReadAt(size - 1, &last, 1) == 1 && last != '\n') lines += '\n';
    for (const KindEntry& entry : entries) lines += ArchiveLine(entry);
    file->Append(lines.data(), lines.size());
    // On the disk before tovikka.view names the new size: a view rebuilt after a power cut
    // cuts the archive back to the size it names, and must find every line before it.
    file->Sync();
    size += lines.size();
  }
  file->Close();
  // An archive made now keeps its name too.
  if (!entries.empty() && made) store.files().SyncFolder(store.dataFolder);
  return size;
}

std::uint64_t RewriteArchive(EventStore& store, const std::vector<KindEntry>& entries) {
  std::string lines;
  for (const KindEntry& entry : entries) lines += ArchiveLine(entry);
  std::unique_ptr<TextStream> stream = store.files().OpenReplacing(ArchivePath(store));
  stream->Write(lines.data(), lines.size());
  stream->Close();
  return lines.size();
}

bool ArchiveEndsWith(const EventStore& store, std::uint64_t size, const KindEntry& entry) {
  const std::string line = ArchiveLine(entry);
  if (size < line.size()) return false;
  std::unique_ptr<AppendFile> file =
      store.files().OpenAppend(ArchivePath(store), FileAccess::kRead);
  if (file == nullptr) return false;
  // One byte more than the line: the LF of the line before it, unless it is the first.
  const std::uint64_t from = size > line.size() ? size - line.size() - 1 : 0;
  std::string bytes(static_cast<std::size_t>(size - from), '\0');
  bytes.resize(file->ReadAt(from, bytes.data(), bytes.size()));
  file->Close();
  if (from > 0)
    return bytes.size() == line.size() + 1 && bytes[0] == '\n' &&
           bytes.compare(1, std::string::npos, line) == 0;
  return bytes == line;
}

void TruncateArchive(EventStore& store, std::uint64_t size) {
  std::unique_ptr<AppendFile> file =
      store.files().OpenAppend(ArchivePath(store), FileAccess::kRead);
  if (file == nullptr) return;
  const std::uint64_t now = file->Size();
  file->Close();
  if (now <= size) return;
  file = store.files().OpenAppend(ArchivePath(store), FileAccess::kWrite);
  file->Truncate(size);
  file->Close();
}

ArchiveSnapshot::ArchiveSnapshot(std::unique_ptr<AppendFile> file, std::uint64_t size)
    : file_(std::move(file)), size_(file_ != nullptr ? size : 0) {}
ArchiveSnapshot::ArchiveSnapshot(ArchiveSnapshot&&) noexcept = default;
ArchiveSnapshot& ArchiveSnapshot::operator=(ArchiveSnapshot&&) noexcept = default;
ArchiveSnapshot::~ArchiveSnapshot() = default;

namespace {

// The run of bytes before an LF (or before the end of the file), gathered backward: the bytes
// of one line at most are kept, a longer run is only noted as too long.
class BackwardRun {
 public:
  void Clear() {
    length_ = 0;
    tooLong_ = false;
  }
  // Puts `bytes` in front of what the run holds.
  void Prepend(const char* bytes, std::size_t n) {
    if (tooLong_ || n == 0) return;
    if (n > kArchiveLineLimit - length_) {
      tooLong_ = true;
      return;
    }
    length_ += n;
    std::memcpy(bytes_ + kArchiveLineLimit - length_, bytes, n);
  }
  void MarkTooLong() { tooLong_ = true; }
  bool empty() const { return length_ == 0 && !tooLong_; }
  bool tooLong() const { return tooLong_; }
  std::string_view text() const {
    return std::string_view(bytes_ + kArchiveLineLimit - length_, length_);
  }

 private:
  char bytes_[kArchiveLineLimit];
  std::size_t length_ = 0;
  bool tooLong_ = false;
};

}  // namespace

void ArchiveSnapshot::ForEachNewestFirst(const std::function<void(const KindEntry&)>& visit,
                                         std::optional<EventKind> kind) {
  skippedLines_ = 0;
  if (file_ == nullptr || size_ == 0) return;
  BackwardRun run;
  // The bytes after the file's last LF are a torn line, never an entry.
  bool runEndsInLf = false;
  auto endRun = [&] {
    if (!runEndsInLf) {
      if (!run.empty()) ++skippedLines_;
    } else if (run.tooLong()) {
      ++skippedLines_;
    } else if (const std::optional<KindEntry> entry = ParseArchiveLine(run.text())) {
      if (!kind || entry->kind == *kind) visit(*entry);
    } else {
      ++skippedLines_;
    }
    run.Clear();
    runEndsInLf = true;
  };
  std::vector<char> block(kBlock);
  std::uint64_t end = size_;  // bytes from `end` on are done
  while (end > 0) {
    // A hole of a sparse file holds no LF: it belongs to the run, which it makes damaged.
    const std::uint64_t dataEnd = std::min(file_->DataEndBefore(end), end);
    if (dataEnd < end) {
      run.MarkTooLong();
      end = dataEnd;
      continue;
    }
    const std::uint64_t start = end > kBlock ? end - kBlock : 0;
    const std::size_t n = static_cast<std::size_t>(end - start);
    const std::size_t got = file_->ReadAt(start, block.data(), n);
    // The archive only grows under the lock, so the bytes are there; should they not be, the
    // missing ones read as NUL, which no line holds.
    if (got < n) std::memset(block.data() + got, 0, n - got);
    std::size_t rest = n;  // block[0, rest) is not yet taken
    while (rest > 0) {
      const void* lf = ::memrchr(block.data(), '\n', rest);
      if (lf == nullptr) {
        run.Prepend(block.data(), rest);
        break;
      }
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data());
      run.Prepend(block.data() + at + 1, rest - at - 1);
      endRun();
      rest = at;
    }
    end = start;
  }
  // The first line of the file, before which no LF stands.
  if (runEndsInLf || !run.empty()) endRun();
}

ArchiveSnapshot OpenArchiveSnapshot(const EventStore& store) {
  std::unique_ptr<AppendFile> file =
      store.files().OpenAppend(ArchivePath(store), FileAccess::kRead);
  if (file == nullptr) return ArchiveSnapshot();
  const std::uint64_t size = file->Size();
  return ArchiveSnapshot(std::move(file), size);
}

ArchiveContents ReadArchive(ArchiveSnapshot& snapshot) {
  ArchiveContents contents;
  snapshot.ForEachNewestFirst([&](const KindEntry& entry) { contents.entries.push_back(entry); });
  std::reverse(contents.entries.begin(), contents.entries.end());
  contents.skippedLines = snapshot.skippedLines();
  return contents;
}

ArchiveContents ReadArchive(const EventStore& store) {
  ArchiveSnapshot snapshot = OpenArchiveSnapshot(store);
  return ReadArchive(snapshot);
}

bool DeleteArchive(EventStore& store) { return store.files().Delete(ArchivePath(store)); }

}  // namespace tovikka
