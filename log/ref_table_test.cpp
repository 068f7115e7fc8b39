/*
 * Runs lists of steps through a DenseTable and a std::map side by side and requires the same size
 * and the same answers from both, so no expected table is written by hand. The lists are chosen to
 * move keys between the table's vector and its hash map, or drawn from fixed seeds. RefTable is
 * checked against values computed from log and SEQ.
 */
#include "log/ref_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace tovikka {
namespace {

// One step: set `key` to `value`, or erase it (value 0).
struct Step {
  std::uint64_t key = 0;
  // 0 is free to mean an erase, as the table takes Value{} for none and must not be given it by
  // Set.
  std::uint64_t value = 0;
};

// Runs the steps on a table and on a map, then asks both for every key the steps named and
// for the keys beside them.
void ExpectSameAsMap(const std::vector<Step>& steps, const std::string& name) {
  DenseTable<std::uint64_t> table;
  std::map<std::uint64_t, std::uint64_t> model;
  for (const Step& step : steps) {
    if (step.value == 0) {
      table.Erase(step.key);
      model.erase(step.key);
    } else {
      table.Set(step.key, step.value);
      model[step.key] = step.value;
    }
  }
  EXPECT_EQ(table.Size(), model.size()) << name;
  for (const Step& step : steps) {
    // The neighbours wrap around: beside key 0 is the largest key, and beside that is 0.
    for (std::uint64_t key : {step.key - 1, step.key, step.key + 1}) {
      const auto it = model.find(key);
      const std::uint64_t* found = table.Find(key);
      if (it == model.end()) {
        EXPECT_EQ(found, nullptr) << name << ": key " << key;
      } else {
        ASSERT_NE(found, nullptr) << name << ": key " << key;
        EXPECT_EQ(*found, it->second) << name << ": key " << key;
      }
    }
  }
}

// `to` is left out. Key 1 gets 8, key 2 gets 15: a value found under the wrong key shows, and none
// here is 0, which would erase.
std::vector<Step> KeysFrom(std::uint64_t from, std::uint64_t to, std::uint64_t stride = 1) {
  std::vector<Step> steps;
  for (std::uint64_t key = from; key < to; key += stride) steps.push_back({key, key * 7 + 1});
  return steps;
}

std::vector<Step> Joined(std::vector<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// The vector takes keys below 16384 plus twice the values held. With every fifth key, 27301 still
// fits (5460 values held, limit 27304), but 27306 meets a limit of 27306 and goes to the map.
TEST(DenseTableTest, AnswersAsAMapWhateverTheKeys) {
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 62;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"dense from 1", KeysFrom(1, 50000)},
      {"key 0 and the largest key", {{0, 5}, {~std::uint64_t{0}, 6}, {1, 7}}},
      {"a huge key among dense ones", Joined({KeysFrom(1, 100), {{kHuge, 3}}, KeysFrom(100, 200)})},
      // Keys far ahead wait in the map; the vector grows over them as the keys before fill in.
      {"far keys that the vector reaches later",
       Joined({KeysFrom(40000, 40100), KeysFrom(1, 30000), KeysFrom(30000, 45000)})},
      {"sparse keys only", KeysFrom(1000000, 100000000, 999983)},
      {"every fifth key", KeysFrom(1, 200000, 5)},
      {"a value changed", {{3, 1}, {3, 2}, {kHuge, 1}, {kHuge, 2}}},
      {"erased in the vector and in the map",
       Joined({KeysFrom(1, 100), {{50, 0}, {kHuge, 9}, {kHuge, 0}, {50, 0}, {7, 0}, {7, 8}}})},
      {"erased, then the vector grows",
       Joined({KeysFrom(1, 20000), {{5, 0}}, KeysFrom(20000, 40000)})},
  };
  for (const auto& c : cases) ExpectSameAsMap(c.steps, c.name);
}

TEST(DenseTableTest, RandomStepsAnswerAsAMap) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937_64 random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < 3000; ++i) {
      // Three keys in four are below 3000, so they are often set again or erased; the others reach
      // 199999, past any limit that 3000 steps can give the vector (22384).
      const std::uint64_t key = random() % 4 == 0 ? random() % 200000 : random() % 3000;
      steps.push_back({key, random() % 5 == 0 ? 0 : random() % 100 + 1});
    }
    ExpectSameAsMap(steps, "seed " + std::to_string(seed));
  }
}

TEST(RefTableTest, KeepsEachLogsSeqsApart) {
  RefTable<std::uint64_t> table;
  const std::vector<std::uint64_t> devices = {0x1111, 0, 0x2222, ~std::uint64_t{0}};
  // Lookups that switch logs at every step, so that the log remembered last is never the one.
  for (std::uint64_t seq = 1; seq <= 300; ++seq) {
    for (std::size_t d = 0; d < devices.size(); ++d) table.Set({devices[d], seq}, seq * 10 + d);
  }
  table.Erase({0x2222, 7});
  // SEQ 301 was never set, so it must be missing from each log; SEQ 7 is gone from 0x2222 alone,
  // while the others keep 70, 71 and 73.
  for (std::uint64_t seq = 1; seq <= 301; ++seq) {
    for (std::size_t d = 0; d < devices.size(); ++d) {
      const EventRef ref{devices[d], seq};
      const bool erased = seq == 301 || (devices[d] == 0x2222 && seq == 7);
      EXPECT_EQ(table.Contains(ref), !erased) << d << ":" << seq;
      EXPECT_EQ(table.At(ref), erased ? 0 : seq * 10 + d) << d << ":" << seq;
    }
  }
  EXPECT_EQ(table.At({0x3333, 1}), 0u);
}

}  // namespace
}  // namespace tovikka
