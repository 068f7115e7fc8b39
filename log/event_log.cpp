/*
 * Ties log files to devices by name, recognises the names that sync tools leave behind, and reads
 * the logs' contents. ReadLog loads the bytes from an offset on and passes them to ParseLog, which
 * reports the events and the end of the last complete line, where a later read can go on. An
 * offset other than 0 must therefore be the start of a line. NewestEventOfLog takes the other
 * direction and searches backwards from the end of the file.
 */
#include "log/event_log.h"

#include "sys/file_system.h"

namespace tovikka {

std::string LogFileName(std::uint64_t device) { return DeviceText(device) + kLogSuffix; }

std::optional<std::uint64_t> DeviceOfLogName(std::string_view name) {
  const std::string_view suffix = kLogSuffix;
  // The length is tested first, because substr(16) throws on a shorter name.
  if (name.size() != 16 + suffix.size() || name.substr(16) != suffix) return std::nullopt;
  // Only the form the writer gives it: 16 lowercase hex digits, read in the same pass that
  // checks them (every change looks at each name in seen/ and events/).
  std::uint64_t device = 0;
  for (char c : name.substr(0, 16)) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up by 4 bits: "1f" gives 1, then 0x1f. Sixteen digits fill
    // the 64 bits exactly.
    device = device << 4 | digit;
  }
  if (device == 0) return std::nullopt;
  return device;
}

namespace {

// True for an empty text; IsConflictMark fixes the lengths before it calls this.
bool Digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool Alphanumeric(std::string_view text) {
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!digit && !letter) return false;
  }
  return true;
}

// ".sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX", the mark a sync tool puts before a conflict copy's
// extension.
bool IsConflictMark(std::string_view mark) {
  constexpr std::string_view kMark = ".sync-conflict-";
  // The exact length, 15 + 23 = 38 characters, guarantees that the positions read below exist.
  // Only the form is checked: the digits need not make a real date.
  if (mark.size() != kMark.size() + 8 + 1 + 6 + 1 + 7 || mark.substr(0, kMark.size()) != kMark) {
    return false;
  }
  const std::string_view rest = mark.substr(kMark.size());
  return Digits(rest.substr(0, 8)) && rest[8] == '-' && Digits(rest.substr(9, 6)) &&
         rest[15] == '-' && Alphanumeric(rest.substr(16));
}

}  // namespace

std::optional<std::uint64_t> DeviceOfConflictCopy(std::string_view name) {
  const std::string_view suffix = kLogSuffix;
  // A plain log name is too short for this test, so it is left to DeviceOfLogName.
  if (name.size() <= 16 + suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  if (!IsConflictMark(name.substr(16, name.size() - 16 - suffix.size()))) return std::nullopt;
  // The name without its mark goes through DeviceOfLogName, which keeps the rules for the device
  // digits in one place.
  std::string log(name.substr(0, 16));
  log += suffix;
  return DeviceOfLogName(log);
}

namespace {

// The array size in SyncTemporaryNames equals the number of entries here; the two have to change
// together.
constexpr std::string_view kSyncTools[] = {".syncthing.", "~syncthing~"};
constexpr std::string_view kSyncTemporarySuffix = ".tmp";

}  // namespace

std::array<std::string, 2> SyncTemporaryNames(std::string_view base) {
  std::array<std::string, 2> names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For "a.log" this gives ".syncthing.a.log.tmp" and "~syncthing~a.log.tmp".
    names[i].append(kSyncTools[i]).append(base).append(kSyncTemporarySuffix);
  }
  return names;
}

std::optional<std::string_view> SyncTemporaryBase(std::string_view name) {
  for (std::string_view tool : kSyncTools) {
    // Strictly longer, so a name with nothing between prefix and suffix has no base. The result is
    // a view into `name`.
    if (name.size() > tool.size() + kSyncTemporarySuffix.size() &&
        name.substr(0, tool.size()) == tool &&
        name.substr(name.size() - kSyncTemporarySuffix.size()) == kSyncTemporarySuffix) {
      return name.substr(tool.size(), name.size() - tool.size() - kSyncTemporarySuffix.size());
    }
  }
  return std::nullopt;
}

bool IsSyncLeftoverOf(std::string_view name, std::string_view base) {
  const auto startsWith = [&](std::string_view prefix) {
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix;
  };
  // An empty optional equals no base, so other names simply go on to the conflict test.
  if (SyncTemporaryBase(name) == base) return true;
  // A conflict copy keeps the extension after its mark; a name without one ends in the mark.
  const std::size_t dot = base.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? base : base.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : base.substr(dot);
  // Stem and extension must fit side by side, or the length subtracted below would wrap around.
  // With the base "a.lock", what stands between "a" and ".lock" must be the mark.
  if (!startsWith(stem) || name.size() < stem.size() + ext.size()) return false;
  if (name.substr(name.size() - ext.size()) != ext) return false;
  return IsConflictMark(name.substr(stem.size(), name.size() - stem.size() - ext.size()));
}

LogChunk ParseLog(std::string_view bytes, std::uint64_t offset, std::uint64_t device) {
  LogChunk chunk;
  chunk.size = offset + bytes.size();
  chunk.completeEnd = offset;
  std::size_t at = 0;
  bool first = offset == 0;
  // Past offset 0 the header is out of sight and taken as accepted by an earlier read. An empty
  // log read from 0 stays without a valid header.
  chunk.headerOk = !first;
  for (;;) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) break;
    const std::string_view line = bytes.substr(at, lf - at);
    at = lf + 1;
    // Moves only past a LF, so a half-written last line is left for the next read: "A", LF, "BC"
    // gives completeEnd 2 and size 4.
    chunk.completeEnd = offset + at;
    if (first) {
      first = false;
      const std::optional<LogHeader> header = ParseLogHeader(line);
      chunk.headerOk = header && header->version == kEventFormatVersion && header->device == device;
      if (header) chunk.hostName = header->hostName;
      continue;
    }
    // Lines under a refused header are neither parsed nor counted as skipped, but completeEnd
    // still passes them.
    if (!chunk.headerOk) continue;
    if (std::optional<Event> event = ParseEventLine(line, device)) {
      chunk.events.push_back(std::move(*event));
    } else {
      ++chunk.skippedLines;
    }
  }
  if (!chunk.headerOk) chunk.events.clear();
  return chunk;
}

LogChunk ReadLog(AppendFile& file, std::uint64_t offset, std::uint64_t device) {
  const std::uint64_t size = file.Size();
  std::string bytes;
  if (size > offset) {
    bytes.resize(static_cast<std::size_t>(size - offset));
    // Cuts the buffer to the bytes really read, so that no filler is parsed.
    bytes.resize(file.ReadAt(offset, bytes.data(), bytes.size()));
  }
  return ParseLog(bytes, offset, device);
}

// 0 can stand for "no event" because ParseEventLine refuses SEQ 0.
std::uint64_t NewestSeqOfLog(AppendFile& file, std::uint64_t device) {
  const std::optional<Event> event = NewestEventOfLog(file, device);
  return event ? event->seq : 0;
}

std::optional<Event> NewestEventOfLog(AppendFile& file, std::uint64_t device) {
  const std::uint64_t size = file.Size();
  // A line is a few dozen bytes, a clear line a few hundred: the last complete one lies within
  // the last kilobyte unless the tail is damage.
  constexpr std::uint64_t kTail = 1024;
  const std::uint64_t from = size > kTail ? size - kTail : 0;
  std::string bytes(static_cast<std::size_t>(size - from), '\0');
  bytes.resize(file.ReadAt(from, bytes.data(), bytes.size()));
  std::size_t end = bytes.rfind('\n');
  // Goes back line by line from the last LF, ignoring an unfinished line after it. Damaged lines
  // and the header do not parse as events and are passed over.
  while (end != std::string::npos && end > 0) {
    const std::size_t start = bytes.rfind('\n', end - 1);
    if (start == std::string::npos && from > 0) break;  // the line began before the tail
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    if (std::optional<Event> event =
            ParseEventLine(std::string_view(bytes).substr(begin, end - begin), device)) {
      return event;
    }
    if (start == std::string::npos) break;
    end = start;
  }
  return std::nullopt;
}

}  // namespace tovikka
