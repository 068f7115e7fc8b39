// A 64-bit hash of bytes: FNV-1a over 8-byte little-endian words (and the last bytes one by
// one), so a change of any byte changes it, at an eighth of the byte-wise cost.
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

// Hash64 of bytes that come in pieces, equal to Hash64 of the pieces laid end to end: a file's
// bytes can be hashed where they lie (a count here, the values there) without a copy.
class Hash64Stream {
 public:
  explicit Hash64Stream(std::uint64_t start = kHash64Start) : hash_(start) {}

  void Add(const unsigned char* bytes, std::size_t size) {
    if (pending_ > 0) {
      const std::size_t take = size < 8 - pending_ ? size : 8 - pending_;
      std::memcpy(word_ + pending_, bytes, take);
      pending_ += take;
      bytes += take;
      size -= take;
      if (pending_ < 8) return;
      hash_ = Hash64MixWord(hash_, Hash64Word(word_));
      pending_ = 0;
    }
    const std::size_t whole = size & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) hash_ = Hash64MixWord(hash_, Hash64Word(bytes + i));
    pending_ = size - whole;
    if (pending_ > 0) std::memcpy(word_, bytes + whole, pending_);
  }
  // The hash of everything added so far.
  std::uint64_t Value() const { return Hash64(hash_, word_, pending_); }

 private:
  std::uint64_t hash_;
  unsigned char word_[8] = {};
  std::size_t pending_ = 0;  // bytes of an unfinished word in word_
};

}  // namespace tovikka
