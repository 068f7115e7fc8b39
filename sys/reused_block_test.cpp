// Blocks kept for the next objects of a class: never one block for two living objects.
#include "sys/reused_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace tovikka {
namespace {

struct Counted final : ReusedBlock<Counted> {
  explicit Counted(int v) : value(v) {}
  int value;
  char padding[60] = {};
};

TEST(ReusedBlockTest, LivingObjectsNeverShareABlockAndKeepTheirValues) {
  // More objects at once than blocks are kept, made and destroyed in rounds of every size.
  for (int alive = 1; alive <= 4; ++alive) {
    for (int round = 0; round < 3; ++round) {
      std::vector<std::unique_ptr<Counted>> objects;
      std::set<const void*> blocks;
      for (int i = 0; i < alive; ++i) {
        objects.push_back(std::make_unique<Counted>(100 * round + i));
        blocks.insert(objects.back().get());
      }
      EXPECT_EQ(blocks.size(), static_cast<std::size_t>(alive));
      for (int i = 0; i < alive; ++i) EXPECT_EQ(objects[i]->value, 100 * round + i);
    }
  }
}

}  // namespace
}  // namespace tovikka
