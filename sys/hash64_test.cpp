#include "sys/hash64.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace tovikka {
namespace {

// Bytes hashed in pieces where they lie give the hash of the same bytes in one piece, wherever
// the pieces part: inside a word, at its end, in pieces shorter than a word, and with empty ones.
TEST(Hash64StreamTest, PiecesHashAsTheirBytesEndToEnd) {
  std::vector<unsigned char> bytes(41);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(37 * i + 1);
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    const std::uint64_t whole = Hash64(kHash64Start, bytes.data(), size);
    for (std::size_t first = 0; first <= size; ++first) {
      for (std::size_t second = first; second <= size; ++second) {
        Hash64Stream stream;
        stream.Add(bytes.data(), first);
        stream.Add(bytes.data() + first, second - first);
        stream.Add(bytes.data() + second, size - second);
        ASSERT_EQ(stream.Value(), whole) << size << " cut at " << first << " and " << second;
      }
    }
  }
}

}  // namespace
}  // namespace tovikka
