// Test helper: sets the process's time zone for the life of the object and puts the earlier
// setting back afterwards, so a test's zone never leaks into the next test.
//
//   ScopedTimeZone tz("Europe/Berlin");
#pragma once

#include <optional>
#include <string>

namespace tovikka {

class ScopedTimeZone {
 public:
  // `zone` is a TZ value: a zone name such as "Asia/Kathmandu" or a rule such as "UTC0".
  explicit ScopedTimeZone(const std::string& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // True when the system has rules for `zone` under its zone folder; a zone the C library does
  // not know silently reads as UTC, so a test can refuse to run on one.
  static bool IsInstalled(const std::string& zone);

 private:
  std::optional<std::string> saved_;
};

}  // namespace tovikka
