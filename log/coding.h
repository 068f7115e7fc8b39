// Little-endian 32-bit integers, the only number format of the data files.
#pragma once

#include <cstdint>

namespace tovikka {

// Shifts make the layout independent of the processor's byte order, and `out` needs room for four
// bytes but no alignment: 258 becomes 02 01 00 00.
inline void EncodeFixed32(unsigned char* out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  out[0] = static_cast<unsigned char>(u);
  out[1] = static_cast<unsigned char>(u >> 8);
  out[2] = static_cast<unsigned char>(u >> 16);
  out[3] = static_cast<unsigned char>(u >> 24);
}

inline std::int32_t DecodeFixed32(const unsigned char* in) {
  // Each byte is widened before its shift, because a byte promoted to int would reach the sign bit
  // when in[3] is 0x80 or more, as in every negative value.
  const std::uint32_t u =
      static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
      (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
  return static_cast<std::int32_t>(u);
}

}  // namespace tovikka
