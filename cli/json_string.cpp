#include "cli/json_string.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tovikka {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of every byte of `word` that is zero is set (others may be too, above a zero
// byte, which does not change whether any is).
std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighs; }

bool IsPlainByte(unsigned char byte) {
  return byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80;
}

// Whether `text` needs no escape and no UTF-8 check: no control, quote, backslash or byte of
// a multi-byte sequence. Eight bytes are tested at once: an export's sentences are all plain.
bool IsPlain(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t special = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // Below 0x20: the subtraction borrows into the high bit of a byte whose own is clear.
    special |= ((word - 0x20 * kOnes) & ~word & kHighs) | ZeroBytes(word ^ ('"' * kOnes)) |
               ZeroBytes(word ^ ('\\' * kOnes)) | (word & kHighs);
  }
  if (special != 0) return false;
  for (; i < text.size(); ++i) {
    if (!IsPlainByte(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at text[i] (lead byte >= 0x80), or 0 when it is
// not one: no over-long form, no surrogate, nothing above U+10FFFF, no sequence cut short.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned lead = at(0);
  const auto continuation = [](unsigned byte) { return byte >= 0x80 && byte <= 0xBF; };
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range the second byte must lie in
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!continuation(at(k))) return 0;
  }
  return length;
}

// `text` with its escapes, at `at`; returns the end.
char* WriteEscaped(char* at, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto put = [&at](std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t length = SequenceLength(text, i);
      if (length == 0) throw std::invalid_argument("a JSON string is not valid UTF-8");
      put(text.substr(i, length));
      i += length;
      continue;
    }
    switch (byte) {
      case '"':
        put("\\\"");
        break;
      case '\\':
        put("\\\\");
        break;
      case '\b':
        put("\\b");
        break;
      case '\f':
        put("\\f");
        break;
      case '\n':
        put("\\n");
        break;
      case '\r':
        put("\\r");
        break;
      case '\t':
        put("\\t");
        break;
      default:
        if (byte < 0x20) {
          put("\\u00");
          *at++ = kHex[byte >> 4];
          *at++ = kHex[byte & 0xF];
        } else {
          *at++ = static_cast<char>(byte);
        }
    }
    ++i;
  }
  return at;
}

}  // namespace

char* WriteJsonString(char* at, std::string_view text) {
  *at++ = '"';
  if (IsPlain(text)) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  } else {
    at = WriteEscaped(at, text);
  }
  *at++ = '"';
  return at;
}

void AppendJsonString(std::string& out, std::string_view text) {
  // Written apart, so a refused text leaves `out` as it was.
  std::string json(JsonStringMaxBytes(text.size()), '\0');
  json.resize(static_cast<std::size_t>(WriteJsonString(json.data(), text) - json.data()));
  out += json;
}

}  // namespace tovikka
