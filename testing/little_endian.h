// Little-endian 32-bit values as the data files hold them, built without the code under test, so
// a test of the files' format does not check the encoder against itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tovikka {

inline std::vector<unsigned char> Le(std::initializer_list<std::uint32_t> values) {
  std::vector<unsigned char> out;
  for (std::uint32_t v : values) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back((v >> shift) & 0xFF);
  }
  return out;
}

inline std::vector<unsigned char> Le(const std::vector<std::int32_t>& values) {
  std::vector<unsigned char> out;
  for (std::int32_t value : values) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back((v >> shift) & 0xFF);
  }
  return out;
}

// The whole 32-bit values in `bytes`; a torn value at the end is left out.
inline std::vector<std::int32_t> LeValues(const unsigned char* bytes, std::size_t size) {
  std::vector<std::int32_t> values;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t v = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                            static_cast<std::uint32_t>(bytes[i + 3]) << 24;
    values.push_back(static_cast<std::int32_t>(v));
  }
  return values;
}

}  // namespace tovikka
