// tovikka-cli over the whole record: the archive of dropped entries, history --all, the report,
// the JSON documents and the conventions of its command line (--version, "-", a quiet export).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_test_fixture.h"
#include "log/event_store.h"

namespace tovikka {
namespace {

using nlohmann::json;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A full list of one kind: count 2000, then times from `newest` one minute apart backward.
std::string FullList(std::int32_t newest) {
  std::vector<std::int32_t> values = {kStoreCapacity};
  for (int i = 0; i < kStoreCapacity; ++i) values.push_back(newest - 60 * i);
  return Le32(values);
}

class CliLongRecordTest : public CliOutputTest {
 protected:
  fs::path archive() const { return data() / "tovikka-archive.tsv"; }
};

TEST_F(CliLongRecordTest, VersionPrintsTheProjectVersionAndTouchesNoFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--data-dir", "/nonexistent/x", "--version"}}) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "tovikka-cli (Tovikka) 0.2.0\n");
    EXPECT_EQ(run.err, "");
  }
  EXPECT_TRUE(IsEmptyFolder(home()));
  EXPECT_TRUE(IsEmptyFolder(data()));
}

// tovikka-cli is linked as Debian links its programs, so a library preloaded by the user sets its
// clock: libfaketime, which users and tests use to pin the time, stands it still here.
TEST_F(CliLongRecordTest, ARecordTakesTheClockOfAPreloadedLibrary) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a program built with AddressSanitizer must load its runtime before any other";
#endif
  std::string library;
  std::error_code error;
  for (const fs::directory_entry& folder : fs::directory_iterator("/usr/lib", error)) {
    const fs::path candidate = folder.path() / "faketime" / "libfaketime.so.1";
    if (fs::exists(candidate, error)) library = candidate.string();
  }
  if (library.empty()) GTEST_SKIP() << "libfaketime is not installed";
  extraEnvironment_ = {"LD_PRELOAD=" + library, "FAKETIME=2021-06-01 10:20:30"};

  const CliRun run = RunOnData({"record", "pee"});

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(ReadData().peeTimes, Le32({1, 1622542830}));
}

TEST_F(CliLongRecordTest, The2001stPeeGoesToTheArchiveAndTheFilesStayAsTheyWere) {
  // Every record is its own process, so the clock moves between them.
  for (int i = 0; i < 2001; ++i) {
    const CliRun run = RunOnData({"record", "pee"});
    ASSERT_EQ(run.status, 0) << i << ": " << run.err;
    ASSERT_EQ(run.out + run.err, "");
  }
  const DataFiles files = ReadData();
  ASSERT_EQ(files.peeTimes.size(), 4u + 4 * 2000);
  EXPECT_EQ(files.peeTimes.substr(0, 4), Le32({2000}));
  for (const std::string* empty :
       {&files.feedTimes, &files.feedDurations, &files.feedBreasts, &files.poopTimes}) {
    EXPECT_EQ(*empty, "");
  }
  // The archive holds the first pee, which is no newer than the oldest one in the list.
  const std::string line = ReadFile(archive());
  ASSERT_EQ(Lines(line).size(), 1u) << line;
  EXPECT_EQ(line.rfind("pee\t", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 3), "\t\t\n");

  const CliRun list = RunOnData({"history", "pee"});
  const CliRun all = RunOnData({"history", "pee", "--all"});
  EXPECT_EQ(all.err, "");
  const std::vector<std::string> listed = Lines(list.out);
  const std::vector<std::string> everything = Lines(all.out);
  ASSERT_EQ(listed.size(), 2000u);
  ASSERT_EQ(everything.size(), 2001u);
  for (std::size_t i = 0; i + 1 < listed.size(); ++i) ASSERT_EQ(everything[i], listed[i]) << i;
  // At the joint the list's oldest pee is measured back to the archived one.
  EXPECT_EQ(everything[1999].rfind(listed[1999], 0), 0u);
  EXPECT_NE(everything[1999].find("; time past from the last pee is: 0h 0"), std::string::npos)
      << everything[1999];
  EXPECT_EQ(everything[2000].substr(everything[2000].size() - 2), "; ");
}

TEST_F(CliLongRecordTest, HistoryAllReadsTheArchiveAndSaysHowManyLinesItSkipped) {
  // 9 Mar 2004 08:30 UTC and back, a minute apart; the archive holds two older pees, a feed, a
  // pee of the same second as the list's oldest and three damaged lines, the last one torn.
  const std::int32_t newest = 1078821000;
  const std::int32_t oldest = newest - 60 * 1999;
  WriteData(DataFiles{"", "", "", FullList(newest), ""});
  WriteFile(archive(), "pee\t" + std::to_string(oldest - 7200) + "\t\t\n" + "garbage\n" +
                           "feed\t5\t60\tleft\n" + "pee\t" + std::to_string(oldest - 3600) +
                           "\t\t\n" + "pee\t99999999999\t\t\n" + "pee\t" + std::to_string(oldest) +
                           "\t\t\n" + "poop\t7");
  const CliRun run = RunOnData({"history", "pee", "--all"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tovikka-cli: skipped 3 damaged lines of the archive " + archive().string() + "\n");
  // The twin of the list's oldest pee is shown as a pee of the same second.
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2003u);
  EXPECT_EQ(lines[1999], "Pee at 23:11 Mar 7, 2004; time past from the last pee is: 0h 00m");
  EXPECT_EQ(lines[2000], "Pee at 23:11 Mar 7, 2004; time past from the last pee is: 1h 00m");
  EXPECT_EQ(lines[2001], "Pee at 22:11 Mar 7, 2004; time past from the last pee is: 1h 00m");
  EXPECT_EQ(lines[2002], "Pee at 21:11 Mar 7, 2004; ");
  // Without --all the archive is not read, so nothing is said about it.
  EXPECT_EQ(RunOnData({"history", "pee"}).err, "");

  // The next drop is archived although the archive's last pee has its value: two entries of
  // one second are both kept. It goes on a line of its own after the torn one.
  const std::string before = ReadFile(archive());
  ASSERT_EQ(RunOnData({"record", "pee"}).status, 0);
  const std::string once = before + "\npee\t" + std::to_string(oldest) + "\t\t\n";
  EXPECT_EQ(ReadFile(archive()), once);
  ASSERT_EQ(RunOnData({"record", "pee"}).status, 0);
  EXPECT_EQ(ReadFile(archive()), once + "pee\t" + std::to_string(oldest + 60) + "\t\t\n");
}

TEST_F(CliLongRecordTest, AHundredMegabyteArchiveOfGarbageIsReadInBoundedMemory) {
  // A good line, 100 MB of NUL bytes without a line end (a sparse file), then a good line.
  WriteFile(archive(), "pee\t5\t\t\n");
  fs::resize_file(archive(), 100'000'000);
  {
    std::ofstream out(archive(), std::ios::binary | std::ios::app);
    out << "\npee\t7\t\t\n";
  }
  const CliRun run = RunOnData({"history", "pee", "--all"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tovikka-cli: skipped 1 damaged line of the archive " + archive().string() + "\n");
  EXPECT_EQ(run.out,
            "Pee at 0:00 Jan 1, 1970; time past from the last pee is: 0h 00m\n"
            "Pee at 0:00 Jan 1, 1970; \n");
}

TEST_F(CliLongRecordTest, ClearDeletesTheArchiveToo) {
  WriteData(HandMadeFixture());
  WriteFile(archive(), "pee\t5\t\t\n");
  ASSERT_EQ(RunOnData({"clear", "--yes"}).status, 0);
  EXPECT_FALSE(fs::exists(archive()));
  EXPECT_EQ(RunOnData({"history", "pee", "--all"}).out, "");
}

TEST_F(CliLongRecordTest, ExportGoesToTheStandardOutputOrQuietlyIntoAFile) {
  WriteData(HandMadeFixture());
  const std::string peeLines = RunOnData({"history", "pee"}).out;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"export", "pee", "-"}, peeLines},
      {{"export", "--format", "text", "pee", "-"}, peeLines},
      {{"export", "pee", "-", "--all"}, peeLines},
  };
  for (const Case& c : cases) {
    const CliRun run = RunOnData(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
  // The data folder named after the command.
  const CliRun after = RunCli({"export", "pee", "-", "--data-dir", data().string()});
  EXPECT_EQ(after.out, peeLines);
  EXPECT_FALSE(fs::exists(docs() / "ZuRorezovOzav.txt"));
  EXPECT_FALSE(fs::exists(data() / "-"));
  EXPECT_FALSE(fs::exists(root_ / "-"));

  // CSV into a named file prints nothing; into the export file it confirms.
  const fs::path named = root_ / "pees.csv";
  CliRun run = RunOnData({"export", "pee", named.string(), "--format", "csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(named),
            "kind,time,seconds,duration_minutes,breast\n"
            "pee,2004-03-09T08:30:00+00:00,1078821000,,\n"
            "pee,2004-03-09T07:15:00+00:00,1078816500,,\n");
  run = RunOnData({"export", "pee", "--format", "csv"});
  EXPECT_EQ(run.out, kSavedMessage);
  EXPECT_EQ(ReadFile(docs() / "ZuRorezovOzav.txt"), ReadFile(named));
}

TEST_F(CliLongRecordTest, EveryJsonOutputParses) {
  WriteData(HandMadeFixture());
  WriteFile(archive(), "feed\t-2147483648\t0\t-1\nfeed\t2147483647\t120\t5\n");
  const std::vector<std::vector<std::string>> commands = {
      {"status", "--json"},
      {"history", "feed", "--json"},
      {"history", "poop", "--json"},
      {"history", "feed", "--all", "--json"},
      {"series", "pee", "90", "--json"},
      {"summary", "feed", "--json"},
      {"report", "--json"},
      {"export", "all", "-", "--format", "json", "--all"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const CliRun run = RunOnData(args, "Europe/Berlin");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(json::accept(run.out)) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
  }
  const json status = json::parse(RunOnData({"status", "--json"}).out);
  EXPECT_EQ(status, json::parse(R"({"feed": {"interval": "3:05", "count": "3",
                                              "last": "2004-03-09T14:07:00+00:00"},
                                     "pee": {"interval": "1:15", "count": "2",
                                             "last": "2004-03-09T08:30:00+00:00"},
                                     "poop": {"interval": "1193046:28", "count": "1",
                                              "last": "2003-12-01T00:04:00+00:00"}})"));
  const json feeds = json::parse(RunOnData({"history", "feed", "--all", "--json"}).out);
  ASSERT_EQ(feeds.size(), 5u);
  EXPECT_EQ(feeds[0], json::parse(R"({"kind": "feed", "time": "2004-03-09T14:07:00+00:00",
      "seconds": 1078841220, "duration_minutes": 25, "breast": "left",
      "text": "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start of last feed is: 3h 05m"})"));
  EXPECT_TRUE(feeds[1]["duration_minutes"].is_null());
  EXPECT_TRUE(feeds[1]["breast"].is_null());
  EXPECT_EQ(feeds[3]["seconds"], 2147483647);
  EXPECT_EQ(feeds[3]["breast"], "5");
  EXPECT_EQ(feeds[4]["seconds"], -2147483648);
  EXPECT_EQ(feeds[4]["time"], "1901-12-13T20:45:52+00:00");
  EXPECT_EQ(json::parse(RunOnData({"series", "feed", "90", "--json"}).out), json::array());
  const json summary = json::parse(RunOnData({"summary", "pee", "--json"}).out);
  ASSERT_EQ(summary.size(), 31u);
  EXPECT_EQ(summary[30], json::parse(R"({"days_ago": 30, "mean_minutes": 0, "count": 0})"));
}

// A zone whose daylight saving time began three days ago at 02:00 (local dates now run two hours
// ahead of UTC), made up for the run, so that the last seven days hold a 23-hour day whatever
// the date.
std::string ZoneWithAChangeThreeDaysAgo() {
  const std::time_t threeDaysAgo = std::time(nullptr) + 7200 - 3 * 86400;
  std::tm day{};
  gmtime_r(&threeDaysAgo, &day);
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Jn counts 1 to 365 and never counts 29 February.
  const int n = kDaysBefore[day.tm_mon] + std::min(day.tm_mday, day.tm_mon == 1 ? 28 : 31);
  const int end = (n + 180 - 1) % 365 + 1;
  return "XST-1XDT,J" + std::to_string(n) + "/2,J" + std::to_string(end) + "/2";
}

TEST_F(CliLongRecordTest, ReportRowsOfAWeekWithAChangeOfDaylightSavingTime) {
  const std::string zone = ZoneWithAChangeThreeDaysAgo();
  const char* tz = zone.c_str();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::int32_t before = LocalToday(tz, 0, 0, 0, 0);
    auto at = [&](int days, int h, int m, int s) { return LocalToday(tz, days, h, m, s); };
    ASSERT_EQ(at(-2, 0, 0, 0) - at(-3, 0, 0, 0), 23 * 3600) << zone;
    // Feeds, newest first: four on the day of the change, around it; one each two and four days
    // before it, and one that is eight days old.
    WriteData(DataFiles{
        Le32({7, at(-3, 23, 30, 0), at(-3, 3, 30, 0), at(-3, 1, 30, 0), at(-3, 0, 30, 0),
              at(-4, 23, 0, 0), at(-5, 12, 0, 0), at(-7, 23, 0, 0)}),
        Le32({600, 1200, 0, 900, 59, 1800, 300}),
        Le32({0, 1, 0, 2, 0, 2, 1}),
        Le32({2, at(-3, 23, 59, 59), at(-3, 0, 0, 0)}),
        Le32({1, at(-4, 12, 0, 0)}),
    });
    const CliRun run = RunOnData({"report", "--days", "7", "--json"}, tz);
    if (LocalToday(tz, 0, 0, 0, 0) != before) continue;  // midnight came between
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = json::parse(run.out);
    auto date = [&](int days) {
      ScopedTimeZone z(tz);
      const std::time_t t = at(days, 12, 0, 0);
      std::tm local{};
      localtime_r(&t, &local);
      char text[16];
      std::strftime(text, sizeof text, "%Y-%m-%d", &local);
      return std::string(text);
    };
    auto row = [&](int days, const char* counts) {
      json r = json::parse(counts);
      json out = {{"date", date(days)}};
      out.update(r);
      return out;
    };
    const char* kNone =
        R"({"feeds": 0, "feeding_minutes": 0, "left": 0, "right": 0, "both": 0,
            "longest_gap_minutes": null, "pees": 0, "poops": 0})";
    const json expected = {
        {"from", date(-6)},
        {"to", date(0)},
        {"days",
         {row(0, kNone), row(-1, kNone), row(-2, kNone),
          row(-3, R"({"feeds": 4, "feeding_minutes": 45, "left": 1, "right": 1, "both": 1,
                      "longest_gap_minutes": 1200, "pees": 2, "poops": 0})"),
          row(-4, R"({"feeds": 1, "feeding_minutes": 0, "left": 0, "right": 0, "both": 1,
                      "longest_gap_minutes": 2100, "pees": 0, "poops": 1})"),
          row(-5, R"({"feeds": 1, "feeding_minutes": 30, "left": 1, "right": 0, "both": 0,
                      "longest_gap_minutes": 2220, "pees": 0, "poops": 0})"),
          row(-6, kNone)}},
        {"totals", json::parse(R"({"feeds": 6, "feeding_minutes": 75, "left": 2, "right": 1,
                                   "both": 2, "longest_gap_minutes": 2220, "pees": 2,
                                   "poops": 1})")},
        {"means", json::parse(R"({"feeds": 0.9, "feeding_minutes": 10.7, "left": 0.3,
                                  "right": 0.1, "both": 0.3, "longest_gap_minutes": 1840.0,
                                  "pees": 0.3, "poops": 0.1})")},
    };
    EXPECT_EQ(report, expected) << report.dump(2);
    // The table says the same, one header row and nine more.
    const std::vector<std::string> table = Lines(RunOnData({"report"}, tz).out);
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[0], "Date        Feeds  Minutes  Left  Right  Both  Longest gap  Pees  Poops");
    EXPECT_EQ(table[4], date(-3) + "      4       45     1      1     1        20:00     2      0");
    return;
  }
  FAIL() << "midnight came between the fixture and the run twice";
}

TEST_F(CliLongRecordTest, ReportUsageErrors) {
  const CliRun run = RunOnData({"report", "--days", "0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tovikka-cli: report: --days must be from 1 to 90, not '0'\n");
  EXPECT_TRUE(IsEmptyFolder(data()));
}

}  // namespace
}  // namespace tovikka
