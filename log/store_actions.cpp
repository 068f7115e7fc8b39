#include "log/store_actions.h"

#include "log/archive.h"
#include "log/data_files.h"

namespace tovikka {

FeedEndUndo MeasureFeedEnd(EventStore& store) {
  FeedEndUndo undo{store.feedDurations[0], store.feedBreasts[0], store.feedIds[0]};
  const std::int32_t span = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(CurrentTime()) - static_cast<std::uint32_t>(store.feedTimes[0]));
  if (span > 0) store.feedDurations[0] = span;
  undo.measured = store.feedDurations[0];
  return undo;
}

void StoreFeedBreast(EventStore& store, BreastSide side) { store.feedBreasts[0] = side; }

void ClearAllData(EventStore& store) {
  store.ResetStore();
  DeleteDataFiles(store);
  SaveFeeds(store);
  SavePees(store);
  SavePoops(store);
  // The archive is part of all data; it goes once the lists are empty on disk.
  DeleteArchive(store);
}

}  // namespace tovikka
