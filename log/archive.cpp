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
constexpr std::size_t kFirstBlock = 1 << 8;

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

// Walks the complete lines of an archive from its end toward its start, reading it in blocks
// backward. The bytes after the last LF (a torn line) are never returned.
class BackwardLines {
 public:
  // Only the last kArchiveTailBytes of the file are ever read: a damaged run of any length
  // without an LF costs no more than that.
  BackwardLines(AppendFile& file, std::uint64_t size)
      : file_(file),
        floor_(size > kArchiveTailBytes ? size - kArchiveTailBytes : 0),
        start_(size),
        end_(size) {
    const std::optional<std::uint64_t> lf = LastLfBefore(size);
    end_ = lf ? *lf + 1 : floor_;
    endsInLf_ = end_ == size;
  }

  // Whether the file ends in an LF (or is empty): no torn line at its end.
  bool endsInLf() const { return endsInLf_; }

  // The next line toward the start, without its LF; false when there is none.
  bool Next(std::string* line) {
    if (end_ == floor_) return false;
    const std::uint64_t lineEnd = end_ - 1;  // the LF
    const std::optional<std::uint64_t> lf = LastLfBefore(lineEnd);
    // A line that may have begun before the tail is no line found.
    if (!lf && floor_ > 0) return false;
    const std::uint64_t lineStart = lf ? *lf + 1 : 0;
    line->assign(buffer_, lineStart - start_, lineEnd - lineStart);
    end_ = lineStart;
    buffer_.resize(end_ - start_);
    return true;
  }

 private:
  // The offset of the last LF before `limit`, reading further back as needed.
  std::optional<std::uint64_t> LastLfBefore(std::uint64_t limit) {
    for (;;) {
      const std::uint64_t searched = limit - start_;
      const std::size_t at = searched == 0 ? std::string::npos : buffer_.rfind('\n', searched - 1);
      if (at != std::string::npos) return start_ + at;
      if (start_ == floor_) return std::nullopt;
      ReadBlockBefore();
    }
  }

  // The first block is small: the line looked for is nearly always among the last few, and a
  // record on a full list reads them at every tap. Later blocks grow up to kBlock.
  void ReadBlockBefore() {
    const std::uint64_t n = std::min<std::uint64_t>(start_ - floor_, blockSize_);
    blockSize_ = std::min<std::uint64_t>(4 * blockSize_, kBlock);
    // The archive only grows under the lock, so the block is there; should it not be, its bytes
    // stay NUL and read as one damaged line.
    std::string block(n, '\0');
    file_.ReadAt(start_ - n, block.data(), n);
    start_ -= n;
    buffer_.insert(0, block);
  }

  AppendFile& file_;
  std::uint64_t floor_;  // the start of the tail looked at
  std::string buffer_;   // the bytes from start_ on that are still of use
  std::uint64_t start_;  // file offset of buffer_[0]
  std::uint64_t end_;    // just after the LF of the next line to return; floor_ when done
  std::uint64_t blockSize_ = kFirstBlock;
  bool endsInLf_ = true;
};

// Whether the last complete line of `kind` in the archive is `line` (given without its LF).
bool LastLineOfKindIs(BackwardLines& lines, EventKind kind, std::string_view line) {
  const std::string prefix = std::string(KindName(kind)) + '\t';
  std::string candidate;
  while (lines.Next(&candidate)) {
    if (candidate.compare(0, prefix.size(), prefix) == 0) return candidate == line;
  }
  return false;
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

void AppendDroppedEntry(EventStore& store, const KindEntry& dropped) {
  std::string line = ArchiveLine(dropped);
  std::unique_ptr<AppendFile> file =
      store.files().OpenAppend(ArchivePath(store), FileAccess::kWrite);
  BackwardLines lines(*file, file->Size());
  // Asked before the walk below moves on from the file's end.
  const bool endsInLf = lines.endsInLf();
  if (LastLineOfKindIs(lines, dropped.kind, std::string_view(line).substr(0, line.size() - 1))) {
    file->Close();
    return;
  }
  // A torn last line stays as it is; this entry goes on a line of its own after it.
  if (!endsInLf) line.insert(0, 1, '\n');
  file->Append(line.data(), line.size());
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
