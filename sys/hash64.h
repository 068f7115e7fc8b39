// 64-bit hashes of bytes: FNV-1a over 8-byte little-endian words (and the last bytes one by
// one), so a change of any byte changes it, at an eighth of the byte-wise cost. Hash64 runs
// one chain of words; Hash64Lanes runs four side by side. Hash64List hashes a list of 32-bit
// values so that a value put in front, a value cut at the end or one changed in place costs a
// few multiplications instead of a pass over the list.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovikka {

inline constexpr std::uint64_t kHash64Start = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kHash64Prime = 0x100000001b3ULL;

// The little-endian word at `bytes`.
inline std::uint64_t Hash64Word(const unsigned char* bytes) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, 8);  // one load instead of eight
  } else {
    for (int k = 7; k >= 0; --k) word = word << 8 | bytes[k];
  }
  return word;
}

inline std::uint64_t Hash64MixWord(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kHash64Prime;
  // Folds the high bits back, which a word-wide xor would otherwise skip.
  return hash ^ (hash >> 29);
}

inline std::uint64_t Hash64(std::uint64_t hash, const unsigned char* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) hash = Hash64MixWord(hash, Hash64Word(bytes + i));
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * kHash64Prime;
  return hash;
}

// The mixing of Hash64 in four lanes: word i of each 32-byte block goes into lane i, and the
// lanes are folded into one at the end, before the last bytes. Each word of Hash64 waits for
// the multiplication of the one before; here four chains run at once, so a data file of 8 KB
// hashes in about a third of the time. Its values are not Hash64's.
class Hash64Lanes {
 public:
  void Add(const unsigned char* bytes, std::size_t size) {
    if (pending_ > 0) {
      const std::size_t take = size < kBlock - pending_ ? size : kBlock - pending_;
      std::memcpy(block_ + pending_, bytes, take);
      pending_ += take;
      bytes += take;
      size -= take;
      if (pending_ < kBlock) return;
      MixBlock(block_);
      pending_ = 0;
    }
    const std::size_t whole = size - size % kBlock;
    for (std::size_t i = 0; i < whole; i += kBlock) MixBlock(bytes + i);
    pending_ = size - whole;
    if (pending_ > 0) std::memcpy(block_, bytes + whole, pending_);
  }
  // The hash of everything added so far.
  std::uint64_t Value() const {
    std::uint64_t hash = kHash64Start;
    for (std::uint64_t lane : lanes_) hash = Hash64MixWord(hash, lane);
    return Hash64(hash, block_, pending_);
  }

 private:
  static constexpr std::size_t kBlock = 32;

  void MixBlock(const unsigned char* block) {
    for (std::size_t i = 0; i < 4; ++i)
      lanes_[i] = Hash64MixWord(lanes_[i], Hash64Word(block + 8 * i));
  }

  // Each lane starts apart, so that equal words in two lanes do not cancel out.
  std::uint64_t lanes_[4] = {kHash64Start, kHash64Start ^ 1, kHash64Start ^ 2, kHash64Start ^ 3};
  unsigned char block_[kBlock] = {};
  std::size_t pending_ = 0;  // bytes of an unfinished block in block_
};

// The hash of a list of 32-bit values v[0..n), index 0 the newest, as they lie in a file
// (little-endian, one after the other). The values are taken in pairs, word m being
// (v[2m], v[2m+1]) with a 0 past the end, each word mixed so that its high half reaches the low
// bits (Hash64Pair), and summed as a polynomial:
//   H = sum of word_m * B^m  (mod 2^64), B odd.
// A value changed at one index changes one word by some d != 0 (the mixing is a bijection),
// hence H by d * B^m, which is never 0: B^m is odd. A list longer by values 0 has the same H:
// the caller folds the count in. What it cannot promise, unlike Hash64: since a product mod 2^64
// carries only upward, changes confined to the high bits of several words can cancel (two
// words each changed in bit 63 always do), and lists made to collide for any B exist.
inline constexpr std::uint64_t kHash64ListBase = 0x9e3779b97f4a7c15ULL;

inline constexpr std::uint64_t Hash64Power(std::uint64_t exponent) {
  std::uint64_t result = 1;
  for (std::uint64_t base = kHash64ListBase; exponent != 0; exponent >>= 1, base *= base) {
    if ((exponent & 1) != 0) result *= base;
  }
  return result;
}

inline std::uint64_t Hash64MixPair(std::uint64_t word) { return word ^ (word >> 32); }
inline std::uint64_t Hash64Pair(std::uint32_t low, std::uint32_t high) {
  return Hash64MixPair(low | std::uint64_t{high} << 32);
}

// H of `count` values at `values`. Four lanes run side by side, word m going into lane m % 4,
// each summed from its last word down (Horner's rule with B^4), so each word costs one
// multiplication that does not wait for the other lanes'.
inline std::uint64_t Hash64ValueSum(const unsigned char* values, std::size_t count) {
  const std::size_t words = (count + 1) / 2;
  if (words == 0) return 0;
  const auto word = [&](std::size_t m) -> std::uint64_t {
    if (2 * m + 1 < count) return Hash64MixPair(Hash64Word(values + 8 * m));
    if (2 * m >= count) return 0;
    std::uint32_t low = 0;
    for (int k = 3; k >= 0; --k) low = low << 8 | values[8 * m + static_cast<std::size_t>(k)];
    return Hash64Pair(low, 0);
  };
  constexpr std::uint64_t kStep = Hash64Power(4);
  std::size_t row = (words - 1) / 4;  // the last row, which may be short or end in half a word
  std::uint64_t a = word(4 * row), b = word(4 * row + 1), c = word(4 * row + 2),
                d = word(4 * row + 3);
  while (row-- > 0) {
    const unsigned char* at = values + 32 * row;
    a = a * kStep + Hash64MixPair(Hash64Word(at));
    b = b * kStep + Hash64MixPair(Hash64Word(at + 8));
    c = c * kStep + Hash64MixPair(Hash64Word(at + 16));
    d = d * kStep + Hash64MixPair(Hash64Word(at + 24));
  }
  return ((d * kHash64ListBase + c) * kHash64ListBase + b) * kHash64ListBase + a;
}

// H of a list kept up to date through its changes. A value put in front moves every value by
// half a word, so the list also keeps the sum of its other pairing, (0, v[0]), (v[1], v[2]), ...
// (`odd`): each pairing becomes the other. That sum is computed when the first insertion needs
// it, so a list that is only hashed costs one pass.
class Hash64List {
 public:
  // The hash of `count` values at `values` in full.
  static Hash64List Of(const unsigned char* values, std::size_t count) {
    Hash64List list;
    list.even_ = Hash64ValueSum(values, count);
    return list;
  }
  std::uint64_t Value() const { return even_; }

  bool KnowsOtherPairing() const { return oddKnown_; }
  // Computes the other pairing's sum from the same `count` values, unless it is known.
  void KnowOtherPairing(const unsigned char* values, std::size_t count) {
    if (oddKnown_) return;
    odd_ = count == 0 ? 0
                      : Hash64Pair(0, LowOf(values)) +
                            kHash64ListBase * Hash64ValueSum(values + 4, count - 1);
    oddKnown_ = true;
  }

  // `value` put in front of `first` (the value at index 0 before, 0 in an empty list). The other
  // pairing must be known.
  void Insert(std::uint32_t value, std::uint32_t first) {
    const std::uint64_t even = odd_ - Hash64Pair(0, first) + Hash64Pair(value, first);
    odd_ = Hash64Pair(0, value) + kHash64ListBase * even_;
    even_ = even;
  }

  // The value at `index` becomes `after` instead of `before`, between `left` (index - 1) and
  // `right` (index + 1), each 0 outside the list. Setting the last value to 0 cuts it off.
  void Set(std::size_t index, std::uint32_t before, std::uint32_t after, std::uint32_t left,
           std::uint32_t right) {
    even_ += Change(index, before, after, left, right);
    if (oddKnown_) odd_ += Change(index + 1, before, after, left, right);
  }

 private:
  // The change of the sum whose word m holds positions 2m and 2m + 1, when the value at
  // `position` changes.
  static std::uint64_t Change(std::size_t position, std::uint32_t before, std::uint32_t after,
                              std::uint32_t left, std::uint32_t right) {
    const std::uint64_t d = position % 2 == 0 ? Hash64Pair(after, right) - Hash64Pair(before, right)
                                              : Hash64Pair(left, after) - Hash64Pair(left, before);
    return d * Hash64Power(position / 2);
  }
  static std::uint32_t LowOf(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }

  std::uint64_t even_ = 0;
  std::uint64_t odd_ = 0;
  bool oddKnown_ = false;
};

}  // namespace tovikka
