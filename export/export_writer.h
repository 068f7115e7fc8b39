// The text export: every entry of the shown kind, one sentence a line, newest first, into one
// file in the user's documents folder. The program never reads the file back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "log/event_store.h"

namespace tovikka {

class FileSystem;

// The same file whatever the kind; each export replaces its whole content.
inline constexpr const char* kExportDevicePath = "\\My Documents\\ZuRorezovOzav.txt";

// Shown after a successful export. The blank after the backslash is part of the text.
inline constexpr const char* kExportSavedMessage =
    "I have saved the data into the text file: My Documents\\ ZuRorezovOzav.txt";

// At most this many bytes of a line are written; the longest sentence has 117 characters, so the
// cut only guards against a sentence that should not exist.
inline constexpr std::size_t kExportLineLimit = 199;

// The bytes of one line of the file: the sentence, a line feed, then cut to kExportLineLimit
// bytes (a cut line loses its line feed).
std::string ExportLine(const std::string& sentence);

// ExportLine in place: makes the sentence at [start, end), followed by room for one byte more,
// into its line; returns the line's end.
char* EndExportLine(char* start, char* end);

struct ExportResult {
  bool ok = false;
  // When !ok: the report of the failed step, naming the file on this machine and the reason,
  // e.g. "Could not open /home/ana/Documents/ZuRorezovOzav.txt: Permission denied.".
  std::string errorMessage;
};

// Writes the export file of `shownKind` (no kind shown gives an empty file): opens it with mode
// "w+", writes one line per entry in one write each, closes it. Stops at the first step that
// fails and reports it; ok only when the opening, every write and the closing succeeded.
ExportResult WriteExportFile(FileSystem& files, const EventStore& store,
                             std::optional<EventKind> shownKind);

}  // namespace tovikka
