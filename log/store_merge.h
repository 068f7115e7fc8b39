// The three-way merge of the change path: this program's base (the list as it last read or
// wrote the files), its pending changes, and the list that the files hold now, which another
// program may have changed.
//
// The result starts from the files' list and applies the pending changes on top, in order:
//   - a record puts its entry at index 0, or, among entries that another program added since
//     the base, at its place by time, so the list stays newest first when the clocks agree;
//   - an end of feed sets duration and breast on its feed, if that feed is still there;
//   - a removal removes its entry, if it is still there;
//   - a clear removes the entries it cleared, so entries added since survive.
// Entries are matched by value (time, and for a feed duration and breast), the one nearest to
// the old index first. With no other program, the result is exactly what the changes made of
// the base.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "log/stored_entry.h"

namespace tovikka {

struct MergeResult {
  // The files' list, newest first: entries of the base keep their ids, entries that another
  // program added get new ones. It is the kind's next base.
  KindList disk;
  // The merged list, newest first, with the same ids.
  KindList list;
  // Entries that a record pushed out of a full list, in the order they fell out.
  KindList dropped;
};

// `base` is nullopt when this program never read the kind (its load failed): every entry of
// `disk` then counts as added by another program.
MergeResult MergeKind(const std::optional<KindList>& base, const KindList& disk,
                      const std::vector<PendingChange>& pending,
                      const std::function<EntryId()>& newId);

// The index of the entry of `list` with the value of `entry` nearest to `index`; -1 when none.
int FindNearestEntry(const KindList& list, const StoredEntry& entry, int index);

}  // namespace tovikka
