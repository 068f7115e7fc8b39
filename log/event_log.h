// The event logs of a data folder, as files.
//
//   seen/DEVICE.tsv    this computer's private copy of every complete line it knows of the log
//                      of DEVICE, its own log included; views are built from these only
//   events/DEVICE.tsv  the published copy of this computer's own log, the one folder that a
//                      sync tool shares between computers
//
// A change appends its line to seen/ first, then to events/. Before it appends, a writer cuts
// its own log back to its last complete line, so a torn tail never becomes an event; a line is
// never completed. The published copy is republished from seen/ when it is shorter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/event_line.h"

namespace tovikka {

class AppendFile;

inline constexpr const char* kSeenFolder = "seen\\";
inline constexpr const char* kPublishedFolder = "events\\";
inline constexpr const char* kLogSuffix = ".tsv";

// "DEVICE.tsv".
std::string LogFileName(std::uint64_t device);
// The DEVICE of a log's file name; nullopt for any other name (a sync tool's temporary file or
// conflict copy, a stray file).
std::optional<std::uint64_t> DeviceOfLogName(std::string_view name);
// The DEVICE of a conflict copy of a log that a sync tool made when two computers with one
// DEVICE changed it ("DEVICE.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.tsv"); nullopt for any other
// name.
std::optional<std::uint64_t> DeviceOfConflictCopy(std::string_view name);
// Whether `name` is a sync tool's conflict copy or temporary file of the file `base`
// ("base.sync-conflict-...", ".syncthing.base.tmp", "~syncthing~base.tmp", and the conflict
// copy's form "stem.sync-conflict-....ext" of "stem.ext").
bool IsSyncLeftoverOf(std::string_view name, std::string_view base);
// The names of the temporary files in which a sync tool writes a new `base` before renaming it
// over: ".syncthing.base.tmp" and "~syncthing~base.tmp".
std::array<std::string, 2> SyncTemporaryNames(std::string_view base);
// The file that a sync tool's temporary file `name` becomes ("x" for ".syncthing.x.tmp");
// nullopt for any other name.
std::optional<std::string_view> SyncTemporaryBase(std::string_view name);

// The complete lines of a log, read from some offset on.
struct LogChunk {
  std::vector<Event> events;
  // Where the last complete line ends (the offset to read on from), counted from the file's
  // start; bytes after it are a torn tail.
  std::uint64_t completeEnd = 0;
  // The file's size when it was read.
  std::uint64_t size = 0;
  // When read from offset 0: whether the first line is the header of a log of `device` in
  // this format. Without one, no line of the log is an event.
  bool headerOk = false;
  std::string hostName;
  // Complete lines that are no event (a wrong CRC, an unknown op).
  std::int64_t skippedLines = 0;
};

// Parses `bytes`, which start at `offset` of the log of `device` (at offset 0 with its header).
LogChunk ParseLog(std::string_view bytes, std::uint64_t offset, std::uint64_t device);

// Reads the log in `file` from `offset` to its end. Throws FileError.
LogChunk ReadLog(AppendFile& file, std::uint64_t offset, std::uint64_t device);

// The newest SEQ of the complete lines of a log, from its last few hundred bytes; 0 when it has
// none that can be told there.
std::uint64_t NewestSeqOfLog(AppendFile& file, std::uint64_t device);
// The last complete event line of a log, the same way; its H is the log's largest (a writer's
// H grows with every event it writes).
std::optional<Event> NewestEventOfLog(AppendFile& file, std::uint64_t device);

}  // namespace tovikka
