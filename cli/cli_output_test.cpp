// Runs the built tovikka-cli on temporary folders and checks its stdout, stderr, exit status and
// the data files it leaves, byte for byte (the fixture is in cli/cli_test_fixture.h).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_test_fixture.h"
#include "log/event_line.h"
#include "log/sync_ignore.h"

namespace tovikka {
namespace {

TEST_F(CliOutputTest, HelpPrintsTheUsageAndTouchesNoFile) {
  // The second round names a folder that does not exist: help is answered before the data folder
  // is opened.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--data-dir", "/nonexistent/x", "--help"}}) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 matches at the start alone, so this is a prefix test.
    EXPECT_EQ(run.out.rfind("Usage: tovikka-cli [--data-dir DIR] COMMAND", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("clear --yes"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_TRUE(IsEmptyFolder(home()));
  EXPECT_FALSE(fs::exists(xdgData()));
}

TEST_F(CliOutputTest, UsageErrorsExitTwoWithOneLineAndCreateNoFile) {
  struct Case {
    std::vector<std::string> args;
    bool onData;  // with --data-dir of the test's (empty) data folder
    const char* err;
  };
  // These are all errors of the command line itself, found before the store is loaded. Loading
  // would create the data files, so an empty data folder afterwards proves the order. INDEX ends
  // at 1999 because a list holds 2000 entries.
  const Case cases[] = {
      {{}, false, "tovikka-cli: no command given (see --help)\n"},
      {{"--data-dir"}, false, "tovikka-cli: --data-dir needs a folder\n"},
      {{"frobnicate"}, false, "tovikka-cli: unknown command 'frobnicate' (see --help)\n"},
      {{"record", "pees"}, false, "tovikka-cli: record: unknown KIND 'pees' (feed, pee or poop)\n"},
      {{"history"}, true, "tovikka-cli: history: missing KIND (feed, pee or poop)\n"},
      {{"series", "pee", "91"}, true, "tovikka-cli: series: DAYS must be from 1 to 90, not '91'\n"},
      {{"series", "pee", "0"}, true, "tovikka-cli: series: DAYS must be from 1 to 90, not '0'\n"},
      {{"delete", "pee", "1x"},
       true,
       "tovikka-cli: delete: INDEX must be a decimal integer from 0 to 1999, not '1x'\n"},
      {{"delete", "pee", "-1"},
       true,
       "tovikka-cli: delete: INDEX must be a decimal integer from 0 to 1999, not '-1'\n"},
      {{"clear"}, true, "tovikka-cli: clear: erasing all data needs --yes (clear --yes)\n"},
      {{"status", "extra"}, true, "tovikka-cli: status: unexpected argument 'extra'\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets show where each argument starts and ends in a failure message.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const CliRun run = c.onData ? RunOnData(c.args) : RunCli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(IsOneLine(run.err));
    EXPECT_TRUE(IsEmptyFolder(data()));
    EXPECT_TRUE(IsEmptyFolder(home()));
    EXPECT_FALSE(fs::exists(xdgData()));
  }
}

// Each record is a process of its own, so the second and third must load what the earlier ones
// saved. Less than a minute lies between the pees, which the status shows as 0:00.
TEST_F(CliOutputTest, ThreePeesWithinAMinuteGiveIntervalZeroAndCountThree) {
  // The clock is read before and after the runs, as the exact second each process sees is unknown.
  const std::int32_t before = Now();
  for (int i = 0; i < 3; ++i) {
    const CliRun run = RunOnData({"record", "pee"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  const std::int32_t after = Now();

  const CliRun status = RunOnData({"status"});
  EXPECT_EQ(status.status, 0) << status.err;
  // Two lines for each kind, interval then count, in the order feed, pee, poop.
  EXPECT_EQ(status.out, "0:00\n0\n0:00\n3\n0:00\n0\n");
  EXPECT_EQ(status.err, "");

  const DataFiles files = ReadData();
  // A times file is a 4-byte count followed by 4 bytes for each entry: 4 + 3 * 4 = 16.
  ASSERT_EQ(files.peeTimes.size(), 16u);
  // The length is given because the text holds NUL bytes, at which a plain C string would end.
  EXPECT_EQ(files.peeTimes.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
  std::int32_t times[3];
  for (int i = 0; i < 3; ++i) {
    // Skips the count, then reads the i-th time with its lowest byte first. The top byte is
    // widened to unsigned before the shift, since shifting it as an int could reach the sign bit.
    const auto* p = reinterpret_cast<const unsigned char*>(files.peeTimes.data()) + 4 + 4 * i;
    times[i] = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                         static_cast<std::uint32_t>(p[3]) << 24);
  }
  EXPECT_GE(times[0], times[1]);  // newest first
  EXPECT_GE(times[1], times[2]);
  EXPECT_GE(times[2], before);
  EXPECT_LE(times[0], after);
  // Loading created the other four files; nothing was written into them.
  EXPECT_EQ(files.feedTimes, "");
  EXPECT_EQ(files.feedDurations, "");
  EXPECT_EQ(files.feedBreasts, "");
  EXPECT_EQ(files.poopTimes, "");
  // The pee file is missing from this list because its size was checked above.
  for (const char* name : {"DFeed.rvk", "TFeed.rvk", "BFeed.rvk", "DPoop.rvk"}) {
    EXPECT_TRUE(fs::is_regular_file(data() / name)) << name;
  }
}

// Unlike a folder named with --data-dir, the default one is created when missing. The 8 bytes are
// the count and one time.
TEST_F(CliOutputTest, WithoutDataDirTheDefaultFolderIsCreated) {
  const CliRun run = RunCli({"record", "poop"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(xdgData() / "tovikka" / "DPoop.rvk").size(), 8u);
  EXPECT_TRUE(fs::is_regular_file(xdgData() / "tovikka" / "DFeed.rvk"));
}

TEST_F(CliOutputTest, HistoryPrintsTheSentencesNewestFirstInTheLocalZone) {
  WriteData(HandMadeFixture());
  struct Case {
    const char* kind;
    const char* tz;
    const char* out;
  };
  // Spans are measured between neighbouring entries: 14:07 back to 11:02 is 3h 05m, and 11:02 back
  // to 23:59 the evening before is 11h 03m. The middle feed has no end, so its breast and minutes
  // are left out, while the oldest lasted 59 s and shows 0 min. Auckland is 13 hours ahead in
  // these months, which moves the dates but not the spans. The poops are out of order by one
  // second, and -1 read as unsigned is 4294967295 s, or 1193046h 28m.
  const Case cases[] = {
      {"feed", kUtc,
       "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start of last "
       "feed is: 3h 05m\n"
       "Feed at 11:02 Mar 9, 2004 time past from the start of last feed is: 11h 03m\n"
       "Feed at 23:59 Mar 8, 2004 from both breasts for 0 min; \n"},
      {"feed", kAuckland,
       "Feed at 3:07 Mar 10, 2004 from left breast for 25 min; time past from the start of last "
       "feed is: 3h 05m\n"
       "Feed at 0:02 Mar 10, 2004 time past from the start of last feed is: 11h 03m\n"
       "Feed at 12:59 Mar 9, 2004 from both breasts for 0 min; \n"},
      {"pee", kUtc,
       "Pee at 8:30 Mar 9, 2004; time past from the last pee is: 1h 15m\n"
       "Pee at 7:15 Mar 9, 2004; \n"},
      {"pee", kAuckland,
       "Pee at 21:30 Mar 9, 2004; time past from the last pee is: 1h 15m\n"
       "Pee at 20:15 Mar 9, 2004; \n"},
      {"poop", kUtc,
       "Poop at 0:04 Dec 1, 2003; time past from the last poop is: 1193046h 28m\n"
       "Poop at 0:04 Dec 1, 2003; \n"},
      {"poop", kAuckland,
       "Poop at 13:04 Dec 1, 2003; time past from the last poop is: 1193046h 28m\n"
       "Poop at 13:04 Dec 1, 2003; \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " in " + c.tz);
    const CliRun run = RunOnData({"history", c.kind}, c.tz);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
  // Reading changed no byte, not even the stale tail of the pee file.
  const DataFiles files = ReadData();
  // The fixture is built afresh as the reference for the bytes on disk.
  const DataFiles fixture = HandMadeFixture();
  EXPECT_EQ(files.feedTimes, fixture.feedTimes);
  EXPECT_EQ(files.peeTimes, fixture.peeTimes);
}

// The entries are from 2004, yet the counts are not zero: they are taken back from the newest
// entry and not from the clock. The intervals are 14:07 - 11:02 = 3:05 for feeds and 8:30 - 7:15 =
// 1:15 for pees.
TEST_F(CliOutputTest, StatusMeasuresFromTheNewestEntries) {
  WriteData(HandMadeFixture());
  const CliRun run = RunOnData({"status"}, kAuckland);
  EXPECT_EQ(run.status, 0) << run.err;
  // The poop clock was set back by one second: the span reads as an unsigned number and the
  // count stops at the entry that is newer than the newest.
  EXPECT_EQ(run.out, "3:05\n3\n1:15\n2\n1193046:28\n1\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliOutputTest, SeriesListsTheIntervalsOfTheWindow) {
  // The command reads the clock a little later than this. The ages leave room for that: 72 h and
  // 24 h 30 min keep the same whole number of hours for at least another half hour.
  const std::int32_t now = Now();
  // Pees 10 minutes, 2 h 10 min and 3 h 40 min ago, then two 72 hours ago, 59 s apart.
  const std::int32_t p0 = now - 600, p1 = p0 - 7200, p2 = p1 - 5400, p3 = now - 3 * 86400;
  // Poops: the newest 24 h 30 min old, whose truncated age of 24 hours still fits one day.
  const std::int32_t q0 = now - (24 * 3600 + 1800), q1 = q0 - 61 * 60;
  // Feeds: the newest is dated an hour ahead (the clock was set back since).
  WriteData(DataFiles{Le32({2, now + 3600, now - 60}), Le32({0, 0}), Le32({0, 0}),
                      Le32({5, p0, p1, p2, p3, p3 - 59}), Le32({2, q0, q1})});
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // An interval belongs to the window when its newer entry does. The 4100 minutes start at the pee
  // of 3 h 40 min ago, (259200 - 13200) / 60, so they appear even for one day. The last interval,
  // 59 s, is 0 minutes and belongs to the pee 72 hours old, so it needs a window of 3 days. A
  // newest feed dated ahead of the clock gives no lines at all, although the older one is a minute
  // old.
  const Case cases[] = {
      {{"series", "pee", "1"}, "120\n90\n4100\n"},
      {{"series", "pee", "2"}, "120\n90\n4100\n"},
      {{"series", "pee", "3"}, "120\n90\n4100\n0\n"},
      {{"series", "pee", "90"}, "120\n90\n4100\n0\n"},
      {{"series", "poop", "1"}, "61\n"},
      {{"series", "feed", "90"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const CliRun run = RunOnData(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CliOutputTest, SummaryCreditsEachIntervalToTheLocalDayOfItsNewerEntry) {
  // Neither zone has daylight saving time, so a day is 24 hours here and the expected minutes hold
  // on any date.
  for (const char* tz : {kUtc, kIndia}) {
    SCOPED_TRACE(tz);
    // Built in the zone of the run; a run that straddles midnight is repeated.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Kept to notice a change of date during the run. Some of today's pees may lie ahead of the
      // clock, depending on the hour; the expected rows are the same.
      const std::int32_t midnight = LocalToday(tz, 0, 0, 0, 0);
      // Pees: 10:30:59, 08:00:00 and 00:00:00 today, 23:59:59, 22:29:59 and 20:58:59 yesterday.
      const std::vector<std::int32_t> pees = {
          6,
          LocalToday(tz, 0, 10, 30, 59),
          LocalToday(tz, 0, 8, 0, 0),
          midnight,
          LocalToday(tz, -1, 23, 59, 59),
          LocalToday(tz, -1, 22, 29, 59),
          LocalToday(tz, -1, 20, 58, 59),
      };
      // Poops: 12:00 and 11:00 thirty days ago, 12:00 and 10:00 thirty-one days ago.
      const std::vector<std::int32_t> poops = {
          4,
          LocalToday(tz, -30, 12, 0, 0),
          LocalToday(tz, -30, 11, 0, 0),
          LocalToday(tz, -31, 12, 0, 0),
          LocalToday(tz, -31, 10, 0, 0),
      };
      WriteData(DataFiles{"", "", "", Le32(pees), Le32(poops)});
      const CliRun pee = RunOnData({"summary", "pee"}, tz);
      const CliRun poop = RunOnData({"summary", "poop"}, tz);
      // If the date changed, the fixture's "today" is no longer the command's, so the first
      // attempt is dropped. The second is checked in any case.
      if (LocalToday(tz, 0, 0, 0, 0) != midnight && attempt == 0) continue;

      // Today in whole minutes: 150 + 480 + 0 = 630, over 3 intervals is 210. The last of them,
      // from midnight back to 23:59:59, counts for today because its newer pee does. Yesterday: 90
      // + 91 = 181, over 2 is 90 with the half dropped. The oldest pee has nothing to be measured
      // back to.
      std::string peeWanted = "0\t210\t3\n1\t90\t2\n";
      // Days without an interval are still listed, with zeros, up to day 30.
      for (int d = 2; d <= 30; ++d) peeWanted += std::to_string(d) + "\t0\t0\n";
      std::string poopWanted;
      for (int d = 0; d < 30; ++d) poopWanted += std::to_string(d) + "\t0\t0\n";
      // 60 minutes from 12:00 to 11:00 and 1380 back to 12:00 of the day before make 1440, over 2
      // is 720. The interval within day 31 is outside the table.
      poopWanted += "30\t720\t2\n";
      EXPECT_EQ(pee.status, 0) << pee.err;
      EXPECT_EQ(pee.out, peeWanted);
      EXPECT_EQ(poop.status, 0) << poop.err;
      EXPECT_EQ(poop.out, poopWanted);
      EXPECT_EQ(pee.err + poop.err, "");
      break;
    }
  }
}

TEST_F(CliOutputTest, DeleteRemovesTheEntryAtItsIndexWithItsFeedValues) {
  WriteData(HandMadeFixture());
  // Index 1 is the second newest feed, so the older one must move up in all three feed files
  // together.
  CliRun run = RunOnData({"delete", "feed", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  run = RunOnData({"delete", "pee", "0"});
  EXPECT_EQ(run.status, 0) << run.err;

  // Files are rewritten in place and never shortened: the old last values stay behind.
  const DataFiles files = ReadData();
  // The count says 2, and the third time is the old last value left behind. The same shift shows
  // in the durations and breasts, which have no count of their own.
  EXPECT_EQ(files.feedTimes, Le32({2, 1078841220, 1078790340, 1078790340}));
  EXPECT_EQ(files.feedDurations, Le32({1530, 59, 59}));
  EXPECT_EQ(files.feedBreasts, Le32({kLeft, 0, 0}));
  // The value after the shifted entry was already stale in the fixture and is kept as well.
  EXPECT_EQ(files.peeTimes, Le32({1, 1078816500, 1078816500, 999999}));
  EXPECT_EQ(files.poopTimes, HandMadeFixture().poopTimes);

  // A new process reads the files back: the stale tail is not listed, and the newest feed is now
  // measured to the one before the deleted feed, 14:07 back to 23:59, or 14h 08m.
  run = RunOnData({"history", "feed"});
  EXPECT_EQ(run.out,
            "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from the start of "
            "last feed is: 14h 08m\n"
            "Feed at 23:59 Mar 8, 2004 from both breasts for 0 min; \n");
}

TEST_F(CliOutputTest, DeleteOutsideTheListIsAUsageErrorAndChangesNothing) {
  WriteData(HandMadeFixture());
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  // Both indexes pass the parser, which accepts up to 1999, and are refused once the list is
  // loaded. Index 2 is the first one past two pees. The status is 2 as for other usage errors.
  const Case cases[] = {
      {{"delete", "pee", "2"}, "tovikka-cli: delete: INDEX 2 is outside the pee list (0 to 1)\n"},
      {{"delete", "feed", "1999"},
       "tovikka-cli: delete: INDEX 1999 is outside the feed list (0 to 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const CliRun run = RunOnData(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // The refused deletes must not have shifted or rewritten anything.
  const DataFiles files = ReadData();
  const DataFiles fixture = HandMadeFixture();
  EXPECT_EQ(files.feedTimes, fixture.feedTimes);
  EXPECT_EQ(files.feedDurations, fixture.feedDurations);
  EXPECT_EQ(files.feedBreasts, fixture.feedBreasts);
  EXPECT_EQ(files.peeTimes, fixture.peeTimes);

  // In an empty folder the list is empty.
  fs::remove_all(data());
  fs::create_directories(data());
  // An empty list has no range to name, so the message differs. Loading has created the file, but
  // nothing is written into it.
  const CliRun run = RunOnData({"delete", "poop", "0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tovikka-cli: delete: INDEX 0 is outside the poop list (it is empty)\n");
  EXPECT_EQ(ReadFile(data() / "DPoop.rvk"), "");
}

TEST_F(CliOutputTest, EndFeedStoresTheDurationAndTheBreast) {
  struct Case {
    std::vector<std::string> args;
    std::int32_t breast;
  };
  // The stored codes are 0 for both, 1 for right and 2 for left. Without an argument the feed
  // counts as both.
  const Case cases[] = {
      {{"end-feed"}, 0},
      {{"end-feed", "both"}, 0},
      {{"end-feed", "right"}, 1},
      {{"end-feed", "left"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(default)");
    const std::int32_t before = Now();
    // The feed began 20 minutes ago, so the expected duration is 1200 s plus the time the run
    // takes.
    const std::int32_t start = before - 1200;
    // The older feed must keep its own values.
    WriteData(DataFiles{Le32({2, start, start - 7200}), Le32({0, 300}), Le32({0, 1}), "", ""});
    const CliRun run = RunOnData(c.args);
    const std::int32_t after = Now();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");

    const DataFiles files = ReadData();
    EXPECT_EQ(files.feedTimes, Le32({2, start, start - 7200}));
    EXPECT_EQ(files.feedBreasts, Le32({c.breast, 1}));
    // Two values of 4 bytes: the durations file has no count in front, unlike the times file.
    ASSERT_EQ(files.feedDurations.size(), 8u);
    const std::string tail = files.feedDurations.substr(4);
    EXPECT_EQ(tail, Le32({300}));
    bool durationFound = false;
    // The process read the clock at some second from before to after, so each of these is tried: a
    // run that crosses one second may store 1200 or 1201.
    for (std::int32_t now = before; now <= after; ++now) {
      durationFound |= files.feedDurations.substr(0, 4) == Le32({now - start});
    }
    EXPECT_TRUE(durationFound) << "the duration is not the time since the start";
  }
}

// With nothing to end, the command still succeeds. It saves the empty list, which writes a count
// of 0 into the times file and leaves the two files without a count empty.
TEST_F(CliOutputTest, EndFeedWithNoFeedStoredChangesNothingVisible) {
  const CliRun run = RunOnData({"end-feed", "left"});
  EXPECT_EQ(run.status, 0) << run.err;
  const DataFiles files = ReadData();
  EXPECT_EQ(files.feedTimes, Le32({0}));
  EXPECT_EQ(files.feedDurations, "");
  EXPECT_EQ(files.feedBreasts, "");
  EXPECT_EQ(RunOnData({"history", "feed"}).out, "");
}

TEST_F(CliOutputTest, ClearWithYesLeavesEmptyFiles) {
  WriteData(HandMadeFixture());
  const CliRun run = RunOnData({"clear", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  // Clearing shortens the files, unlike a delete: no old value stays behind the zero counts, and
  // the durations and breasts become empty.
  const DataFiles files = ReadData();
  EXPECT_EQ(files.feedTimes, Le32({0}));
  EXPECT_EQ(files.feedDurations, "");
  EXPECT_EQ(files.feedBreasts, "");
  EXPECT_EQ(files.peeTimes, Le32({0}));
  EXPECT_EQ(files.poopTimes, Le32({0}));
  EXPECT_EQ(RunOnData({"status"}).out, "0:00\n0\n0:00\n0\n0:00\n0\n");
}

TEST_F(CliOutputTest, ExportWritesTheHistoryIntoTheFileAndConfirmsOnlyTheExportFile) {
  WriteData(HandMadeFixture());
  const std::string peeLines = RunOnData({"history", "pee"}).out;
  const std::string feedLines = RunOnData({"history", "feed"}).out;
  // With an empty history the comparisons below would hold even if the export wrote nothing.
  ASSERT_FALSE(peeLines.empty());

  CliRun run = RunOnData({"export", "pee"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kSavedMessage);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(docs() / "ZuRorezovOzav.txt"), peeLines);

  // A named file; a second export replaces its content.
  const fs::path named = root_ / "named export.txt";
  // The old content is longer than the feed lines, so any of it left behind the new text would
  // show. The pee export further down is shorter than the feed one and checks the same again.
  WriteFile(named, std::string(500, 'x'));
  run = RunOnData({"export", "feed", named.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // The confirmation names the export file; a named file gets none.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(named), feedLines);
  run = RunOnData({"export", "pee", named.string()});
  EXPECT_EQ(ReadFile(named), peeLines);
  // The default export file was left alone.
  EXPECT_EQ(ReadFile(docs() / "ZuRorezovOzav.txt"), peeLines);
}

TEST_F(CliOutputTest, ExportThatCannotOpenItsFileFailsWithTheReason) {
  WriteData(HandMadeFixture());
  // The folder is missing, not just the file. The export must give the path and the system's
  // reason, and must not create the folder.
  const fs::path missing = root_ / "no such folder" / "out.txt";
  CliRun run = RunOnData({"export", "pee", missing.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  EXPECT_NE(run.err.find(missing.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(missing.parent_path()));

  // A documents folder that was named but does not exist is not created.
  fs::remove_all(docs());
  run = RunOnData({"export", "pee"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find((docs() / "ZuRorezovOzav.txt").string()), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(docs()));
}

TEST_F(CliOutputTest, FailedFileOperationsExitOneWithTheMessage) {
  // A data folder that was named but does not exist: the first file opened names it.
  const fs::path missing = root_ / "typo";
  CliRun run = RunCli({"--data-dir", missing.string(), "record", "pee"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Could not open " + (missing / "DFeed.rvk").string() +
                         ": No such file or directory.\n");
  EXPECT_FALSE(fs::exists(missing));

  // A folder where a data file should be: loading stops at that file and nothing is recorded.
  fs::create_directories(data() / "DPees.rvk");
  run = RunOnData({"record", "pee"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Could not open " + (data() / "DPees.rvk").string() + ": Is a directory.\n");
  EXPECT_FALSE(fs::exists(data() / "DPoop.rvk"));
}

TEST_F(CliOutputTest, OutputThatCannotBeWrittenIsNoSuccess) {
  // On Linux /dev/full opens normally and fails each write as if the disk were full. Output this
  // short may sit in a buffer until it is flushed, so the error has to be noticed at the end as
  // well.
  const CliRun run = RunCli({"--data-dir", data().string(), "status"}, kUtc, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tovikka-cli: could not write the output\n");
}

// One line per event log: this computer's after its first change, another computer's as the
// sync brought it into events/, with a conflict copy's lines that its log lacks.
TEST_F(CliOutputTest, DevicesListsEachComputersLog) {
  // Before the first change there is no event log, so the list is empty.
  ASSERT_EQ(RunOnData({"devices"}).out, "");
  ASSERT_EQ(RunOnData({"record", "pee"}).status, 0);
  // The zeroed buffer and the size less one keep the name terminated even if it is cut short.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  // Device 0xb0 as 16 hexadecimal digits, the name its log file goes by.
  const std::string other = "00000000000000b0";
  // Two events of bo-laptop at 2026-12-25 10:00:00 and 10:01:00 UTC, the second only in the
  // conflict copy.
  const auto line = [&](int seq, std::int64_t h, int seconds) {
    Event event;
    event.device = 0xb0;
    event.seq = static_cast<std::uint64_t>(seq);
    event.h = h;
    event.kind = EventKind::kPee;
    event.seconds = seconds;
    return EncodeEventLine(event);
  };
  const std::string header = EncodeLogHeader(0xb0, "bo-laptop");
  fs::create_directories(data() / "events");
  // The log holds event 1, and the conflict copy holds events 1 and 2. The three lines must count
  // as two events, with the second giving the newest time.
  WriteFile(data() / "events" / (other + ".tsv"), header + line(1, 1798192800000, 1798192800));
  WriteFile(data() / "events" / (other + ".sync-conflict-20261225-100100-ABCDEFG.tsv"),
            header + line(1, 1798192800000, 1798192800) + line(2, 1798192860000, 1798192860));
  // A file still being transferred. Its event is later than the others, so reading it would change
  // both the count and the newest time expected below.
  WriteFile(data() / "events" / (".syncthing." + other + ".tsv.tmp"),
            header + line(7, 1898192860000, 1798192860));

  const CliRun plain = RunOnData({"devices"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  const std::size_t split = plain.out.find('\n');
  ASSERT_NE(split, std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.substr(0, split + 1), other + "\tbo-laptop\t2\t2026-12-25T10:01:00+00:00\n");
  const std::string own = plain.out.substr(split + 1);
  // This computer's id differs from run to run, so its 16 characters are skipped. The length is
  // the host name plus 4 for the three tabs and the digit 1.
  EXPECT_EQ(own.substr(16, std::string(host).size() + 4), "\t" + std::string(host) + "\t1\t")
      << own;
  // The mark takes 15 characters with its tab and line feed. The other computer's line, compared
  // whole above, ends without it.
  EXPECT_EQ(own.substr(own.size() - 15), "\tthis computer\n") << own;

  // The same two logs in the same order, with the counts as numbers and the mark as true or false.
  const CliRun json = RunOnData({"devices", "--json"});
  EXPECT_EQ(json.status, 0);
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  ASSERT_EQ(doc.size(), 2u);
  EXPECT_EQ(doc[0]["device"], other);
  EXPECT_EQ(doc[0]["host"], "bo-laptop");
  EXPECT_EQ(doc[0]["events"], 2);
  EXPECT_EQ(doc[0]["newest"], "2026-12-25T10:01:00+00:00");
  EXPECT_EQ(doc[0]["this_computer"], false);
  EXPECT_EQ(doc[1]["events"], 1);
  EXPECT_EQ(doc[1]["this_computer"], true);
}

// A data folder that Syncthing shares whole: the first change writes the block of .stignore
// and says once, on stderr, that only events/ should be shared.
TEST_F(CliOutputTest, AChangeInASyncedDataFolderSaysOnceToShareOnlyEvents) {
  // Syncthing keeps a .stfolder in the root of each folder it shares, which marks this data folder
  // as shared whole.
  fs::create_directories(data() / ".stfolder");
  const CliRun first = RunOnData({"record", "pee"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, std::string("tovikka-cli: ") + kShareOnlyEventsNotice + "\n");
  // There was no .stignore before, so the file is the block added to an empty text.
  EXPECT_EQ(ReadFile(data() / ".stignore"), WithIgnoreBlock(""));
  // The same command in the same folder, now with the block in place, prints no notice.
  const CliRun second = RunOnData({"record", "pee"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");
}

}  // namespace
}  // namespace tovikka
