// Sequences that used to lose or invent acknowledged records because an entry had no identity,
// and was found again by its value and its place: one row each, through the programs that the
// sequence needs (the window on the scripted platform over a real folder, tovikka-cli beside
// it, a second store standing for another program).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "platform/dialog_template.h"
#include "res/resource_ids.h"
#include "testing/fake_clock.h"
#include "testing/screen_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

const std::string kCli = TOVIKKA_CLI_PATH;

// A data folder with the window program on it (its files seen through a FaultFileSystem),
// tovikka-cli and, when a row wants one, another program's store beside it.
struct Programs {
  // Members are built in the order of their declaration, and that order matters: `env` needs the
  // folder's paths, and both PosixFileSystem members read the variables that `env` has set.
  // `screen` and `other` come last, so they are destroyed before the file systems they were given.
  Programs()
      : env({{"TOVIKKA_DATA_DIR", folder.path()}, {"TOVIKKA_DOCUMENTS_DIR", folder.documents()}}),
        posix(DevicePaths::FromEnvironment()),
        files(posix),
        otherFiles(DevicePaths::FromEnvironment()) {}

  // Made on first use, so a row that works through Other alone has no window on the folder.
  Screen& Window() {
    if (!screen) screen = std::make_unique<Screen>(files);
    return *screen;
  }
  EventStore& Other() {
    // Loads the files once, on the first call; a row that needs a later state calls LoadStore
    // itself. With its own file system, this store is not hit by the faults set on `files`.
    if (!other) {
      other = std::make_unique<EventStore>(otherFiles);
      ChooseDataFolder(*other);
      LoadStore(*other);
    }
    return *other;
  }
  CliRun Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", folder.path()});
    CliRun run = RunCli(kCli, args);
    // A failed run marks the row as failed but does not stop it, so the row's later checks still
    // report.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run;
  }
  std::vector<std::string> Lines(std::vector<std::string> args) const {
    std::istringstream in(Cli(std::move(args)).out);
    std::vector<std::string> lines;
    // The line feed that ends the output adds no empty line, so the size of the result is the
    // number of printed lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The store as a new program loads it.
  std::unique_ptr<EventStore> Loaded() const { return LoadedStore(*folder.NewFiles()); }

  TempDataFolder folder;
  ScopedEnvironment env;
  PosixFileSystem posix;
  FaultFileSystem files;
  PosixFileSystem otherFiles;
  std::unique_ptr<Screen> screen;
  std::unique_ptr<EventStore> other;
};

// `count` pees a minute apart up to `last`, recorded through the change path.
void RecordPees(EventStore& store, ScopedFakeClock& clock, int count, Timestamp last) {
  // Starts early enough for the last record to fall on `last`: with a count of 3 and `last` at
  // 1000, the times are 880, 940 and 1000.
  clock.Set(last - 60 * (count - 1));
  for (int i = 0; i < count; ++i) {
    RecordThroughChangePath(store, EventKind::kPee);
    clock.Advance(60);
  }
  // The loop leaves the clock a minute past `last`. Set back, the caller's next record falls in
  // the same second as the newest one unless the clock moves first.
  clock.Set(last);
}

// An ASSERT in `run` returns from that function alone, so the sequences after it still run.
struct Sequence {
  const char* name;
  std::function<void(Programs&, ScopedFakeClock&)> run;
};

const Sequence kSequences[] = {
    {"2003 pees in one second: history --all shows every one",
     [](Programs& p, ScopedFakeClock&) {
       EventStore& store = p.Other();
       // The clock stands still, so the entries share one time and cannot be told apart by value.
       // The list keeps the newest 2000, and the other 3 must come from the archive.
       for (int i = 0; i < 2003; ++i) RecordThroughChangePath(store, EventKind::kPee);
       EXPECT_EQ(p.Lines({"history", "pee", "--all"}).size(), 2003u);
       EXPECT_EQ(p.Loaded()->peeCount, kStoreCapacity);
     }},
    {"a record cut in its save, then delete pee 0 and record pee: no pee in both places",
     [](Programs& p, ScopedFakeClock& clock) {
       const Timestamp now = CurrentTime();
       RecordPees(p.Window().store(), clock, kStoreCapacity, now - 3600);
       // The window's next record is in the log; its save stops at the first write.
       p.files.FailStep(FileOperation::kWrite, 1, EIO, kPeeTimesFile);
       p.Window().frame.ClickButton(IDC_PEE);
       ASSERT_EQ(p.Window().windows.messages().size(), 1u);
       p.files.ClearFaults();
       p.Cli({"delete", "pee", "0"});
       p.Cli({"record", "pee"});
       const std::vector<std::string> all = p.Lines({"history", "pee", "--all"});
       // 2000, the cut record, the deletion of the newest, tovikka-cli's record.
       EXPECT_EQ(all.size(), 2001u);
       std::vector<std::string> times;
       for (const std::string& line : all) times.push_back(line.substr(0, line.find(';')));
       // adjacent_find compares neighbours only, so equal times must be brought together first.
       std::sort(times.begin(), times.end());
       EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end())
           << "an entry in the list and the archive at once";
     }},
    {"feeds out of time order: the report measures gaps between starts sorted by time",
     [](Programs& p, ScopedFakeClock&) {
       const Timestamp now = CurrentTime();
       EventStore& store = p.Other();
       // The clock was set back: the list's order is the order of the taps, not of the times.
       for (Timestamp t : {now - 3 * 3600 + 600, now - 3600 + 600, now - 2 * 3600 + 600}) {
         ScopedFakeClock at(t);
         RecordThroughChangePath(store, EventKind::kFeed);
       }
       const std::string json = p.Cli({"report", "--days", "2", "--json"}).out;
       // Cuts off what comes before the totals, so a match there does not count. Without "totals"
       // substr throws.
       const std::string totals = json.substr(json.find("\"totals\""));
       // The starts lie 170, 50 and 110 minutes back. Sorted, they are 60 minutes apart twice; in
       // the order of the taps, the first two would give 120.
       EXPECT_NE(totals.find("\"longest_gap_minutes\":60"), std::string::npos) << json;
     }},
    {"END tapped, tovikka-cli records a feed meanwhile: the tapped feed is ended",
     [](Programs& p, ScopedFakeClock& clock) {
       Screen& window = p.Window();
       window.frame.ClickButton(IDC_START_FEED);
       clock.Advance(1200);
       // Queued before the click, because the steps run while the END dialog is open:
       // tovikka-cli's feed arrives after the tap and before OK.
       window.windows.QueueModal({[&](Dialog&, FakeDialogWindow&) {
                                    p.Cli({"record", "feed"});
                                  },
                                  ChooseRadio(IDC_BOTH_BREASTS, 2), PressButton(IDOK)});
       window.frame.ClickButton(IDC_END_FEED);
       const auto loaded = p.Loaded();
       ASSERT_EQ(loaded->feedCount, 2);
       // The new feed took index 0 and moved the tapped one to index 1. An end applied by place
       // would have closed the wrong feed.
       EXPECT_EQ(loaded->feedBreasts[0], kBreastBoth) << "tovikka-cli's feed stays open";
       EXPECT_EQ(loaded->feedDurations[0], 0);
       EXPECT_EQ(loaded->feedBreasts[1], kBreastLeft);
       EXPECT_EQ(loaded->feedDurations[1], 1200);
       // Undo takes back that end, and only it.
       window.frame.Invoke(ID_UNDO_LAST_ENTRY);
       EXPECT_EQ(p.Loaded()->feedBreasts[1], kBreastBoth);
       EXPECT_EQ(p.Loaded()->feedDurations[1], 0);
     }},
    {"END tapped, the feed deleted meanwhile: nothing is ended",
     [](Programs& p, ScopedFakeClock& clock) {
       Screen& window = p.Window();
       window.frame.ClickButton(IDC_START_FEED);
       clock.Advance(600);
       window.frame.ClickButton(IDC_START_FEED);
       // The newer feed is deleted while its dialog is open, which moves the older one to index 0.
       // OK must then change nothing.
       window.windows.QueueModal({[&](Dialog&, FakeDialogWindow&) {
                                    p.Cli({"delete", "feed", "0"});
                                  },
                                  ChooseRadio(IDC_BOTH_BREASTS, 1), PressButton(IDOK)});
       window.frame.ClickButton(IDC_END_FEED);
       EXPECT_TRUE(window.windows.messages().empty());
       const auto loaded = p.Loaded();
       ASSERT_EQ(loaded->feedCount, 1);
       EXPECT_EQ(loaded->feedDurations[0], 0) << "the older feed stays open";
     }},
    {"A: a tap whose save fails is written once by the next tap",
     [](Programs& p, ScopedFakeClock& clock) {
       Screen& window = p.Window();
       p.files.FailStep(FileOperation::kWrite, 2, EIO,
                        kPeeTimesFile);  // the times, after the count
       window.frame.ClickButton(IDC_PEE);
       ASSERT_EQ(window.windows.messages().size(), 1u);
       p.files.ClearFaults();
       clock.Advance(60);
       window.frame.ClickButton(IDC_PEE);
       // One would mean that the failed tap was lost, three that it was written twice.
       EXPECT_EQ(window.store().peeCount, 2);
       EXPECT_EQ(p.Loaded()->peeCount, 2);
     }},
    {"B: Clear All keeps a record of tovikka-cli that the window never saw",
     [](Programs& p, ScopedFakeClock& clock) {
       Screen& window = p.Window();
       window.frame.ClickButton(IDC_PEE);
       clock.Advance(60);
       p.Cli({"record", "pee"});
       window.windows.QueueModal({PressButton(IDOK)});
       window.frame.Invoke(ID_CLEAR_ALL);
       EXPECT_TRUE(window.windows.messages().empty());
       // Of two pees, the window's own is cleared and tovikka-cli's stays, in the window's store
       // and in the files alike.
       EXPECT_EQ(window.store().peeCount, 1);
       EXPECT_EQ(p.Loaded()->peeCount, 1);
       EXPECT_EQ(p.Lines({"history", "pee", "--all"}).size(), 1u);
     }},
    {"B, retried: a Clear All whose lock failed keeps the same record",
     [](Programs& p, ScopedFakeClock& clock) {
       Screen& window = p.Window();
       window.frame.ClickButton(IDC_PEE);
       p.files.FailLocks(EAGAIN);
       window.windows.QueueModal({PressButton(IDOK)});
       window.frame.Invoke(ID_CLEAR_ALL);
       ASSERT_EQ(window.windows.messages().size(), 1u);
       p.files.ClearFaults();
       clock.Advance(60);
       p.Cli({"record", "pee"});
       clock.Advance(60);
       // A tap of another kind carries out the clear that is still waiting. It must remove the pee
       // the window knew when Clear All was chosen, not the one recorded since.
       window.frame.ClickButton(IDC_POOP);
       EXPECT_EQ(p.Loaded()->peeCount, 1) << "tovikka-cli's pee, recorded after the clear";
       EXPECT_EQ(p.Loaded()->poopCount, 1);
     }},
    {"C: another program's deletion and record in the tap's second; Undo takes back the tap only",
     [](Programs& p, ScopedFakeClock&) {
       Screen& window = p.Window();
       window.frame.ClickButton(IDC_PEE);
       EventStore& other = p.Other();
       LoadStore(other);
       RemoveThroughChangePath(other, EventKind::kPee, 0);  // the tap's pee
       // This pee equals the deleted one in kind and time, so an Undo that searched by value would
       // remove it.
       RecordThroughChangePath(other, EventKind::kPee);     // the same second
       window.frame.Invoke(ID_UNDO_LAST_ENTRY);
       EXPECT_EQ(p.Loaded()->peeCount, 1) << "the other program's pee stays";
     }},
    {"Undo on a full list: 1999 entries, and the archived one stays archived",
     [](Programs& p, ScopedFakeClock& clock) {
       RecordPees(p.Window().store(), clock, kStoreCapacity, CurrentTime() - 60);
       // The tap is entry 2001 and pushes the oldest into the archive. Undo removes the tap
       // without bringing that one back: 1999 in the list and 1 archived make the 2000 lines
       // below.
       p.Window().frame.ClickButton(IDC_PEE);
       p.Window().frame.Invoke(ID_UNDO_LAST_ENTRY);
       const auto loaded = p.Loaded();
       EXPECT_EQ(loaded->peeCount, kStoreCapacity - 1);
       EXPECT_EQ(p.Lines({"history", "pee", "--all"}).size(), 2000u);
     }},
};

TEST(IdentityTest, EverySequenceKeepsEachAcknowledgedEntryOnce) {
  for (const Sequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.name);
    // The clock is set before the programs are built and outlives them. Each sequence gets a new
    // folder, so no entries carry over.
    ScopedFakeClock clock(CurrentTime());
    Programs programs;
    sequence.run(programs, clock);
  }
}

}  // namespace
}  // namespace tovikka
