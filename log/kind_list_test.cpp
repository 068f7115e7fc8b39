// The base of a kind: the list as the files held it, against which another program's changes
// are merged. A record keeps it without a copy; whenever it is taken, it must be the list from
// before the record.
#include "log/kind_list.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "log/change_path.h"
#include "log/data_files.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

bool SameValues(const KindList& a, const KindList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].SameValue(b[i])) return false;
  }
  return true;
}

// Fills the kind with `count` entries and saves it, so that the base is what memory holds.
void FillAndSave(EventStore& store, EventKind kind, int count) {
  const EventListRef list = ListOf(store, kind);
  list.count = count;
  for (int i = 0; i < count; ++i) {
    list.times[i] = 1'600'000'000 - 60 * i;
    list.ids[i] = store.NewEntryId();
    if (kind == EventKind::kFeed) {
      store.feedDurations[i] = 100 + i;
      store.feedBreasts[i] = i % 3;
    }
  }
  SaveKind(store, kind);
}

TEST(KindListTest, TheBaseAfterARecordIsTheListFromBeforeIt) {
  struct Row {
    EventKind kind;
    int count;
  };
  const Row rows[] = {{EventKind::kPee, 0},
                      {EventKind::kPee, 3},
                      {EventKind::kPee, kStoreCapacity},
                      {EventKind::kFeed, 1},
                      {EventKind::kFeed, kStoreCapacity},
                      {EventKind::kPoop, kStoreCapacity - 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.kind)) + " with " + std::to_string(row.count));
    MemoryFileSystem memory;
    FaultFileSystem files(memory);
    EventStore store(files);
    ChooseDataFolder(store);
    FillAndSave(store, row.kind, row.count);
    const KindList before = ListOfKind(store, row.kind);

    // The save fails, so the base stays apart from memory until a later change.
    files.FailStep(FileOperation::kWrite, 1, ENOSPC);
    EXPECT_THROW(RecordThroughChangePath(store, row.kind), FileError);
    const KindList after = ListOfKind(store, row.kind);
    EXPECT_TRUE(SameAsBase(before, store, row.kind));
    EXPECT_FALSE(SameAsBase(after, store, row.kind));
    ASSERT_TRUE(BaseOfKind(store, row.kind).has_value());
    EXPECT_TRUE(SameValues(*BaseOfKind(store, row.kind), before));
    EXPECT_TRUE(SameAsBase(before, store, row.kind));  // and once kept apart, still the same
    EXPECT_TRUE(SameValues(ListOfKind(store, row.kind), after)) << "memory is left alone";
  }
}

}  // namespace
}  // namespace tovikka
