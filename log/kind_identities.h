// The identities of the kinds' files (KindFilesIdentity), kept while the file system vouches
// that no name in the data folder was made, removed or renamed since they were asked
// (FileSystem::NamesEpoch). Every change asks for each kind's; without this a tap would look up
// each of the five files again for every kind it checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "log/event_store.h"

namespace tovikka {

class FileSystem;

class KindIdentities {
 public:
  // KindFilesIdentity(store, kind) as it is now: kept from an earlier call while the number
  // the file system gives for the data folder stays, asked again when it moved or is 0.
  std::uint64_t Of(const EventStore& store, EventKind kind);

 private:
  // Starts afresh under `epoch` when the answers kept are of another epoch, file system or
  // data folder.
  void Renew(const EventStore& store, std::uint64_t epoch);

  std::uint64_t epoch_ = 0;  // the one the kept answers were asked in; 0: none kept
  const FileSystem* files_ = nullptr;
  std::string folder_;
  std::array<std::optional<std::uint64_t>, 3> identities_;
};

}  // namespace tovikka
