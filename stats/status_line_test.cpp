/*
 * Checks the three status lines and the feed reminder against exact texts. Tables of cases are
 * written by hand into an EventStore over an in-memory file system, and the moment is passed as an
 * argument, so no fake clock is needed. The status table also sets a time zone, since the start of
 * a running feed is shown as local clock time. The last test differs: it keeps one store and one
 * FeedReminder through a series of calls, because what the reminder remembers between them is what
 * it checks.
 */
#include "stats/status_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

// 09:00:00 UTC on 9 March 2024.
constexpr Timestamp T = 1709974800;
// 01:30 EST on 10 March 2024 in New York, half an hour before the clocks go forward.
constexpr Timestamp kBeforeSpringForward = 1710052200;

// A duration of 0 marks a feed still running, so a finished feed in a case needs a nonzero one.
// The breast is a plain code that may lie outside the named constants, as the cases with 7 and 9
// do.
struct Feed {
  Timestamp start;
  std::int32_t duration;
  BreastSide breast;
};

struct Case {
  const char* name;
  const char* zone;
  std::vector<Feed> feeds;  // newest first
  std::vector<Timestamp> pees;
  std::vector<Timestamp> poops;
  Timestamp now;
  StatusLineTexts expected;
};

// A store holding these entries, newest first.
std::unique_ptr<EventStore> StoreWith(FileSystem& files, const std::vector<Feed>& feeds,
                                      const std::vector<Timestamp>& pees = {},
                                      const std::vector<Timestamp>& poops = {}) {
  auto store = std::make_unique<EventStore>(files);
  // Counts and slots are set directly, with index 0 as the newest entry. Nothing here checks the
  // sizes, so a case must not list more entries than the store's arrays hold.
  store->feedCount = static_cast<std::int32_t>(feeds.size());
  for (std::size_t i = 0; i < feeds.size(); ++i) {
    store->feedTimes[i] = feeds[i].start;
    store->feedDurations[i] = feeds[i].duration;
    store->feedBreasts[i] = feeds[i].breast;
  }
  store->peeCount = static_cast<std::int32_t>(pees.size());
  for (std::size_t i = 0; i < pees.size(); ++i) store->peeTimes[i] = pees[i];
  store->poopCount = static_cast<std::int32_t>(poops.size());
  for (std::size_t i = 0; i < poops.size(); ++i) store->poopTimes[i] = poops[i];
  return store;
}

// The texts of one store at one moment, in the zone of the case.
StatusLineTexts TextsOf(const Case& c) {
  // The zone must be in force before the texts are computed and stay so until they are returned;
  // otherwise the "started" time would be read in the zone of the machine.
  const ScopedTimeZone zone(c.zone);
  // Declared before the temporary store that is built on it, so it is destroyed after that store.
  MemoryFileSystem files;
  return ComputeStatusLine(*StoreWith(files, c.feeds, c.pees, c.poops), c.now);
}

// Ages are whole minutes, rounded down: 8040 s gives 2:14 and 59 s gives 0:00. The widest case
// spans 2^32 - 1 seconds, which is 1193046 h 28 min 15 s; a signed 32-bit difference would wrap to
// -1. In the daylight saving case one hour passes while the local clock moves from 1:30 to 3:30,
// so an age taken from clock times would read 2:00.
TEST(StatusLineTest, TextsFromTheStoreAndTheCurrentTime) {
  // C libraries commonly fall back to UTC for a zone they don't know. The New York cases would
  // then fail with 6:30 in place of 1:30, so the test stops here with the real cause.
  ASSERT_TRUE(ScopedTimeZone::IsInstalled("America/New_York"));
  // A POSIX zone string with its offset written out, which needs no installed zone data.
  const char* utc = "UTC0";
  // clang-format off
  const Case cases[] = {
      {"every kind empty", utc, {}, {}, {}, T,
       {"Feed none yet", "Pee none yet", "Poop none yet"}},
      {"a feed in progress, the older ones are not looked at", utc,
       {{T - 1500, 0, kBreastBoth}, {T - 9000, 600, kBreastLeft}}, {T - 2400}, {T - 25560}, T,
       {"Feeding now: 0:25 (started 8:35)", "Pee 0:40 ago", "Poop 7:06 ago"}},
      {"ended on the left", utc, {{T - 8040, 900, kBreastLeft}}, {}, {}, T,
       {"Last feed 2:14 ago, left; next: right", "Pee none yet", "Poop none yet"}},
      {"ended on the right", utc, {{T - 60, 30, kBreastRight}}, {}, {}, T,
       {"Last feed 0:01 ago, right; next: left", "Pee none yet", "Poop none yet"}},
      {"ended on both", utc, {{T - 3600, 30, kBreastBoth}}, {}, {}, T,
       {"Last feed 1:00 ago, both; next: either", "Pee none yet", "Poop none yet"}},
      {"an unknown breast code names no breast", utc, {{T - 3600, 30, 7}}, {}, {}, T,
       {"Last feed 1:00 ago; next: either", "Pee none yet", "Poop none yet"}},
      {"a reset breast code", utc, {{T - 3600, 30, kBreastNone}}, {}, {}, T,
       {"Last feed 1:00 ago; next: either", "Pee none yet", "Poop none yet"}},
      {"ages past a day are not folded into days", utc, {}, {T - 90061}, {T - 59}, T,
       {"Feed none yet", "Pee 25:01 ago", "Poop 0:00 ago"}},
      // The clock was set back after these entries: they lie in the future.
      {"entries in the future are 0:00 old", utc, {{T + 600, 0, kBreastBoth}}, {T + 1},
       {INT32_MAX}, T,
       {"Feeding now: 0:00 (started 9:10)", "Pee 0:00 ago", "Poop 0:00 ago"}},
      {"the oldest time seen from the newest one does not wrap", utc, {}, {INT32_MIN}, {},
       INT32_MAX, {"Feed none yet", "Pee 1193046:28 ago", "Poop none yet"}},
      {"only the newest entry counts when older ones lie in the future", utc, {},
       {T - 120, T + 7200}, {}, T, {"Feed none yet", "Pee 0:02 ago", "Poop none yet"}},
      // The age is the seconds between the two instants; the start is the local clock time.
      {"a feed across the spring change of daylight saving time", "America/New_York",
       {{kBeforeSpringForward, 0, kBreastBoth}}, {}, {}, kBeforeSpringForward + 3600,
       {"Feeding now: 1:00 (started 1:30)", "Pee none yet", "Poop none yet"}},
      {"started after the change", "America/New_York",
       {{kBeforeSpringForward + 3600, 0, kBreastBoth}}, {}, {}, kBeforeSpringForward + 4500,
       {"Feeding now: 0:15 (started 3:30)", "Pee none yet", "Poop none yet"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StatusLineTexts texts = TextsOf(c);
    // The three texts are compared one by one, so a failure shows which of them differs and
    // doesn't hide the others.
    EXPECT_EQ(texts.feed, c.expected.feed);
    EXPECT_EQ(texts.pee, c.expected.pee);
    EXPECT_EQ(texts.poop, c.expected.poop);
  }
}

struct ReminderCase {
  const char* name;
  std::vector<Feed> feeds;
  Timestamp now;
  // Seconds from the start of the newest feed until the reminder is due; 0 turns it off.
  std::int32_t after;
  std::optional<std::string> expected;
};

// The limit is inclusive and counts from the start of the feed, not its end. The left feed began
// 10920 s ago and ended 10020 s ago, yet it is due at a setting of 10920 and not at 10921.
TEST(StatusLineTest, FeedReminderText) {
  const Feed leftFeed{T - 10920, 900, kBreastLeft};
  // clang-format off
  const ReminderCase cases[] = {
      {"due", {leftFeed}, T, 10800, "Time to feed? The last feed started 3:02 ago (left)."},
      {"due to the second", {leftFeed}, T, 10920,
       "Time to feed? The last feed started 3:02 ago (left)."},
      {"one second early", {leftFeed}, T, 10921, std::nullopt},
      {"off", {leftFeed}, T, 0, std::nullopt},
      {"no feeds", {}, T, 7200, std::nullopt},
      {"a running feed names no breast", {{T - 9000, 0, kBreastBoth}}, T, 9000,
       "Time to feed? The last feed started 2:30 ago."},
      {"both breasts", {{T - 9000, 60, kBreastBoth}}, T, 9000,
       "Time to feed? The last feed started 2:30 ago (both)."},
      {"an unknown breast code", {{T - 9000, 60, 9}}, T, 9000,
       "Time to feed? The last feed started 2:30 ago."},
      {"only the newest feed counts", {{T - 60, 60, kBreastRight}, leftFeed}, T, 7200,
       std::nullopt},
      {"a feed in the future", {{T + 60, 60, kBreastRight}}, T, 7200, std::nullopt},
      {"the widest span does not wrap", {{INT32_MIN, 60, kBreastRight}}, INT32_MAX, 14400,
       "Time to feed? The last feed started 1193046:28 ago (right)."},
  };
  // clang-format on
  for (const ReminderCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    // No time zone is set, because the reminder gives only a span and no clock time.
    EXPECT_EQ(FeedReminderText(*StoreWith(files, c.feeds), c.now, c.after), c.expected);
  }
}

// One reminder per feed, however often it is asked; a new feed arms it again.
TEST(StatusLineTest, FeedReminderComesOncePerFeed) {
  MemoryFileSystem files;
  auto store = StoreWith(files, {{T, 600, kBreastRight}});
  // One object serves all the calls below, since it has to remember which feed it has already
  // reminded of.
  FeedReminder reminder;
  EXPECT_EQ(reminder.TakeDue(*store, T + 7199, 7200), std::nullopt) << "not yet due";
  EXPECT_EQ(reminder.TakeDue(*store, T + 7200, 7200),
            "Time to feed? The last feed started 2:00 ago (right).");
  EXPECT_EQ(reminder.TakeDue(*store, T + 7230, 7200), std::nullopt) << "given already";
  EXPECT_EQ(reminder.TakeDue(*store, T + 9000, 9000), std::nullopt) << "a new setting: same feed";

  // A newer feed is put in by hand: the old start moves to slot 1 and the new one takes slot 0.
  // feedBreasts[0] still holds kBreastRight, so the last text lacks a side only because the
  // duration is now 0.
  store->feedCount = 2;
  store->feedTimes[1] = T;
  store->feedTimes[0] = T + 10000;
  store->feedDurations[0] = 0;
  // The older feed is 10030 s old and past the limit, but the newest is only 30 s old. This silent
  // call must not use up the new feed's reminder, which comes at exactly 7200 s below.
  EXPECT_EQ(reminder.TakeDue(*store, T + 10030, 7200), std::nullopt) << "the new feed is recent";
  EXPECT_EQ(reminder.TakeDue(*store, T + 17200, 7200),
            "Time to feed? The last feed started 2:00 ago.");
}

}  // namespace
}  // namespace tovikka
