#include "export/export_writer.h"

#include <memory>

#include "export/entry_text.h"
#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {

std::string ExportLine(const std::string& sentence) {
  std::string line = sentence + ' ';  // room for the LF
  line.resize(static_cast<std::size_t>(EndExportLine(line.data(), line.data() + sentence.size()) -
                                       line.data()));
  return line;
}

char* EndExportLine(char* start, char* end) {
  // Sentences are ASCII held one byte a character, so each char already is the low 8 bits the
  // file takes.
  *end++ = '\n';
  return end - start > static_cast<std::ptrdiff_t>(kExportLineLimit) ? start + kExportLineLimit
                                                                     : end;
}

ExportResult WriteExportFile(FileSystem& files, const EventStore& store,
                             std::optional<EventKind> shownKind) {
  // Every failed step is reported: a success message after a failed write or close would have
  // the parent trust a file that is empty or cut short.
  try {
    std::unique_ptr<TextStream> stream = files.OpenText(kExportDevicePath);
    const std::int32_t count = shownKind ? CountOf(store, *shownKind) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string line = ExportLine(EntryText(store, *shownKind, i));
      stream->Write(line.data(), line.size());
    }
    stream->Close();
  } catch (const FileError& error) {
    // A stream left open by a failed write is closed by its destructor, which ignores the outcome.
    return ExportResult{false, error.Message()};
  }
  return ExportResult{true, std::string()};
}

}  // namespace tovikka
