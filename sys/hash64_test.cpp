#include "sys/hash64.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tovikka {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Sample(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(37 * i + 1);
  return bytes;
}

// Hash64Lanes fed in three pieces, as a caller finds the bytes (a count here, the values there).
std::uint64_t LanesInPieces(const Bytes& bytes, std::size_t first, std::size_t second) {
  Hash64Lanes lanes;
  lanes.Add(bytes.data(), first);
  lanes.Add(bytes.data() + first, second - first);
  lanes.Add(bytes.data() + second, bytes.size() - second);
  return lanes.Value();
}

std::uint64_t Lanes(const Bytes& bytes) { return LanesInPieces(bytes, 0, 0); }
std::uint64_t OneChain(const Bytes& bytes) {
  return Hash64(kHash64Start, bytes.data(), bytes.size());
}

// Bytes hashed in pieces give the hash of the same bytes in one piece, wherever the pieces part:
// inside a word or a block, at its end, in pieces shorter than one, and with empty ones.
TEST(Hash64Test, LanesFedInPiecesHashAsTheBytesInOnePiece) {
  for (std::size_t size = 0; size <= 75; ++size) {
    const Bytes bytes = Sample(size);
    const std::uint64_t whole = Lanes(bytes);
    for (std::size_t first = 0; first <= size; ++first) {
      for (std::size_t second = first; second <= size; ++second) {
        ASSERT_EQ(LanesInPieces(bytes, first, second), whole)
            << size << " bytes cut at " << first << " and " << second;
      }
    }
  }
}

// A change of any one byte, in any lane, block or the last bytes, changes the hash; so does a
// byte less.
TEST(Hash64Test, EveryByteCounts) {
  const struct {
    const char* name;
    std::uint64_t (*hash)(const Bytes&);
  } hashes[] = {{"Hash64", OneChain}, {"Hash64Lanes", Lanes}};
  for (const auto& h : hashes) {
    for (std::size_t size : {std::size_t{1}, std::size_t{8}, std::size_t{39}, std::size_t{4004}}) {
      const Bytes bytes = Sample(size);
      const std::uint64_t hash = h.hash(bytes);
      for (std::size_t i = 0; i < size; ++i) {
        Bytes changed = bytes;
        changed[i] ^= 0x80;
        ASSERT_NE(h.hash(changed), hash) << h.name << ": byte " << i << " of " << size;
      }
      EXPECT_NE(h.hash(Bytes(bytes.begin(), bytes.end() - 1)), hash) << h.name << ": " << size;
    }
  }
}

using Values = std::vector<std::uint32_t>;

Bytes LittleEndian(const Values& values) {
  Bytes bytes;
  for (std::uint32_t v : values) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(v >> (8 * k)));
  }
  return bytes;
}

// The sum as its definition gives it, one value after the other, in exact arithmetic.
std::uint64_t PlainSum(const Values& values) {
  __extension__ using Wide = unsigned __int128;
  Wide sum = 0;
  Wide power = 1;
  for (std::uint32_t v : values) {
    sum = (sum + v * power) % kHash64ListPrime;
    power = power * kHash64ListBase % kHash64ListPrime;
  }
  return static_cast<std::uint64_t>(sum);
}

std::uint64_t SumOf(const Values& values) {
  const Bytes bytes = LittleEndian(values);
  return Hash64ValueSum(bytes.data(), values.size());
}

Values RandomValues(std::mt19937& random, std::size_t count) {
  Values values(count);
  for (std::uint32_t& v : values) v = static_cast<std::uint32_t>(random());
  return values;
}

// The four lanes and the last, short row give the sum of the definition, for every length
// modulo a row (four values) and for a full list.
TEST(Hash64ListTest, TheLanesGiveTheSumOfTheDefinition) {
  std::mt19937 random(3);
  for (std::size_t count = 0; count <= 2001; count = count < 40 ? count + 1 : count + 980) {
    const Values values = RandomValues(random, count);
    ASSERT_EQ(SumOf(values), PlainSum(values)) << count << " values";
  }
  EXPECT_EQ(Hash64Power(0), 1u);
  Values unit(2002, 0);
  unit[2001] = 1;
  EXPECT_EQ(Hash64Power(2001), PlainSum(unit));
}

// A list brought up to date through insertions in front, cuts of the last value and values
// changed in place has the hash of the same list hashed anew: lists short and long, including
// one kept at 2000 values as a full list is.
TEST(Hash64ListTest, ChangesKeepTheHashOfTheListAsItIs) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::size_t cap = seed % 4 == 0 ? 2000 : 1 + random() % 12;
    Values list = RandomValues(random, random() % (cap + 1));
    const Bytes bytes = LittleEndian(list);
    Hash64List hash = Hash64List::Of(bytes.data(), list.size());
    for (int step = 0; step < 300; ++step) {
      const unsigned op = random() % 4;
      if (op <= 1 || list.empty()) {
        // A record: a value in front, and on a full list the oldest cut.
        const auto value = static_cast<std::uint32_t>(random());
        hash.Insert(value);
        list.insert(list.begin(), value);
        if (list.size() > cap) {
          const std::size_t last = list.size() - 1;
          hash.Set(last, list[last], 0);
          list.pop_back();
        }
      } else if (op == 2) {
        const std::size_t i = random() % list.size();
        const auto value = static_cast<std::uint32_t>(random() % 3 == 0 ? 0 : random());
        hash.Set(i, list[i], value);
        list[i] = value;
      } else {
        // A cut of the last value.
        const std::size_t last = list.size() - 1;
        hash.Set(last, list[last], 0);
        list.pop_back();
      }
      ASSERT_EQ(hash.Value(), SumOf(list)) << "step " << step << ", " << list.size() << " values";
    }
  }
}

// Any one value changed, in any lane or row, changes the hash; so does a swap of two neighbours
// that differ, and changes of two values in their top bit only (which cancel in a sum modulo a
// power of two).
TEST(Hash64ListTest, EveryValueCountsAndSoDoesTheOrder) {
  std::mt19937 random(11);
  for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{9}, std::size_t{2000}}) {
    const Values values = RandomValues(random, count);
    const std::uint64_t hash = SumOf(values);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::uint32_t change : {1u, 0x80000000u, static_cast<std::uint32_t>(random()) | 1u}) {
        Values changed = values;
        changed[i] += change;
        ASSERT_NE(SumOf(changed), hash) << "value " << i << " of " << count << " + " << change;
      }
      if (i + 1 < count) {
        Values swapped = values;
        std::swap(swapped[i], swapped[i + 1]);
        ASSERT_NE(SumOf(swapped), hash) << "values " << i << " and " << i + 1;
        Values topBits = values;
        topBits[i] ^= 0x80000000u;
        topBits[i + 1 + random() % (count - i - 1)] ^= 0x80000000u;
        ASSERT_NE(SumOf(topBits), hash) << "top bits from value " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tovikka
