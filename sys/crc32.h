// CRC-32 (the IEEE polynomial of zlib and PNG): the check value that ends every event line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovikka {

std::uint32_t Crc32(const void* data, std::size_t size);
inline std::uint32_t Crc32(std::string_view text) { return Crc32(text.data(), text.size()); }

}  // namespace tovikka
