#include "export/csv_export.h"

#include "export/iso_time.h"
#include "export/text_cursor.h"

namespace tovikka {
namespace {

bool IsEndedFeed(const KindEntry& entry) { return DurationMinutes(entry).has_value(); }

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

std::optional<std::string> BreastName(const KindEntry& entry) {
  if (!IsEndedFeed(entry)) return std::nullopt;
  const char* word = BreastWord(entry.breast);
  return word != nullptr ? std::string(word) : std::to_string(entry.breast);
}

std::string CsvRow(const KindEntry& entry) {
  char row[kCsvRowMaxBytes];
  return std::string(row, WriteCsvRow(row, entry, ToLocalTime(entry.time)));
}

char* WriteCsvRow(char* at, const KindEntry& entry, const LocalTime& local) {
  // The kind and breast words, digits, signs, colons and an ISO time's 'T' are fields as they
  // are: none holds a comma, a quote, a CR or an LF.
  TextCursor out(at);
  out.Put(KindName(entry.kind));
  out.Put(',');
  out = TextCursor(WriteIsoLocalTime(out.at(), local));
  out.Put(',');
  out.Int(entry.time);
  out.Put(',');
  const bool ended = IsEndedFeed(entry);
  if (ended) out.Int(entry.duration / 60);
  out.Put(',');
  if (ended) {
    if (const char* word = BreastWord(entry.breast)) {
      out.Put(word);
    } else {
      out.Int(entry.breast);
    }
  }
  out.Put('\n');
  return out.at();
}

}  // namespace tovikka
