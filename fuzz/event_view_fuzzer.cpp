// Fuzz target: a set of events over three computers, taken into an EventView in three orders
// (as read, reversed, and shuffled with some of them given twice): the view depends only on
// which events exist, so every order gives the same lists, the same archive and the same
// shown ends. Within one view, each kind's live list is in its order and no entry is in two
// places.
//
// Input: four bytes per event.
//   byte 0  the op (low 3 bits, taken modulo 6: record, end, delete, archive, clear, import),
//           the computer (next 2 bits, modulo 3)
//   byte 1  what an end, delete or archive names: one of the ids made so far (records,
//           imports, end lines), counted back from the newest; a clear's cover of each computer
//   byte 2  H, from a small range so that events tie and come out of order
//   byte 3  the kind and seconds of a record or an import (an import's old: id counts the
//           imports of that kind and time), an end's duration and breast, an import's POS
// SEQ counts each computer's events from 1, so every event has its own DEVICE:SEQ.
//
// The events are then written as each computer's log, and read back the way the logs reach a
// computer through a sync tool: with conflict copies of a log (two computers with one DEVICE)
// and copies torn inside a line (read while still being written), the files in any order and
// the lines of each in any order. The view is the same as that of the events themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "log/event_line.h"
#include "log/event_log.h"
#include "log/event_view.h"

namespace tovikka {
namespace {

constexpr std::uint64_t kDevices[] = {0x0123456789abcdefull, 0x1111111111111111ull,
                                      0xfedcba9876543210ull};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<Event> Decode(const std::uint8_t* data, std::size_t size) {
  std::vector<Event> events;
  std::vector<EventRef> ids;  // entries and end lines made so far
  std::uint64_t seqs[3] = {0, 0, 0};
  std::map<std::pair<int, Timestamp>, std::uint32_t> imported;
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const std::uint8_t* b = data + at;
    const int computer = (b[0] >> 3 & 3) % 3;
    Event event;
    event.device = kDevices[computer];
    event.seq = ++seqs[computer];
    event.h = b[2] & 0x3f;
    event.op = static_cast<EventOp>((b[0] & 7) % 6);
    const EventKind kind = kAllKinds[(b[3] & 3) % 3];
    const Timestamp seconds = static_cast<Timestamp>(b[3] >> 2 & 7) * 60;
    const EventRef named =
        ids.empty() ? EventRef{kDevices[0], b[1] + 1u} : ids[ids.size() - 1 - b[1] % ids.size()];
    switch (event.op) {
      case EventOp::kRecord:
        event.kind = kind;
        event.seconds = seconds;
        ids.push_back(event.Ref());
        break;
      case EventOp::kEnd:
        event.target = named;
        event.duration = static_cast<std::int32_t>(b[3] >> 2) * 60;
        event.breast = static_cast<BreastSide>(b[3] & 3) - 1;
        ids.push_back(event.Ref());
        break;
      case EventOp::kDelete:
      case EventOp::kArchive:
        event.target = named;
        break;
      case EventOp::kClear:
        for (int i = 0; i < 3; ++i) {
          const std::uint64_t seq = (b[1] >> (2 * i) & 3) * 2;
          if (seq != 0) event.covers.emplace_back(kDevices[i], seq);
        }
        break;
      case EventOp::kImport: {
        event.kind = kind;
        event.seconds = seconds;
        event.target = OldRef(kind, seconds, imported[{static_cast<int>(kind), seconds}]++ % 3);
        event.pos = b[3] >> 5;
        ids.push_back(event.target);
        break;
      }
    }
    events.push_back(std::move(event));
  }
  return events;
}

auto Key(const ViewEntry& e) {
  return std::tie(e.id, e.madeBy, e.imported, e.order, e.kind, e.time, e.duration, e.breast);
}

// The archive's entries without their ends: an end line or its deletion read after the archive
// line of its feed is not shown on the archived entry (EventViewTest's
// AnArchivedFeedShowsItsEndWhateverTheOrder), so that part is left to that test.
auto ArchivedKey(const ViewEntry& e) {
  return std::tie(e.id, e.madeBy, e.imported, e.order, e.kind, e.time);
}

void CheckSame(const EventView& a, const EventView& b) {
  for (EventKind kind : kAllKinds) {
    const std::deque<ViewEntry>& x = a.Live(kind);
    const std::deque<ViewEntry>& y = b.Live(kind);
    Check(x.size() == y.size());
    for (std::size_t i = 0; i < x.size(); ++i) Check(Key(x[i]) == Key(y[i]));
    for (const ViewEntry& e : x) {
      if (kind == EventKind::kFeed) Check(a.ShownEnd(e.id) == b.ShownEnd(e.id));
    }
  }
  Check(a.Archived().size() == b.Archived().size());
  for (std::size_t i = 0; i < a.Archived().size(); ++i) {
    Check(ArchivedKey(a.Archived()[i]) == ArchivedKey(b.Archived()[i]));
  }
  Check(a.Newest() == b.Newest());
  Check(a.LargestH() == b.LargestH());
}

void CheckShape(const EventView& view) {
  std::vector<EventRef> seen;
  for (EventKind kind : kAllKinds) {
    const std::deque<ViewEntry>& live = view.Live(kind);
    for (std::size_t i = 0; i < live.size(); ++i) {
      Check(live[i].kind == kind);
      if (i > 0) Check(OlderInView(live[i - 1], live[i]));
      Check(view.IndexOf(kind, live[i].id) == static_cast<int>(live.size() - 1 - i));
      seen.push_back(live[i].id);
    }
  }
  for (const ViewEntry& e : view.Archived()) seen.push_back(e.id);
  std::sort(seen.begin(), seen.end());
  Check(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
}

EventView ViewOf(const std::vector<Event>& events) {
  EventView view;
  for (const Event& event : events) view.Apply(event);
  return view;
}

// Each computer's log as its writer writes it.
std::vector<std::string> LogsOf(const std::vector<Event>& events) {
  std::vector<std::string> logs;
  for (std::uint64_t device : kDevices) {
    std::string log = EncodeLogHeader(device, "host");
    for (const Event& event : events) {
      if (event.device == device) log += EncodeEventLine(event);
    }
    logs.push_back(std::move(log));
  }
  return logs;
}

// The logs, their conflict copies and torn copies as files that a computer finds, read in an
// order that `random` picks, each file's lines applied in an order it picks too.
EventView ViewOfFiles(const std::vector<std::string>& logs, std::mt19937& random) {
  struct File {
    std::uint64_t device;
    std::string bytes;
  };
  std::vector<File> files;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string& log = logs[i];
    files.push_back({kDevices[i], log});
    // A conflict copy from an earlier moment, and a copy cut anywhere, a line too.
    std::uniform_int_distribution<std::size_t> cut(0, log.size());
    files.push_back({kDevices[i], log.substr(0, cut(random))});
    files.push_back({kDevices[i], log.substr(0, cut(random))});
  }
  std::shuffle(files.begin(), files.end(), random);
  EventView view;
  for (const File& file : files) {
    LogChunk chunk = ParseLog(file.bytes, 0, file.device);
    if (random() % 2 == 0) std::reverse(chunk.events.begin(), chunk.events.end());
    if (random() % 3 == 0) std::shuffle(chunk.events.begin(), chunk.events.end(), random);
    for (const Event& event : chunk.events) view.Apply(event);
  }
  return view;
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  const std::vector<Event> events = Decode(data, size);
  const EventView forward = ViewOf(events);
  CheckShape(forward);

  std::vector<Event> reversed(events.rbegin(), events.rend());
  const EventView backward = ViewOf(reversed);
  CheckShape(backward);
  CheckSame(forward, backward);

  std::uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  std::mt19937 random(seed);
  std::vector<Event> shuffled = events;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  // Some events given a second time, as when two copies of a log hold the same lines.
  for (std::size_t i = 0; i < events.size(); i += 3) shuffled.push_back(events[i]);
  const EventView mixed = ViewOf(shuffled);
  CheckShape(mixed);
  CheckSame(forward, mixed);

  // Through the logs: each one reads back as the events its writer wrote.
  const std::vector<std::string> logs = LogsOf(events);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const LogChunk chunk = ParseLog(logs[i], 0, kDevices[i]);
    Check(chunk.headerOk && chunk.completeEnd == logs[i].size() && chunk.skippedLines == 0);
    std::vector<Event> own;
    for (const Event& event : events) {
      if (event.device == kDevices[i]) own.push_back(event);
    }
    Check(chunk.events == own);
  }
  for (int order = 0; order < 2; ++order) {
    const EventView synced = ViewOfFiles(logs, random);
    CheckShape(synced);
    CheckSame(forward, synced);
  }
  return 0;
}
