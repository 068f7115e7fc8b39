#include "export/csv_export.h"

#include "export/iso_time.h"
#include "stats/number_text.h"

namespace tovikka {
namespace {

// Whether `entry` is a feed whose end was recorded, the only kind of entry with a duration and
// a breast that mean something.
bool IsEndedFeed(const KindEntry& entry) {
  return entry.kind == EventKind::kFeed && entry.duration > 0;
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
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
  std::string row;
  AppendCsvRow(row, entry, ToLocalTime(entry.time));
  return row;
}

void AppendCsvRow(std::string& out, const KindEntry& entry, const LocalTime& local) {
  AppendCsvField(out, KindName(entry.kind));
  out += ',';
  // An ISO time holds digits, signs, colons and a 'T' only, which a field takes as they are.
  AppendIsoLocalTime(out, local);
  out += ',';
  AppendInt(out, entry.time);
  out += ',';
  if (const std::optional<std::int32_t> minutes = DurationMinutes(entry)) AppendInt(out, *minutes);
  out += ',';
  if (IsEndedFeed(entry)) {
    const char* word = BreastWord(entry.breast);
    if (word != nullptr) {
      AppendCsvField(out, word);
    } else {
      AppendInt(out, entry.breast);
    }
  }
  out += '\n';
}

}  // namespace tovikka
