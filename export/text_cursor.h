// Text written through a pointer into memory made ready for it, for the texts that an export
// makes by the million: an append to a std::string checks its room and calls memcpy for every
// piece, which cost more than the pieces. Nothing here checks the end: each writer that uses a
// cursor says the most bytes it writes, and its caller makes room for that many.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tovikka {

class TextCursor {
 public:
  explicit TextCursor(char* at) : at_(at) {}
  char* at() const { return at_; }

  void Put(char c) { *at_++ = c; }
  void Put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  // The digits of FormatInt: a leading "-" when negative, no padding; at most 11 bytes.
  void Int(std::int32_t value) {
    if (value >= 0 && value < 10) {
      Put(static_cast<char>('0' + value));
    } else if (value >= 10 && value < 100) {
      Put(static_cast<char>('0' + value / 10));
      Put(static_cast<char>('0' + value % 10));
    } else {
      at_ = std::to_chars(at_, at_ + 11, value).ptr;
    }
  }
  // FormatTwoDigits: a "0" in front of every value below 10, negative ones too.
  void TwoDigits(std::int32_t value) {
    if (value < 10) Put('0');
    Int(value);
  }
  // `value` (0 to 10^width - 1) with exactly `width` digits, two at a time from a table: the
  // ISO times of an export take most of theirs here.
  void Digits(int value, int width) {
    int i = width;
    for (; i >= 2; i -= 2, value /= 100)
      std::memcpy(at_ + i - 2, &kDigitPairs[2 * (value % 100)], 2);
    if (i == 1) at_[0] = static_cast<char>('0' + value % 10);
    at_ += width;
  }

 private:
  static constexpr char kDigitPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* at_;
};

}  // namespace tovikka
