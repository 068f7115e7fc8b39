// Little-endian 32-bit integers: the number format of the data files and the tap sound.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovikka {

inline void EncodeFixed32(unsigned char* out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  out[0] = static_cast<unsigned char>(u);
  out[1] = static_cast<unsigned char>(u >> 8);
  out[2] = static_cast<unsigned char>(u >> 16);
  out[3] = static_cast<unsigned char>(u >> 24);
}

inline std::int32_t DecodeFixed32(const unsigned char* in) {
  const std::uint32_t u =
      static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
      (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
  return static_cast<std::int32_t>(u);
}

// Whether `bytes` hold `values` in the file format. On a little-endian machine the bytes are
// the values' own, and one memcmp compares them all.
inline bool SameFixed32(const unsigned char* bytes, const std::int32_t* values, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    return count == 0 || std::memcmp(bytes, values, 4 * count) == 0;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      if (DecodeFixed32(bytes + 4 * i) != values[i]) return false;
    }
    return true;
  }
}

// Encodes `count` values from `values` into `out`.
inline void EncodeFixed32Run(unsigned char* out, const std::int32_t* values, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (count > 0) std::memcpy(out, values, 4 * count);
  } else {
    for (std::size_t i = 0; i < count; ++i) EncodeFixed32(out + 4 * i, values[i]);
  }
}

}  // namespace tovikka
