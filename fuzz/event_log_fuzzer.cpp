// Fuzz target: any bytes as an event log of this computer, read as every reader reads it: whole,
// cut at any byte (a line torn by a crash or a sync tool still copying), on from the end of an
// earlier read, and from its tail for the newest SEQ.
//
// Input: two 16-bit little-endian cut points, then the log's bytes. The seeds start with the
// header of the log of 0123456789abcdef, the DEVICE every read here is for.
//
// Checks: ParseLog never reads past the bytes and ends its complete part after a LF; every event
// it gives encodes to a line that parses back to it, and that line is the one the writer writes
// for it (a second encoding changes nothing); a cut keeps exactly the events of the lines before
// it; a read on from a line's end adds up to the whole read; NewestSeqOfLog names the last
// event's SEQ, or 0 when it cannot tell it from the tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/event_line.h"
#include "log/event_log.h"
#include "sys/file_system.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

constexpr std::uint64_t kDevice = 0x0123456789abcdefull;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckChunk(const LogChunk& chunk, std::string_view bytes, std::uint64_t offset) {
  Check(chunk.size == offset + bytes.size());
  Check(chunk.completeEnd >= offset && chunk.completeEnd <= chunk.size);
  const std::size_t complete = static_cast<std::size_t>(chunk.completeEnd - offset);
  Check(complete == 0 || bytes[complete - 1] == '\n');
  Check(bytes.find('\n', complete) == std::string_view::npos);
  Check(chunk.skippedLines >= 0);
  for (const Event& event : chunk.events) {
    Check(event.device == kDevice && event.seq != 0);
    const std::string line = EncodeEventLine(event);
    Check(!line.empty() && line.back() == '\n');
    Check(line.find('\n') == line.size() - 1);
    const std::optional<Event> again =
        ParseEventLine(std::string_view(line).substr(0, line.size() - 1), kDevice);
    Check(again.has_value() && *again == event);
    Check(EncodeEventLine(*again) == line);
  }
}

bool StartsWith(const std::vector<Event>& all, const std::vector<Event>& part) {
  if (part.size() > all.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (!(part[i] == all[i])) return false;
  }
  return true;
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  if (size < 4) return 0;
  const std::size_t cutA = static_cast<std::size_t>(data[0] | data[1] << 8);
  const std::size_t cutB = static_cast<std::size_t>(data[2] | data[3] << 8);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);

  const LogChunk whole = ParseLog(bytes, 0, kDevice);
  CheckChunk(whole, bytes, 0);
  if (!whole.headerOk) Check(whole.events.empty());

  // Cut at a byte: the events of the complete lines before it, and the torn rest is no event.
  const std::string_view cut = bytes.substr(0, cutA % (bytes.size() + 1));
  const LogChunk before = ParseLog(cut, 0, kDevice);
  CheckChunk(before, cut, 0);
  Check(before.headerOk == (whole.headerOk && before.completeEnd > 0));
  if (whole.headerOk) Check(StartsWith(whole.events, before.events));
  Check(ParseLog(cut.substr(0, before.completeEnd), 0, kDevice).events == before.events);

  // On from where the cut read stopped, as ReadLogs reads on once the header was good.
  if (before.headerOk) {
    const std::uint64_t at = before.completeEnd;
    const std::string_view rest = bytes.substr(static_cast<std::size_t>(at));
    const LogChunk after = ParseLog(rest, at, kDevice);
    CheckChunk(after, rest, at);
    Check(after.completeEnd == whole.completeEnd);
    Check(before.skippedLines + after.skippedLines == whole.skippedLines);
    std::vector<Event> joined = before.events;
    joined.insert(joined.end(), after.events.begin(), after.events.end());
    Check(joined == whole.events);
  }

  // The newest SEQ from the file's tail, also with a torn line at the end.
  MemoryFileSystem files;
  const std::string path = "\\seen\\" + LogFileName(kDevice);
  const std::string_view tail = bytes.substr(0, cutB % (bytes.size() + 1));
  for (std::string_view log : {bytes, tail}) {
    files.SetContents(path, MemoryFileSystem::Bytes(log.begin(), log.end()));
    auto file = files.OpenAppend(path, FileAccess::kRead);
    const std::uint64_t newest = NewestSeqOfLog(*file, kDevice);
    const LogChunk chunk = ReadLog(*file, 0, kDevice);
    file->Close();
    CheckChunk(chunk, log, 0);
    if (!chunk.headerOk) continue;
    const std::uint64_t last = chunk.events.empty() ? 0 : chunk.events.back().seq;
    Check(newest == 0 || newest == last);
    // The last kilobyte holds the whole log: nothing stops the tail from telling.
    if (log.size() <= 1024) Check(newest == last);
  }

  // The lines the fuzzer makes up as a whole, and their header, never crash a parser.
  ParseEventLine(bytes, kDevice);
  if (const std::optional<LogHeader> header = ParseLogHeader(bytes)) {
    Check(header->device != 0);
    if (header->hostName.find_first_of("\r\n") == std::string::npos) {
      const std::string line = EncodeLogHeader(header->device, header->hostName);
      const std::optional<LogHeader> again =
          ParseLogHeader(std::string_view(line).substr(0, line.size() - 1));
      Check(again && again->device == header->device && again->hostName == header->hostName &&
            again->version == kEventFormatVersion);
    }
  }
  ParseRef(bytes);
  return 0;
}
