#include "log/event_store.h"

#include <gtest/gtest.h>

#include "log/data_files.h"
#include "platform/memory_file_system.h"

namespace tovikka {
namespace {

TEST(EventStoreTest, RecordPeeGoesToIndexZero) {
  MemoryFileSystem files;
  EventStore store(files);
  store.dataFolder = kFallbackDataFolder;
  ScopedFakeClock clock(1000);
  store.RecordPeeNow();
  clock.Set(2000);
  store.RecordPeeNow();
  ASSERT_EQ(store.peeCount, 2);
  EXPECT_EQ(store.peeTimes[0], 2000);
  EXPECT_EQ(store.peeTimes[1], 1000);
}

}  // namespace
}  // namespace tovikka
