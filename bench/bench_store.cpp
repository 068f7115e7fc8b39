/*
 * Prepares event stores for timing, in two ways. Fill and SaveAll write evenly spaced entries
 * straight into the arrays and then to the files. TwoComputerYear instead replays rounds of use
 * through the change path in two folders, then brings the second folder's log into the first.
 */
#include "bench/bench_store.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/bench_table.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "log/view_record.h"
#include "sys/clock.h"
#include "sys/file_system.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"

namespace tovikka::bench {

DevicePaths DataFolderAt(const std::string& folder) {
  return DevicePaths({Mount{"\\Program Files\\Tovikka\\", folder, false}});
}

// Index 0 is the newest entry, at the current time; with spacing 600, entry 2 lies 1200 s back.
// count must not exceed the arrays' length.
void Fill(EventStore& store, int count, Timestamp spacing) {
  const Timestamp now = CurrentTime();
  store.feedCount = store.peeCount = store.poopCount = count;
  for (int i = 0; i < count; ++i) {
    store.feedTimes[i] = store.peeTimes[i] = store.poopTimes[i] = now - spacing * i;
    store.feedDurations[i] = 900;
    store.feedBreasts[i] = i % 3;
    // One call serves all three kinds, so their entries at index i share an id.
    store.feedIds[i] = store.peeIds[i] = store.poopIds[i] = store.NewEntryId();
  }
}

void SaveAll(EventStore& store) {
  SaveFeeds(store);
  SavePees(store);
  SavePoops(store);
  // The files become the folder's view as the programs keep it: its event logs start afresh
  // with the files imported, so no change finds them changed by another program.
  const std::string host = store.files().HostPath(store.dataFolder);
  for (const char* name : {kSeenFolder, kPublishedFolder}) {
    std::filesystem::remove_all(host + "/" + std::string(name, std::strlen(name) - 1));
  }
  std::filesystem::remove(host + "/" + kViewFile);
  std::filesystem::remove(host + "/" + kDeviceFile);
  LoadStore(store);
  // The empty change alters no entry but takes each kind through the change path once, after the
  // old state is removed.
  for (EventKind kind : kAllKinds) ChangeKind(store, kind, [](KindChange&) {});
}

// The folders precede the file systems that are built on their paths.
struct TwoComputerYear::Folders {
  TempFolder here;
  TempFolder there;
  PosixFileSystem hereFiles{DataFolderAt(here.path())};
  PosixFileSystem thereFiles{DataFolderAt(there.path())};
};

// Moves the clock 6600 s in all, 1 h 50 min, so a round fits in the 3 hours before the other
// computer's begins.
void RoundOfUse(EventStore& store, ScopedFakeClock& clock, int round) {
  RecordThroughChangePath(store, EventKind::kFeed);
  clock.Advance(1200);
  EndFeedThroughChangePath(store, round % 3);
  clock.Advance(1800);
  RecordThroughChangePath(store, EventKind::kPee);
  clock.Advance(3600);
  RecordThroughChangePath(store, EventKind::kPoop);
}

namespace {

std::size_t LinesOf(const std::string& folder) {
  std::size_t lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    lines += static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  }
  return lines;
}

}  // namespace

// Built by the first call and shared by later ones.
TwoComputerYear& TwoComputerYear::Get() {
  static TwoComputerYear year(2650);
  return year;
}

TwoComputerYear::TwoComputerYear(int rounds) : folders_(std::make_unique<Folders>()) {
  store_ = std::make_unique<EventStore>(folders_->hereFiles);
  EventStore there(folders_->thereFiles);
  ChooseDataFolder(*store_);
  ChooseDataFolder(there);
  {
    // Both rounds within 6 hours, the other computer's 3 hours later: 2650 of them are some
    // 25,000 lines.
    ScopedFakeClock clock(CurrentTime() - rounds * 6 * 3600);
    // Already the fake time: 2650 rounds start 57,240,000 s back, so the last one starts 6 hours
    // before the real present.
    const Timestamp start = CurrentTime();
    for (int round = 0; round < rounds; ++round) {
      clock.Set(start + round * 6 * 3600);
      RoundOfUse(*store_, clock, round);
      clock.Set(start + round * 6 * 3600 + 3 * 3600);
      RoundOfUse(there, clock, round);
    }
  }
  // Needed first, because otherLogPath() builds the copy's target from it.
  otherDevice_ = LogState(there).device;
  std::filesystem::copy_file(
      std::string(folders_->there.path()) + "/events/" + LogFileName(otherDevice_), otherLogPath());
  SaveArrivedThroughChangePath(*store_);
  lines_ = LinesOf(path() + "/seen");
}

std::string TwoComputerYear::path() const { return folders_->here.path(); }

std::string TwoComputerYear::otherLogPath() const {
  return path() + "/events/" + LogFileName(otherDevice_);
}

}  // namespace tovikka::bench
