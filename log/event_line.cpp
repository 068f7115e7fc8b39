/*
 * Turns events and log headers into sealed text lines and back. Writing appends the fields to one
 * string and ends in SealFrom, which adds the CRC over them. Reading starts in CheckedFields,
 * which refuses a line with a wrong CRC before a field is interpreted; ParseEventLine then takes
 * the three leading fields and ParseOperands those that belong to the op. Writer and reader mirror
 * each other, so a field added on one side needs its counterpart, and the new field count, on the
 * other.
 */
#include "log/event_line.h"

#include <charconv>

#include "sys/crc32.h"

namespace tovikka {
namespace {

constexpr std::string_view kHeaderWord = "tovikka-events";

struct OpName {
  EventOp op;
  std::string_view name;
};
// Serves both directions. An op missing here would be written with an empty name, which
// ParseEventLine refuses.
constexpr OpName kOpNames[] = {{EventOp::kRecord, "record"}, {EventOp::kEnd, "end"},
                               {EventOp::kDelete, "delete"}, {EventOp::kArchive, "archive"},
                               {EventOp::kClear, "clear"},   {EventOp::kImport, "import"}};

std::string_view NameOf(EventOp op) {
  for (const OpName& entry : kOpNames) {
    if (entry.op == op) return entry.name;
  }
  return {};
}

// Lower-case hex, zero-padded to `digits` (at most 16). Digit by digit rather than through
// snprintf, whose format parsing costs more than a tap's other text: every line has its CRC
// and every log name its DEVICE in hex.
std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  // Fills from the right and stops when the value runs out, leaving the zeros in front: 0x2a with
  // 4 digits gives "002a".
  for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
  }
  return text;
}

// Appends the CRC field and the LF to the other bytes of the line that begins at `start` of
// `text`, in place: the hex digits go straight into the text.
void SealFrom(std::string& text, std::size_t start) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Computed before the field is appended and only from `start`, so neither the CRC field nor
  // earlier lines in the buffer enter it.
  std::uint32_t crc = Crc32(text.data() + start, text.size() - start);
  char field[10];
  field[0] = '\t';
  // Runs over all eight places without stopping at zero, since the reader demands exactly 8
  // digits: 0x1f becomes "0000001f".
  for (int i = 8; i >= 1; --i, crc >>= 4) field[i] = kDigits[crc & 0xf];
  field[9] = '\n';
  text.append(field, sizeof field);
}

std::string Sealed(std::string line) {
  SealFrom(line, 0);
  return line;
}

// Accepts a text only when the whole of it is the number: "12a" stops at the letter and is
// refused, as are an empty text and a value too large for T. In hex, more than two digits per byte
// of T are refused even if the extra ones are zeros.
template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  if (text.empty() || (base == 16 && text.size() > 2 * sizeof(T))) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Device 0 is refused because it marks the ids of imported entries.
bool ParseDevice(std::string_view text, std::uint64_t& device) {
  return text.size() == 16 && ParseNumber(text, device, 16) && device != 0;
}

// Splits a line at its TABs; the CRC field is checked and dropped. Empty when the CRC is wrong.
std::vector<std::string_view> CheckedFields(std::string_view line) {
  // The CRC is the last field, so the search runs from the end.
  const std::size_t tab = line.rfind('\t');
  std::uint32_t crc = 0;
  if (tab == std::string_view::npos || line.size() - tab - 1 != 8 ||
      !ParseNumber(line.substr(tab + 1), crc, 16) || Crc32(line.substr(0, tab)) != crc) {
    return {};
  }
  // The fields are views into `line` and live only as long as its bytes do. An intact line gives
  // at least one field, so an empty vector can only mean a bad CRC field.
  std::vector<std::string_view> fields;
  std::string_view rest = line.substr(0, tab);
  for (;;) {
    const std::size_t next = rest.find('\t');
    // Empty fields are kept: "a", TAB, TAB, "b" gives three. The exact field counts checked later
    // depend on this.
    fields.push_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return fields;
}

std::optional<EventKind> ParseKind(std::string_view text) {
  for (EventKind kind : kAllKinds) {
    if (text == KindName(kind)) return kind;
  }
  return std::nullopt;
}

// Layout of an old: id in `seq`: kind in bits 0-1, ordinal in bits 2-17, seconds from bit 18 up.
// RefText repeats the numbers 3 and 18 for the same layout, so they have to change together, and a
// kind's value must stay within 0 to 3.
constexpr int kKindBits = 2;
constexpr int kOrdinalBits = 16;

// An empty text is a clear that covers nothing. A trailing comma leaves an empty last id, which
// ParseRef refuses. Covers name positions in logs, so an old: id has no meaning here.
bool ParseCovers(std::string_view text, Event& event) {
  if (text.empty()) return true;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::optional<EventRef> ref = ParseRef(text.substr(0, comma));
    if (!ref || IsOldRef(*ref)) return false;
    event.covers.emplace_back(ref->device, ref->seq);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// The counts include SEQ, H and OP, so operands start at f[3]. Each case tests the count before it
// reads an operand, which keeps the indexes in range. On false the event may be partly filled;
// ParseEventLine then drops it.
bool ParseOperands(const std::vector<std::string_view>& f, Event& event) {
  const std::size_t n = f.size();
  std::optional<EventRef> target;
  switch (event.op) {
    case EventOp::kRecord: {
      const std::optional<EventKind> kind = n == 5 ? ParseKind(f[3]) : std::nullopt;
      if (!kind || !ParseNumber(f[4], event.seconds)) return false;
      event.kind = *kind;
      return true;
    }
    case EventOp::kEnd:
      target = n == 6 ? ParseRef(f[3]) : std::nullopt;
      if (!target || !ParseNumber(f[4], event.duration) || !ParseNumber(f[5], event.breast)) {
        return false;
      }
      event.target = *target;
      return true;
    case EventOp::kDelete:
    case EventOp::kArchive:
      target = n == 4 ? ParseRef(f[3]) : std::nullopt;
      if (!target) return false;
      event.target = *target;
      return true;
    case EventOp::kClear:
      return n == 4 && ParseCovers(f[3], event);
    case EventOp::kImport: {
      target = n == 7 ? ParseRef(f[3]) : std::nullopt;
      const std::optional<EventKind> kind = n == 7 ? ParseKind(f[4]) : std::nullopt;
      if (!target || !IsOldRef(*target) || !kind || !ParseNumber(f[5], event.seconds) ||
          !ParseNumber(f[6], event.pos) || event.pos < 0) {
        return false;
      }
      event.target = *target;
      event.kind = *kind;
      return true;
    }
  }
  return false;
}

}  // namespace

// Packs seconds, ordinal and kind into one number: seconds 1 and n 3 give 262144 + 12 + the kind's
// value. Seconds pass through 32 unsigned bits, so -100 is stored as 0xFFFFFF9C and RefText casts
// it back. Only the low 16 bits of `n` are kept, so callers must stay below 65536 or ids repeat.
EventRef OldRef(EventKind kind, Timestamp seconds, std::uint32_t n) {
  const std::uint64_t packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seconds))
                                << (kKindBits + kOrdinalBits)) |
                               (static_cast<std::uint64_t>(n & 0xFFFF) << kKindBits) |
                               static_cast<std::uint64_t>(static_cast<int>(kind));
  return EventRef{0, packed};
}

bool IsOldRef(const EventRef& ref) { return ref.device == 0; }

std::string DeviceText(std::uint64_t device) { return Hex(device, 16); }

std::string RefText(const EventRef& ref) {
  if (!IsOldRef(ref)) return DeviceText(ref.device) + ":" + std::to_string(ref.seq);
  const auto kind = static_cast<EventKind>(ref.seq & 3);
  const auto seconds = static_cast<Timestamp>(static_cast<std::uint32_t>(ref.seq >> 18));
  const auto n = (ref.seq >> kKindBits) & 0xFFFF;
  return std::string("old:") + KindName(kind) + ":" + std::to_string(seconds) + ":" +
         std::to_string(n);
}

std::optional<EventRef> ParseRef(std::string_view text) {
  if (text.substr(0, 4) == "old:") {
    text.remove_prefix(4);
    const std::size_t a = text.find(':');
    // Carries a missing first colon on as npos, so the next test catches either colon missing.
    const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const std::optional<EventKind> kind = ParseKind(text.substr(0, a));
    Timestamp seconds = 0;
    std::uint32_t n = 0;
    // The ordinal is read as 32 bits and then limited: 65536 is refused here instead of being cut
    // to 0 by OldRef.
    if (!kind || !ParseNumber(text.substr(a + 1, b - a - 1), seconds) ||
        !ParseNumber(text.substr(b + 1), n) || n > 0xFFFF) {
      return std::nullopt;
    }
    return OldRef(*kind, seconds, n);
  }
  const std::size_t colon = text.find(':');
  EventRef ref;
  if (colon == std::string_view::npos || !ParseDevice(text.substr(0, colon), ref.device) ||
      !ParseNumber(text.substr(colon + 1), ref.seq) || ref.seq == 0) {
    return std::nullopt;
  }
  return ref;
}

std::string EncodeLogHeader(std::uint64_t device, std::string_view hostName) {
  std::string name;
  // A TAB in the name would add a field and a LF would end the line early, so each such character
  // becomes one space.
  for (char c : hostName) name += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  return Sealed(std::string(kHeaderWord) + "\t" + std::to_string(kEventFormatVersion) + "\t" +
                DeviceText(device) + "\t" + name);
}

namespace {

// Appends TAB and a field: the line is built in one string, without a temporary per field.
template <typename Number>
void AppendNumberField(std::string& line, Number value) {
  // The longest 64-bit number takes 20 characters, so to_chars cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  line += '\t';
  line.append(digits, end);
}

void AppendField(std::string& line, std::string_view text) {
  line += '\t';
  line += text;
}

}  // namespace

std::string EncodeEventLine(const Event& e) {
  std::string line;
  line.reserve(128);  // a record's line is about 60 bytes, an end's about 80
  AppendEventLine(line, e);
  return line;
}

void AppendEventLine(std::string& line, const Event& e) {
  // The buffer may already hold other lines; the seal must cover this one alone.
  const std::size_t start = line.size();
  char digits[24];
  // SEQ opens the line, so unlike the other fields it gets no TAB before it.
  line.append(digits, std::to_chars(digits, digits + sizeof digits, e.seq).ptr);
  AppendNumberField(line, e.h);
  AppendField(line, NameOf(e.op));
  switch (e.op) {
    case EventOp::kRecord:
      AppendField(line, KindName(e.kind));
      AppendNumberField(line, e.seconds);
      break;
    case EventOp::kEnd:
      AppendField(line, RefText(e.target));
      AppendNumberField(line, e.duration);
      AppendNumberField(line, e.breast);
      break;
    case EventOp::kDelete:
    case EventOp::kArchive:
      AppendField(line, RefText(e.target));
      break;
    case EventOp::kClear: {
      // The TAB is written even without covers, so that the reader still finds its four fields.
      line += '\t';
      for (std::size_t i = 0; i < e.covers.size(); ++i) {
        if (i > 0) line += ',';
        line += RefText(EventRef{e.covers[i].first, e.covers[i].second});
      }
      break;
    }
    case EventOp::kImport:
      AppendField(line, RefText(e.target));
      AppendField(line, KindName(e.kind));
      AppendNumberField(line, e.seconds);
      AppendNumberField(line, e.pos);
      break;
  }
  SealFrom(line, start);
}

// The version is returned without being judged: a header of version 2 parses, and ParseLog decides
// whether to use the log.
std::optional<LogHeader> ParseLogHeader(std::string_view line) {
  const std::vector<std::string_view> f = CheckedFields(line);
  LogHeader header;
  if (f.size() != 4 || f[0] != kHeaderWord || !ParseNumber(f[1], header.version) ||
      !ParseDevice(f[2], header.device)) {
    return std::nullopt;
  }
  header.hostName = std::string(f[3]);
  return header;
}

std::optional<Event> ParseEventLine(std::string_view line, std::uint64_t device) {
  const std::vector<std::string_view> f = CheckedFields(line);
  Event event;
  // The line does not carry its device; it comes from the caller, who knows whose log is being
  // read.
  event.device = device;
  if (f.size() < 3 || !ParseNumber(f[0], event.seq) || event.seq == 0 ||
      !ParseNumber(f[1], event.h)) {
    return std::nullopt;
  }
  bool known = false;
  for (const OpName& entry : kOpNames) {
    if (f[2] == entry.name) {
      event.op = entry.op;
      known = true;
    }
  }
  if (!known || !ParseOperands(f, event)) return std::nullopt;
  return event;
}

}  // namespace tovikka
