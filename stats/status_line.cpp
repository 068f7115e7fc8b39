#include "stats/status_line.h"

#include <algorithm>

#include "stats/number_text.h"
#include "sys/local_time.h"

namespace tovikka {
namespace {

// The age of an entry in h:mm; an entry from the future is 0:00 old.
std::string AgeText(Timestamp entry, Timestamp now) {
  const std::int64_t age = std::max<std::int64_t>(0, std::int64_t{now} - entry);
  return FormatHoursMinutes(static_cast<std::uint32_t>(age));
}

// The local time of day, as the device's clock shows it: "4:20", "16:05".
std::string ClockText(Timestamp t) {
  const LocalTime local = ToLocalTime(t);
  return FormatInt(local.hour) + ":" + FormatTwoDigits(local.minute);
}

// "both", "right", "left"; empty for a code that names no breast.
std::string BreastText(BreastSide side) {
  const char* word = BreastWord(side);
  return word != nullptr ? word : "";
}

// The breast to offer next: the other one after one side, either after both or an unknown code.
std::string NextBreastText(BreastSide side) {
  if (side == kBreastRight) return "left";
  if (side == kBreastLeft) return "right";
  return "either";
}

bool HasFeeds(const EventStore& store) { return store.feedCount > 0; }

// A feed's end is recorded as its duration; a new feed has none yet.
bool NewestFeedRunning(const EventStore& store) {
  return HasFeeds(store) && store.feedDurations[0] == 0;
}

std::string FeedText(const EventStore& store, Timestamp now) {
  if (!HasFeeds(store)) return "Feed none yet";
  const Timestamp start = store.feedTimes[0];
  if (NewestFeedRunning(store)) {
    return "Feeding now: " + AgeText(start, now) + " (started " + ClockText(start) + ")";
  }
  const BreastSide side = store.feedBreasts[0];
  const std::string breast = BreastText(side);
  std::string text = "Last feed " + AgeText(start, now) + " ago";
  if (!breast.empty()) text += ", " + breast;
  return text + "; next: " + NextBreastText(side);
}

std::string KindText(const char* name, const EventStore& store, EventKind kind, Timestamp now) {
  if (CountOf(store, kind) <= 0) return std::string(name) + " none yet";
  return std::string(name) + " " + AgeText(TimesOf(store, kind)[0], now) + " ago";
}

}  // namespace

StatusLineTexts ComputeStatusLine(const EventStore& store, Timestamp now) {
  return StatusLineTexts{FeedText(store, now), KindText("Pee", store, EventKind::kPee, now),
                         KindText("Poop", store, EventKind::kPoop, now)};
}

std::optional<std::string> FeedReminderText(const EventStore& store, Timestamp now,
                                            std::int32_t afterSeconds) {
  if (afterSeconds <= 0 || !HasFeeds(store)) return std::nullopt;
  const Timestamp start = store.feedTimes[0];
  if (std::int64_t{now} - start < afterSeconds) return std::nullopt;
  std::string text = "Time to feed? The last feed started " + AgeText(start, now) + " ago";
  // A running feed has no breast yet.
  const std::string breast = NewestFeedRunning(store) ? "" : BreastText(store.feedBreasts[0]);
  if (!breast.empty()) text += " (" + breast + ")";
  return text + ".";
}

std::optional<std::string> FeedReminder::TakeDue(const EventStore& store, Timestamp now,
                                                 std::int32_t afterSeconds) {
  std::optional<std::string> text = FeedReminderText(store, now, afterSeconds);
  if (!text || remindedFeed_ == store.feedTimes[0]) return std::nullopt;
  remindedFeed_ = store.feedTimes[0];
  return text;
}

std::string ChangedOnNote(const std::string& hostName) {
  return "Changed on " + hostName + ": Ctrl+N shows it";
}

std::string ClocksDifferNote(const std::string& hostName, std::int64_t aheadMs) {
  const std::int64_t seconds = std::min<std::int64_t>(aheadMs / 1000, UINT32_MAX);
  return "Clocks differ: " + hostName + " is " +
         FormatHoursMinutes(static_cast<std::uint32_t>(seconds)) + " ahead";
}

}  // namespace tovikka
