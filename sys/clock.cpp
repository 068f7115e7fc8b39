#include "sys/clock.h"

#include <ctime>
#include <utility>

namespace tovikka {
namespace {

std::function<Timestamp()>& Source() {
  static std::function<Timestamp()> source;
  return source;
}

}  // namespace

Timestamp CurrentTime() {
  if (Source()) return Source()();
  // The device keeps 32-bit seconds; the value wraps exactly as the stored one would.
  return static_cast<Timestamp>(static_cast<std::uint32_t>(std::time(nullptr)));
}

void SetTimeSourceForTesting(std::function<Timestamp()> source) { Source() = std::move(source); }

}  // namespace tovikka
