#include "log/store_merge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

namespace tovikka {
namespace {

std::uint64_t ValueKey(const StoredEntry& entry) {
  const auto time = static_cast<std::uint32_t>(entry.time);
  const auto rest = static_cast<std::uint32_t>(entry.duration) * 0x9e3779b1u ^
                    static_cast<std::uint32_t>(entry.breast);
  return static_cast<std::uint64_t>(time) << 32 | rest;
}

// An entry of the merge under way: whether another program added it since the base.
struct Slot {
  StoredEntry entry;
  bool foreign = false;
};

// Searches outward from `index`: index, index - 1, index + 1, index - 2, ...
template <typename Matches>
int FindNearest(int size, int index, const Matches& matches) {
  if (size == 0) return -1;
  if (index < 0) index = 0;
  if (index >= size) index = size - 1;
  for (int distance = 0; distance < size; ++distance) {
    const int below = index - distance;
    const int above = index + distance;
    if (below < 0 && above >= size) break;
    if (below >= 0 && matches(below)) return below;
    if (distance > 0 && above < size && matches(above)) return above;
  }
  return -1;
}

int FindSlot(const std::vector<Slot>& slots, const StoredEntry& entry, int index) {
  return FindNearest(static_cast<int>(slots.size()), index,
                     [&](int i) { return slots[i].entry.SameValue(entry); });
}

// The files' list, each entry marked as the base's (with its id) or as another program's.
// Entries are matched from the oldest end: new entries come in at the newest end, so the old
// end is where both lists agree, and among equal values (two taps in one second) the ones at
// the top are the new ones.
std::vector<Slot> StartFromDisk(const std::optional<KindList>& base, const KindList& disk,
                                const std::function<EntryId()>& newId) {
  std::vector<Slot> slots(disk.size());
  // The base's indices by value, so that lists that differ a lot still match in linear time.
  std::unordered_map<std::uint64_t, std::vector<int>> byValue;
  const int baseSize = base ? static_cast<int>(base->size()) : 0;
  for (int i = 0; i < baseSize; ++i) byValue[ValueKey((*base)[i])].push_back(i);
  // Where the base's entries sit against the files' ones, as last matched.
  int offset = static_cast<int>(disk.size()) - baseSize;
  for (int j = static_cast<int>(disk.size()) - 1; j >= 0; --j) {
    Slot slot{disk[j], true};
    slot.entry.id = 0;
    const auto candidates = byValue.find(ValueKey(disk[j]));
    if (candidates != byValue.end() && !candidates->second.empty()) {
      std::vector<int>& at = candidates->second;
      // Equal values (two taps in one second): the one nearest to where it would sit.
      std::size_t best = 0;
      for (std::size_t k = 1; k < at.size(); ++k) {
        if (std::abs(at[k] - (j - offset)) < std::abs(at[best] - (j - offset))) best = k;
      }
      if ((*base)[at[best]].SameValue(disk[j])) {
        offset = j - at[best];
        slot.entry.id = (*base)[at[best]].id;
        slot.foreign = false;
        at.erase(at.begin() + static_cast<std::ptrdiff_t>(best));
      }
    }
    slots[j] = slot;
  }
  // Ids in list order, newest first, as the store gives them at a load.
  for (Slot& slot : slots) {
    if (slot.foreign) slot.entry.id = newId();
  }
  return slots;
}

void ApplyRecord(std::vector<Slot>& slots, const StoredEntry& entry, KindList& dropped) {
  std::size_t at = 0;
  while (at < slots.size() && slots[at].foreign && slots[at].entry.time > entry.time) ++at;
  slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), Slot{entry, false});
  if (slots.size() > static_cast<std::size_t>(kStoreCapacity)) {
    dropped.push_back(slots.back().entry);
    slots.pop_back();
  }
}

void Apply(std::vector<Slot>& slots, const PendingChange& change, KindList& dropped) {
  switch (change.type) {
    case PendingChange::Type::kRecord:
      return ApplyRecord(slots, change.entry, dropped);
    case PendingChange::Type::kEndFeed: {
      const int at = FindSlot(slots, change.entry, change.index);
      if (at < 0) return;
      slots[at].entry.duration = change.duration;
      slots[at].entry.breast = change.breast;
      return;
    }
    case PendingChange::Type::kRemove: {
      const int at = FindSlot(slots, change.entry, change.index);
      if (at >= 0) slots.erase(slots.begin() + at);
      return;
    }
    case PendingChange::Type::kClear: {
      // The cleared entries were in order; each is looked for where the one before it was.
      int near = 0;
      for (const StoredEntry& entry : change.cleared) {
        const int at = FindSlot(slots, entry, near);
        if (at < 0) continue;
        slots.erase(slots.begin() + at);
        near = at;
      }
      return;
    }
  }
}

}  // namespace

int FindNearestEntry(const KindList& list, const StoredEntry& entry, int index) {
  return FindNearest(static_cast<int>(list.size()), index,
                     [&](int i) { return list[i].SameValue(entry); });
}

MergeResult MergeKind(const std::optional<KindList>& base, const KindList& disk,
                      const std::vector<PendingChange>& pending,
                      const std::function<EntryId()>& newId) {
  std::vector<Slot> slots = StartFromDisk(base, disk, newId);
  MergeResult result;
  result.disk.reserve(slots.size());
  for (const Slot& slot : slots) result.disk.push_back(slot.entry);
  for (const PendingChange& change : pending) Apply(slots, change, result.dropped);
  result.list.reserve(slots.size());
  for (const Slot& slot : slots) result.list.push_back(slot.entry);
  return result;
}

}  // namespace tovikka
