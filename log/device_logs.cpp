/*
 * Sums up the logs of two folders as one row per device. ListDeviceLogs hands the files of the
 * seen folder and then those of the published folder to Count, which merges their events into a
 * tally keyed by device; the tallies become the rows at the end.
 */
#include "log/device_logs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "log/event_log.h"
#include "log/view_record.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

struct Tally {
  std::string hostName;
  std::set<std::uint64_t> seqs;
  std::optional<std::int64_t> newestH;
};

void Count(const EventStore& store, const std::string& path, std::uint64_t device,
           std::map<std::uint64_t, Tally>& tallies) {
  auto file = store.files().OpenAppend(path, FileAccess::kRead);
  if (file == nullptr) return;
  const LogChunk chunk = ReadLog(*file, 0, device);
  file->Close();
  if (!chunk.headerOk) return;
  // The tally is made only after the header check, so a refused file adds no row, while a log with
  // a header and no events gets a row with 0.
  Tally& tally = tallies[device];
  if (tally.hostName.empty()) tally.hostName = chunk.hostName;
  for (const Event& event : chunk.events) {
    // An event held by two copies counts once: copies with SEQ 1,2,3 and 2,3,4 give 4 events.
    if (!tally.seqs.insert(event.seq).second) continue;
    tally.newestH = std::max(tally.newestH.value_or(event.h), event.h);
  }
}

}  // namespace

std::vector<DeviceLog> ListDeviceLogs(const EventStore& store) {
  const std::uint64_t own = ExistingDeviceOfFolder(store);
  std::map<std::uint64_t, Tally> tallies;
  const std::string seen = store.dataFolder + kSeenFolder;
  for (const std::string& name : store.files().ListFolder(seen)) {
    if (const std::optional<std::uint64_t> device = DeviceOfLogName(name)) {
      Count(store, seen + name, *device, tallies);
    }
  }
  const std::string published = store.dataFolder + kPublishedFolder;
  for (const std::string& name : store.files().ListFolder(published)) {
    std::optional<std::uint64_t> device = DeviceOfLogName(name);
    if (!device) device = DeviceOfConflictCopy(name);
    if (device) Count(store, published + name, *device, tallies);
  }
  std::vector<DeviceLog> logs;
  for (const auto& [device, tally] : tallies) {
    logs.push_back(DeviceLog{device, tally.hostName, static_cast<std::int64_t>(tally.seqs.size()),
                             tally.newestH, device == own});
  }
  return logs;
}

}  // namespace tovikka
