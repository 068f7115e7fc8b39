/*
 * Checks MergeKind on small lists written out by hand. Short builders make the entries, lists and
 * pending changes; a table runs changes against disk lists that match or differ from the base, and
 * two further tests look at the ids and at a full list. Each test supplies newId itself, so the
 * ids handed out are known in advance. Lists are newest first throughout.
 */
#include "log/store_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovikka {
namespace {

// Entries are written as times; a feed entry as {time, duration, breast}.
StoredEntry E(Timestamp time, std::int32_t duration = 0, BreastSide breast = kBreastNone) {
  return StoredEntry{time, duration, breast, 0};
}

KindList L(std::initializer_list<StoredEntry> entries) { return KindList(entries); }

PendingChange Record(StoredEntry entry) {
  PendingChange c;
  c.type = PendingChange::Type::kRecord;
  c.entry = entry;
  return c;
}
// The index is where the entry sat when the change was made, and only steers the search: for
// Remove(E(20), 1) and files 40, 30, 20, 10 the merge tries index 1, then 0, then 2, where 20
// matches.
PendingChange Remove(StoredEntry entry, int index) {
  PendingChange c;
  c.type = PendingChange::Type::kRemove;
  c.entry = entry;
  c.index = index;
  return c;
}
// The entry carries the feed's value before the change, since the merge looks for that. An undo is
// thus a second EndFeed that looks for 10/600/2 and sets 0 and 0.
PendingChange EndFeed(StoredEntry before, int index, std::int32_t duration, BreastSide breast) {
  PendingChange c;
  c.type = PendingChange::Type::kEndFeed;
  c.entry = before;
  c.index = index;
  c.duration = duration;
  c.breast = breast;
  return c;
}
// Cleared entries must be in list order, because the merge starts each search at the index where
// it last erased one.
PendingChange Clear(KindList cleared) {
  PendingChange c;
  c.type = PendingChange::Type::kClear;
  c.cleared = std::move(cleared);
  return c;
}

// Duration and breast appear only when one of them is set: [ 50 10/600/2 ].
std::string Describe(const KindList& list) {
  std::string out = "[";
  for (const StoredEntry& e : list) {
    out += " " + std::to_string(e.time);
    if (e.duration != 0 || e.breast != kBreastNone) {
      out += "/" + std::to_string(e.duration) + "/" + std::to_string(e.breast);
    }
  }
  return out + " ]";
}

bool SameValues(const KindList& a, const KindList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].SameValue(b[i])) return false;
  }
  return true;
}

// Every pending change against files that gained, lost or changed entries since the base.
TEST(StoreMergeTest, PendingChangesApplyToTheFilesAsTheyAreNow) {
  struct Case {
    const char* name;
    KindList base;
    std::vector<PendingChange> pending;
    KindList disk;
    KindList expected;
  };
  // In the clear followed by a record, 30 is erased from 40, 30; the remaining 40 is foreign but
  // not later than 50, so 50 goes in at index 0. Where another program ended the feed first,
  // 10/300/1 no longer equals 10/0/0, the search returns -1 and that program's end stands.
  const Case cases[] = {
      // A record.
      {"record, files unchanged", L({E(10)}), {Record(E(50))}, L({E(10)}), L({E(50), E(10)})},
      {"record, another program recorded later",
       L({E(10)}),
       {Record(E(50))},
       L({E(60), E(10)}),
       L({E(60), E(50), E(10)})},
      {"record, another program recorded earlier",
       L({E(10)}),
       {Record(E(50))},
       L({E(40), E(10)}),
       L({E(50), E(40), E(10)})},
      {"record, another program deleted the older entry",
       L({E(10), E(5)}),
       {Record(E(50))},
       L({E(5)}),
       L({E(50), E(5)})},
      {"record, another program cleared everything",
       L({E(10), E(5)}),
       {Record(E(50))},
       L({}),
       L({E(50)})},
      {"two records in one second, files unchanged",
       L({E(10)}),
       {Record(E(50)), Record(E(50))},
       L({E(10)}),
       L({E(50), E(50), E(10)})},
      // An end of feed.
      {"end of feed, files unchanged",
       L({E(10, 0, 0)}),
       {EndFeed(E(10, 0, 0), 0, 600, 2)},
       L({E(10, 0, 0)}),
       L({E(10, 600, 2)})},
      {"end of feed, another program recorded a feed",
       L({E(10, 0, 0)}),
       {EndFeed(E(10, 0, 0), 0, 600, 2)},
       L({E(70, 0, 0), E(10, 0, 0)}),
       L({E(70, 0, 0), E(10, 600, 2)})},
      {"end of feed, the feed was deleted",
       L({E(10, 0, 0), E(5, 60, 1)}),
       {EndFeed(E(10, 0, 0), 0, 600, 2)},
       L({E(5, 60, 1)}),
       L({E(5, 60, 1)})},
      {"end of feed, another program ended it first",
       L({E(10, 0, 0)}),
       {EndFeed(E(10, 0, 0), 0, 600, 2)},
       L({E(10, 300, 1)}),
       L({E(10, 300, 1)})},
      // A deletion.
      {"deletion, files unchanged",
       L({E(30), E(20), E(10)}),
       {Remove(E(20), 1)},
       L({E(30), E(20), E(10)}),
       L({E(30), E(10)})},
      {"deletion, another program recorded",
       L({E(30), E(20), E(10)}),
       {Remove(E(20), 1)},
       L({E(40), E(30), E(20), E(10)}),
       L({E(40), E(30), E(10)})},
      {"deletion, another program deleted the same entry",
       L({E(30), E(20), E(10)}),
       {Remove(E(20), 1)},
       L({E(30), E(10)}),
       L({E(30), E(10)})},
      {"deletion of one of two equal entries takes the nearest",
       L({E(20), E(20), E(10)}),
       {Remove(E(20), 1)},
       L({E(20), E(20), E(10)}),
       L({E(20), E(10)})},
      // A clear.
      {"clear, another program recorded since",
       L({E(30), E(20)}),
       {Clear(L({E(30), E(20)}))},
       L({E(40), E(30), E(20)}),
       L({E(40)})},
      {"clear, then a record",
       L({E(30)}),
       {Clear(L({E(30)})), Record(E(50))},
       L({E(40), E(30)}),
       L({E(50), E(40)})},
      {"clear, another program deleted one",
       L({E(30), E(20)}),
       {Clear(L({E(30), E(20)}))},
       L({E(20)}),
       L({})},
      // An undo: of a record (a removal at 0) and of an end of feed.
      {"undo of a record, another program recorded earlier",
       L({E(10)}),
       {Record(E(50)), Remove(E(50), 0)},
       L({E(40), E(10)}),
       L({E(40), E(10)})},
      {"undo of an end of feed, another program recorded",
       L({E(10, 0, 0)}),
       {EndFeed(E(10, 0, 0), 0, 600, 2), EndFeed(E(10, 600, 2), 0, 0, 0)},
       L({E(70, 0, 0), E(10, 0, 0)}),
       L({E(70, 0, 0), E(10, 0, 0)})},
      // A base never read (the load failed): every entry of the files counts as another's.
      {"no base: a record goes in by time",
       KindList(),
       {Record(E(50))},
       L({E(60), E(40)}),
       L({E(60), E(50), E(40)})},
  };
  for (const Case& c : cases) {
    // A case whose name begins with "no base" passes nullopt and leaves its base field unused, so
    // renaming it changes what it tests.
    const std::optional<KindList> base =
        std::string(c.name).starts_with("no base") ? std::nullopt : std::optional(c.base);
    EntryId next = 1000;
    const MergeResult result = MergeKind(base, c.disk, c.pending, [&] { return ++next; });
    EXPECT_TRUE(SameValues(result.list, c.expected))
        << c.name << ": got " << Describe(result.list) << ", expected " << Describe(c.expected);
    // The merge copies this list before it applies the pending changes, so it must equal the
    // files' list whatever they did.
    EXPECT_TRUE(SameValues(result.disk, c.disk)) << c.name;
    EXPECT_TRUE(result.dropped.empty()) << c.name;
  }
}

TEST(StoreMergeTest, EntriesOfTheBaseKeepTheirIdsAndNewOnesGetFreshIds) {
  KindList base = L({E(30), E(20), E(20)});
  // Ids 1, 2, 3 from the newest down. Sizes 4 and 3 give a first offset of 1, so disk 3 and 2 take
  // base 2 and 1, disk 1 takes base 0, and disk 0 finds no 30 left and gets the first fresh id,
  // 101.
  for (EntryId i = 0; i < base.size(); ++i) base[i].id = 1 + i;
  // Another program recorded a pee in the same second as the newest: the new one is on top.
  const KindList disk = L({E(30), E(30), E(20), E(20)});
  EntryId next = 100;
  const MergeResult result = MergeKind(base, disk, {}, [&] { return ++next; });
  ASSERT_EQ(result.list.size(), 4u);
  EXPECT_EQ(result.list[0].id, 101u);
  EXPECT_EQ(result.list[1].id, 1u);
  EXPECT_EQ(result.list[2].id, 2u);
  EXPECT_EQ(result.list[3].id, 3u);
  // The same id as in the merged list: this list is the next base, and a later merge takes its ids
  // from there.
  EXPECT_EQ(result.disk[0].id, 101u);
}

TEST(StoreMergeTest, ARecordIntoAFullListDropsTheOldest) {
  KindList full;
  for (int i = 0; i < kStoreCapacity; ++i) full.push_back(E(100'000 - i));
  KindList disk = full;
  disk.insert(disk.begin(), E(200'000));  // another program's record pushed one out
  disk.pop_back();
  // No id is checked here, so a constant will do. The foreign 200'000 is later than 150'000, so
  // the record lands at index 1 and the list is one over capacity.
  const MergeResult result = MergeKind(full, disk, {Record(E(150'000))}, [] { return 1; });
  ASSERT_EQ(result.list.size(), static_cast<std::size_t>(kStoreCapacity));
  EXPECT_EQ(result.list[0].time, 200'000);
  EXPECT_EQ(result.list[1].time, 150'000);
  ASSERT_EQ(result.dropped.size(), 1u);
  // The last entry of full had already left the files with pop_back, so the record pushes out the
  // one before it, at index kStoreCapacity - 2 of full.
  EXPECT_EQ(result.dropped[0].time, 100'000 - (kStoreCapacity - 2));
}

}  // namespace
}  // namespace tovikka
