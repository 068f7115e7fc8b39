// Crash consistency of the real program: bursts of `tovikka-cli record` processes, one of each
// burst killed with SIGKILL at a random moment. After every kill, a fresh `tovikka-cli status`
// must load and agree with the files, every count must lie in 0 to 2000, the older entries must
// be intact and every record whose process exited 0 must be there. On full lists, every entry a
// record dropped must be in the archive, in order, and no line there twice in a row.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "stats/status_summary.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

const std::string kCli = TOVIKKA_CLI_PATH;
constexpr int kKillsWanted = 500;
// Entries stored before the burst, two days back, so each list is more than a page long and a
// kill can land between the pages of one write.
constexpr int kSeeded = 1000;
constexpr int kBurst = 3;  // processes running at once

double NowSeconds() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Two days before the test started, one a minute.
Timestamp SeedTime(int i) {
  static const Timestamp base = static_cast<Timestamp>(::time(nullptr)) - 2 * 86'400;
  return base - 60 * i;
}

void Seed(const TempDataFolder& folder) {
  auto files = folder.NewFiles();
  auto store = NewStore(*files);
  store->feedCount = store->peeCount = store->poopCount = kSeeded;
  for (int i = 0; i < kSeeded; ++i) {
    store->feedTimes[i] = store->peeTimes[i] = store->poopTimes[i] = SeedTime(i);
    store->feedDurations[i] = 300 + i;
    store->feedBreasts[i] = i % 3;
  }
  SaveFeeds(*store);
  SavePees(*store);
  SavePoops(*store);
}

struct KindModel {
  std::vector<std::pair<double, double>> acknowledged;  // start and exit of each exit-0 record
  int killed = 0;                                       // may or may not have been stored
};

// Whether every acknowledged record can be matched to its own stored entry whose time lies in
// the seconds from the process's start to its end.
bool EveryAcknowledgedRecordIsStored(const KindModel& model, std::vector<Timestamp> times) {
  std::vector<std::pair<double, double>> spans = model.acknowledged;
  std::sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  std::sort(times.begin(), times.end());
  std::vector<bool> used(times.size(), false);
  for (const auto& [start, end] : spans) {
    bool found = false;
    for (std::size_t i = 0; i < times.size() && !found; ++i) {
      // time(), the program's clock, may read the coarse clock, a tick behind the one here.
      if (used[i] || times[i] < static_cast<Timestamp>(start) - 1 ||
          times[i] > static_cast<Timestamp>(end) + 1)
        continue;
      used[i] = found = true;
    }
    if (!found) {
      std::string near;
      for (Timestamp t : times) {
        if (t >= static_cast<Timestamp>(start) - 2 && t <= static_cast<Timestamp>(end) + 2)
          near += " " + std::to_string(t);
      }
      ADD_FAILURE() << "no entry for the record made from " << std::fixed << start << " to " << end
                    << "; entries near it:" << near;
      return false;
    }
  }
  return true;
}

std::string StatusLines(const StatusTexts& t) {
  return t.feedInterval + "\n" + t.feedCount + "\n" + t.peeInterval + "\n" + t.peeCount + "\n" +
         t.poopInterval + "\n" + t.poopCount + "\n";
}

TEST(CrashConsistencyTest, RecordsSurviveSigkillAtRandomMoments) {
  TempDataFolder folder;
  Seed(folder);
  const std::vector<std::string> dataDir = {"--data-dir", folder.path()};
  std::mt19937 random(20240531);
  const char* const kinds[] = {"feed", "pee", "poop"};

  // How long one record takes here, to spread the kills over a process's whole life.
  std::vector<double> runtimes;
  {
    TempDataFolder scratch;
    Seed(scratch);
    for (int i = 0; i < 9; ++i) {
      const double start = NowSeconds();
      ASSERT_EQ(RunCli(kCli, {"--data-dir", scratch.path(), "record", "pee"}).exitStatus, 0);
      runtimes.push_back(NowSeconds() - start);
    }
    std::sort(runtimes.begin(), runtimes.end());
  }
  const double typical = runtimes[runtimes.size() / 2];

  KindModel model[3];
  int kills = 0;
  int reseeds = 0;
  for (int burst = 0; kills < kKillsWanted && burst < 20 * kKillsWanted; ++burst) {
    const int killsBefore = kills;
    struct Running {
      pid_t pid;
      int kind;
      double start;
    };
    std::vector<Running> running;
    for (int i = 0; i < kBurst; ++i) {
      const int kind = static_cast<int>(random() % 3);
      std::vector<std::string> args = dataDir;
      args.insert(args.end(), {"record", kinds[kind]});
      // The start is taken before the process exists, so its record cannot be earlier.
      const double start = NowSeconds();
      running.push_back({StartCli(kCli, args), kind, start});
    }
    // One of them is killed at a random moment of its life, the others run to their end.
    const std::size_t victim = random() % kBurst;
    const double delay = std::uniform_real_distribution<double>(0, typical)(random);
    ::usleep(static_cast<useconds_t>(delay * 1e6));
    ::kill(running[victim].pid, SIGKILL);
    for (const Running& r : running) {
      int status = 0;
      ASSERT_EQ(::waitpid(r.pid, &status, 0), r.pid);
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        ++model[r.kind].killed;
        ++kills;
      } else {
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        ASSERT_EQ(WEXITSTATUS(status), 0) << "a record failed";
        model[r.kind].acknowledged.emplace_back(r.start, NowSeconds());
      }
    }

    if (kills == killsBefore) continue;  // the victim ended first: nothing was killed

    // A fresh program loads whatever the kill left (completing a journaled save).
    const CliRun status = RunCli(kCli, {"--data-dir", folder.path(), "status"});
    ASSERT_EQ(status.exitStatus, 0) << status.err;
    ASSERT_EQ(status.err, "");
    auto files = folder.NewFiles();
    auto store = NewStore(*files);
    LoadStore(*store);
    ASSERT_EQ(status.out, StatusLines(ComputeStatusTexts(*store))) << "after burst " << burst;
    for (EventKind kind : kAllKinds) {
      SCOPED_TRACE(std::string(KindName(kind)) + " after burst " + std::to_string(burst) +
                   ", kill " + std::to_string(kills));
      const KindModel& m = model[static_cast<int>(kind)];
      const KindEntries entries = EntriesOf(*store, kind);
      const int acknowledged = static_cast<int>(m.acknowledged.size());
      ASSERT_GE(entries.count, 0);
      ASSERT_LE(entries.count, kStoreCapacity);
      ASSERT_GE(entries.count, kSeeded + acknowledged);
      ASSERT_LE(entries.count, kSeeded + acknowledged + m.killed);
      const int fresh = entries.count - kSeeded;
      // The older entries are untouched, with their durations and breast codes.
      for (int i = 0; i < kSeeded; ++i) {
        ASSERT_EQ(entries.times[fresh + i], SeedTime(i)) << i;
        if (kind == EventKind::kFeed) {
          ASSERT_EQ(entries.durations[fresh + i], 300 + i);
          ASSERT_EQ(entries.breasts[fresh + i], i % 3);
        }
      }
      // The new ones are whole records, newest first.
      std::vector<Timestamp> freshTimes(entries.times.begin(), entries.times.begin() + fresh);
      for (int i = 0; i < fresh; ++i) {
        if (i > 0) {
          ASSERT_LE(freshTimes[i], freshTimes[i - 1]);
        }
        if (kind == EventKind::kFeed) {
          ASSERT_EQ(entries.durations[i], 0);
          ASSERT_EQ(entries.breasts[i], kBreastBoth);
        }
      }
      ASSERT_TRUE(EveryAcknowledgedRecordIsStored(m, freshTimes));
    }
    // A full list drops its oldest entry; before any list gets there, start again from the
    // seeded lists.
    if (std::max({store->feedCount, store->peeCount, store->poopCount}) >
        kStoreCapacity - 2 * kBurst) {
      Seed(folder);
      for (KindModel& m : model) m = KindModel{};
      ++reseeds;
    }
  }
  EXPECT_GE(kills, kKillsWanted);
  std::ostringstream counts;
  for (const KindModel& m : model) counts << m.acknowledged.size() << "/" << m.killed << " ";
  RecordProperty("acknowledged_and_killed_per_kind", counts.str());
  RecordProperty("reseeds", reseeds);
}

// Full lists, one entry a minute back from two days ago, each entry told apart by its time.
void SeedFull(const TempDataFolder& folder) {
  auto files = folder.NewFiles();
  auto store = NewStore(*files);
  store->feedCount = store->peeCount = store->poopCount = kStoreCapacity;
  for (int i = 0; i < kStoreCapacity; ++i) {
    store->feedTimes[i] = store->peeTimes[i] = store->poopTimes[i] = SeedTime(i);
    store->feedDurations[i] = 300 + i;
    store->feedBreasts[i] = i % 3;
  }
  SaveFeeds(*store);
  SavePees(*store);
  SavePoops(*store);
}

KindEntry SeedEntry(EventKind kind, int i) {
  if (kind != EventKind::kFeed) return KindEntry{kind, SeedTime(i), 0, kBreastNone};
  return KindEntry{kind, SeedTime(i), 300 + i, i % 3};
}

TEST(CrashConsistencyTest, RecordsOnFullListsKeepEveryDroppedEntryInTheArchive) {
  constexpr int kKillsOnFullLists = 150;
  TempDataFolder folder;
  SeedFull(folder);
  std::mt19937 random(20261222);
  const char* const kinds[] = {"feed", "pee", "poop"};
  KindModel model[3];
  int kills = 0;
  int inBothPlaces = 0;  // checks that found a kill's copy in the archive and the list
  for (int burst = 0; kills < kKillsOnFullLists && burst < 20 * kKillsOnFullLists; ++burst) {
    struct Running {
      pid_t pid;
      int kind;
      double start;
    };
    std::vector<Running> running;
    for (int i = 0; i < kBurst; ++i) {
      const int kind = static_cast<int>(random() % 3);
      const double start = NowSeconds();
      running.push_back(
          {StartCli(kCli, {"--data-dir", folder.path(), "record", kinds[kind]}), kind, start});
    }
    // A record on a full list takes a few milliseconds; the kill lands anywhere in them.
    ::usleep(static_cast<useconds_t>(random() % 6000));
    ::kill(running[random() % kBurst].pid, SIGKILL);
    bool killed = false;
    for (const Running& r : running) {
      int status = 0;
      ASSERT_EQ(::waitpid(r.pid, &status, 0), r.pid);
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        ++model[r.kind].killed;
        ++kills;
        killed = true;
      } else {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        model[r.kind].acknowledged.emplace_back(r.start, NowSeconds());
      }
    }
    if (!killed) continue;

    auto files = folder.NewFiles();
    auto store = NewStore(*files);
    ArchiveSnapshot snapshot;
    LoadStore(*store, &snapshot);
    const ArchiveContents archive = ReadArchive(snapshot);
    ASSERT_EQ(archive.skippedLines, 0);
    for (EventKind kind : kAllKinds) {
      SCOPED_TRACE(std::string(KindName(kind)) + " after burst " + std::to_string(burst));
      const KindModel& m = model[static_cast<int>(kind)];
      ASSERT_EQ(CountOf(*store, kind), kStoreCapacity);
      // The new entries stand above what is left of the seeded ones.
      const auto& times = TimesOf(*store, kind);
      int fresh = 0;
      while (fresh < kStoreCapacity && times[fresh] > SeedTime(0)) ++fresh;
      for (int j = 0; fresh + j < kStoreCapacity; ++j) {
        ASSERT_EQ(KindEntryAt(*store, kind, fresh + j), SeedEntry(kind, j)) << j;
      }
      ASSERT_TRUE(EveryAcknowledgedRecordIsStored(
          m, std::vector<Timestamp>(times.begin(), times.begin() + fresh)));
      // The archive holds exactly the dropped seeds, oldest first; after a kill between its
      // line and the save, the list's oldest entry may be there as well, but only once.
      std::vector<KindEntry> ofKind;
      for (const KindEntry& entry : archive.entries) {
        if (entry.kind == kind) ofKind.push_back(entry);
      }
      const int archived = static_cast<int>(ofKind.size());
      ASSERT_TRUE(archived == fresh || archived == fresh + 1) << archived << " for " << fresh;
      if (archived == fresh + 1) ++inBothPlaces;
      for (int k = 0; k < archived; ++k) {
        ASSERT_EQ(ofKind[k], SeedEntry(kind, kStoreCapacity - 1 - k)) << k;
        if (k > 0) {
          ASSERT_NE(ofKind[k], ofKind[k - 1]) << k;
        }
      }
    }
  }
  EXPECT_GE(kills, kKillsOnFullLists);
  RecordProperty("entries_left_in_both_places", inBothPlaces);
}

}  // namespace
}  // namespace tovikka
