/*
 * Checks the hand-written history elements against the JSON library's own output. LibraryElement
 * builds the expected bytes from the entry's separate text functions, and the test compares them
 * with what EntryJsonWriter appends, in several time zones.
 */
#include "cli/cli_json.h"

#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <string>

#include "export/csv_export.h"
#include "export/entry_text.h"
#include "export/iso_time.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

// The element as the JSON library writes it, from the texts of the entry's own functions.
std::string LibraryElement(const KindEntry& entry, std::optional<Timestamp> older) {
  // Both start as null and are replaced when the entry has the value.
  nlohmann::ordered_json minutes = nullptr, breast = nullptr;
  if (const auto m = DurationMinutes(entry)) minutes = *m;
  if (const auto b = BreastName(entry)) breast = *b;
  return nlohmann::ordered_json{{"kind", KindName(entry.kind)},
                                {"time", IsoLocalTime(entry.time)},
                                {"seconds", entry.time},
                                {"duration_minutes", minutes},
                                {"breast", breast},
                                {"text", EntrySentence(entry, older)}}
      .dump();
}

struct Case {
  KindEntry entry;
  std::optional<Timestamp> older;
};

TEST(EntryJsonWriterTest, WritesEachElementAsTheJsonLibraryWould) {
  // The cases cover both ends of the 32-bit time range, a missing older entry, an older entry that
  // is later, and durations of zero, under a minute and below zero.
  const Case cases[] = {
      {{EventKind::kFeed, 1797659100, 1500, kBreastLeft}, 1797650000},
      {{EventKind::kFeed, 1797650000, 900, kBreastBoth}, 1797640000},
      {{EventKind::kFeed, 1797640000, 59, kBreastRight}, std::nullopt},
      {{EventKind::kFeed, 1797630000, 0, kBreastBoth}, 1797620000},  // no end yet
      {{EventKind::kFeed, 1797620000, -60, kBreastLeft}, 1797610000},
      {{EventKind::kFeed, 1797610000, 600, 7}, 1797600000},         // a breast code of no word
      {{EventKind::kPee, 1797659100, 0, kBreastNone}, 1797659200},  // older stamped later
      {{EventKind::kPee, INT32_MAX, 0, kBreastNone}, INT32_MIN},
      {{EventKind::kPoop, INT32_MIN, 0, kBreastNone}, std::nullopt},
      {{EventKind::kPoop, 63593070, 0, kBreastNone}, 63593069},
      {{EventKind::kPoop, 63593069, 0, kBreastNone}, 0},
  };
  // Monrovia ran 44 min 30 s behind UTC until second 63593070, so the last two cases fall on
  // either side of that change.
  for (const char* zone : {"UTC", "Asia/Kathmandu", "America/New_York", "Africa/Monrovia"}) {
    SCOPED_TRACE(zone);
    ScopedTimeZone tz(zone);
    // Both strings grow over all cases of a zone, so an Append that damaged earlier bytes would
    // show.
    std::string out, want;
    // Made after the zone is set, and anew for each zone, because the writer converts times
    // itself.
    EntryJsonWriter writer;
    for (const Case& c : cases) {
      writer.Append(out, c.entry, c.older);
      want += LibraryElement(c.entry, c.older);
      EXPECT_EQ(out, want);
    }
  }
}

}  // namespace
}  // namespace tovikka
