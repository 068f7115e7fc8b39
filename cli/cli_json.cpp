#include "cli/cli_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "export/csv_export.h"
#include "export/iso_time.h"
#include "log/event_line.h"

namespace tovikka {
namespace {

// Keys keep the order they are given in, as the documents list them.
using json = nlohmann::ordered_json;

std::string Document(const json& value) { return value.dump() + "\n"; }

// The status of one kind: its two texts and the time of its newest entry.
json KindStatus(const std::string& interval, const std::string& count, const EventStore& store,
                EventKind kind) {
  json last = nullptr;
  if (CountOf(store, kind) > 0) last = IsoLocalTime(TimesOf(store, kind)[0]);
  return json{{"interval", interval}, {"count", count}, {"last", last}};
}

template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// A mean as a number with one decimal.
double OneDecimal(double value) { return std::round(value * 10.0) / 10.0; }

json CountsRow(const ReportRow& row) {
  json out;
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

}  // namespace

std::string StatusJson(const StatusTexts& texts, const EventStore& store) {
  return Document(
      json{{"feed", KindStatus(texts.feedInterval, texts.feedCount, store, EventKind::kFeed)},
           {"pee", KindStatus(texts.peeInterval, texts.peeCount, store, EventKind::kPee)},
           {"poop", KindStatus(texts.poopInterval, texts.poopCount, store, EventKind::kPoop)}});
}

struct EntryJsonWriter::State {
  explicit State(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ') {}
  nlohmann::detail::serializer<json> serializer;
  json element{{"kind", ""},        {"time", ""}, {"seconds", 0}, {"duration_minutes", nullptr},
               {"breast", nullptr}, {"text", ""}};
};

EntryJsonWriter::EntryJsonWriter(std::string& out) : state_(std::make_unique<State>(out)) {}
EntryJsonWriter::~EntryJsonWriter() = default;

void EntryJsonWriter::Append(const KindEntry& entry, const std::string& sentence) {
  json& element = state_->element;
  // The keys stay in place; strings are assigned into the strings already there.
  element["kind"].get_ref<std::string&>() = KindName(entry.kind);
  element["time"].get_ref<std::string&>() = IsoLocalTime(entry.time);
  element["seconds"] = entry.time;
  element["duration_minutes"] = OrNull(DurationMinutes(entry));
  json& breast = element["breast"];
  if (const std::optional<std::string> name = BreastName(entry)) {
    if (!breast.is_string()) breast = "";
    breast.get_ref<std::string&>() = *name;
  } else {
    breast = nullptr;
  }
  element["text"].get_ref<std::string&>() = sentence;
  state_->serializer.dump(element, false, false, 0);
}

std::string SeriesJson(const StatisticsArrays& arrays, std::int32_t count) {
  json minutes = json::array();
  for (std::int32_t i = 0; i < count; ++i) minutes.push_back(arrays.meanMinutes[i]);
  return Document(minutes);
}

std::string SummaryJson(const StatisticsArrays& arrays, std::int32_t days) {
  json rows = json::array();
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
