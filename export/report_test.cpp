#include "export/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

struct Feed {
  Timestamp time;
  std::int32_t duration;
  BreastSide breast;
};

// A day row as worked out by hand; gap -1 means none.
struct Row {
  const char* date;
  std::int64_t feeds, minutes, left, right, both, gapSeconds, pees, poops;
};

struct Case {
  const char* name;
  const char* zone;
  Timestamp now;
  std::int32_t days;
  std::vector<Feed> feeds;  // the list, in its order
  std::vector<Timestamp> pees, poops;
  std::vector<KindEntry> archive;  // oldest first
  std::vector<Row> rows;           // today first
  Row totals;
};

std::unique_ptr<EventStore> StoreOf(MemoryFileSystem& files, const Case& c) {
  auto store = std::make_unique<EventStore>(files);
  store->feedCount = static_cast<std::int32_t>(c.feeds.size());
  for (std::size_t i = 0; i < c.feeds.size(); ++i) {
    store->feedTimes[i] = c.feeds[i].time;
    store->feedDurations[i] = c.feeds[i].duration;
    store->feedBreasts[i] = c.feeds[i].breast;
  }
  store->peeCount = static_cast<std::int32_t>(c.pees.size());
  std::copy(c.pees.begin(), c.pees.end(), store->peeTimes.begin());
  store->poopCount = static_cast<std::int32_t>(c.poops.size());
  std::copy(c.poops.begin(), c.poops.end(), store->poopTimes.begin());
  return store;
}

void ExpectRow(const ReportRow& got, const Row& want) {
  EXPECT_EQ(got.feeds, want.feeds);
  EXPECT_EQ(got.feedingMinutes, want.minutes);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.both, want.both);
  EXPECT_EQ(got.longestGapSeconds.value_or(-1), want.gapSeconds);
  EXPECT_EQ(got.pees, want.pees);
  EXPECT_EQ(got.poops, want.poops);
}

const KindEntry ArchivedFeed(Timestamp t, std::int32_t duration) {
  return KindEntry{EventKind::kFeed, t, duration, kBreastBoth};
}
const KindEntry ArchivedPee(Timestamp t) { return KindEntry{EventKind::kPee, t, 0, kBreastNone}; }

// Every time below is UTC, with its local time beside it.
TEST(ReportTest, DaysRunFromLocalMidnightToLocalMidnight) {
  const Case cases[] = {
      {"Berlin, the 23-hour day of 29 March 2026",
       "Europe/Berlin",
       1774864800,  // 30 Mar 12:00 CEST
       3,
       {
           {1774823400, 1200, kBreastLeft},  // 30 Mar 00:30 CEST
           {1774819800, 0, kBreastBoth},     // 29 Mar 23:30 CEST, not ended
           {1774738800, 600, kBreastBoth},   // 29 Mar 00:00 CET
           {1774738799, 59, kBreastRight},   // 28 Mar 23:59:59 CET
           {1774638000, 300, kBreastLeft},   // 27 Mar 20:00 CET, before the first day
       },
       {1774821600,   // 30 Mar 00:00 CEST
        1774746000,   // 29 Mar 03:00 CEST
        1774745999},  // 29 Mar 01:59:59 CET, a second earlier
       {1774936800,   // 31 Mar 08:00 CEST: tomorrow, in no row
        1774695600},  // 28 Mar 12:00 CET
       {},
       {
           {"2026-03-30", 1, 20, 1, 0, 0, 3600, 1, 0},
           {"2026-03-29", 2, 10, 0, 0, 1, 81000, 2, 0},
           {"2026-03-28", 1, 0, 0, 1, 0, 100799, 0, 1},
       },
       {"", 4, 30, 1, 1, 1, 100799, 3, 1}},
      {"New York, the 25-hour day of 1 November 2026 after October's end",
       "America/New_York",
       1793628000,  // 2 Nov 09:00 EST
       4,
       {
           {1793595540, 0, kBreastBoth},     // 1 Nov 23:59 EST
           {1793514600, 900, kBreastLeft},   // 1 Nov 01:30 EST, the second time
           {1793511000, 900, kBreastRight},  // 1 Nov 01:30 EDT, the first time
           {1793502000, 1800, kBreastBoth},  // 31 Oct 23:00 EDT
           {1793332800, 60, kBreastLeft},    // 30 Oct 00:00 EDT
       },
       {1793595600,   // 2 Nov 00:00 EST
        1793595599,   // 1 Nov 23:59:59 EST
        1793505600,   // 1 Nov 00:00 EDT
        1793505599},  // 31 Oct 23:59:59 EDT
       {},
       {},
       {
           {"2026-11-02", 0, 0, 0, 0, 0, -1, 1, 0},
           {"2026-11-01", 3, 30, 1, 1, 0, 80940, 2, 0},
           {"2026-10-31", 1, 30, 0, 0, 1, 169200, 1, 0},
           {"2026-10-30", 1, 1, 1, 0, 0, -1, 0, 0},
       },
       {"", 5, 61, 2, 1, 1, 169200, 4, 0}},
      {"Berlin, the 25-hour day of 25 October 2026, with the archive and a list out of order",
       "Europe/Berlin",
       1792998000,  // 26 Oct 08:00 CET
       2,
       {
           {1792967400, 1500, kBreastLeft},  // 25 Oct 23:30 CET
           {1793091600, 600, kBreastRight},  // 27 Oct 10:00 CET: in the future
           {1792891800, 0, kBreastBoth},     // 25 Oct 02:30 CET
       },
       {1792969200,   // 26 Oct 00:00 CET
        1792969199},  // 25 Oct 23:59:59 CET
       {},
       {ArchivedFeed(1792878600, 120),   // 24 Oct 23:50 CEST
        ArchivedPee(1792879199),         // 24 Oct 23:59:59 CEST
        ArchivedPee(1792879200),         // 25 Oct 00:00 CEST
        ArchivedFeed(1792879800, 300)},  // 25 Oct 00:10 CEST
       {
           {"2026-10-26", 0, 0, 0, 0, 0, -1, 1, 0},
           {"2026-10-25", 3, 30, 1, 0, 1, 75600, 2, 0},
       },
       {"", 3, 30, 1, 0, 1, 75600, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ScopedTimeZone::IsInstalled(c.zone)) GTEST_SKIP() << c.zone << " is not installed";
    ScopedTimeZone zone(c.zone);
    MemoryFileSystem files;
    const auto store = StoreOf(files, c);
    const Report report = BuildReport(*store, c.archive, c.days, c.now);
    ASSERT_EQ(report.days.size(), c.rows.size());
    for (std::size_t d = 0; d < c.rows.size(); ++d) {
      SCOPED_TRACE(c.rows[d].date);
      EXPECT_EQ(report.days[d].date, c.rows[d].date);
      EXPECT_EQ(report.days[d].end, d == 0 ? report.days[d].end : report.days[d - 1].start);
      ExpectRow(report.days[d], c.rows[d]);
    }
    EXPECT_EQ(report.to, c.rows.front().date);
    EXPECT_EQ(report.from, c.rows.back().date);
    ExpectRow(report.totals, c.totals);
  }
}

TEST(ReportTest, TheDaysOfAChangeHaveTheirLengthInHours) {
  ScopedTimeZone zone("Europe/Berlin");
  MemoryFileSystem files;
  EventStore store(files);
  const Report spring = BuildReport(store, {}, 2, 1774864800);  // 30 Mar 2026
  EXPECT_EQ(spring.days[1].end - spring.days[1].start, 23 * 3600);
  const Report autumn = BuildReport(store, {}, 2, 1792998000);  // 26 Oct 2026
  EXPECT_EQ(autumn.days[1].end - autumn.days[1].start, 25 * 3600);
}

TEST(ReportTest, MeansAndTheTableOfAWeek) {
  ScopedTimeZone zone("UTC0");
  MemoryFileSystem files;
  EventStore store(files);
  // Tuesday 22 Dec 2026, 12:00 UTC: a feed of 25 min every 3 hours back to two days ago; the
  // breasts take turns both, right, left.
  const Timestamp now = 1797940800;
  int n = 0;
  for (Timestamp t = now - 3600; t > now - 2 * 86400; t -= 3 * 3600) {
    store.feedTimes[n] = t;
    store.feedDurations[n] = 1500;
    store.feedBreasts[n] = n % 3;
    ++n;
  }
  store.feedCount = n;
  store.peeCount = 1;
  store.peeTimes[0] = now - 60;
  const Report report = BuildReport(store, {}, 3, now);
  EXPECT_EQ(report.from, "2026-12-20");
  EXPECT_EQ(report.to, "2026-12-22");
  EXPECT_EQ(FormatReportTable(report),
            "Date        Feeds  Minutes  Left  Right  Both  Longest gap  Pees  Poops\n"
            "2026-12-22      4      100     1      1     2         3:00     1      0\n"
            "2026-12-21      8      200     3      3     2         3:00     0      0\n"
            "2026-12-20      4      100     1      1     2         3:00     0      0\n"
            "Total          16      400     5      5     6         3:00     1      0\n"
            "Mean          5.3    133.3   1.7    1.7   2.0         3:00   0.3    0.0\n");
  EXPECT_DOUBLE_EQ(*report.means.longestGapMinutes, 180.0);
}

TEST(ReportTest, DaysOutsideTheirRangeAreBroughtIntoIt) {
  ScopedTimeZone zone("UTC0");
  MemoryFileSystem files;
  EventStore store(files);
  EXPECT_EQ(BuildReport(store, {}, 0, 1797940800).days.size(), 1u);
  EXPECT_EQ(BuildReport(store, {}, 91, 1797940800).days.size(), 90u);
  // An empty record: no gaps anywhere, and no mean of them.
  EXPECT_FALSE(BuildReport(store, {}, 7, 1797940800).means.longestGapMinutes.has_value());
}

}  // namespace
}  // namespace tovikka
