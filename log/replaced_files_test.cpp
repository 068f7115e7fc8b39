// Data files that someone else wrote anew and renamed over ours (a sync tool, when the whole data
// folder is shared) against files another program changed in place: tovikka.view names the
// files' identity as our saves left it, so a replaced kind is rebuilt from the events and never
// diffed into deletions or torn feeds, while an in-place change keeps being taken in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "log/kind_bytes.h"
#include "log/kind_list.h"
#include "log/view_record.h"
#include "sys/clock.h"
#include "sys/coding.h"
#include "sys/crc32.h"
#include "sys/hash64.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_environment.h"

namespace tovikka {
namespace {

constexpr Timestamp kT = 1'700'000'000;
constexpr EventKind kFeed = EventKind::kFeed;
constexpr EventKind kPee = EventKind::kPee;
constexpr EventKind kPoop = EventKind::kPoop;

std::string PathOf(const char* name) { return std::string(kFallbackDataFolder) + name; }

struct Folder {
  SharedMemoryFileSystem files;
  EventStore store{files};
  Folder() {
    store.dataFolder = kFallbackDataFolder;
    LoadStore(store);
  }
  // Writes `list` as `kind`'s files the way another program does: in place, as new files
  // renamed over ours, as a sync tool that has written its temporary files and removed ours,
  // and not yet renamed them, or by deleting the files.
  enum class How { kInPlace, kReplaced, kMidReplacement, kDeleted };
  void WriteAsAnotherProgram(EventKind kind, const KindList& list, How how) {
    EventStore other(files);
    other.dataFolder = kFallbackDataFolder;
    SetKindList(other, kind, list);
    for (const FileBytes& file : KindFileBytes(other, kind)) {
      const std::string path = PathOf(file.name.c_str());
      switch (how) {
        case How::kInPlace:
          files.SetContents(path, file.bytes);
          break;
        case How::kReplaced:
          files.ReplaceContents(path, file.bytes);
          break;
        case How::kMidReplacement:
          files.SetContents(PathOf((".syncthing." + file.name + ".tmp").c_str()), file.bytes);
          files.Delete(path);
          break;
        case How::kDeleted:
          files.Delete(path);
          break;
      }
    }
  }
  std::vector<Timestamp> Times(EventKind kind) const {
    std::vector<Timestamp> times;
    for (int i = 0; i < CountOf(store, kind); ++i)
      times.push_back(EntryOfKind(store, kind, i).time);
    return times;
  }
  // What a program started now shows.
  std::vector<Timestamp> TimesOfAReader(EventKind kind) {
    EventStore reader(files);
    reader.dataFolder = kFallbackDataFolder;
    LoadStore(reader);
    std::vector<Timestamp> times;
    for (int i = 0; i < CountOf(reader, kind); ++i)
      times.push_back(EntryOfKind(reader, kind, i).time);
    return times;
  }
};

using How = Folder::How;

KindList Pees(const std::vector<Timestamp>& times) {
  KindList list;
  for (Timestamp time : times) list.push_back(StoredEntry{time});
  return list;
}

class ReplacedFilesTest : public ::testing::Test {
 protected:
  ScopedFakeClock clock{kT};
  void Tap(Folder& folder, EventKind kind = kPee) {
    RecordThroughChangePath(folder.store, kind);
    clock.Advance(60);
  }
  void TapTwiceWithSlotOfVersion(Folder& folder, std::uint32_t version, ViewRecord* written);
};

// Pees at kT, kT+60 and kT+120, the newest deleted; then another program's pee file that
// holds the deleted one, lacks kT+60 and adds kT+30; then a tap at kT+180.
TEST_F(ReplacedFilesTest, AReplacedFileDeletesNothingAndAddsOnlyWhatNoEventKnows) {
  struct Case {
    const char* what;
    How how;
    bool otherComputer;  // another computer's log is in events/
    bool clearFirst;     // a Clear All after the pees, before the file came
    std::vector<Timestamp> pees;
  };
  const Case cases[] = {
      // An in-place change is another program's, as always: its deletion and records stand.
      {"in place", How::kInPlace, false, false, {kT + 180, kT + 120, kT + 30, kT}},
      // Nothing of ours deleted, the deleted entry not brought back, the unknown one taken in
      // where the file put it.
      {"replaced, this computer alone",
       How::kReplaced,
       false,
       false,
       {kT + 180, kT + 60, kT + 30, kT}},
      // A sync tool in the middle of its replacement: the file missing is no deletion, and its
      // temporary file is never read.
      {"in the middle of a replacement",
       How::kMidReplacement,
       false,
       false,
       {kT + 180, kT + 60, kT}},
      // Beside another computer's log the files are its view: its log brings what they show.
      {"replaced, beside another computer", How::kReplaced, true, false, {kT + 180, kT + 60, kT}},
      // A file that vanished is another program's deletion of its entries on a computer alone;
      // beside another computer it may be a sync tool's copy of a deletion there.
      {"deleted, this computer alone", How::kDeleted, false, false, {kT + 180}},
      {"deleted, beside another computer", How::kDeleted, true, false, {kT + 180, kT + 60, kT}},
      // A Clear All removed everything older than it: no entry of before comes back.
      {"replaced after a Clear All", How::kReplaced, false, true, {kT + 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.Set(kT);
    Folder folder;
    Tap(folder);
    Tap(folder);
    Tap(folder);
    RemoveThroughChangePath(folder.store, kPee, 0);
    if (c.otherComputer) {
      Folder other;
      Tap(other, kPoop);
      const std::string published = std::string(kFallbackDataFolder) + kPublishedFolder +
                                    LogFileName(LogState(other.store).device);
      folder.files.SetContents(published, other.files.Contents(published));
    }
    if (c.clearFirst) ClearAllThroughChangePath(folder.store);
    folder.WriteAsAnotherProgram(kPee, Pees({kT + 120, kT + 30, kT}), c.how);
    clock.Set(kT + 180);
    Tap(folder);
    EXPECT_EQ(folder.Times(kPee), c.pees);
    EXPECT_EQ(folder.TimesOfAReader(kPee), c.pees);
  }
}

// On a data folder that this program watches, the files' identity is kept from tap to tap: a
// list file that another program renames over ours between two taps must still be told from
// one it wrote in place (pees at kT and kT+60; the other program's file lacks kT+60).
TEST_F(ReplacedFilesTest, AFileRenamedOverOursBetweenWatchedTapsIsTakenForAReplacement) {
  struct Case {
    const char* what;
    bool renamed;
    std::vector<Timestamp> pees;
  };
  const Case cases[] = {
      {"written in place", false, {kT + 120 + 60 * 6, kT}},
      {"renamed over ours", true, {kT + 120 + 60 * 6, kT + 60, kT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir tmp;
    PosixFileSystem files(DevicePaths({{kFallbackDataFolder, tmp.path(), false}}));
    EventStore store(files);
    store.dataFolder = kFallbackDataFolder;
    LoadStore(store);
    clock.Set(kT);
    RecordThroughChangePath(store, kPee);
    clock.Set(kT + 60);
    RecordThroughChangePath(store, kPee);
    clock.Set(kT + 120);
    // Taps of another kind, so the folder's watch is made and vouches for what it saw.
    for (int i = 0; i < 6; ++i) {
      RecordThroughChangePath(store, kPoop);
      clock.Advance(60);
    }
    EventStore other(files);
    other.dataFolder = kFallbackDataFolder;
    SetKindList(other, kPee, Pees({kT}));
    for (const FileBytes& file : KindFileBytes(other, kPee)) {
      const std::string path = tmp.path() + "/" + file.name;
      const std::string written = c.renamed ? path + ".new" : path;
      std::ofstream(written, std::ios::binary | std::ios::in | std::ios::out |
                                 (c.renamed ? std::ios::trunc : std::ios::openmode()))
          .write(reinterpret_cast<const char*>(file.bytes.data()),
                 static_cast<std::streamsize>(file.bytes.size()));
      if (c.renamed) std::filesystem::rename(written, path);
    }
    RecordThroughChangePath(store, kPee);
    std::vector<Timestamp> times;
    for (int i = 0; i < CountOf(store, kPee); ++i)
      times.push_back(EntryOfKind(store, kPee, i).time);
    EXPECT_EQ(times, c.pees);
  }
}
// Two feeds with their ends; then feed files whose durations and breasts are those of another
// version (each feed shows the other's end): a torn mix when replaced, another program's ends
// of feed when written in place.
TEST_F(ReplacedFilesTest, AReplacedFeedFileNeverTearsAFeed) {
  struct Case {
    const char* what;
    How how;
    // The end that the feed at kT+300 shows afterwards.
    std::int32_t secondDuration;
    BreastSide secondBreast;
  };
  const Case cases[] = {
      {"in place", How::kInPlace, 300, kBreastRight},
      {"replaced", How::kReplaced, 600, kBreastLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.Set(kT);
    Folder folder;
    Tap(folder, kFeed);
    clock.Advance(240);
    EndFeedThroughChangePath(folder.store, kBreastRight);  // 300 s
    Tap(folder, kFeed);
    clock.Advance(540);
    EndFeedThroughChangePath(folder.store, kBreastLeft);  // 600 s
    ASSERT_EQ(folder.Times(kFeed), (std::vector<Timestamp>{kT + 300, kT}));
    const KindList mixed = {{kT + 300, 300, kBreastRight}, {kT, 600, kBreastLeft}};
    folder.WriteAsAnotherProgram(kFeed, mixed, c.how);
    Tap(folder, kFeed);
    ASSERT_EQ(folder.Times(kFeed), (std::vector<Timestamp>{kT + 900, kT + 300, kT}));
    EXPECT_EQ(folder.store.feedDurations[1], c.secondDuration);
    EXPECT_EQ(folder.store.feedBreasts[1], c.secondBreast);
  }
}

// After every save of ours, tovikka.view names the files that are really there, so a later
// in-place deletion by another program is taken in, and a later replacement is told.
TEST_F(ReplacedFilesTest, EverySaveRecordsTheFilesThatAreThere) {
  struct Case {
    const char* what;
    void (*path)(Folder&);
  };
  const Case cases[] = {
      {"first creation", [](Folder&) {}},
      {"Clear All (deleted and written anew)",
       [](Folder& f) {
         ClearAllThroughChangePath(f.store);
         RecordThroughChangePath(f.store, kPee);
         RecordThroughChangePath(f.store, kPee);
       }},
      // A vanished file is another program's deletion of its entries, as ever.
      {"a file deleted by hand, made again by the load",
       [](Folder& f) {
         f.files.Delete(PathOf(kPeeTimesFile));
         LoadStore(f.store);
         RecordThroughChangePath(f.store, kPee);
         ASSERT_EQ(f.store.peeCount, 1);
         RecordThroughChangePath(f.store, kPee);
       }},
      {"a rebuild of replaced files",
       [](Folder& f) {
         f.WriteAsAnotherProgram(kPee, Pees({}), How::kReplaced);
         f.WriteAsAnotherProgram(kFeed, {}, How::kReplaced);
         RecordThroughChangePath(f.store, kPoop);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.Set(kT);
    Folder folder;
    Tap(folder);
    Tap(folder);
    Tap(folder, kFeed);
    c.path(folder);
    const std::optional<ViewRecord> record = ReadViewRecord(folder.store);
    ASSERT_TRUE(record.has_value());
    for (EventKind kind : {kFeed, kPee}) {
      EXPECT_NE(record->identities[static_cast<int>(kind)], 0u) << KindName(kind);
      EXPECT_EQ(record->identities[static_cast<int>(kind)], KindFilesIdentity(folder.store, kind))
          << KindName(kind);
    }
    // Another program deletes the newest pee in place: taken in as a deletion.
    std::vector<Timestamp> pees = folder.Times(kPee);
    ASSERT_GE(pees.size(), 2u);
    pees.erase(pees.begin());
    folder.WriteAsAnotherProgram(kPee, Pees(pees), How::kInPlace);
    clock.Advance(60);
    pees.insert(pees.begin(), CurrentTime());
    Tap(folder);
    EXPECT_EQ(folder.Times(kPee), pees);
  }
}

// Two taps, then the slot of tovikka.view they left rewritten as version `version` of the layout
// wrote it (2: without the files' identities; 3: today's layout), with its CRC made anew;
// `written` is the record the taps wrote.
void ReplacedFilesTest::TapTwiceWithSlotOfVersion(Folder& folder, std::uint32_t version,
                                                  ViewRecord* written) {
  Tap(folder);
  Tap(folder);
  const std::optional<ViewRecord> record = ReadViewRecord(folder.store);
  ASSERT_TRUE(record.has_value());
  *written = *record;
  const std::size_t identities = version >= 3 ? 3 * 8 : 0;
  const std::size_t crcAt =
      4 + 4 + 8 + 8 + 4 + 4 + 16 * record->newest.size() + 3 * 12 + 8 + 8 + 8 + identities;
  MemoryFileSystem::Bytes bytes = folder.files.Contents(PathOf(kViewFile));
  ASSERT_EQ(bytes.size(), 2 * kViewSlotBytes);
  unsigned char* slot = bytes.data() + (record->generation % 2) * kViewSlotBytes;
  EncodeFixed32(slot + 4, static_cast<std::int32_t>(version));
  EncodeFixed32(slot + crcAt, static_cast<std::int32_t>(Crc32(slot, crcAt)));
  std::fill(slot + crcAt + 4, slot + kViewSlotBytes, 0);
  folder.files.SetContents(PathOf(kViewFile), bytes);
}

// A slot of version 2, written before the files' identities were recorded, still reads: it
// cannot tell a replaced file, so the files are diffed as another program's change, as then.
TEST_F(ReplacedFilesTest, AnOlderSlotStillReadsAndTellsNoReplacement) {
  Folder folder;
  ViewRecord written;
  ASSERT_NO_FATAL_FAILURE(TapTwiceWithSlotOfVersion(folder, 2, &written));
  LoadStore(folder.store);  // a program started now reads it

  ViewRecord expected = written;
  expected.identities = {};
  EXPECT_EQ(ReadViewRecord(folder.store), expected);

  folder.WriteAsAnotherProgram(kPee, Pees({kT}), How::kReplaced);
  Tap(folder);
  EXPECT_EQ(folder.Times(kPee), (std::vector<Timestamp>{kT + 120, kT}));
  // The save wrote the slot anew, with the identities.
  const std::optional<ViewRecord> after = ReadViewRecord(folder.store);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->identities[static_cast<int>(kPee)], KindFilesIdentity(folder.store, kPee));
}

// The hash that an earlier version kept of a kind's files in tovikka.view: Hash64 chained over
// each file's bytes in turn.
std::uint64_t EarlierKindHash(const EventStore& store, EventKind kind) {
  std::uint64_t hash = kHash64Start;
  for (const FileBytes& file : KindFileBytes(store, kind)) {
    hash = Hash64(hash, file.bytes.data(), file.bytes.size());
  }
  return hash;
}

// The lines of this computer's log in seen/.
std::size_t OwnLogLines(const Folder& folder) {
  const MemoryFileSystem::Bytes log = folder.files.Contents(
      std::string(kFallbackDataFolder) + kSeenFolder + LogFileName(LogState(folder.store).device));
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

// A slot of version 3 has the layout of today's with hashes of another function: it vouches for
// nothing, as a record of another boot, so a kind's files are rebuilt from the events, never
// diffed, and the next save writes today's slot.
TEST_F(ReplacedFilesTest, ASlotOfVersionThreeVouchesForNothing) {
  Folder folder;
  ViewRecord written;
  ASSERT_NO_FATAL_FAILURE(TapTwiceWithSlotOfVersion(folder, 3, &written));
  const std::optional<ViewRecord> read = ReadViewRecord(folder.store);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->kindsBehind, 0b111u);
  EXPECT_EQ(read->hashes, written.hashes);

  // Another program's deletion of the newest pee in place would be taken in by a diff; the
  // rebuild restores it, and the log gains the tap alone.
  const std::vector<Timestamp> pees = folder.Times(kPee);
  folder.WriteAsAnotherProgram(kPee, Pees({pees[1]}), How::kInPlace);
  LoadStore(folder.store);
  EXPECT_EQ(folder.Times(kPee), pees);
  const std::size_t linesBefore = OwnLogLines(folder);
  Tap(folder);
  EXPECT_EQ(folder.Times(kPee), (std::vector<Timestamp>{kT + 120, pees[0], pees[1]}));
  EXPECT_EQ(folder.TimesOfAReader(kPee), folder.Times(kPee));
  EXPECT_EQ(OwnLogLines(folder), linesBefore + 1);
  const std::optional<ViewRecord> after = ReadViewRecord(folder.store);
  ASSERT_TRUE(after.has_value());
  // The kind saved vouches again; the others wait for their own save, as after a reboot.
  EXPECT_EQ(after->kindsBehind & (1u << static_cast<int>(kPee)), 0u);
  EXPECT_EQ(after->hashes[static_cast<int>(kPee)], FreshKind(folder.store, kPee).Hash());
}

// tovikka.view as an earlier version wrote it, whose hashes of the files were made with another
// function: a program of this version that starts on it and records takes nothing of the files
// for another program's change (no line but its record is appended, no entry is lost, no end
// torn), while another program's change of the files made after that record is still taken in.
TEST_F(ReplacedFilesTest, ARecordWithTheHashesOfAnEarlierVersionIsReadSafely) {
  struct Case {
    const char* what;
    // What another program (without events) did to the pee file after the earlier save.
    std::optional<std::vector<Timestamp>> otherPees;
    std::vector<Timestamp> pees;  // afterwards, newest first
    std::size_t linesAdded;       // to this computer's log by the record and what it took in
  };
  const Case cases[] = {
      {"files as the earlier version left them", std::nullopt, {kT + 600, kT + 120, kT + 60}, 1},
      // Its deletion of kT+60 and its record of kT+90: a delete, a record, then the tap's.
      {"another program's change since",
       std::vector<Timestamp>{kT + 120, kT + 90},
       {kT + 600, kT + 120, kT + 90},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.Set(kT);
    Folder earlier;
    Tap(earlier, kFeed);
    EndFeedThroughChangePath(earlier.store, kBreastLeft);
    Tap(earlier);
    Tap(earlier);
    std::optional<ViewRecord> record = ReadViewRecord(earlier.store);
    ASSERT_TRUE(record.has_value());
    for (EventKind kind : kAllKinds) {
      const int k = static_cast<int>(kind);
      const std::uint64_t hash = EarlierKindHash(earlier.store, kind);
      ASSERT_NE(record->hashes[k], hash) << KindName(kind);  // else this proves nothing
      record->hashes[k] = hash;
    }
    WriteViewRecord(earlier.store, *record, record);
    if (c.otherPees) earlier.WriteAsAnotherProgram(kPee, Pees(*c.otherPees), How::kInPlace);

    EventStore now(earlier.files);
    now.dataFolder = kFallbackDataFolder;
    LoadStore(now);
    const std::size_t linesBefore = OwnLogLines(earlier);
    clock.Set(kT + 600);
    RecordThroughChangePath(now, kPee);
    EXPECT_EQ(OwnLogLines(earlier) - linesBefore, c.linesAdded);
    std::vector<Timestamp> pees;
    for (int i = 0; i < now.peeCount; ++i) pees.push_back(now.peeTimes[i]);
    EXPECT_EQ(pees, c.pees);
    EXPECT_EQ(earlier.TimesOfAReader(kPee), c.pees);
    ASSERT_EQ(now.feedCount, 1);
    EXPECT_EQ(now.feedTimes[0], kT);
    EXPECT_EQ(now.feedBreasts[0], kBreastLeft);
    EXPECT_EQ(now.feedDurations[0], earlier.store.feedDurations[0]);
  }
}

}  // namespace
}  // namespace tovikka
