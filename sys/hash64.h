// A 64-bit hash of bytes: FNV-1a over 8-byte little-endian words (and the last bytes one by
// one), so a change of any byte changes it, at an eighth of the byte-wise cost.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovikka {

inline constexpr std::uint64_t kHash64Start = 0xcbf29ce484222325ULL;

inline std::uint64_t Hash64(std::uint64_t hash, const unsigned char* bytes, std::size_t size) {
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, bytes + i, 8);  // one load instead of eight
    } else {
      for (int k = 7; k >= 0; --k) word = word << 8 | bytes[i + k];
    }
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 29;  // folds the high bits back, which a word-wide xor would otherwise skip
  }
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * kPrime;
  return hash;
}

}  // namespace tovikka
