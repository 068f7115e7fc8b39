#include "bench/bench_store.h"

#include "log/data_files.h"
#include "sys/clock.h"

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
}

}  // namespace tovikka::bench
