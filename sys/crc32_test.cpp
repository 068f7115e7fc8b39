#include "sys/crc32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovikka {
namespace {

// The CRC bit by bit, as the polynomial defines it.
std::uint32_t BitByBit(const std::string& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    c ^= byte;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

TEST(Crc32Test, GivesTheCheckValueOfThePolynomial) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

// Every length around the steps of eight bytes the tables take, and every start in a buffer.
TEST(Crc32Test, EqualsTheCrcBitByBitAtEveryLengthAndStart) {
  std::string bytes;
  for (int i = 0; i < 80; ++i) bytes += static_cast<char>(i * 97 + 13);
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t size = 0; start + size <= bytes.size(); ++size) {
      const std::string piece = bytes.substr(start, size);
      ASSERT_EQ(Crc32(piece), BitByBit(piece)) << start << " " << size;
    }
  }
}

}  // namespace
}  // namespace tovikka
