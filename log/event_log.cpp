#include "log/event_log.h"

#include <charconv>

#include "sys/file_system.h"

namespace tovikka {

std::string LogFileName(std::uint64_t device) { return DeviceText(device) + kLogSuffix; }

std::optional<std::uint64_t> DeviceOfLogName(std::string_view name) {
  const std::string_view suffix = kLogSuffix;
  if (name.size() != 16 + suffix.size() || name.substr(16) != suffix) return std::nullopt;
  std::uint64_t device = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + 16, device, 16);
  if (error != std::errc() || end != name.data() + 16 || device == 0) return std::nullopt;
  // Only the form the writer gives it: lowercase digits.
  if (LogFileName(device) != name) return std::nullopt;
  return device;
}

LogChunk ParseLog(std::string_view bytes, std::uint64_t offset, std::uint64_t device) {
  LogChunk chunk;
  chunk.size = offset + bytes.size();
  chunk.completeEnd = offset;
  std::size_t at = 0;
  bool first = offset == 0;
  chunk.headerOk = !first;
  for (;;) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) break;
    const std::string_view line = bytes.substr(at, lf - at);
    at = lf + 1;
    chunk.completeEnd = offset + at;
    if (first) {
      first = false;
      const std::optional<LogHeader> header = ParseLogHeader(line);
      chunk.headerOk = header && header->version == kEventFormatVersion && header->device == device;
      if (header) chunk.hostName = header->hostName;
      continue;
    }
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
    bytes.resize(file.ReadAt(offset, bytes.data(), bytes.size()));
  }
  return ParseLog(bytes, offset, device);
}

std::uint64_t NewestSeqOfLog(AppendFile& file, std::uint64_t device) {
  const std::uint64_t size = file.Size();
  // A line is a few dozen bytes, a clear line a few hundred: the last complete one lies within
  // the last kilobyte unless the tail is damage.
  constexpr std::uint64_t kTail = 1024;
  const std::uint64_t from = size > kTail ? size - kTail : 0;
  std::string bytes(static_cast<std::size_t>(size - from), '\0');
  bytes.resize(file.ReadAt(from, bytes.data(), bytes.size()));
  std::size_t end = bytes.rfind('\n');
  while (end != std::string::npos && end > 0) {
    const std::size_t start = bytes.rfind('\n', end - 1);
    if (start == std::string::npos && from > 0) break;  // the line began before the tail
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    if (std::optional<Event> event =
            ParseEventLine(std::string_view(bytes).substr(begin, end - begin), device)) {
      return event->seq;
    }
    if (start == std::string::npos) break;
    end = start;
  }
  return 0;
}

}  // namespace tovikka
