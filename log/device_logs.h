// The event logs a data folder knows, one per computer: what `tovikka-cli devices` lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/event_store.h"

namespace tovikka {

struct DeviceLog {
  std::uint64_t device = 0;
  std::string hostName;  // from the log's header
  std::int64_t events = 0;
  // The largest H of its events, in milliseconds; none for a log without events.
  std::optional<std::int64_t> newestH;
  bool thisComputer = false;
};

// Every log of seen/, with the lines of events/ (other computers' published logs, conflict
// copies) that seen/ lacks, ordered by DEVICE. Reads only. Throws FileError.
std::vector<DeviceLog> ListDeviceLogs(const EventStore& store);

}  // namespace tovikka
