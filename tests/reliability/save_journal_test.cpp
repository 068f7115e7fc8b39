// The save journal: its format, and a kill at every step of every save, which must leave each
// kind either as it was or as the save meant to leave it.
#include "log/save_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/store_actions.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1'700'000'000;

// Big enough that the times of a list take more than one page, so a torn write can cut between
// pages as a kill does.
void FillStore(EventStore& store) {
  store.feedCount = 1100;
  for (int i = 0; i < store.feedCount; ++i) {
    store.feedTimes[i] = kT0 - 600 * i;
    store.feedDurations[i] = 60 * (i % 7);
    store.feedBreasts[i] = i % 3;
  }
  store.peeCount = 1500;
  for (int i = 0; i < store.peeCount; ++i) store.peeTimes[i] = kT0 - 300 * i;
  store.poopCount = 2;
  store.poopTimes[0] = kT0 - 100;
  store.poopTimes[1] = kT0 - 90'000;
}

void WriteFilledFolder(const TempDataFolder& folder) {
  auto files = folder.NewFiles();
  auto store = NewStore(*files);
  FillStore(*store);
  SaveFeeds(*store);
  SavePees(*store);
  SavePoops(*store);
}

TEST(SaveJournalTest, EveryKindsContentComesBackWhole) {
  MemoryFileSystem memory;
  auto store = NewStore(memory);
  struct Case {
    const char* name;
    std::function<void(EventStore&)> fill;
    EventKind kind;
  };
  const Case cases[] = {
      {"no feeds", [](EventStore&) {}, EventKind::kFeed},
      {"one feed",
       [](EventStore& s) { s.feedCount = 1, s.feedTimes[0] = -5, s.feedBreasts[0] = 2; },
       EventKind::kFeed},
      {"full lists", FillStore, EventKind::kFeed},
      {"full lists", FillStore, EventKind::kPee},
      {"full lists", FillStore, EventKind::kPoop},
      {"2000 pees", [](EventStore& s) { s.peeCount = kStoreCapacity, s.peeTimes.fill(INT32_MIN); },
       EventKind::kPee},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + KindName(c.kind));
    store->ResetStore();
    c.fill(*store);
    const std::vector<JournalFile> files = KindFileBytes(*store, c.kind);
    std::vector<unsigned char> journal = EncodeJournal(files);
    auto decoded = DecodeJournal(journal.data(), journal.size());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ((*decoded)[i].name, files[i].name);
      EXPECT_EQ((*decoded)[i].bytes, files[i].bytes);
    }
    // The file is never truncated: a longer, older journal's tail may follow.
    journal.insert(journal.end(), 37, 0xab);
    EXPECT_TRUE(DecodeJournal(journal.data(), journal.size()).has_value());
  }
}

// A journal cut anywhere, or with any one byte changed, is not taken for a complete one.
TEST(SaveJournalTest, AJournalCutShortOrChangedIsRefused) {
  MemoryFileSystem memory;
  auto store = NewStore(memory);
  store->feedCount = 2;
  store->feedTimes[0] = kT0;
  store->feedTimes[1] = kT0 - 60;
  store->feedDurations[1] = 300;
  const std::vector<unsigned char> journal = EncodeJournal(KindFileBytes(*store, EventKind::kFeed));
  for (std::size_t size = 0; size < journal.size(); ++size) {
    EXPECT_FALSE(DecodeJournal(journal.data(), size).has_value()) << "cut to " << size;
  }
  for (std::size_t at = 0; at < journal.size(); ++at) {
    for (unsigned char flip : {0x01, 0x80}) {
      std::vector<unsigned char> changed = journal;
      changed[at] ^= flip;
      EXPECT_FALSE(DecodeJournal(changed.data(), changed.size()).has_value())
          << "byte " << at << " ^ " << int(flip);
    }
  }
}

// Only what a save of one kind writes is rolled forward; a hash that matches does not make any
// other layout a journal.
TEST(SaveJournalTest, OnlyTheLayoutOfOneKindIsAccepted) {
  auto le = [](std::initializer_list<std::int32_t> values) {
    std::vector<unsigned char> bytes;
    for (std::int32_t v : values)
      for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<unsigned char>(v >> s));
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<JournalFile> files;
    bool accepted;
  };
  const Case cases[] = {
      {"pees", {{kPeeTimesFile, le({1, 5})}}, true},
      {"feeds",
       {{kFeedTimesFile, le({1, 5})}, {kFeedDurationsFile, le({0})}, {kFeedBreastsFile, le({1})}},
       true},
      {"2000 poops", {{kPoopTimesFile, std::vector<unsigned char>(8004, 0)}}, false},  // count 0
      {"nothing", {}, false},
      {"count without its times", {{kPeeTimesFile, le({2, 5})}}, false},
      {"count 2001", {{kPeeTimesFile, le({2001})}}, false},
      {"count -1", {{kPeeTimesFile, le({-1})}}, false},
      {"count cut", {{kPeeTimesFile, {1, 0}}}, false},
      {"feeds without breasts",
       {{kFeedTimesFile, le({1, 5})}, {kFeedDurationsFile, le({0})}},
       false},
      {"durations too short",
       {{kFeedTimesFile, le({2, 5, 4})},
        {kFeedDurationsFile, le({0})},
        {kFeedBreastsFile, le({1, 1})}},
       false},
      {"feed files out of order",
       {{kFeedTimesFile, le({0})}, {kFeedBreastsFile, {}}, {kFeedDurationsFile, {}}},
       false},
      {"two kinds", {{kPeeTimesFile, le({0})}, {kPoopTimesFile, le({0})}}, false},
      {"another file", {{"../DPees.rvk", le({0})}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> journal = EncodeJournal(c.files);
    EXPECT_EQ(DecodeJournal(journal.data(), journal.size()).has_value(), c.accepted);
  }
}

void CopyFolder(const TempDataFolder& from, const TempDataFolder& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from.path())) {
    std::filesystem::copy_file(entry.path(), to.path() + "/" + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

struct Operation {
  const char* name;
  std::function<void(EventStore&)> run;
};

const Operation kOperations[] = {
    {"record feed", [](EventStore& s) { RecordThroughChangePath(s, EventKind::kFeed); }},
    {"record pee", [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPee); }},
    {"record poop", [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPoop); }},
    {"remove feed 7", [](EventStore& s) { RemoveThroughChangePath(s, EventKind::kFeed, 7); }},
    {"remove pee 0", [](EventStore& s) { RemoveThroughChangePath(s, EventKind::kPee, 0); }},
    {"end feed right", [](EventStore& s) { EndFeedThroughChangePath(s, kBreastRight); }},
    {"clear all", [](EventStore& s) { ClearAllThroughChangePath(s); }},
};

// Runs `run` in a child process that ends at its `exitAt`-th file step (0: never), torn in the
// middle when that step is a write and `tear` is set.
void RunKilled(const TempDataFolder& folder, int exitAt, bool tear, bool hideStamps,
               const std::function<void(StepFileSystem&)>& run) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto posix = folder.NewFiles();
    StepFileSystem files(*posix);
    files.hideStamps = hideStamps;
    files.exitAt = exitAt;
    files.tearWrite = tear;
    run(files);
    StepFileSystem::ExitNow();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
}

// The steps of `run`, by kind letter, on a copy of `folder`.
std::string StepsOf(const TempDataFolder& folder, bool hideStamps,
                    const std::function<void(StepFileSystem&)>& run) {
  TempDataFolder copy;
  CopyFolder(folder, copy);
  auto posix = copy.NewFiles();
  StepFileSystem files(*posix);
  files.hideStamps = hideStamps;
  run(files);
  return files.trace();
}

struct Outcome {
  int cases = 0;
  int mixed = 0;  // a kind neither as it was nor as the save meant
  std::string firstMixed;
};

// Loads the folder and checks every kind against its content before and after the operation.
void CheckKinds(const TempDataFolder& folder, const EventStore& before, const EventStore& after,
                const std::string& label, Outcome& outcome) {
  ++outcome.cases;
  auto posix = folder.NewFiles();
  auto loaded = LoadedStore(*posix);
  for (EventKind kind : kAllKinds) {
    const KindEntries now = EntriesOf(*loaded, kind);
    if (now == EntriesOf(before, kind) || now == EntriesOf(after, kind)) continue;
    if (outcome.mixed++ == 0) {
      outcome.firstMixed = label + ": " + KindName(kind) + " " + Describe(now) + "; before " +
                           Describe(EntriesOf(before, kind)) + "; after " +
                           Describe(EntriesOf(after, kind));
    }
  }
  // A reader leaves a journal where it is; the next change rolls it forward and removes it,
  // and the kinds stay what the reader saw.
  ChangeKind(*loaded, EventKind::kPee, [](KindChange&) {});
  EXPECT_FALSE(folder.JournalPending()) << label << ": a change leaves no journal behind";
  auto reloaded = LoadedStore(*posix);
  for (EventKind kind : kAllKinds) {
    EXPECT_EQ(EntriesOf(*reloaded, kind), EntriesOf(*loaded, kind))
        << label << " " << KindName(kind);
  }
}

// Every way to kill a change that rolls a journal forward, on a copy of `start`: at each step
// until the journal is gone, and in the middle of each write. `check` sees the folder after
// each kill.
void ForEveryKillOfTheRecovery(
    const TempDataFolder& start, bool hideStamps, const std::function<void(StepFileSystem&)>& run,
    const std::function<void(const TempDataFolder&, const std::string&)>& check) {
  const std::string steps = StepsOf(start, hideStamps, run);
  for (std::size_t n = 1; n <= steps.size(); ++n) {
    for (bool tear : {false, true}) {
      if (tear && steps[n - 1] != 'w') continue;
      TempDataFolder folder;
      CopyFolder(start, folder);
      RunKilled(folder, static_cast<int>(n), tear, hideStamps, run);
      check(folder, "step " + std::to_string(n) + " (" + steps[n - 1] + (tear ? ", torn)" : ")"));
    }
  }
}

// Kills the operation at every step after the load, then loads. When a kill left a journal,
// the next program's first change (which rolls it forward) is killed at each of its steps as
// well, before a last load.
Outcome KillAtEveryStep(const Operation& operation, bool hideStamps) {
  ScopedFakeClock clock(kT0 + 1200);
  MemoryFileSystem memory;
  auto before = NewStore(memory);
  FillStore(*before);
  auto after = NewStore(memory);
  FillStore(*after);
  operation.run(*after);

  TempDataFolder start;
  WriteFilledFolder(start);
  const auto load = [](StepFileSystem& files) { LoadedStore(files); };
  // The next program's first change, which rolls a journal forward.
  const auto recover = [](StepFileSystem& files) {
    auto store = LoadedStore(files);
    ChangeKind(*store, EventKind::kPee, [](KindChange&) {});
  };
  const auto loadThenRun = [&](StepFileSystem& files) {
    const int armed = files.exitAt;
    files.exitAt = 0;
    auto store = LoadedStore(files);
    if (armed != 0) files.exitAt = files.steps() + armed;
    operation.run(*store);
  };
  // Count the steps after the load only: the load of an intact folder changes nothing.
  const std::size_t loadSteps = StepsOf(start, hideStamps, load).size();
  Outcome outcome;
  const std::string steps = StepsOf(start, hideStamps, loadThenRun).substr(loadSteps);
  for (std::size_t n = 1; n <= steps.size(); ++n) {
    for (bool tear : {false, true}) {
      if (tear && steps[n - 1] != 'w') continue;
      const std::string label = std::string(operation.name) + ", killed at step " +
                                std::to_string(n) + " (" + steps[n - 1] + (tear ? ", torn)" : ")");
      TempDataFolder killed;
      CopyFolder(start, killed);
      RunKilled(killed, static_cast<int>(n), tear, hideStamps, loadThenRun);
      if (killed.JournalPending()) {
        ForEveryKillOfTheRecovery(killed, hideStamps, recover,
                                  [&](const TempDataFolder& folder, const std::string& how) {
                                    CheckKinds(folder, *before, *after,
                                               label + ", its recovery killed at " + how, outcome);
                                  });
      }
      CheckKinds(killed, *before, *after, label, outcome);
    }
  }
  return outcome;
}

TEST(SaveJournalTest, AKillAtAnyStepOfASaveLeavesEveryKindWhole) {
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    const Outcome outcome = KillAtEveryStep(operation, /*hideStamps=*/false);
    EXPECT_GT(outcome.cases, 4);
    EXPECT_EQ(outcome.mixed, 0) << outcome.firstMixed;
  }
}

// The same kills on files without the journal: the in-place rewrite alone leaves kinds half
// written, which is why the journal exists.
TEST(SaveJournalTest, WithoutTheJournalAKillLeavesAKindHalfWritten) {
  for (const char* name : {"record feed", "record pee", "remove feed 7"}) {
    SCOPED_TRACE(name);
    for (const Operation& operation : kOperations) {
      if (std::string(operation.name) != name) continue;
      EXPECT_GT(KillAtEveryStep(operation, /*hideStamps=*/true).mixed, 0);
    }
  }
}

}  // namespace
}  // namespace tovikka
