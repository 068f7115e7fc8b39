// The merge of the change path on random lists: a base, pending changes made on top of it, and
// files that another program changed in any way. Whatever they hold, the merged list keeps
// every pending record and every entry of the files that no pending change removed, stays
// within the capacity, and never crashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "log/store_merge.h"

namespace tovikka {
namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Small(int below) { return below <= 0 ? 0 : Byte() % below; }
  // Few distinct values, so that equal entries (two taps in one second) are common.
  StoredEntry Entry(bool feed) {
    StoredEntry entry;
    entry.time = 1000 + Small(40);
    if (feed) {
      entry.duration = Small(3) * 60;
      entry.breast = Small(4) - 1;
    }
    return entry;
  }
  bool More() const { return at_ < size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// What StoredEntry::SameValue compares, as a key that sorts.
using Value = std::tuple<Timestamp, std::int32_t, BreastSide>;
Value ValueOf(const StoredEntry& entry) { return {entry.time, entry.duration, entry.breast}; }

KindList RandomList(Input& in, bool feed, int length) {
  KindList list;
  for (int i = 0; i < length; ++i) list.push_back(in.Entry(feed));
  return list;
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  Input in(data, size);
  const bool feed = in.Byte() & 1;
  // Now and then a full list, so that records push entries out.
  const bool full = in.Byte() % 8 == 0;
  const int baseLength = full ? kStoreCapacity : in.Small(24);
  KindList base = RandomList(in, feed, baseLength);
  EntryId nextId = 1;
  for (StoredEntry& entry : base) entry.id = nextId++;
  const bool known = in.Byte() % 5 != 0;

  // Pending changes, made on a copy of the base as the store would make them.
  std::vector<PendingChange> pending;
  KindList memory = base;
  std::set<EntryId> recorded;
  bool removing = false;  // whether any change can take an entry away
  const int changes = in.Small(8);
  for (int c = 0; c < changes; ++c) {
    PendingChange change;
    const int type = in.Small(4);
    if (type == 0 || memory.empty()) {
      change.type = PendingChange::Type::kRecord;
      change.entry = in.Entry(feed);
      change.entry.id = 100000 + nextId++;
      recorded.insert(change.entry.id);
      memory.insert(memory.begin(), change.entry);
      if (memory.size() > static_cast<std::size_t>(kStoreCapacity)) memory.pop_back();
    } else if (type == 1) {
      change.type = PendingChange::Type::kRemove;
      change.index = in.Small(static_cast<int>(memory.size()));
      change.entry = memory[change.index];
      memory.erase(memory.begin() + change.index);
      removing = true;
    } else if (type == 2) {
      change.type = PendingChange::Type::kEndFeed;
      change.index = in.Small(static_cast<int>(memory.size()));
      change.entry = memory[change.index];
      change.duration = in.Small(3) * 60;
      change.breast = in.Small(4) - 1;
      memory[change.index].duration = change.duration;
      memory[change.index].breast = change.breast;
      removing = true;  // a changed value no longer matches its entry
    } else {
      change.type = PendingChange::Type::kClear;
      change.cleared = memory;
      memory.clear();
      removing = true;
    }
    pending.push_back(change);
  }

  // The files: the base as another program changed it, or anything at all.
  KindList disk = in.Byte() % 4 == 0 ? RandomList(in, feed, in.Small(24)) : base;
  while (in.More()) {
    const int op = in.Small(3);
    if (op == 0 && disk.size() < static_cast<std::size_t>(kStoreCapacity)) {
      disk.insert(disk.begin() + in.Small(static_cast<int>(disk.size()) + 1), in.Entry(feed));
    } else if (op == 1 && !disk.empty()) {
      disk.erase(disk.begin() + in.Small(static_cast<int>(disk.size())));
    } else if (!disk.empty()) {
      disk[in.Small(static_cast<int>(disk.size()))] = in.Entry(feed);
    }
  }
  for (StoredEntry& entry : disk) entry.id = 0;

  const MergeResult result = MergeKind(known ? std::optional<KindList>(base) : std::nullopt, disk,
                                       pending, [&] { return 200000 + nextId++; });
  if (result.list.size() > static_cast<std::size_t>(kStoreCapacity)) __builtin_trap();
  if (result.disk.size() != disk.size()) __builtin_trap();

  // Sorted once, so that the checks cost n log n and not entries times cleared entries.
  std::vector<EntryId> kept;
  for (const StoredEntry& entry : result.list) kept.push_back(entry.id);
  for (const StoredEntry& entry : result.dropped) kept.push_back(entry.id);
  std::sort(kept.begin(), kept.end());
  const auto isKept = [&](EntryId id) { return std::binary_search(kept.begin(), kept.end(), id); };
  // Every record is there, unless a later change may have taken it away again.
  if (!removing) {
    for (EntryId id : recorded) {
      if (!isKept(id)) __builtin_trap();
    }
  }
  // Every entry of the files is there, unless a pending change took one with its value.
  std::vector<Value> taken;
  for (const PendingChange& change : pending) {
    if (change.type == PendingChange::Type::kRecord) continue;
    taken.push_back(ValueOf(change.entry));
    for (const StoredEntry& cleared : change.cleared) taken.push_back(ValueOf(cleared));
  }
  std::sort(taken.begin(), taken.end());
  for (const StoredEntry& entry : result.disk) {
    const bool mayBeGone = std::binary_search(taken.begin(), taken.end(), ValueOf(entry));
    if (!mayBeGone && !isKept(entry.id)) __builtin_trap();
  }
  return 0;
}
