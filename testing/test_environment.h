// Test helper: sets or removes environment variables for the life of the object and puts the
// earlier values back afterwards, so a test's environment never leaks into the next test.
//
//   ScopedEnvironment env({{"TOVIKKA_DATA_DIR", "/tmp/x"}, {"XDG_DATA_HOME", std::nullopt}});
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovikka {

class ScopedEnvironment {
 public:
  // Each pair names a variable and its value for the test; nullopt removes the variable.
  using Settings = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ScopedEnvironment(const Settings& settings);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  Settings saved_;
};

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes away.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Without a trailing slash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tovikka
