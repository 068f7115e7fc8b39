#include "log/kind_identities.h"

#include "log/view_record.h"
#include "sys/file_system.h"

namespace tovikka {

void KindIdentities::Renew(const EventStore& store, std::uint64_t epoch) {
  if (epoch == epoch_ && files_ == &store.files() && folder_ == store.dataFolder) return;
  epoch_ = epoch;
  files_ = &store.files();
  folder_ = store.dataFolder;
  identities_ = {};
}

std::uint64_t KindIdentities::Of(const EventStore& store, EventKind kind) {
  // Asked before the files are looked at: a name changed after it moves the next one.
  const std::uint64_t epoch = store.files().NamesEpoch(store.dataFolder);
  if (epoch == 0) return KindFilesIdentity(store, kind);
  Renew(store, epoch);
  const auto k = static_cast<std::size_t>(kind);
  if (!identities_[k]) identities_[k] = KindFilesIdentity(store, kind);
  return *identities_[k];
}

}  // namespace tovikka
