/*
 * Swaps the TZ variable and calls tzset after each change so local-time conversions follow it;
 * nested objects must end in reverse order, as each restores what it found.
 */
#include "testing/test_time_zone.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace tovikka {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  if (const char* old = std::getenv("TZ")) saved_ = old;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  // An unset TZ means the system's zone but an empty one means UTC, so the two are restored
  // differently.
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

bool ScopedTimeZone::IsInstalled(const std::string& zone) {
  const char* dir = std::getenv("TZDIR");
  const std::filesystem::path root = dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
  std::error_code error;
  // With the error_code overload, a missing or unreadable path gives false instead of throwing.
  return std::filesystem::is_regular_file(root / zone, error);
}

}  // namespace tovikka
