// One line of an event log: the unit in which every change of the store is kept.
//
// A log is UTF-8 text, one event per line, fields separated by TAB, each line ending with the
// CRC-32 of its other bytes (everything before the TAB of the CRC) as 8 lowercase hex digits
// and a LF. A line without its LF, or whose CRC does not match, is not an event. The first line
// names the log:
//
//   tovikka-events<TAB>1<TAB>DEVICE<TAB>HOSTNAME<TAB>CRC
//
// DEVICE is the writing computer's id (16 hex digits). Every other line is
//
//   SEQ<TAB>H<TAB>OP<TAB>...<TAB>CRC
//
// SEQ counts the log's events (each larger than the one before; gaps are allowed), H is the
// writer's hybrid clock in milliseconds (never smaller than any H it had read or written), and
// OP one of
//
//   record<TAB>KIND<TAB>SECONDS            a feed start, pee or poop; its id is DEVICE:SEQ
//   end<TAB>ID<TAB>DURATION<TAB>BREAST     the end of feed ID, with the pair it leaves
//   delete<TAB>ID                          removes an entry, or an end line (its end is undone)
//   archive<TAB>ID                         the entry left the list for the archive
//   clear<TAB>DEVICE:SEQ,...               removes every entry made by an event it covers
//   import<TAB>ID<TAB>KIND<TAB>SECONDS<TAB>POS
//                                          an entry of files that carry no events; ID is
//                                          old:KIND:SECONDS:N, POS its place from the oldest
//
// An entry is always named by its id, never by its place or its value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/kinds.h"
#include "sys/clock.h"

namespace tovikka {

inline constexpr int kEventFormatVersion = 1;

// An event's or an entry's identity: DEVICE:SEQ, or for an imported entry old:KIND:SECONDS:N
// (device 0, the rest packed into `seq`).
struct EventRef {
  std::uint64_t device = 0;
  std::uint64_t seq = 0;
  friend auto operator<=>(const EventRef&, const EventRef&) = default;
};

struct EventRefHash {
  std::size_t operator()(const EventRef& ref) const {
    return static_cast<std::size_t>(ref.device * 0x9E3779B97F4A7C15ull ^ ref.seq);
  }
};

// The id of the `n`-th imported entry of `kind` at `seconds`, counting from the oldest.
EventRef OldRef(EventKind kind, Timestamp seconds, std::uint32_t n);
bool IsOldRef(const EventRef& ref);

std::string DeviceText(std::uint64_t device);
std::string RefText(const EventRef& ref);
std::optional<EventRef> ParseRef(std::string_view text);

enum class EventOp { kRecord, kEnd, kDelete, kArchive, kClear, kImport };

struct Event {
  std::uint64_t device = 0;  // the log that holds it
  std::uint64_t seq = 0;
  std::int64_t h = 0;
  EventOp op = EventOp::kRecord;
  EventKind kind = EventKind::kPee;  // record, import
  Timestamp seconds = 0;             // record, import
  EventRef target;                   // end, delete, archive; import: its old: id
  std::int32_t duration = 0;         // end
  BreastSide breast = kBreastBoth;   // end
  std::int64_t pos = 0;              // import
  // clear: the newest SEQ of each log that its writer had read.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> covers;

  EventRef Ref() const { return {device, seq}; }
  friend bool operator==(const Event&, const Event&) = default;
};

// The log's first line, with its LF.
std::string EncodeLogHeader(std::uint64_t device, std::string_view hostName);
// An event's line, with its LF.
std::string EncodeEventLine(const Event& event);
// The same line appended to `text` (a buffer that a writer reuses: no string per line).
void AppendEventLine(std::string& text, const Event& event);

struct LogHeader {
  int version = 0;
  std::uint64_t device = 0;
  std::string hostName;
};
// A first line without its LF; nullopt when it is no log header (or its CRC is wrong).
std::optional<LogHeader> ParseLogHeader(std::string_view line);
// An event line of the log of `device`, without its LF; nullopt when it is no event of this
// format (a wrong CRC, an unknown op, a field out of range).
std::optional<Event> ParseEventLine(std::string_view line, std::uint64_t device);

}  // namespace tovikka
