#include "export/csv_export.h"

#include "export/iso_time.h"

namespace tovikka {
namespace {

// Whether `entry` is a feed whose end was recorded, the only kind of entry with a duration and
// a breast that mean something.
bool IsEndedFeed(const KindEntry& entry) {
  return entry.kind == EventKind::kFeed && entry.duration > 0;
}

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::optional<std::int32_t> DurationMinutes(const KindEntry& entry) {
  if (!IsEndedFeed(entry)) return std::nullopt;
  return entry.duration / 60;
}

std::optional<std::string> BreastName(const KindEntry& entry) {
  if (!IsEndedFeed(entry)) return std::nullopt;
  const char* word = BreastWord(entry.breast);
  return word != nullptr ? std::string(word) : std::to_string(entry.breast);
}

std::string CsvRow(const KindEntry& entry) {
  const std::optional<std::int32_t> minutes = DurationMinutes(entry);
  const std::optional<std::string> breast = BreastName(entry);
  return CsvField(KindName(entry.kind)) + ',' + CsvField(IsoLocalTime(entry.time)) + ',' +
         std::to_string(entry.time) + ',' + (minutes ? std::to_string(*minutes) : "") + ',' +
         CsvField(breast.value_or("")) + '\n';
}

}  // namespace tovikka
