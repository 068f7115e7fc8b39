#include "log/file_diff.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "log/kind_list.h"
#include "log/view_record.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

constexpr std::uint64_t kA = 0xa;

ViewEntry Recorded(std::uint64_t seq, std::int64_t h, Timestamp time, std::int32_t duration = 0,
                   BreastSide breast = kBreastBoth) {
  ViewEntry e;
  e.id = e.madeBy = EventRef{kA, seq};
  e.order = h;
  e.kind = EventKind::kFeed;
  e.time = time;
  e.duration = duration;
  e.breast = breast;
  return e;
}

ViewEntry Imported(std::int64_t pos, Timestamp time) {
  ViewEntry e;
  e.id = OldRef(EventKind::kFeed, time, 0);
  e.madeBy = EventRef{kA, 100 + static_cast<std::uint64_t>(pos)};
  e.imported = true;
  e.order = pos;
  e.kind = EventKind::kFeed;
  e.time = time;
  return e;
}

StoredEntry File(Timestamp time, std::int32_t duration = 0, BreastSide breast = kBreastBoth) {
  StoredEntry e;
  e.time = time;
  e.duration = duration;
  e.breast = breast;
  return e;
}

// A change as text: "-A:2" deleted, "+300@h20" recorded at time 300 with H 20,
// "~A:1=600/2" ended.
std::string Text(const FileChange& c) {
  switch (c.type) {
    case FileChange::Type::kDeleted:
      return "-" + (IsOldRef(c.id) ? RefText(c.id) : "A:" + std::to_string(c.id.seq));
    case FileChange::Type::kRecorded:
      return "+" + std::to_string(c.entry.time) + "@h" + std::to_string(c.h) + "=" +
             std::to_string(c.entry.duration) + "/" + std::to_string(c.entry.breast);
    case FileChange::Type::kEnded:
      return "~A:" + std::to_string(c.id.seq) + "=" + std::to_string(c.entry.duration) + "/" +
             std::to_string(c.entry.breast);
  }
  return "?";
}

TEST(FileDiffTest, AnotherProgramsChangeAsDeletionsRecordsAndEnds) {
  // Newest first, as the files hold them.
  const std::vector<ViewEntry> base = {Recorded(3, 30, 300), Recorded(2, 20, 200, 60, 1),
                                       Recorded(1, 10, 100), Imported(0, 50)};
  struct Case {
    const char* what;
    KindList files;
    std::vector<std::string> changes;
  };
  const Case cases[] = {
      {"the same files", {File(300), File(200, 60, 1), File(100), File(50)}, {}},
      {"one gone", {File(300), File(100), File(50)}, {"-A:2"}},
      {"the newest gone", {File(200, 60, 1), File(100), File(50)}, {"-A:3"}},
      {"all gone", {}, {"-A:3", "-A:2", "-A:1", "-old:feed:50:0"}},
      {"a new newest",
       {File(400), File(300), File(200, 60, 1), File(100), File(50)},
       {"+400@h30=0/0"}},
      {"a new one in the middle, ended",
       {File(300), File(250, 90, 2), File(200, 60, 1), File(100), File(50)},
       {"+250@h20=90/2"}},
      {"a new one just above the imported entry",
       {File(300), File(200, 60, 1), File(100), File(75), File(50)},
       {"+75@h0=0/0"}},
      {"two new ones on top, oldest first",
       {File(500), File(400), File(300), File(200, 60, 1), File(100), File(50)},
       {"+400@h30=0/0", "+500@h30=0/0"}},
      {"an end changed, an end taken back",
       {File(300, 120, 2), File(200), File(100), File(50)},
       {"~A:2=0/0", "~A:3=120/2"}},
      {"one gone and one new in its place",
       {File(300), File(222), File(100), File(50)},
       {"-A:2", "+222@h10=0/0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const FileChange& change : DiffWithFiles(base, c.files)) got.push_back(Text(change));
    EXPECT_EQ(got, c.changes) << c.what;
  }

  // Twins (one time, two entries): a third one is a record where the files put it, and of
  // two, the one gone is the one the files no longer have at its place.
  const std::vector<ViewEntry> twins = {Recorded(3, 30, 300), Recorded(2, 20, 300),
                                        Recorded(1, 10, 100)};
  const Case twinCases[] = {
      {"a third twin below them", {File(300), File(300), File(300), File(100)}, {"+300@h10=0/0"}},
      {"one twin gone", {File(300), File(100)}, {"-A:2"}},
      {"both gone", {File(100)}, {"-A:3", "-A:2"}},
  };
  for (const Case& c : twinCases) {
    std::vector<std::string> got;
    for (const FileChange& change : DiffWithFiles(twins, c.files)) got.push_back(Text(change));
    EXPECT_EQ(got, c.changes) << c.what;
  }
}

constexpr Timestamp kT = 1'700'000'000;
// A computer whose DEVICE sorts after any this one makes.
constexpr std::uint64_t kOtherComputer = 0xfffffffffffffff0ull;

class AnotherProgramTest : public ::testing::Test {
 protected:
  AnotherProgramTest() { store.dataFolder = kFallbackDataFolder; }

  // The pee file as another program (an older Tovikka) writes it: these times, newest first.
  void OlderProgramWritesPees(const std::vector<Timestamp>& times) {
    EventStore older(files);
    older.dataFolder = kFallbackDataFolder;
    KindList list;
    for (Timestamp time : times) list.push_back(File(time));
    SetKindList(older, EventKind::kPee, list);
    SaveKind(older, EventKind::kPee);
  }

  // A log of the other computer in seen/, as the sync brought it: one pee at `seconds` with H
  // `h`.
  void OtherComputerRecordedAPee(Timestamp seconds, std::int64_t h) {
    Event record;
    record.device = kOtherComputer;
    record.seq = 1;
    record.h = h;
    record.op = EventOp::kRecord;
    record.kind = EventKind::kPee;
    record.seconds = seconds;
    const std::string log = EncodeLogHeader(kOtherComputer, "bo-laptop") + EncodeEventLine(record);
    files.SetContents(std::string(kFallbackDataFolder) + kSeenFolder + LogFileName(kOtherComputer),
                      MemoryFileSystem::Bytes(log.begin(), log.end()));
  }

  std::vector<Timestamp> Pees(const EventStore& s) const {
    return std::vector<Timestamp>(s.peeTimes.begin(), s.peeTimes.begin() + s.peeCount);
  }

  std::vector<Timestamp> PeesOfFiles() {
    EventStore reader(files);
    reader.dataFolder = kFallbackDataFolder;
    LoadStore(reader);
    return Pees(reader);
  }

  // The pees of the view built from every log of seen/, newest first.
  std::vector<Timestamp> PeesOfLogs() {
    const std::string seen = std::string(kFallbackDataFolder) + kSeenFolder;
    EventView view;
    for (const std::string& name : files.ListFolder(seen)) {
      const MemoryFileSystem::Bytes bytes = files.Contents(seen + name);
      for (const Event& event :
           ParseLog(std::string(bytes.begin(), bytes.end()), 0, *DeviceOfLogName(name)).events) {
        view.Apply(event);
      }
    }
    std::vector<Timestamp> times;
    const std::deque<ViewEntry>& live = view.Live(EventKind::kPee);
    for (auto it = live.rbegin(); it != live.rend(); ++it) times.push_back(it->time);
    return times;
  }

  ScopedFakeClock clock{kT};
  SharedMemoryFileSystem files;
  EventStore store{files};
};

TEST_F(AnotherProgramTest, ItsRecordAndDeletionBecomeEventsBeforeTheChange) {
  LoadStore(store);
  for (int i = 0; i < 3; ++i) {
    RecordThroughChangePath(store, EventKind::kPee);
    clock.Advance(60);
  }
  // A new pee on top, the oldest gone.
  OlderProgramWritesPees({kT + 300, kT + 120, kT + 60});
  clock.Set(kT + 900);

  RecordThroughChangePath(store, EventKind::kPee);

  const std::vector<Timestamp> expected = {kT + 900, kT + 300, kT + 120, kT + 60};
  EXPECT_EQ(Pees(store), expected);
  EXPECT_EQ(PeesOfFiles(), expected);
  EXPECT_EQ(PeesOfLogs(), expected);
}

// The older program knows nothing of other computers: an entry recorded on another computer
// that it left out of the files is shown again at the next save, never deleted from the log.
TEST_F(AnotherProgramTest, ItNeverDeletesAnEntryOfAnotherComputer) {
  OtherComputerRecordedAPee(kT - 600, std::int64_t{kT - 600} * 1000);
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kPee);
  ASSERT_EQ(Pees(store), (std::vector<Timestamp>{kT, kT - 600}));
  OlderProgramWritesPees({kT});
  clock.Advance(60);

  RecordThroughChangePath(store, EventKind::kPee);

  const std::vector<Timestamp> expected = {kT + 60, kT, kT - 600};
  EXPECT_EQ(Pees(store), expected);
  EXPECT_EQ(PeesOfFiles(), expected);
  EXPECT_EQ(PeesOfLogs(), expected);
}

// An entry that the older program put just above another computer's entry stays there, whatever
// the two DEVICEs.
TEST_F(AnotherProgramTest, ItsRecordStaysWhereItPutItAboveAnotherComputersEntry) {
  OtherComputerRecordedAPee(kT - 600, std::int64_t{kT - 600} * 1000);
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kPee);
  OlderProgramWritesPees({kT, kT - 300, kT - 600});
  clock.Advance(60);

  RecordThroughChangePath(store, EventKind::kPee);

  const std::vector<Timestamp> expected = {kT + 60, kT, kT - 300, kT - 600};
  EXPECT_EQ(Pees(store), expected);
  EXPECT_EQ(PeesOfFiles(), expected);
  EXPECT_EQ(PeesOfLogs(), expected);
}

// A folder whose tovikka.device is gone (restored from a backup, copied to another computer)
// gets a new DEVICE, and its files are rebuilt from the logs once. From then on tovikka.view
// vouches for the files again, so another program's change of them is taken in, not overwritten
// by the next program that rebuilds them.
TEST_F(AnotherProgramTest, ItsChangeIsTakenInAfterTheFolderGotANewDevice) {
  LoadStore(store);
  for (int i = 0; i < 3; ++i) {
    RecordThroughChangePath(store, EventKind::kPee);
    clock.Advance(60);
  }
  files.Delete(std::string(kFallbackDataFolder) + kDeviceFile);
  EventStore renewed(files);
  renewed.dataFolder = kFallbackDataFolder;
  LoadStore(renewed);
  for (int i = 0; i < 2; ++i) {
    RecordThroughChangePath(renewed, EventKind::kPee);
    clock.Advance(60);
  }
  std::vector<Timestamp> expected = Pees(renewed);
  ASSERT_EQ(expected.size(), 5u);
  expected.insert(expected.begin(), clock.now());
  OlderProgramWritesPees(expected);
  clock.Advance(60);
  expected.insert(expected.begin(), clock.now());

  EventStore cli(files);
  cli.dataFolder = kFallbackDataFolder;
  LoadStore(cli);
  RecordThroughChangePath(cli, EventKind::kPee);

  EXPECT_EQ(Pees(cli), expected);
  EXPECT_EQ(PeesOfFiles(), expected);
}

// tovikka-cli saves the view after an end of feed with no feed stored, a change that appends
// no event; the window, which sees no new line in the log, saves after it. tovikka.view must
// still vouch for the files the window wrote, so that an older program's change of them is
// taken in, not overwritten by the next program that rebuilds them.
TEST_F(AnotherProgramTest, ItsChangeIsTakenInAfterAViewSavedWithoutAnEvent) {
  EventStore& window = store;
  EventStore cli(files);
  cli.dataFolder = kFallbackDataFolder;
  LoadStore(window);
  RecordThroughChangePath(window, EventKind::kPee);
  clock.Advance(60);
  LoadStore(cli);
  RecordThroughChangePath(cli, EventKind::kPee);
  clock.Advance(60);
  RecordThroughChangePath(window, EventKind::kPee);
  clock.Advance(60);
  EndFeedThroughChangePath(cli, kBreastLeft);  // no feed: nothing to end
  RecordThroughChangePath(window, EventKind::kPee);
  clock.Advance(60);
  std::vector<Timestamp> expected = Pees(window);
  ASSERT_EQ(expected.size(), 4u);
  expected.insert(expected.begin(), clock.now());
  OlderProgramWritesPees(expected);
  clock.Advance(60);
  expected.insert(expected.begin(), clock.now());

  EventStore next(files);
  next.dataFolder = kFallbackDataFolder;
  LoadStore(next);
  RecordThroughChangePath(next, EventKind::kPee);

  EXPECT_EQ(Pees(next), expected);
  EXPECT_EQ(PeesOfFiles(), expected);
}

std::string Le(std::initializer_list<std::int64_t> values) {
  std::string out;
  for (std::int64_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(u >> shift & 0xff);
  }
  return out;
}

// The files of a folder from before, however odd, are imported as the load reads
// them: the first change keeps every list exactly as the load before it showed it.
TEST(FolderFromBeforeTest, TheFirstChangeImportsTheFilesAsTheLoadReadsThem) {
  constexpr std::int64_t kT = 1'700'000'000;
  struct Case {
    const char* what;
    std::optional<std::string> feedTimes, feedDurations, feedBreasts, peeTimes;
  };
  std::string many = Le({2500});
  for (int i = 0; i < 2100; ++i) many += Le({kT - 60 * i});
  const Case cases[] = {
      {"ordinary", Le({2, kT, kT - 60}), Le({600, 0}), Le({2, 0}), Le({1, kT})},
      {"twins of one time", Le({3, kT, kT, kT}), Le({0, 60, 0}), Le({0, 1, 0}), Le({2, kT, kT})},
      {"a count beyond the list, clamped", many, Le({60}), Le({1}), many},
      {"a negative count", Le({-4, kT}), "", "", Le({-1})},
      {"short files", Le({3, kT, kT - 60}), Le({600}), std::string("\x02\x00", 2), Le({5})},
      {"a count cut inside", std::string("\x02\x00", 2), "", "", std::string("\x01", 1)},
      {"stale tails", Le({1, kT, kT - 60, kT - 120}), Le({60, 120, 180}), Le({1, 2, 1}),
       Le({0, kT, kT})},
      {"missing files", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"a feed of a reset slot", Le({1, kT}), Le({0}), Le({-1}), Le({0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedFakeClock clock(static_cast<Timestamp>(kT + 600));
    SharedMemoryFileSystem files;
    const std::pair<const char*, const std::optional<std::string>*> contents[] = {
        {kFeedTimesFile, &c.feedTimes},
        {kFeedDurationsFile, &c.feedDurations},
        {kFeedBreastsFile, &c.feedBreasts},
        {kPeeTimesFile, &c.peeTimes}};
    for (const auto& [name, bytes] : contents) {
      if (*bytes) {
        files.SetContents(std::string(kFallbackDataFolder) + name,
                          MemoryFileSystem::Bytes((*bytes)->begin(), (*bytes)->end()));
      }
    }
    EventStore store(files);
    store.dataFolder = kFallbackDataFolder;
    LoadStore(store);
    const KindList feeds = ListOfKind(store, EventKind::kFeed);
    const KindList pees = ListOfKind(store, EventKind::kPee);

    RecordThroughChangePath(store, EventKind::kPoop);

    EventStore reader(files);
    reader.dataFolder = kFallbackDataFolder;
    LoadStore(reader);
    for (const EventStore* s : {&store, &reader}) {
      const char* who = s == &store ? "memory" : "files";
      const KindList feedsAfter = ListOfKind(*s, EventKind::kFeed);
      ASSERT_EQ(feedsAfter.size(), feeds.size()) << who;
      for (std::size_t i = 0; i < feeds.size(); ++i) {
        ASSERT_TRUE(feedsAfter[i].SameValue(feeds[i])) << who << " feed " << i;
      }
      const KindList peesAfter = ListOfKind(*s, EventKind::kPee);
      ASSERT_EQ(peesAfter.size(), pees.size()) << who;
      for (std::size_t i = 0; i < pees.size(); ++i) {
        ASSERT_EQ(peesAfter[i].time, pees[i].time) << who << " pee " << i;
      }
      EXPECT_EQ(s->poopCount, 1) << who;
    }
  }
}

}  // namespace
}  // namespace tovikka
