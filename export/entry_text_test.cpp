#include "export/entry_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "log/event_store.h"
#include "sys/local_time.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

const char* const kZones[] = {"UTC", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                              "Asia/Kathmandu"};

// A store whose three lists each hold entries of their own, so a sentence built from the wrong
// list shows.
class EntryTextTest : public ::testing::Test {
 protected:
  EntryTextTest() : store_(std::make_unique<EventStore>(files_)) {
    for (std::int32_t* count : {&store_->feedCount, &store_->peeCount, &store_->poopCount}) {
      *count = 3;
    }
    for (int i = 0; i < 3; ++i) {
      store_->feedTimes[i] = 1000000000 - 1000 * i;
      store_->peeTimes[i] = 1100000000 - 2000 * i;
      store_->poopTimes[i] = 1200000000 - 3000 * i;
      store_->feedDurations[i] = 1234;
      store_->feedBreasts[i] = kBreastRight;
    }
  }

  // Puts `times` (newest first) into the list of `kind` and makes them its only entries.
  void SetList(EventKind kind, std::initializer_list<Timestamp> times) {
    EventListRef list = ListOf(*store_, kind);
    list.count = static_cast<std::int32_t>(times.size());
    int i = 0;
    for (Timestamp t : times) list.times[i++] = t;
  }

  void SetFeed(int i, std::int32_t duration, BreastSide breast) {
    store_->feedDurations[i] = duration;
    store_->feedBreasts[i] = breast;
  }

  MemoryFileSystem files_;
  std::unique_ptr<EventStore> store_;
};

// Entry 0 of a kind at a local time, with an older entry `span` seconds before it when `older`
// is set. The sentence must come out the same in every zone.
struct Case {
  const char* name;
  EventKind kind;
  int year, month, day, hour, minute;  // local; month 1 = January
  bool older;
  std::int64_t span;
  std::int32_t duration;  // feeds only
  BreastSide breast;      // feeds only
  const char* text;
};
const Case kCases[] = {
    {"feed with every clause", EventKind::kFeed, 2004, 3, 9, 14, 7, true, 3 * 3600 + 5 * 60, 1530,
     kBreastLeft,
     "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start of last "
     "feed is: 3h 05m"},
    {"feed without an end", EventKind::kFeed, 2004, 3, 9, 9, 5, true, 2 * 3600 + 40 * 60, 0,
     kBreastBoth, "Feed at 9:05 Mar 9, 2004 time past from the start of last feed is: 2h 40m"},
    {"pee", EventKind::kPee, 2004, 3, 9, 8, 30, true, 3600 + 15 * 60, 0, 0,
     "Pee at 8:30 Mar 9, 2004; time past from the last pee is: 1h 15m"},
    {"poop", EventKind::kPoop, 2004, 3, 9, 23, 59, true, 61, 0, 0,
     "Poop at 23:59 Mar 9, 2004; time past from the last poop is: 0h 01m"},
    // The oldest entry of a kind ends in its separator.
    {"oldest poop", EventKind::kPoop, 2003, 12, 1, 0, 4, false, 0, 0, 0,
     "Poop at 0:04 Dec 1, 2003; "},
    {"oldest pee", EventKind::kPee, 2003, 12, 31, 10, 0, false, 0, 0, 0,
     "Pee at 10:00 Dec 31, 2003; "},
    {"oldest feed without an end", EventKind::kFeed, 2004, 1, 1, 0, 5, false, 0, 0, kBreastBoth,
     "Feed at 0:05 Jan 1, 2004 "},
    {"oldest feed with an end", EventKind::kFeed, 2004, 1, 1, 12, 0, false, 0, 600, kBreastRight,
     "Feed at 12:00 Jan 1, 2004 from right breast for 10 min; "},
    // Durations are cut to whole minutes; the breast words need a positive duration.
    {"59 s from both", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, 59, kBreastBoth,
     "Feed at 9:05 Mar 9, 2004 from both breasts for 0 min; "},
    {"1 s", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, 1, kBreastLeft,
     "Feed at 9:05 Mar 9, 2004 from left breast for 0 min; "},
    {"duration without breast code", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, 179, kBreastNone,
     "Feed at 9:05 Mar 9, 2004 for 2 min; "},
    {"unknown breast code", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, 120, 7,
     "Feed at 9:05 Mar 9, 2004 for 2 min; "},
    {"negative duration", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, -60, kBreastRight,
     "Feed at 9:05 Mar 9, 2004 "},
    {"zero duration with a code", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, 0, kBreastLeft,
     "Feed at 9:05 Mar 9, 2004 "},
    {"longest duration", EventKind::kFeed, 2004, 3, 9, 9, 5, false, 0, INT32_MAX, kBreastRight,
     "Feed at 9:05 Mar 9, 2004 from right breast for 35791394 min; "},
    // Elapsed spans: hours are not folded into days, leftover seconds are dropped, and a span
    // whose older entry is stamped later reads unsigned.
    {"same time", EventKind::kPee, 2004, 3, 9, 9, 5, true, 0, 0, 0,
     "Pee at 9:05 Mar 9, 2004; time past from the last pee is: 0h 00m"},
    {"25 h 1 min", EventKind::kPoop, 2004, 3, 9, 9, 5, true, 90119, 0, 0,
     "Poop at 9:05 Mar 9, 2004; time past from the last poop is: 25h 01m"},
    {"older stamped 1 s later", EventKind::kPee, 2004, 3, 9, 9, 5, true, -1, 0, 0,
     "Pee at 9:05 Mar 9, 2004; time past from the last pee is: 1193046h 28m"},
    {"older stamped 60 s later", EventKind::kFeed, 2004, 3, 9, 9, 5, true, -60, 0, 0,
     "Feed at 9:05 Mar 9, 2004 time past from the start of last feed is: 1193046h 27m"},
    {"two-digit hour and day, one-digit minute", EventKind::kPee, 2004, 10, 31, 23, 9, false, 0, 0,
     0, "Pee at 23:09 Oct 31, 2004; "},
};

TEST_F(EntryTextTest, SentencesInEveryZone) {
  for (const char* zone : kZones) {
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(zone)) << zone << " has no rules here";
    ScopedTimeZone tz(zone);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(zone) + ": " + c.name);
      const Timestamp t = FromLocalTime(c.year - 1900, c.month - 1, c.day, c.hour, c.minute, 0);
      const auto older = static_cast<Timestamp>(static_cast<std::uint32_t>(t) -
                                                static_cast<std::uint32_t>(c.span));
      if (c.older) {
        SetList(c.kind, {t, older});
      } else {
        SetList(c.kind, {t});
      }
      SetFeed(0, c.duration, c.breast);
      EXPECT_EQ(EntryText(*store_, c.kind, 0), c.text);
    }
  }
}

TEST_F(EntryTextTest, EveryMonthHasItsAbbreviation) {
  ScopedTimeZone tz("UTC");
  const char* const kAbbrevs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 0; month < 12; ++month) {
    SetList(EventKind::kPoop, {FromLocalTime(110, month, 15, 12, 0, 0)});
    EXPECT_EQ(PoopEntryText(*store_, 0),
              std::string("Poop at 12:00 ") + kAbbrevs[month] + " 15, 2010; ");
  }
}

// A middle entry measures back to the next older one, never forward to the newer one.
TEST_F(EntryTextTest, EachEntryMeasuresFromTheNextOlderOne) {
  struct Kind {
    EventKind kind;
    std::string word, separator, lead;
  };
  const Kind kKinds[] = {
      {EventKind::kFeed, "Feed", " ", "time past from the start of last feed is: "},
      {EventKind::kPee, "Pee", "; ", "time past from the last pee is: "},
      {EventKind::kPoop, "Poop", "; ", "time past from the last poop is: "},
  };
  ScopedTimeZone tz("UTC");
  const Timestamp t = FromLocalTime(104, 2, 9, 12, 0, 0);
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.word);
    SetList(k.kind, {t + 7200, t, t - 60});
    for (int i = 0; i < 3; ++i) SetFeed(i, 0, kBreastBoth);
    EXPECT_EQ(EntryText(*store_, k.kind, 0),
              k.word + " at 14:00 Mar 9, 2004" + k.separator + k.lead + "2h 00m");
    EXPECT_EQ(EntryText(*store_, k.kind, 1),
              k.word + " at 12:00 Mar 9, 2004" + k.separator + k.lead + "0h 01m");
    EXPECT_EQ(EntryText(*store_, k.kind, 2), k.word + " at 11:59 Mar 9, 2004" + k.separator);
  }
}

TEST_F(EntryTextTest, TheThreeOperationsReadTheirOwnLists) {
  ScopedTimeZone tz("UTC");
  EXPECT_EQ(FeedEntryText(*store_, 0), EntryText(*store_, EventKind::kFeed, 0));
  EXPECT_EQ(PeeEntryText(*store_, 0), EntryText(*store_, EventKind::kPee, 0));
  EXPECT_EQ(PoopEntryText(*store_, 0), EntryText(*store_, EventKind::kPoop, 0));
  // 1000000000 is 2001-09-09 01:46:40 UTC, 1100000000 is 2004-11-09 11:33:20, 1200000000 is
  // 2008-01-10 21:20:00.
  EXPECT_EQ(FeedEntryText(*store_, 0),
            "Feed at 1:46 Sep 9, 2001 from right breast for 20 min; time past from the start of "
            "last feed is: 0h 16m");
  EXPECT_EQ(PeeEntryText(*store_, 0),
            "Pee at 11:33 Nov 9, 2004; time past from the last pee is: 0h 33m");
  EXPECT_EQ(PoopEntryText(*store_, 0),
            "Poop at 21:20 Jan 10, 2008; time past from the last poop is: 0h 50m");
}

// Instants near a change of daylight saving time, at a half-hour or quarter-hour offset and
// across midnight. The clause gives the real time between the entries, not the difference of
// the wall-clock readings.
struct ZoneCase {
  const char* zone;
  EventKind kind;
  Timestamp newer, older;
  const char* newerText;
  const char* olderText;
};
const ZoneCase kZoneCases[] = {
    // New York springs forward from 2:00 EST to 3:00 EDT on 10 March 2024.
    {"America/New_York", EventKind::kPee, 1710054000 + 300, 1710053999 - 299,
     "Pee at 3:05 Mar 10, 2024; time past from the last pee is: 0h 10m",
     "Pee at 1:55 Mar 10, 2024; "},
    // Berlin falls back from 3:00 CEST to 2:00 CET on 27 October 2024.
    {"Europe/Berlin", EventKind::kPoop, 1729990800 + 300, 1729987200 + 3300,
     "Poop at 2:05 Oct 27, 2024; time past from the last poop is: 0h 10m",
     "Poop at 2:55 Oct 27, 2024; "},
    // Lord Howe moves its clocks half an hour forward at 2:00 on 6 October 2024.
    {"Australia/Lord_Howe", EventKind::kFeed, 1728142200 + 60, 1728142140,
     "Feed at 2:31 Oct 6, 2024 time past from the start of last feed is: 0h 02m",
     "Feed at 1:59 Oct 6, 2024 "},
    // Kathmandu (+05:45) crossing into a new year.
    {"Asia/Kathmandu", EventKind::kPee, 1704046500 + 300, 1704046499 - 3540,
     "Pee at 0:05 Jan 1, 2024; time past from the last pee is: 1h 04m",
     "Pee at 23:00 Dec 31, 2023; "},
    {"UTC", EventKind::kPoop, 1709251200 + 59, 1709251199 - 3600,
     "Poop at 0:00 Mar 1, 2024; time past from the last poop is: 1h 01m",
     "Poop at 22:59 Feb 29, 2024; "},
};

TEST_F(EntryTextTest, LocalTimesAroundDaylightSavingChangesAndMidnight) {
  for (const ZoneCase& c : kZoneCases) {
    ASSERT_TRUE(ScopedTimeZone::IsInstalled(c.zone)) << c.zone << " has no rules here";
    ScopedTimeZone tz(c.zone);
    SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.newer));
    SetList(c.kind, {c.newer, c.older});
    SetFeed(0, 0, kBreastBoth);
    SetFeed(1, 0, kBreastBoth);
    EXPECT_EQ(EntryText(*store_, c.kind, 0), c.newerText);
    EXPECT_EQ(EntryText(*store_, c.kind, 1), c.olderText);
  }
}

// A corrupt time read from a data file still gives a sentence: every 32-bit value is a date.
TEST_F(EntryTextTest, AnyStoredTimeGivesASentence) {
  ScopedTimeZone utc("UTC");
  SetList(EventKind::kFeed, {INT32_MAX, INT32_MIN, -1, 0});
  for (int i = 0; i < 4; ++i) SetFeed(i, 0, kBreastBoth);
  EXPECT_EQ(FeedEntryText(*store_, 0),
            "Feed at 3:14 Jan 19, 2038 time past from the start of last feed is: 1193046h 28m");
  EXPECT_EQ(FeedEntryText(*store_, 1),
            "Feed at 20:45 Dec 13, 1901 time past from the start of last feed is: 596523h 14m");
  EXPECT_EQ(FeedEntryText(*store_, 2),
            "Feed at 23:59 Dec 31, 1969 time past from the start of last feed is: 1193046h 28m");
  EXPECT_EQ(FeedEntryText(*store_, 3), "Feed at 0:00 Jan 1, 1970 ");

  for (const char* zone : kZones) {
    ScopedTimeZone tz(zone);
    for (int i = 0; i < 4; ++i) {
      const std::string text = FeedEntryText(*store_, i);
      EXPECT_EQ(text.rfind("Feed at ", 0), 0u) << zone << " " << i << ": " << text;
      EXPECT_TRUE(text.find(", 19") != std::string::npos || text.find(", 20") != std::string::npos)
          << zone << " " << i << ": " << text;
    }
  }
}

}  // namespace
}  // namespace tovikka
