// The status line of a computer whose events/ brings another computer's events.
#include "ui/main/status_line_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "log/sync_ignore.h"
#include "testing/fake_clock.h"
#include "testing/memory_computer.h"

namespace tovikka {
namespace {

constexpr Timestamp kT = 1'700'000'000;

struct Computer : MemoryComputer {
  StatusLineSource source{store};
  std::vector<std::string> Line() { return source.CurrentStatus(0, true).parts; }
};

std::string Host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

bool Has(const std::vector<std::string>& parts, const std::string& part) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

TEST(StatusLineSourceTest, AnotherComputersEventsShowAtOnceWithANoteUntilCtrlN) {
  ScopedFakeClock clock(kT);
  Computer a;
  Computer b;
  RecordThroughChangePath(b.store, EventKind::kPoop);
  clock.Advance(600);
  RecordThroughChangePath(a.store, EventKind::kPee);
  clock.Advance(240);
  EXPECT_EQ(b.Line(), (std::vector<std::string>{"Feed none yet", "Pee none yet", "Poop 0:14 ago"}));

  a.SendLogTo(b);
  const std::vector<std::string> line = b.Line();
  EXPECT_EQ(line, (std::vector<std::string>{"Feed none yet", "Pee 0:04 ago", "Poop 0:14 ago",
                                            ChangedOnNote(Host())}));
  // The window wrote the view under the lock: a reader sees the pee in the files.
  EventStore reader(b.files);
  reader.dataFolder = kFallbackDataFolder;
  LoadStore(reader);
  EXPECT_EQ(reader.peeCount, 1);
  EXPECT_EQ(b.source.CurrentStatus(0, false).parts, line) << "the note stays until Ctrl+N";

  LoadStore(b.store);  // Ctrl+N
  EXPECT_EQ(b.Line(), (std::vector<std::string>{"Feed none yet", "Pee 0:04 ago", "Poop 0:14 ago"}));
  a.SendLogTo(b);
  RecordThroughChangePath(b.store, EventKind::kPee);
  EXPECT_EQ(b.Line().size(), 3u) << "nothing new arrived";
}

// A window started, or reloaded with Ctrl+N, after another computer's events arrived shows them
// from the logs at once; its first look at the files saves them into the five files too, so
// both computers' files end up alike, and no note is shown: the lists show them already.
TEST(StatusLineSourceTest, EventsThatArrivedBeforeTheLoadAreSavedAtTheFirstLook) {
  ScopedFakeClock clock(kT);
  Computer a;
  Computer b;
  RecordThroughChangePath(b.store, EventKind::kPoop);
  RecordThroughChangePath(a.store, EventKind::kPee);
  RecordThroughChangePath(a.store, EventKind::kPee);
  a.SendLogTo(b);
  const std::string pees = std::string(kFallbackDataFolder) + kPeeTimesFile;
  for (const char* load : {"start", "Ctrl+N"}) {
    LoadStore(b.store);
    EXPECT_EQ(b.store.peeCount, 2) << load;
    EXPECT_EQ(b.Line(),
              (std::vector<std::string>{"Feed none yet", "Pee 0:00 ago", "Poop 0:00 ago"}))
        << load;
    const SharedMemoryFileSystem::Bytes bytes = b.files.Contents(pees);
    ASSERT_GE(bytes.size(), 4u) << load;
    EXPECT_EQ(bytes[0], 2) << load << ": the pee file holds both pees";
  }
}

TEST(StatusLineSourceTest, ASyncedDataFolderIsSaidUntilCtrlN) {
  ScopedFakeClock clock(kT);
  Computer a;
  a.files.SetContents(std::string(kFallbackDataFolder) + kSyncFolderMarker, {});
  RecordThroughChangePath(a.store, EventKind::kPee);
  EXPECT_TRUE(Has(a.Line(), kShareOnlyEventsNote));
  RecordThroughChangePath(a.store, EventKind::kPee);
  EXPECT_TRUE(Has(a.Line(), kShareOnlyEventsNote));
  LoadStore(a.store);
  EXPECT_FALSE(Has(a.Line(), kShareOnlyEventsNote));
  RecordThroughChangePath(a.store, EventKind::kPee);
  EXPECT_FALSE(Has(a.Line(), kShareOnlyEventsNote)) << ".stignore holds the block already";
}

TEST(StatusLineSourceTest, AClockMoreThanAMinuteAheadIsSaid) {
  ScopedFakeClock clock(kT);
  Computer a;
  Computer b;
  struct Case {
    std::int64_t aheadSeconds;
    bool said;
  };
  const Case cases[] = {{0, false}, {60, false}, {61, true}, {12 * 60, true}};
  for (const Case& c : cases) {
    clock.Set(kT + static_cast<Timestamp>(c.aheadSeconds));
    RecordThroughChangePath(a.store, EventKind::kPee);
    clock.Set(kT);
    a.SendLogTo(b);
    const std::vector<std::string> line = b.Line();
    bool said = false;
    for (const std::string& part : line) said = said || part.rfind("Clocks differ: ", 0) == 0;
    EXPECT_EQ(said, c.said) << c.aheadSeconds;
    LoadStore(b.store);
  }
  EXPECT_TRUE(Has(b.Line(), ClocksDifferNote(Host(), 12 * 60 * 1000)));
  // A program started afresh, whose load found the files up to date, reads it from the logs.
  EventStore started(b.files);
  started.dataFolder = kFallbackDataFolder;
  LoadStore(started);
  StatusLineSource fresh(started);
  EXPECT_TRUE(Has(fresh.CurrentStatus(0, true).parts, ClocksDifferNote(Host(), 12 * 60 * 1000)));
  EXPECT_EQ(ClocksDifferNote("anna-laptop", 12 * 60 * 1000 + 999),
            "Clocks differ: anna-laptop is 0:12 ahead");
}

}  // namespace
}  // namespace tovikka
