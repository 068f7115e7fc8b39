#include "bench/bench_store.h"

#include <cstring>
#include <filesystem>

#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/view_record.h"
#include "sys/clock.h"
#include "sys/file_system.h"

namespace tovikka::bench {

DevicePaths DataFolderAt(const std::string& folder) {
  return DevicePaths({Mount{"\\Program Files\\Tovikka\\", folder, false}});
}

void Fill(EventStore& store, int count, Timestamp spacing) {
  const Timestamp now = CurrentTime();
  store.feedCount = store.peeCount = store.poopCount = count;
  for (int i = 0; i < count; ++i) {
    store.feedTimes[i] = store.peeTimes[i] = store.poopTimes[i] = now - spacing * i;
    store.feedDurations[i] = 900;
    store.feedBreasts[i] = i % 3;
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
  for (EventKind kind : kAllKinds) ChangeKind(store, kind, [](KindChange&) {});
}

}  // namespace tovikka::bench
