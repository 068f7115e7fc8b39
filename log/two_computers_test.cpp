// Two computers, each with its own data folder, that share only events/: the tests copy the
// files of events/ from one folder to the other as a sync tool does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "log/kind_bytes.h"
#include "log/kind_list.h"
#include "log/save_journal.h"
#include "log/store_actions.h"
#include "log/sync_ignore.h"
#include "log/view_record.h"
#include "testing/fake_clock.h"
#include "testing/memory_computer.h"

namespace tovikka {
namespace {

constexpr Timestamp kT = 1'700'000'000;

std::string Events() { return std::string(kFallbackDataFolder) + kPublishedFolder; }
std::string Seen() { return std::string(kFallbackDataFolder) + kSeenFolder; }

struct Computer : MemoryComputer {
  // The files of a folder, by path.
  MemoryFileSystem::Bytes Contents(const std::string& path) const { return files.Contents(path); }
  // A fresh program on this computer: what a reader (tovikka-cli, a window just started) shows.
  std::vector<Timestamp> PeesOfAReader() {
    EventStore reader(files);
    reader.dataFolder = kFallbackDataFolder;
    LoadStore(reader);
    return Pees(reader);
  }
  using MemoryComputer::Pees;
  std::vector<Timestamp> PeesOfFiles() {
    EventStore files_(files);
    files_.dataFolder = kFallbackDataFolder;
    LoadAll(files_);
    return Pees(files_);
  }
};

// Copies `from`'s published log into `to`'s events/, whole, as a sync tool does: the file that
// `from` changed.
void Sync(const Computer& from, Computer& to) { from.SendLogTo(to); }

void SyncBoth(Computer& a, Computer& b) {
  Sync(a, b);
  Sync(b, a);
}

class TwoComputersTest : public ::testing::Test {
 protected:
  ScopedFakeClock clock{kT};
  Computer a;
  Computer b;

  void Tap(Computer& c, EventKind kind = EventKind::kPee) {
    RecordThroughChangePath(c.store, kind);
    clock.Advance(60);
  }
};

TEST_F(TwoComputersTest, BothRecordThenExchangeAndShowTheSameView) {
  Tap(a);
  Tap(b);
  Tap(a);
  Tap(b, EventKind::kFeed);
  SyncBoth(a, b);
  Tap(a, EventKind::kPoop);
  Tap(b, EventKind::kPoop);
  SyncBoth(a, b);
  Tap(a);
  Tap(b);
  SyncBoth(a, b);
  for (Computer* c : {&a, &b}) SaveArrivedThroughChangePath(c->store);

  const std::vector<Timestamp> pees = {kT + 420, kT + 360, kT + 120, kT + 60, kT};
  for (Computer* c : {&a, &b}) {
    EXPECT_EQ(c->Pees(), pees);
    EXPECT_EQ(c->PeesOfAReader(), pees);
    EXPECT_EQ(c->PeesOfFiles(), pees);
    EXPECT_EQ(c->store.poopCount, 2);
    EXPECT_EQ(c->store.feedCount, 1);
  }
  for (const char* name :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
    EXPECT_EQ(a.Contents(std::string(kFallbackDataFolder) + name),
              b.Contents(std::string(kFallbackDataFolder) + name))
        << name;
  }
}

// A reader builds its view from seen/ plus the lines of events/ that seen/ lacks, and writes
// nothing; the next change appends those lines to seen/.
TEST_F(TwoComputersTest, AReaderShowsTheOtherComputersLinesAndWritesNothing) {
  Tap(a);
  Tap(b);
  Sync(b, a);
  const auto before = a.files.files();
  EXPECT_EQ(a.PeesOfAReader(), (std::vector<Timestamp>{kT + 60, kT}));
  EXPECT_EQ(a.files.files(), before);
  EXPECT_TRUE(ViewChangedElsewhere(a.store));

  LoadStore(a.store);
  EXPECT_FALSE(ViewChangedElsewhere(a.store));
  Tap(a);
  EXPECT_EQ(a.Pees(), (std::vector<Timestamp>{kT + 120, kT + 60, kT}));
  EXPECT_EQ(a.Contents(Seen() + LogFileName(b.Device())), b.Contents(b.PublishedPath()));
}

// A sync tool removes a file a moment before it renames the new one in place, and may delete
// it: another computer's log missing or shorter takes nothing away, and is never written.
TEST_F(TwoComputersTest, TheOtherComputersLogMissingOrShorterTakesNothingAway) {
  Tap(b);
  Tap(b);
  Sync(b, a);
  Tap(a);
  const MemoryFileSystem::Bytes published = a.Contents(b.PublishedPath());
  struct Case {
    const char* what;
    MemoryFileSystem::Bytes bytes;
    bool present;
  };
  const Case cases[] = {
      {"missing", {}, false},
      {"header only", {published.begin(), published.begin() + 40}, true},
      {"one line cut", {published.begin(), published.end() - 10}, true},
      {"empty", {}, true},
  };
  for (const Case& c : cases) {
    if (c.present) {
      a.files.SetContents(b.PublishedPath(), c.bytes);
    } else {
      a.files.Delete(b.PublishedPath());
    }
    const auto log = a.Contents(b.PublishedPath());
    Tap(a);
    EXPECT_EQ(a.PeesOfAReader().size(), static_cast<std::size_t>(a.store.peeCount)) << c.what;
    EXPECT_EQ(a.Pees().back(), kT) << c.what;
    EXPECT_EQ(a.Pees()[a.Pees().size() - 2], kT + 60) << c.what;
    EXPECT_EQ(a.Contents(b.PublishedPath()), log) << c.what << ": never written";
    EXPECT_EQ(a.files.Exists(b.PublishedPath()), c.present) << c.what << ": never created";
  }
  EXPECT_EQ(a.store.peeCount, 2 + 1 + 4);
}

// This computer's published log, deleted or emptied by the sync tool, comes back whole.
TEST_F(TwoComputersTest, TheOwnLogDeletedOrShortenedIsRepublished) {
  Tap(a);
  Tap(a);
  const MemoryFileSystem::Bytes whole = a.Contents(a.PublishedPath());
  for (bool deleted : {true, false}) {
    if (deleted) {
      a.files.Delete(a.PublishedPath());
    } else {
      a.files.SetContents(a.PublishedPath(), {whole.begin(), whole.begin() + 5});
    }
    Tap(a);
    EXPECT_EQ(a.Contents(a.PublishedPath()), a.Contents(Seen() + LogFileName(a.Device())));
  }
  Sync(a, b);
  Tap(b);
  EXPECT_EQ(b.store.peeCount, 5);
}

// Temporary files of the sync tool are never read; a conflict copy of a log is read like the
// log of its DEVICE, only its complete lines with a valid CRC.
TEST_F(TwoComputersTest, ATemporaryFileIsNeverReadAndAConflictCopyIsReadLikeItsLog) {
  Tap(b);
  Tap(b);
  const MemoryFileSystem::Bytes log = b.Contents(b.PublishedPath());
  const std::string name = LogFileName(b.Device());
  a.files.SetContents(Events() + ".syncthing." + name + ".tmp", log);
  a.files.SetContents(Events() + "~syncthing~" + name + ".tmp", log);
  Tap(a);
  EXPECT_EQ(a.store.peeCount, 1);

  const std::string stem = name.substr(0, 16);
  MemoryFileSystem::Bytes torn = log;
  torn.resize(torn.size() - 3);  // the last line without its end
  a.files.SetContents(Events() + stem + ".sync-conflict-20261225-101010-ABCDEFG.tsv", torn);
  Tap(a);
  EXPECT_EQ(a.Pees(), (std::vector<Timestamp>{kT + 180, kT + 120, kT}));
  EXPECT_EQ(a.PeesOfAReader(), a.Pees());
  EXPECT_FALSE(a.files.Exists(b.PublishedPath()));
}

// Two computers that share a DEVICE (a cloned disk) write different lines with one SEQ; the
// sync tool keeps one in the log and the other in a conflict copy. Both go into seen/, and the
// view is the one of the smaller line on every computer, whichever was read first.
TEST_F(TwoComputersTest, AConflictCopyLineWithAKnownSeqGivesOneViewEverywhere) {
  Tap(b);
  const MemoryFileSystem::Bytes first = b.Contents(b.PublishedPath());
  // The clone's log: the same header, a poop at SEQ 1 instead of the pee.
  Computer clone;
  clone.files.SetContents(std::string(kFallbackDataFolder) + kDeviceFile,
                          b.Contents(std::string(kFallbackDataFolder) + kDeviceFile));
  LoadStore(clone.store);
  Tap(clone, EventKind::kPoop);
  ASSERT_EQ(clone.Device(), b.Device());
  const MemoryFileSystem::Bytes other = clone.Contents(clone.PublishedPath());
  const std::string conflict = Events() + LogFileName(b.Device()).substr(0, 16) +
                               ".sync-conflict-20261225-101010-ABCDEFG.tsv";

  Computer c;
  a.files.SetContents(b.PublishedPath(), first);
  a.files.SetContents(conflict, other);
  c.files.SetContents(b.PublishedPath(), other);
  c.files.SetContents(conflict, first);
  Tap(a);
  Tap(c);
  EXPECT_EQ(a.store.peeCount + a.store.poopCount, 2);
  EXPECT_EQ(a.store.peeCount, c.store.peeCount);
  EXPECT_EQ(a.store.poopCount, c.store.poopCount);
  EXPECT_EQ(a.PeesOfAReader(), a.Pees());
}

// Whether any file of the folder holds `seconds`, as a log line writes it or as a data file or
// the archive keeps it (little-endian, or as text).
bool AnyFileHolds(const Computer& c, Timestamp seconds) {
  const std::string text = std::to_string(seconds);
  std::string le(4, '\0');
  for (int i = 0; i < 4; ++i)
    le[static_cast<std::size_t>(i)] = static_cast<char>(seconds >> (8 * i));
  for (const auto& [path, bytes] : c.files.files()) {
    const std::string contents(bytes.begin(), bytes.end());
    if (contents.find(text) != std::string::npos) return true;
    if (path.find(".rvk") != std::string::npos && contents.find(le) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Clear All removes what its computer had read, on both computers once both have synced, from
// every file; what the other computer recorded unseen survives; SEQs go on growing.
TEST_F(TwoComputersTest, AClearOnOneSideLeavesNoClearedEntryOnAnyDisk) {
  Tap(a);                    // kT
  Tap(b, EventKind::kFeed);  // kT + 60
  EndFeedThroughChangePath(b.store, kBreastLeft);
  SyncBoth(a, b);
  Tap(a);                    // kT + 120: A reads B's feed
  Tap(b, EventKind::kPoop);  // kT + 180: A never sees it before the clear
  ClearAllThroughChangePath(a.store);
  clock.Advance(60);
  Sync(a, b);
  Tap(b);  // kT + 300: B reads the clear
  SyncBoth(a, b);
  Tap(a);  // kT + 360
  SyncBoth(a, b);
  for (Computer* c : {&a, &b}) SaveArrivedThroughChangePath(c->store);

  for (Computer* c : {&a, &b}) {
    EXPECT_EQ(c->Pees(), (std::vector<Timestamp>{kT + 360, kT + 300}));
    EXPECT_EQ(c->store.feedCount, 0);
    ASSERT_EQ(c->store.poopCount, 1);
    EXPECT_EQ(c->store.poopTimes[0], kT + 180);
    EXPECT_EQ(c->PeesOfAReader(), c->Pees());
    for (Timestamp cleared : {kT, kT + 60, kT + 120}) {
      EXPECT_FALSE(AnyFileHolds(*c, cleared)) << cleared;
    }
  }
  // B's published log keeps its header and its newest SEQ: the next record goes on from there.
  const MemoryFileSystem::Bytes log = b.Contents(b.PublishedPath());
  const LogChunk before = ParseLog(std::string(log.begin(), log.end()), 0, b.Device());
  ASSERT_TRUE(before.headerOk);
  ASSERT_FALSE(before.events.empty());
  Tap(b);
  const MemoryFileSystem::Bytes grown = b.Contents(b.PublishedPath());
  const LogChunk after = ParseLog(std::string(grown.begin(), grown.end()), 0, b.Device());
  ASSERT_EQ(after.events.size(), before.events.size() + 1);
  EXPECT_GT(after.events.back().seq, before.events.back().seq);
  EXPECT_GE(after.events.back().seq, 5u);  // feed, end, poop, pee, then this one
}

// When another computer's clear removes every line of this computer's log, a deletion of its
// newest line stays in it, so that its next SEQ is larger than every one before.
TEST_F(TwoComputersTest, ALogThatAClearEmptiedKeepsItsSeqsGrowing) {
  Tap(b);
  Tap(b);
  Sync(b, a);
  Tap(a);
  ClearAllThroughChangePath(a.store);
  Sync(a, b);
  SaveArrivedThroughChangePath(b.store);
  EXPECT_EQ(b.store.peeCount, 0);
  EXPECT_FALSE(AnyFileHolds(b, kT));
  EXPECT_FALSE(AnyFileHolds(b, kT + 60));
  Tap(b);
  const MemoryFileSystem::Bytes log = b.Contents(b.PublishedPath());
  const LogChunk chunk = ParseLog(std::string(log.begin(), log.end()), 0, b.Device());
  ASSERT_TRUE(chunk.headerOk);
  ASSERT_FALSE(chunk.events.empty());
  EXPECT_EQ(chunk.events.back().seq, 4u);  // two pees, the deletion that keeps SEQ 3, this pee
  Sync(b, a);
  Tap(a);
  EXPECT_EQ(a.Pees(), (std::vector<Timestamp>{clock.now() - 60, clock.now() - 120}));
}

// Clear All also removes what the sync tool left of this program's files: the baby's data is in
// them too. Other files of the user's stay.
TEST_F(TwoComputersTest, ClearAllRemovesConflictCopiesAndTemporaryFiles) {
  Tap(a);
  const std::string folder = kFallbackDataFolder;
  const std::string log = LogFileName(a.Device());
  const std::vector<std::string> leftovers = {
      folder + "DPees.sync-conflict-20261225-101010-ABCDEFG.rvk",
      folder + ".syncthing.DFeed.rvk.tmp",
      folder + "~syncthing~tovikka-archive.tsv.tmp",
      folder + "tovikka.sync-conflict-20261225-101010-ABCDEFG.journal",
      Events() + log.substr(0, 16) + ".sync-conflict-20261225-101010-ABCDEFG.tsv",
      Events() + ".syncthing." + log + ".tmp",
      Seen() + "~syncthing~" + log + ".tmp",
  };
  const std::vector<std::string> kept = {folder + "notes.txt", folder + "DPees.rvk.bak",
                                         Events() + "readme.tsv"};
  for (const std::string& path : leftovers) a.files.SetContents(path, {'x', '\n'});
  for (const std::string& path : kept) a.files.SetContents(path, {'x', '\n'});
  ClearAllThroughChangePath(a.store);
  for (const std::string& path : leftovers) EXPECT_FALSE(a.files.Exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(a.files.Exists(path)) << path;
}

// A data folder that is itself a Syncthing folder gets a block of .stignore that keeps all but
// events/ here, once; the user's lines stay. A folder that is none gets no .stignore.
TEST_F(TwoComputersTest, ASyncedDataFolderKeepsAllButEventsHereThroughStignore) {
  const std::string stignore = std::string(kFallbackDataFolder) + kSyncIgnoreFile;
  Tap(a);
  EXPECT_FALSE(a.files.Exists(stignore));
  EXPECT_FALSE(LogState(a.store).shareOnlyEventsNotice);

  const std::string user = "// mine\n/photos\n";
  a.files.SetContents(std::string(kFallbackDataFolder) + kSyncFolderMarker, {});
  a.files.SetContents(stignore, {user.begin(), user.end()});
  Tap(a);
  const MemoryFileSystem::Bytes written = a.Contents(stignore);
  const std::string text(written.begin(), written.end());
  EXPECT_EQ(text, WithIgnoreBlock(user));
  EXPECT_EQ(text.rfind(user, 0), 0u) << text;
  EXPECT_NE(text.find("\n!/events\n/*\n"), std::string::npos) << text;
  EXPECT_TRUE(LogState(a.store).shareOnlyEventsNotice);

  // Written again only when missing or different; a block of ours is replaced, not doubled.
  LogState(a.store).shareOnlyEventsNotice = false;
  Tap(a);
  EXPECT_FALSE(LogState(a.store).shareOnlyEventsNotice);
  EXPECT_EQ(WithIgnoreBlock(text), text);
  const std::string changed = text + "/more\n";
  a.files.SetContents(stignore, {changed.begin(), changed.end()});
  Tap(a);
  EXPECT_TRUE(LogState(a.store).shareOnlyEventsNotice);
  const MemoryFileSystem::Bytes again = a.Contents(stignore);
  EXPECT_EQ(std::string(again.begin(), again.end()), user + "/more\n" + text.substr(user.size()));
}

// A sync tool that shares the whole data folder (no .stignore) brings the other computer's five
// files and tovikka.view too: nothing is lost or doubled. tovikka.view naming another DEVICE
// has the files rebuilt from the events; five files that show the same entries in another order
// neither delete an entry of the other computer's nor record one twice.
TEST_F(TwoComputersTest, TheOtherComputersFilesAndViewCopiedInLoseAndDoubleNothing) {
  struct Case {
    const char* what;
    bool files;
    bool view;
  };
  const Case cases[] = {
      {"five files and tovikka.view", true, true},
      {"five files only", true, false},
      {"tovikka.view only", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Computer x;
    Computer y;
    RecordThroughChangePath(x.store, EventKind::kPee);
    clock.Advance(60);
    RecordThroughChangePath(y.store, EventKind::kPee);
    clock.Advance(60);
    RecordThroughChangePath(y.store, EventKind::kFeed);
    EndFeedThroughChangePath(y.store, kBreastRight);
    clock.Advance(60);
    SyncBoth(x, y);
    RecordThroughChangePath(x.store, EventKind::kPee);
    RecordThroughChangePath(y.store, EventKind::kPoop);
    SyncBoth(x, y);
    SaveArrivedThroughChangePath(y.store);
    const std::string folder = kFallbackDataFolder;
    std::vector<std::string> names;
    if (c.files) {
      names = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile};
    }
    if (c.view) names.push_back(kViewFile);
    for (const std::string& name : names) {
      x.files.SetContents(folder + name, y.Contents(folder + name));
    }
    clock.Advance(60);
    RecordThroughChangePath(x.store, EventKind::kPee);
    SyncBoth(x, y);
    SaveArrivedThroughChangePath(y.store);
    const std::vector<Timestamp> pees = {kT + 240, kT + 180, kT + 60, kT};
    for (Computer* computer : {&x, &y}) {
      EXPECT_EQ(computer->Pees(), pees);
      EXPECT_EQ(computer->PeesOfFiles(), pees);
      EXPECT_EQ(computer->store.poopCount, 1);
      ASSERT_EQ(computer->store.feedCount, 1);
      EXPECT_EQ(computer->store.feedBreasts[0], kBreastRight);
    }
    clock.Set(kT);
  }
}

// The view depends only on which lines were read: two computers that receive three others'
// logs in opposite orders, each log growing between the deliveries, write the same five files.
TEST_F(TwoComputersTest, LogsReadInAnyOrderGiveTheSameFiles) {
  Computer others[3];
  Computer x;
  Computer y;
  for (int round = 0; round < 2; ++round) {
    for (Computer& other : others) {
      Tap(other, EventKind::kFeed);
      EndFeedThroughChangePath(other.store, kBreastLeft);
      Tap(other);
    }
    for (int i = 0; i < 3; ++i) {
      Sync(others[i], x);
      SaveArrivedThroughChangePath(x.store);
      Sync(others[2 - i], y);
      Tap(y, EventKind::kPoop);
    }
  }
  RemoveThroughChangePath(others[0].store, EventKind::kPee, 0);
  Sync(others[0], y);
  Sync(others[0], x);
  SaveArrivedThroughChangePath(y.store);
  Tap(x, EventKind::kPoop);
  Sync(x, y);
  Sync(y, x);
  SaveArrivedThroughChangePath(x.store);
  SaveArrivedThroughChangePath(y.store);
  EXPECT_EQ(x.store.peeCount, 5);
  EXPECT_EQ(x.store.feedCount, 6);
  EXPECT_EQ(x.store.poopCount, 7);
  for (const char* name :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
    EXPECT_EQ(x.Contents(std::string(kFallbackDataFolder) + name),
              y.Contents(std::string(kFallbackDataFolder) + name))
        << name;
  }
}

// Two programs of one computer: the window read the other computer's lines from events/, the
// CLI then copied them into seen/, and the sync tool deleted the published log before the
// window's next change. The copy in seen/ is read, never written over.
TEST_F(TwoComputersTest, AProgramNeverWritesOverACopyInSeenThatAnotherProgramBegan) {
  Tap(b);
  Tap(b);
  Sync(b, a);
  EventStore& window = a.store;
  LoadStore(window);
  ASSERT_EQ(window.peeCount, 2);
  EventStore cli(a.files);
  cli.dataFolder = kFallbackDataFolder;
  LoadStore(cli);
  RecordThroughChangePath(cli, EventKind::kPoop);
  const std::string copy = Seen() + LogFileName(b.Device());
  const MemoryFileSystem::Bytes copied = a.Contents(copy);
  ASSERT_EQ(copied, b.Contents(b.PublishedPath()));
  a.files.Delete(b.PublishedPath());

  Tap(a);
  EXPECT_EQ(a.Contents(copy), copied);
  EXPECT_EQ(a.store.peeCount, 3);
  EXPECT_EQ(a.store.poopCount, 1);
  EXPECT_EQ(a.PeesOfAReader().size(), 3u);
}

// A complete save journal of an earlier version, synced in from another computer, never rolls
// this one back: beside the event logs it is none of this computer's saves.
TEST_F(TwoComputersTest, ASyncedJournalNeverRollsAComputerBack) {
  Tap(a);
  Tap(a);
  Tap(a);
  EventStore old(a.files);
  old.dataFolder = kFallbackDataFolder;
  SetKindList(old, EventKind::kPee, {StoredEntry{kT - 600}});
  a.files.SetContents(std::string(kFallbackDataFolder) + kSaveJournalFile,
                      EncodeJournal(KindFileBytes(old, EventKind::kPee)));
  const std::vector<Timestamp> pees = {kT + 120, kT + 60, kT};
  EXPECT_EQ(a.PeesOfAReader(), pees);
  LoadStore(a.store);
  EXPECT_EQ(a.Pees(), pees);
  Tap(a);
  EXPECT_EQ(a.Pees(), (std::vector<Timestamp>{kT + 180, kT + 120, kT + 60, kT}));
  EXPECT_EQ(a.PeesOfAReader(), a.Pees());
}

}  // namespace
}  // namespace tovikka
