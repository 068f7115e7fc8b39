// Two or three computers share their event logs through the simulated sync tool
// (testing/sync_simulator.h): named scenarios, one row each, then seeded random runs. After each,
// a final full sync must leave every computer with the same five files and archive, every
// acknowledged record there once unless a deletion or clear that had seen it removed it, no
// feed torn and no entry both archived and in a list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "testing/sync_simulator.h"

namespace tovikka {
namespace {

constexpr EventKind kFeed = EventKind::kFeed;
constexpr EventKind kPee = EventKind::kPee;
constexpr EventKind kPoop = EventKind::kPoop;

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each computer taps a feed, a pee and a poop, the clock moving on between taps.
void EveryoneTaps(SyncSimulator& sim) {
  for (int c = 0; c < sim.computers(); ++c) {
    for (EventKind kind : {kFeed, kPee, kPoop}) {
      sim.AdvanceClock(40);
      EXPECT_TRUE(sim.Tap(c, kind));
    }
  }
}

struct Scenario {
  const char* name;
  SimulatorOptions options;
  std::function<void(SyncSimulator&)> run;
  // Looks at the computers once all is synced; empty when the invariants say enough.
  std::function<void(SyncSimulator&)> after;
};

const Scenario kScenarios[] = {
    {"BothSidesTapBetweenSyncs",
     {},
     [](SyncSimulator& sim) {
       for (int round = 0; round < 8; ++round) {
         EveryoneTaps(sim);
         sim.AdvanceClock(300);
         EXPECT_TRUE(sim.EndFeed(0, kBreastRight));
         EXPECT_TRUE(sim.EndFeed(1, kBreastLeft));
         if (round % 2 == 1) {
           sim.Sync(0, 1);
           sim.Sync(1, 0);
         }
       }
     },
     {}},
    {"ClearAllOnOneSideWhileTheOtherTaps",
     {},
     [](SyncSimulator& sim) {
       EveryoneTaps(sim);
       sim.SyncEverything();
       EveryoneTaps(sim);
       sim.Sync(1, 0);
       // Computer 0 shows what arrived (Ctrl+N), so its clear covers all of it.
       sim.Reload(0);
       EXPECT_TRUE(sim.ClearAll(0));
       // Computer 1 goes on tapping before the clear reaches it: those taps survive.
       for (int i = 0; i < 4; ++i) {
         sim.AdvanceClock(60);
         EXPECT_TRUE(sim.Tap(1, kPee));
       }
       sim.Sync(0, 1);
       EXPECT_TRUE(sim.Tap(1, kPoop));
       EXPECT_TRUE(sim.Tap(0, kFeed));
     },
     [](SyncSimulator& sim) {
       for (int c = 0; c < 2; ++c) {
         EXPECT_EQ(sim.EntriesOf(c, kPee).size(), 4u) << "computer " << c;
         EXPECT_EQ(sim.EntriesOf(c, kPoop).size(), 1u) << "computer " << c;
         EXPECT_EQ(sim.EntriesOf(c, kFeed).size(), 1u) << "computer " << c;
       }
     }},
    {"ReplacementGap",
     {},
     [](SyncSimulator& sim) {
       EveryoneTaps(sim);
       sim.SyncEverything();
       // While computer 0's log is missing on computer 1, computer 1 taps and reads.
       EXPECT_TRUE(sim.Tap(0, kPee));
       sim.OnNextReplacementGap(1, [&sim] {
         sim.AdvanceClock(5);
         EXPECT_TRUE(sim.Tap(1, kFeed));
         sim.Read(1);
         sim.Reload(1);
       });
       sim.Sync(0, 1);
       // And while computer 1's own log is missing (computer 0 deleted and then got it back).
       EXPECT_TRUE(sim.Tap(1, kPoop));
       sim.OnNextReplacementGap(0, [&sim] { EXPECT_TRUE(sim.Tap(0, kPoop)); });
       sim.Sync(1, 0);
     },
     {}},
    {"CopiedDataFolder",
     {},
     [](SyncSimulator& sim) {
       EveryoneTaps(sim);
       sim.SyncEverything();
       const int copy = sim.CopyComputer(0);
       EXPECT_TRUE(sim.Tap(copy, kPee));
       EXPECT_TRUE(sim.Tap(0, kPee));
       EXPECT_NE(sim.DeviceOf(copy), 0u);
       EXPECT_NE(sim.DeviceOf(copy), sim.DeviceOf(0)) << "the copy reuses its source's device";
       EveryoneTaps(sim);
     },
     {}},
    {"ConflictCopyOfALog",
     {},
     [](SyncSimulator& sim) {
       EveryoneTaps(sim);
       sim.SyncEverything();
       EveryoneTaps(sim);
       // Copies of computer 0's log, a whole one and one cut inside a line, as two computers
       // with one device would leave them, on both computers.
       sim.PlantConflictCopyOfLog(0, 1, 0, 100000);
       sim.PlantConflictCopyOfLog(0, 0, 0, 150);
       EveryoneTaps(sim);
     },
     {}},
    {"FiveFilesJournalAndViewSyncedInByMistake",
     {1, 2, true, {}},
     [](SyncSimulator& sim) {
       for (int round = 0; round < 5; ++round) {
         EveryoneTaps(sim);
         // A journal of an earlier version on one side: the other must not roll back to it.
         if (round == 1) sim.WriteJournalFromBefore(0, kPee);
         EXPECT_TRUE(sim.EndFeed(round % 2, kBreastLeft));
         sim.Sync(round % 2, 1 - round % 2);
         EXPECT_TRUE(sim.Tap(1 - round % 2, kPee));
         sim.Sync(1 - round % 2, round % 2);
       }
       EXPECT_TRUE(sim.DeleteAt(0, kPee, 1));
     },
     {}},
    {"UserDeletesEventsOnOneComputer",
     {},
     [](SyncSimulator& sim) {
       EveryoneTaps(sim);
       sim.SyncEverything();
       sim.DeleteEventsFolder(1);
       // The sync tool takes the deletion to computer 0 too.
       sim.Sync(1, 0);
       EveryoneTaps(sim);
       sim.Sync(1, 0);
       sim.Sync(0, 1);
       EveryoneTaps(sim);
     },
     {}},
    {"TwoEndsOfOneFeedAndAnUndoOfOne",
     {},
     [](SyncSimulator& sim) {
       EXPECT_TRUE(sim.Tap(0, kFeed));
       sim.SyncEverything();
       sim.Reload(1);
       sim.AdvanceClock(600);
       EXPECT_TRUE(sim.EndFeed(0, kBreastRight));
       sim.AdvanceClock(60);
       EXPECT_TRUE(sim.EndFeed(1, kBreastLeft));
       EXPECT_TRUE(sim.Undo(1));
       sim.SyncEverything();
     },
     [](SyncSimulator& sim) {
       for (int c = 0; c < 2; ++c) {
         const std::vector<StoredEntry> feeds = sim.EntriesOf(c, kFeed);
         ASSERT_EQ(feeds.size(), 1u);
         EXPECT_EQ(feeds[0].duration, 600) << "computer " << c;
         EXPECT_EQ(feeds[0].breast, kBreastRight) << "computer " << c;
       }
     }},
    {"FullListFilledFromBothSidesAtOnce",
     {},
     [](SyncSimulator& sim) {
       std::vector<Timestamp> times;
       for (int i = 0; i < 1995; ++i) times.push_back(sim.now() - 60 * (i + 1));
       sim.WriteFolderFromBefore(0, kPee, times);
       sim.Refresh(0);
       sim.SyncEverything();
       sim.Reload(1);
       for (int i = 0; i < 8; ++i) {
         sim.AdvanceClock(30);
         EXPECT_TRUE(sim.Tap(0, kPee));
         EXPECT_TRUE(sim.Tap(1, kPee));
       }
       sim.SyncEverything();
       EXPECT_TRUE(sim.Tap(1, kPee));
     },
     [](SyncSimulator& sim) {
       for (int c = 0; c < 2; ++c) EXPECT_EQ(sim.EntriesOf(c, kPee).size(), 2000u);
     }},
    {"ClocksThirtyMinutesApart",
     {1, 2, false, {0, 1800}},
     [](SyncSimulator& sim) {
       for (int round = 0; round < 6; ++round) {
         EveryoneTaps(sim);
         EXPECT_TRUE(sim.EndFeed(1, kBreastBoth));
         sim.Sync(0, 1);
         EXPECT_TRUE(sim.Tap(1, kPee));
         EXPECT_TRUE(sim.Undo(1));
         sim.Sync(1, 0);
       }
     },
     {}},
    {"PartitionOfAnHourThenBothSync",
     {},
     [](SyncSimulator& sim) {
       EveryoneTaps(sim);
       sim.SyncEverything();
       sim.SetPartitioned(0, 1, true);
       for (int minute = 0; minute < 60; minute += 5) {
         sim.AdvanceClock(300);
         EXPECT_TRUE(sim.Tap(minute % 10 == 0 ? 0 : 1, minute % 15 == 0 ? kFeed : kPee));
         sim.Sync(0, 1);
         sim.Sync(1, 0);
       }
       EXPECT_TRUE(sim.DeleteAt(0, kFeed, 0));
       EXPECT_TRUE(sim.EndFeed(1, kBreastRight));
       sim.SetPartitioned(0, 1, false);
       sim.SyncEverything();
     },
     {}},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class SyncScenario : public testing::TestWithParam<Scenario> {};

TEST_P(SyncScenario, NothingLostNothingTornEverywhereTheSame) {
  const Scenario& scenario = GetParam();
  SyncSimulator sim(scenario.options);
  scenario.run(sim);
  const std::vector<std::string> faults = sim.FinishAndCheck();
  EXPECT_TRUE(faults.empty()) << scenario.name << ":\n" << Join(faults);
  if (faults.empty() && scenario.after) scenario.after(sim);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SyncScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

// A number from the environment, for a longer run by hand.
std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

struct RandomRun {
  const char* name;
  std::uint64_t seed;
  int computers;
  bool shareWholeFolder;
  int steps;
};

// The seeds are fixed so that a failure replays; TOVIKKA_SIM_SEED and TOVIKKA_SIM_STEPS run
// others.
constexpr int kLongRun = 10000;
const RandomRun kRandomRuns[] = {
    {"OneComputerTwoPrograms", 3, 1, false, kLongRun / 5},
    {"TwoComputers", 20261225, 2, false, kLongRun},
    {"ThreeComputers", 7, 3, false, kLongRun / 5},
    {"WholeFolderShared", 11, 2, true, kLongRun / 5},
};

void PrintTo(const RandomRun& run, std::ostream* out) { *out << run.name; }

class SeededSyncRun : public testing::TestWithParam<RandomRun> {};

TEST_P(SeededSyncRun, NothingLostNothingTornEverywhereTheSame) {
  const RandomRun& run = GetParam();
  SimulatorOptions options;
  options.seed = FromEnvironment("TOVIKKA_SIM_SEED", run.seed);
  options.computers = run.computers;
  options.shareWholeFolder = run.shareWholeFolder;
  options.clockOffsets = {0, 1800, -240};
  SyncSimulator sim(options);
  sim.RunRandom(static_cast<int>(FromEnvironment("TOVIKKA_SIM_STEPS", run.steps)));
  const std::vector<std::string> faults = sim.FinishAndCheck();
  std::cout << sim.Summary() << "\n";
  EXPECT_TRUE(faults.empty()) << sim.Summary() << "\n" << Join(faults);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededSyncRun, testing::ValuesIn(kRandomRuns),
                         [](const testing::TestParamInfo<RandomRun>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tovikka
