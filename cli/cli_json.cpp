/*
 * Turns the commands' results into JSON text. Most documents are built as ordered JSON values and
 * dumped whole, ending in a line feed. History entries take another path: EntryJsonWriter puts
 * each element's bytes straight into the caller's string, so no tree of the list is held in
 * memory. An absent time, duration, breast or gap becomes null in both ways.
 */
#include "cli/cli_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "export/csv_export.h"
#include "export/iso_time.h"
#include "export/text_cursor.h"
#include "log/event_line.h"

namespace tovikka {
namespace {

// Keys keep the order they are given in, as the documents list them.
using json = nlohmann::ordered_json;

std::string Document(const json& value) { return value.dump() + "\n"; }

// The status of one kind: its two texts and the time of its newest entry.
json KindStatus(const std::string& interval, const std::string& count, const EventStore& store,
                EventKind kind) {
  // An empty list has no element 0 to read, so the null stays; otherwise element 0 is the newest
  // entry.
  json last = nullptr;
  if (CountOf(store, kind) > 0) last = IsoLocalTime(TimesOf(store, kind)[0]);
  return json{{"interval", interval}, {"count", count}, {"last", last}};
}

// A mean as a number with one decimal.
double OneDecimal(double value) { return std::round(value * 10.0) / 10.0; }

json CountsRow(const ReportRow& row) {
  json out;
  // The totals go through this function too and carry no date, so the key is left out rather than
  // written empty.
  if (!row.date.empty()) out["date"] = row.date;
  out["feeds"] = row.feeds;
  out["feeding_minutes"] = row.feedingMinutes;
  out["left"] = row.left;
  out["right"] = row.right;
  out["both"] = row.both;
  out["longest_gap_minutes"] = row.longestGapSeconds ? json(*row.longestGapSeconds / 60) : json();
  out["pees"] = row.pees;
  out["poops"] = row.poops;
  return out;
}

// Means are rounded here and not in the report: 75 feeding minutes over 7 days, 10.714..., are
// written as 10.7.
json MeansRow(const ReportMeans& means) {
  return json{{"feeds", OneDecimal(means.feeds)},
              {"feeding_minutes", OneDecimal(means.feedingMinutes)},
              {"left", OneDecimal(means.left)},
              {"right", OneDecimal(means.right)},
              {"both", OneDecimal(means.both)},
              {"longest_gap_minutes",
               means.longestGapMinutes ? json(OneDecimal(*means.longestGapMinutes)) : json()},
              {"pees", OneDecimal(means.pees)},
              {"poops", OneDecimal(means.poops)}};
}

// The element's bytes up to its time's text.
std::string_view ElementStart(EventKind kind) {
  // Poop leaves the switch for the last return, so each path returns a text. The views point at
  // string literals and stay valid after the call.
  switch (kind) {
    case EventKind::kFeed:
      return "{\"kind\":\"feed\",\"time\":\"";
    case EventKind::kPee:
      return "{\"kind\":\"pee\",\"time\":\"";
    case EventKind::kPoop:
      break;
  }
  return "{\"kind\":\"poop\",\"time\":\"";
}

}  // namespace

std::string StatusJson(const StatusTexts& texts, const EventStore& store) {
  return Document(
      json{{"feed", KindStatus(texts.feedInterval, texts.feedCount, store, EventKind::kFeed)},
           {"pee", KindStatus(texts.peeInterval, texts.peeCount, store, EventKind::kPee)},
           {"poop", KindStatus(texts.poopInterval, texts.poopCount, store, EventKind::kPoop)}});
}

// Needs kMaxBytes writable bytes at `at` and returns the position after the last byte written. The
// time is converted once and serves both the ISO text and the sentence.
char* EntryJsonWriter::Write(char* at, const KindEntry& entry, std::optional<Timestamp> olderTime) {
  const LocalTime local = times_.Convert(entry.time);
  // Every string of the element is made of the kind's and breast's words, digits, signs, "T",
  // ":" and the words of the sentences, all printable ASCII without a quote or a backslash:
  // none needs an escape, so each is written in place between its quotes, as the library
  // writes it.
  TextCursor out(at);
  out.Put(ElementStart(entry.kind));
  // The helper writes through a plain pointer and returns its end, so the cursor is set up again
  // from there.
  out = TextCursor(WriteIsoLocalTime(out.at(), local));
  out.Put(std::string_view("\",\"seconds\":"));
  out.Int(entry.time);
  out.Put(std::string_view(",\"duration_minutes\":"));
  const std::optional<std::int32_t> minutes = DurationMinutes(entry);
  if (minutes) {
    out.Int(*minutes);
  } else {
    out.Put(std::string_view("null"));
  }
  out.Put(std::string_view(",\"breast\":"));
  // The breast depends on the duration: a feed that has not ended stores code 0, which would
  // otherwise read as "both".
  if (!minutes) {
    out.Put(std::string_view("null"));
  } else {
    out.Put('"');
    // A code without a word is written as its number but still in quotes, so the field stays a
    // string: code 7 gives "7".
    if (const char* word = BreastWord(entry.breast)) {
      out.Put(std::string_view(word));
    } else {
      out.Int(entry.breast);
    }
    out.Put('"');
  }
  out.Put(std::string_view(",\"text\":\""));
  out = TextCursor(WriteEntrySentence(out.at(), entry, olderTime, local));
  out.Put(std::string_view("\"}"));
  return out.at();
}

void EntryJsonWriter::Append(std::string& out, const KindEntry& entry,
                             std::optional<Timestamp> olderTime) {
  // The string grows by the largest element size, is written in place, then is cut back to the
  // bytes used. data() is taken after the first resize, which may move the buffer. Separators are
  // left to the caller.
  const std::size_t start = out.size();
  out.resize(start + kMaxBytes);
  out.resize(static_cast<std::size_t>(Write(out.data() + start, entry, olderTime) - out.data()));
}

std::string SeriesJson(const StatisticsArrays& arrays, std::int32_t count) {
  json minutes = json::array();
  for (std::int32_t i = 0; i < count; ++i) minutes.push_back(arrays.meanMinutes[i]);
  return Document(minutes);
}

std::string SummaryJson(const StatisticsArrays& arrays, std::int32_t days) {
  json rows = json::array();
  // The bound is inclusive: 30 days give 31 rows, from today (0) to 30 days ago, so the arrays
  // must hold days + 1 values.
  for (std::int32_t d = 0; d <= days; ++d) {
    rows.push_back(json{{"days_ago", d},
                        {"mean_minutes", arrays.meanMinutes[d]},
                        {"count", arrays.intervalCount[d]}});
  }
  return Document(rows);
}

std::string ReportJson(const Report& report) {
  json days = json::array();
  for (const ReportRow& day : report.days) days.push_back(CountsRow(day));
  return Document(json{{"from", report.from},
                       {"to", report.to},
                       {"days", days},
                       {"totals", CountsRow(report.totals)},
                       {"means", MeansRow(report.means)}});
}

std::string DevicesJson(const std::vector<DeviceLog>& logs) {
  json out = json::array();
  for (const DeviceLog& log : logs) {
    json newest = nullptr;
    // The log counts milliseconds and IsoLocalTime takes seconds: 1798192860000 becomes
    // 1798192860. A log without a newest event keeps null.
    if (log.newestH) newest = IsoLocalTime(static_cast<Timestamp>(*log.newestH / 1000));
    out.push_back(json{{"device", DeviceText(log.device)},
                       {"host", log.hostName},
                       {"events", log.events},
                       {"newest", newest},
                       {"this_computer", log.thisComputer}});
  }
  return out.dump() + "\n";
}

}  // namespace tovikka
