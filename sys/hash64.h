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
// (little-endian, one after the other): the polynomial
//   H = sum of v[i] * B^i  (mod p),  p = 2^61 - 1, a prime.
// A value put in front makes H' = v + B * H; a value changed at index i (a cut of the last one
// sets it to 0) adds (after - before) * B^i. Two lists of one length that differ give the same H
// only when B is a root of their difference, a nonzero polynomial (each value is below p) of
// degree below n: at most n - 1 of the p values of B are, whatever the change. A list longer by
// values 0 has the same H: the caller folds the count in.
inline constexpr std::uint64_t kHash64ListPrime = (std::uint64_t{1} << 61) - 1;
inline constexpr std::uint64_t kHash64ListBase = 0x9e3779b97f4a7c15ULL % kHash64ListPrime;

// a + b mod p, for a, b below p.
inline constexpr std::uint64_t Hash64AddMod(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum >= kHash64ListPrime ? sum - kHash64ListPrime : sum;
}
inline constexpr std::uint64_t Hash64SubMod(std::uint64_t a, std::uint64_t b) {
  return a >= b ? a - b : a + kHash64ListPrime - b;
}
// a * b mod p, for a, b below p: 2^61 = 1 (mod p), so the product's bits above 61 fold back.
inline constexpr std::uint64_t Hash64MulMod(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  const std::uint64_t low = static_cast<std::uint64_t>(product) & kHash64ListPrime;
  const auto high = static_cast<std::uint64_t>(product >> 61);
  return Hash64AddMod(low, high);
}

inline constexpr std::uint64_t Hash64Power(std::uint64_t exponent) {
  std::uint64_t result = 1;
  for (std::uint64_t base = kHash64ListBase; exponent != 0;
       exponent >>= 1, base = Hash64MulMod(base, base)) {
    if ((exponent & 1) != 0) result = Hash64MulMod(result, base);
  }
  return result;
}

inline std::uint32_t Hash64Value(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// H of `count` values at `values`. Four lanes run side by side, value i going into lane i % 4,
// each summed from its last value down (Horner's rule with B^4), so each value costs one
// multiplication that does not wait for the other lanes'.
inline std::uint64_t Hash64ValueSum(const unsigned char* values, std::size_t count) {
  constexpr std::uint64_t kStep = Hash64Power(4);
  std::uint64_t lanes[4] = {};
  std::size_t row = count / 4;
  // The last, short row: its values are the lanes' highest powers.
  for (std::size_t i = 4 * row; i < count; ++i) lanes[i % 4] = Hash64Value(values + 4 * i);
  const bool shortRow = count % 4 != 0;
  if (!shortRow && row > 0) {
    --row;
    for (std::size_t j = 0; j < 4; ++j) lanes[j] = Hash64Value(values + 16 * row + 4 * j);
  }
  while (row-- > 0) {
    const unsigned char* at = values + 16 * row;
    for (std::size_t j = 0; j < 4; ++j) {
      lanes[j] = Hash64AddMod(Hash64MulMod(lanes[j], kStep), Hash64Value(at + 4 * j));
    }
  }
  std::uint64_t sum = lanes[3];
  for (int j = 2; j >= 0; --j) sum = Hash64AddMod(Hash64MulMod(sum, kHash64ListBase), lanes[j]);
  return sum;
}

// H of a list kept up to date through its changes.
class Hash64List {
 public:
  // The hash of `count` values at `values` in full.
  static Hash64List Of(const unsigned char* values, std::size_t count) {
    Hash64List list;
    list.sum_ = Hash64ValueSum(values, count);
    return list;
  }
  std::uint64_t Value() const { return sum_; }

  // `value` put in front: every value moves one index up.
  void Insert(std::uint32_t value) {
    sum_ = Hash64AddMod(Hash64MulMod(sum_, kHash64ListBase), value);
  }

  // The value at `index` becomes `after` instead of `before`. Setting the last value to 0 cuts
  // it off.
  void Set(std::size_t index, std::uint32_t before, std::uint32_t after) {
    const std::uint64_t power = Hash64Power(index);
    sum_ = Hash64SubMod(sum_, Hash64MulMod(before, power));
    sum_ = Hash64AddMod(sum_, Hash64MulMod(after, power));
  }

 private:
  std::uint64_t sum_ = 0;
};

}  // namespace tovikka
