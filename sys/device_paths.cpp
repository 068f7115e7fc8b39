#include "sys/device_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "tovikka_install_layout.h"

namespace tovikka {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The home folder of this process's user in the password database; empty when it has none. The C
// library asks every name service the system is set up for (local files, a network directory,
// systemd-homed).
std::string PasswordHome() {
  std::vector<char> buffer(1024);
  passwd entry;
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(2 * buffer.size());
  }
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::string();
  }
  return found->pw_dir;
}

// $HOME, else the password database's entry: a program started without HOME (a service, a
// cron job, `env -i`) must not put its data under "/".
std::optional<std::string> KnownHome() {
  std::string home = Env("HOME");
  if (home.empty()) home = PasswordHome();
  if (home.empty()) return std::nullopt;
  return StripTrailingSlashes(home);
}

// Where nothing names a home, paths below "/" are still formed, but no default folder is made
// there (see FromEnvironment).
std::string Home() { return KnownHome().value_or("/"); }

// XDG_DOCUMENTS_DIR from user-dirs.dirs, whose lines read XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string XdgDocumentsDir() {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Home() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    if (!value.empty() && value.front() == '/') return StripTrailingSlashes(value);
  }
  return Home() + "/Documents";
}

// Device folders are ASCII; the C locale's tolower would cost a call per character on every
// file opened.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  // The program's own paths spell the folder as the table does: one memcmp for those.
  if (std::memcmp(text.data(), prefix.data(), prefix.size()) == 0) return true;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

DevicePaths DevicePaths::FromEnvironment(const std::optional<std::string>& dataDir,
                                         const std::string& programPath) {
  std::vector<Mount> mounts;

  Mount data{"\\Program Files\\Tovikka\\", "", false};
  if (dataDir && !dataDir->empty()) {
    data.hostFolder = StripTrailingSlashes(*dataDir);
  } else if (!Env("TOVIKKA_DATA_DIR").empty()) {
    data.hostFolder = StripTrailingSlashes(Env("TOVIKKA_DATA_DIR"));
  } else {
    std::string xdg = Env("XDG_DATA_HOME");
    data.hostFolder =
        (xdg.empty() ? Home() + "/.local/share" : StripTrailingSlashes(xdg)) + "/tovikka";
    data.createWhenMissing = !xdg.empty() || KnownHome().has_value();
  }
  mounts.push_back(data);

  // The export goes where the user keeps documents, through a link if the user put one there.
  Mount documents{"\\My Documents\\", "", false, PathRule::kRegularFile};
  if (!Env("TOVIKKA_DOCUMENTS_DIR").empty()) {
    documents.hostFolder = StripTrailingSlashes(Env("TOVIKKA_DOCUMENTS_DIR"));
  } else {
    documents.hostFolder = XdgDocumentsDir();
    documents.createWhenMissing = KnownHome().has_value();
  }
  mounts.push_back(documents);

  std::string share = Env("TOVIKKA_SHARE_DIR");
  if (share.empty()) share = FolderBesideProgram(programPath, kShareFolderFromProgram);
  if (share.empty()) share = kInstalledShareFolder;
  mounts.push_back(
      Mount{"\\Windows\\", StripTrailingSlashes(share), false, PathRule::kRegularFile});
  return DevicePaths(std::move(mounts));
}

const Mount* DevicePaths::MountOf(const std::string& devicePath) const {
  for (const Mount& mount : mounts_) {
    if (StartsWithNoCase(devicePath, mount.deviceFolder)) return &mount;
  }
  return nullptr;
}

std::optional<std::string> DevicePaths::ToHost(const std::string& devicePath) const {
  const Mount* mount = MountOf(devicePath);
  if (mount == nullptr) return std::nullopt;
  // Built in one pass into one string: every file a tap opens passes here.
  std::string host;
  host.reserve(mount->hostFolder.size() + 1 + devicePath.size() - mount->deviceFolder.size());
  host += mount->hostFolder;
  host += '/';
  std::size_t component = host.size();
  // Refuses any component that would leave the mounted folder. Either slash separates.
  const auto climbs = [&] { return host.size() - component == 2 && host.ends_with(".."); };
  for (std::size_t i = mount->deviceFolder.size(); i < devicePath.size(); ++i) {
    const char c = devicePath[i];
    if (c == '\\' || c == '/') {
      if (climbs()) return std::nullopt;
      host += '/';
      component = host.size();
    } else {
      host += c;
    }
  }
  if (climbs()) return std::nullopt;
  return host;
}

std::uint64_t MappedPaths::HashOf(const std::string& devicePath) {
  // The last 16 bytes (fewer in a short path), read as two words.
  const std::size_t size = devicePath.size();
  std::uint64_t words[2] = {0, 0};
  if (size >= sizeof words) {
    std::memcpy(words, devicePath.data() + size - sizeof words, sizeof words);
  } else {
    std::memcpy(words, devicePath.data(), size);
  }
  const std::uint64_t mixed = (words[0] * 0x9E3779B97F4A7C15ull) ^ words[1] ^ size;
  return mixed * 0xC2B2AE3D27D4EB4Full;
}

MappedPaths::Slot* MappedPaths::Find(const std::string& devicePath) {
  const std::uint64_t hash = HashOf(devicePath);
  const std::size_t set = static_cast<std::size_t>(hash >> (64 - kSetBits));  // the best bits
  for (std::size_t way = 0; way < kWays; ++way) {
    Slot& slot = slots_[set * kWays + way];
    if (slot.hash == hash && slot.path != nullptr && slot.path->devicePath == devicePath) {
      return &slot;
    }
  }
  return Keep(devicePath, hash, set);
}

MappedPaths::Slot* MappedPaths::Keep(const std::string& devicePath, std::uint64_t hash,
                                     std::size_t set) {
  std::optional<std::string> host = table_.ToHost(devicePath);
  if (!host) return nullptr;
  const Mount* mount = table_.MountOf(devicePath);
  Slot& slot = slots_[set * kWays + nextWay_[set]];
  nextWay_[set] = static_cast<unsigned char>((nextWay_[set] + 1) % kWays);
  slot.hash = hash;
  slot.path = std::make_shared<const MappedPath>(
      MappedPath{devicePath, std::move(*host), mount->rule, mount->createWhenMissing});
  return &slot;
}

std::string ProgramDevicePath() { return kProgramDevicePath; }

}  // namespace tovikka
