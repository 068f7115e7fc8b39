// Every state that a power cut may leave of a change, from a few entries and from full lists:
// after the next program's load and its first change of each kind, every change acknowledged
// before the cut is there exactly once, no kind is torn, the change in flight is wholly there
// or wholly absent, and nothing outside the data folder was touched.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_line.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "testing/crash_file_system.h"
#include "testing/fake_clock.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1'700'000'000;

// What a user sees of a folder: the three lists and the well-formed lines of the archive.
struct Seen {
  std::array<KindEntries, 3> lists;
  std::vector<KindEntry> archive;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<KindEntry> ArchiveOf(const CrashFileSystem& files) {
  const CrashFileSystem::Bytes bytes =
      files.Contents(std::string(kFallbackDataFolder) + kArchiveFile);
  std::vector<KindEntry> entries;
  std::string line;
  for (unsigned char c : bytes) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (const auto entry = ParseArchiveLine(line)) entries.push_back(*entry);
    line.clear();
  }
  return entries;
}

std::array<KindEntries, 3> ListsOf(const EventStore& store) {
  return {EntriesOf(store, EventKind::kFeed), EntriesOf(store, EventKind::kPee),
          EntriesOf(store, EventKind::kPoop)};
}

Seen SeenIn(CrashFileSystem& files) {
  const auto store = LoadedStore(files);
  return {ListsOf(*store), ArchiveOf(files)};
}

std::string Describe(const Seen& seen) {
  std::ostringstream out;
  for (EventKind kind : kAllKinds) {
    out << KindName(kind) << ": " << Describe(seen.lists[static_cast<int>(kind)]) << "\n";
  }
  out << "archive: " << seen.archive.size() << " lines";
  if (!seen.archive.empty()) out << ", last at " << seen.archive.back().time;
  return out.str();
}

// A folder of `entries` entries of each kind (at most 2000), with a feed ended: written by a
// version from before the events (`before`), or imported by one change of each kind.
void Fill(CrashFileSystem& files, int entries, bool before) {
  auto store = NewStore(files);
  store->feedCount = store->peeCount = store->poopCount = entries;
  for (int i = 0; i < entries; ++i) {
    store->feedTimes[i] = kT0 - 3600 * (i + 1);
    store->feedDurations[i] = 60 * (i % 9);
    store->feedBreasts[i] = i % 3;
    store->peeTimes[i] = kT0 - 1800 * (i + 1);
    store->poopTimes[i] = kT0 - 7200 * (i + 1);
  }
  for (EventKind kind : kAllKinds) SaveKind(*store, kind);
  if (before) return;
  auto importer = LoadedStore(files);
  for (EventKind kind : kAllKinds) ChangeKind(*importer, kind, [](KindChange&) {});
  // A record of each kind, so that the view is saved as after any ordinary change.
  RecordThroughChangePath(*importer, EventKind::kPoop);
  RemoveThroughChangePath(*importer, EventKind::kPoop, 0);
}

struct Operation {
  const char* name;
  // Run before the recording, on the store that `change` then uses (an Undo needs its tap).
  std::function<void(EventStore&)> setUp;
  std::function<void(EventStore&)> change;
  bool fromBefore = false;  // on a folder that holds no events yet
  bool ownChange = true;    // a change of this computer's, acknowledged once its log is flushed
};

void Nothing(EventStore&) {}

// Another computer's log as the sync tool leaves it in events/: two pees after every entry of
// the fixture.
void OtherComputerArrives(EventStore& store) {
  constexpr std::uint64_t kOther = 0xfffffffffffffff0ull;
  std::string bytes = EncodeLogHeader(kOther, "bo-laptop");
  for (std::uint64_t seq = 1; seq <= 2; ++seq) {
    Event pee;
    pee.device = kOther;
    pee.seq = seq;
    pee.op = EventOp::kRecord;
    pee.kind = EventKind::kPee;
    pee.seconds = kT0 + 30 * static_cast<Timestamp>(seq);
    pee.h = std::int64_t{pee.seconds} * 1000;
    bytes += EncodeEventLine(pee);
  }
  store.files().MakeFolder(store.dataFolder + kPublishedFolder);
  auto log = store.files().OpenAppend(store.dataFolder + kPublishedFolder + LogFileName(kOther),
                                      FileAccess::kWrite);
  log->Append(bytes.data(), bytes.size());
  log->Close();
}

// The end of feed that the Undo below takes back, as the window keeps it.
FeedEndUndo lastEnd;

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"record feed", Nothing, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kFeed); }},
      {"record pee", Nothing, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPee); }},
      {"record poop", Nothing, [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPoop); }},
      {"end of feed", Nothing, [](EventStore& s) { EndFeedThroughChangePath(s, kBreastLeft); }},
      {"delete", Nothing, [](EventStore& s) { RemoveThroughChangePath(s, EventKind::kPee, 1); }},
      {"undo of a record", [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPee); },
       [](EventStore& s) {
         const EntryId id = s.peeIds[0];
         ChangeKind(s, EventKind::kPee, [id](KindChange& change) { change.Remove(id); });
       }},
      {"undo of an end of feed",
       [](EventStore& s) {
         ChangeKind(s, EventKind::kFeed, [&](KindChange& change) {
           lastEnd = MeasureFeedEnd(s);
           lastEnd.endId = change.EndFeed(lastEnd, kBreastRight);
         });
       },
       [](EventStore& s) {
         const EntryId feed = s.feedIds[0];
         ChangeKind(s, EventKind::kFeed,
                    [&](KindChange& change) { change.UndoEnd(feed, lastEnd.endId, lastEnd); });
       }},
      {"clear all", Nothing, [](EventStore& s) { ClearAllThroughChangePath(s); }},
      {"import of a folder from before", Nothing,
       [](EventStore& s) { RecordThroughChangePath(s, EventKind::kPee); }, true},
      // The window's save of what arrived: no change of this computer's is acknowledged.
      {"view rebuilt after another computers events", OtherComputerArrives,
       [](EventStore& s) { SaveArrivedThroughChangePath(s); }, false, false},
  };
  return operations;
}

struct Outcome {
  int states = 0;
  std::vector<std::string> faults;
};

// The next program after the cut: its load, then a change of each kind that changes nothing,
// which rebuilds what the cut left behind; then what a load shows.
Seen Recover(CrashFileSystem& files, std::array<KindEntries, 3>* firstLoad) {
  auto store = LoadedStore(files);
  *firstLoad = ListsOf(*store);
  for (EventKind kind : kAllKinds) ChangeKind(*store, kind, [](KindChange&) {});
  return SeenIn(files);
}

// Runs `op` on a folder of `entries` entries and checks every crash state of it.
Outcome Explore(const Operation& op, int entries, int statesPerPrefix) {
  ScopedFakeClock clock(kT0);
  CrashFileSystem files(kFallbackDataFolder);
  Fill(files, entries, op.fromBefore);
  auto store = LoadedStore(files);
  clock.Advance(60);
  op.setUp(*store);
  const Seen before = SeenIn(files);
  clock.Advance(60);
  files.StartRecording();
  op.change(*store);
  const std::vector<CrashFileSystem::Step> steps = files.steps();
  const Seen after = SeenIn(files);

  Outcome outcome;
  // Acknowledged from the flush of this computer's log on.
  std::size_t acknowledged = steps.size() + 1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    if (step.type == CrashFileSystem::StepType::kSyncFile &&
        step.path.find(std::string(kFallbackDataFolder) + "seen\\") == 0) {
      acknowledged = i + 1;
    }
    if (step.path.rfind(kFallbackDataFolder, 0) != 0) {
      outcome.faults.push_back("step outside the data folder: " + step.path);
    }
  }
  if (op.ownChange && !(before == after) && acknowledged > steps.size()) {
    outcome.faults.push_back("the change is never flushed");
  }
  const std::vector<std::string> names = files.StepNames();
  for (std::size_t prefix = 0; prefix <= steps.size(); ++prefix) {
    outcome.states +=
        files.ForEachCrashState(prefix, statesPerPrefix, 22, [&](CrashFileSystem& cut) {
          if (outcome.faults.size() >= 3) return;
          std::array<KindEntries, 3> loaded;
          const Seen recovered = Recover(cut, &loaded);
          const bool acked = prefix >= acknowledged;
          const bool asAfter = recovered == after && loaded == after.lists;
          const bool asBefore = recovered == before && loaded == before.lists;
          if (asAfter || (!acked && asBefore)) return;
          std::ostringstream fault;
          fault << "cut after " << prefix << " of " << steps.size() << " steps"
                << (prefix > 0 ? " (last: " + names[prefix - 1] + ")" : "")
                << (acked ? ", acknowledged" : "") << "\nrecovered:\n"
                << Describe(recovered)
                << "\nfirst load same as recovered: " << (loaded == recovered.lists)
                << "\nbefore:\n"
                << Describe(before) << "\nafter:\n"
                << Describe(after);
          outcome.faults.push_back(fault.str());
        });
  }
  return outcome;
}

std::string StepsOf(const Operation& op, int entries) {
  ScopedFakeClock clock(kT0);
  CrashFileSystem files(kFallbackDataFolder);
  Fill(files, entries, op.fromBefore);
  auto store = LoadedStore(files);
  op.setUp(*store);
  files.StartRecording();
  op.change(*store);
  std::string text;
  for (const std::string& name : files.StepNames()) text += "  " + name + "\n";
  return text;
}

struct Size {
  const char* name;
  int entries;
  int statesPerPrefix;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the same table, sampled less
#else
constexpr bool kSanitized = false;
#endif

// A state of full lists costs some 80 ms (logs of 6000 entries, read twice): those are sampled
// far less.
const Size kSizes[] = {{"AFewEntries", 3, kSanitized ? 64 : 256},
                       {"FullLists", kStoreCapacity, kSanitized ? 2 : 4}};

class CrashStateTest : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(CrashStateTest, EveryCutLeavesTheChangeWholeOrAbsentAndEveryAcknowledgedOneThere) {
  const Operation& op = Operations()[std::get<0>(GetParam())];
  const Size& size = kSizes[std::get<1>(GetParam())];
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = Explore(op, size.entries, size.statesPerPrefix);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::printf("%s on %s: %d crash states tried (%lld ms)\n", op.name, size.name, outcome.states,
              static_cast<long long>(ms.count()));
  for (const std::string& fault : outcome.faults) ADD_FAILURE() << fault;
  if (!outcome.faults.empty()) ADD_FAILURE() << "steps:\n" << StepsOf(op, size.entries);
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<std::size_t, std::size_t>>& info) {
  std::string name;
  bool upper = true;
  for (const char* c = Operations()[std::get<0>(info.param)].name; *c != '\0'; ++c) {
    if (*c == ' ') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return name + "On" + kSizes[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Changes, CrashStateTest,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Operations().size()),
                                            ::testing::Range<std::size_t>(0, 2)),
                         NameOf);

}  // namespace
}  // namespace tovikka
