// The status line under the main form: what is happening now. Unlike the six status texts,
// which are measured from the newest entry, these are measured from the current time, so they
// change while the screen stands untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "log/event_store.h"

namespace tovikka {

struct StatusLineTexts {
  // "Feeding now: 0:25 (started 4:20)" while the newest feed has no end, otherwise
  // "Last feed 2:14 ago, left; next: right"; "Feed none yet" without feeds.
  std::string feed;
  std::string pee;   // "Pee 0:40 ago" or "Pee none yet"
  std::string poop;  // "Poop 7:06 ago" or "Poop none yet"
};

// Added to the line while the data files hold what another program changed and the store does
// not show yet.
inline constexpr const char* kChangedElsewhereNote = "Changed by another program: Ctrl+N shows it";
// Added instead while the line shows events of another computer that the lists do not show yet.
std::string ChangedOnNote(const std::string& hostName);
// Added while the newest event of another computer is stamped more than kClockSlackMs ahead of
// this computer's clock: "Clocks differ: anna-laptop is 0:12 ahead" (h:mm).
inline constexpr std::int64_t kClockSlackMs = 60 * 1000;
std::string ClocksDifferNote(const std::string& hostName, std::int64_t aheadMs);

// Ages are h:mm of the seconds from the newest entry to `now`. An entry stamped after `now` (a
// clock set back) is 0:00 old: the line never shows a negative or wrapped age.
StatusLineTexts ComputeStatusLine(const EventStore& store, Timestamp now);

// "Time to feed? The last feed started 3:02 ago (left)." once the newest feed started at least
// `afterSeconds` before `now`; nullopt without feeds, with `afterSeconds` <= 0 (the reminder is
// off) or before then.
std::optional<std::string> FeedReminderText(const EventStore& store, Timestamp now,
                                            std::int32_t afterSeconds);

// One reminder per feed: a feed is known by its start time, so a new feed arms it again, while a
// reload of the same feed (Ctrl+N) does not repeat it.
class FeedReminder {
 public:
  // The reminder's text when it is due and was not yet taken for the newest feed.
  std::optional<std::string> TakeDue(const EventStore& store, Timestamp now,
                                     std::int32_t afterSeconds);

 private:
  std::optional<Timestamp> remindedFeed_;
};

}  // namespace tovikka
