// A fixed, settable time for the life of the object, through the clock's test seam.
#pragma once

#include "sys/clock.h"

namespace tovikka {

class ScopedFakeClock {
 public:
  explicit ScopedFakeClock(Timestamp now) : now_(now) {
    SetTimeSourceForTesting([this] { return now_; });
  }
  ~ScopedFakeClock() { SetTimeSourceForTesting(nullptr); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

  void Set(Timestamp now) { now_ = now; }
  void Advance(std::int32_t seconds) { now_ += seconds; }
  Timestamp now() const { return now_; }

 private:
  Timestamp now_;
};

}  // namespace tovikka
