// One heap block kept per class and thread for the next object of that class.
//
// A tap opens its files and takes its lock one after another, at most two objects of a class at
// once (its own log and the published copy): the blocks of the last ones serve the next ones,
// instead of a trip through the heap's free lists and back for every open. A class takes them by
// deriving from ReusedBlock<itself> (and being final, so that every object of it has its size).
//
// Under AddressSanitizer every object gets a block of its own, so that a use of one after it was
// destroyed is still caught.
#pragma once

#include <cstddef>
#include <new>

// Whether AddressSanitizer watches the heap: GCC says so by __SANITIZE_ADDRESS__, clang by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TOVIKKA_HEAP_WATCHED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVIKKA_HEAP_WATCHED 1
#endif
#endif

namespace tovikka {

template <typename T>
class ReusedBlock {
 public:
  static void* operator new(std::size_t size) {
#ifndef TOVIKKA_HEAP_WATCHED
    if (size == sizeof(T) && spare_.count > 0) return spare_.blocks[--spare_.count];
#endif
    return ::operator new(size);
  }

  static void operator delete(void* block, [[maybe_unused]] std::size_t size) noexcept {
#ifndef TOVIKKA_HEAP_WATCHED
    if (size == sizeof(T) && spare_.count < kSpares) {
      spare_.blocks[spare_.count++] = block;
      return;
    }
#endif
    ::operator delete(block);  // unsized: clang offers the sized one only when asked
  }

 private:
  static constexpr std::size_t kSpares = 2;
  // Given back to the heap when its thread ends.
  struct Spare {
    void* blocks[kSpares] = {};
    std::size_t count = 0;
    ~Spare() {
      while (count > 0) ::operator delete(blocks[--count]);
    }
  };
  static thread_local inline Spare spare_;
};

}  // namespace tovikka
