#include "sys/hash64.h"

#include <gtest/gtest.h>

#include <cstddef>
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

}  // namespace
}  // namespace tovikka
