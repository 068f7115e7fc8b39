// The mount table: where the device's folders lie on this machine.
//
//   \Program Files\Tovikka\   the data folder: --data-dir, $TOVIKKA_DATA_DIR,
//                             $XDG_DATA_HOME/tovikka or ~/.local/share/tovikka
//   \My Documents\            $TOVIKKA_DOCUMENTS_DIR, the XDG documents folder or ~/Documents
//   \Windows\                 $TOVIKKA_SHARE_DIR, else the share folder beside the program
//                             (../share/tovikka from its bin/ folder) holding the tap sound
//
// Only the default (XDG) folders are created when missing: a folder the user named must exist,
// so that a typo never starts an empty log somewhere else. Without $HOME the home folder is the
// password database's entry of the user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sys/program_location.h"

namespace tovikka {

// What may be opened at a file's path under a folder.
enum class PathRule {
  // The program's own files (the data folder): a regular file, never reached through a symbolic
  // link, so nothing outside the folder is ever read or written for it.
  kRegularFileNoLink,
  // The user's files (the documents folder): a symbolic link to a regular file is the user's
  // choice, but a FIFO or a device is no file to write an export into.
  kRegularFile,
  // Whatever the host has there, devices included (a test reaches /dev/full through it).
  kAnyFile,
};

struct Mount {
  std::string deviceFolder;  // with its trailing backslash, e.g. "\My Documents\"
  std::string hostFolder;    // without a trailing slash
  bool createWhenMissing = false;
  PathRule rule = PathRule::kRegularFileNoLink;
};

class DevicePaths {
 public:
  DevicePaths() = default;
  explicit DevicePaths(std::vector<Mount> mounts) : mounts_(std::move(mounts)) {}

  // The table for this process, from the environment. `dataDir` (the CLI's --data-dir) wins over
  // every other source of the data folder. `programPath` is the host path of the executable,
  // whose share folder "\Windows\" maps to.
  static DevicePaths FromEnvironment(const std::optional<std::string>& dataDir = std::nullopt,
                                     const std::string& programPath = ProgramLocation());

  // Backslashes become "/" under the mount whose device folder starts the path (compared without
  // regard to case, as the device does). Returns nullopt for a path outside the table or one
  // that climbs out of its folder with "..".
  std::optional<std::string> ToHost(const std::string& devicePath) const;
  // The mount that holds `devicePath`, or nullptr.
  const Mount* MountOf(const std::string& devicePath) const;

  const std::vector<Mount>& mounts() const { return mounts_; }

 private:
  std::vector<Mount> mounts_;
};

// A device path as its mount maps it: what an open of the file needs to know of its place.
struct MappedPath {
  std::string devicePath;
  std::string hostPath;
  PathRule rule = PathRule::kRegularFileNoLink;
  bool createWhenMissing = false;  // the mount's
  // The numbers that the file system's open-file cache gave the host path, for its descriptor
  // and for its appending one (OpenFileCache::Key), learnt at the first open of the mapping:
  // later opens find their kept descriptor by them. ~0: not learnt yet.
  mutable std::uint32_t keptKey = ~std::uint32_t{0};
  mutable std::uint32_t keptAppendKey = ~std::uint32_t{0};
};

// A mount table that remembers the device paths it mapped last (ToHost). A tap opens the same
// few files each time, and mapping each anew cost a string built per open; here the same path
// is found again by a comparison. The table itself never changes, so a kept mapping stays right.
// A path is kept in one of a few slots of a set, chosen by its length and its last bytes (where
// the paths of one folder differ); a new path takes the set's slots in turn: a program that opens
// many names once (a folder read through) keeps no more than the slots.
class MappedPaths {
 public:
  explicit MappedPaths(DevicePaths table) : table_(std::move(table)) {}

  // The mapping of `devicePath`, or nullptr for a path that the table refuses (never kept).
  // The mapping is shared: an open file may keep it for its messages after more paths were
  // mapped.
  std::shared_ptr<const MappedPath> Map(const std::string& devicePath) {
    Slot* slot = Find(devicePath);
    return slot != nullptr ? slot->path : nullptr;
  }
  // The same mapping, for a use that ends before another path is mapped (which may take its
  // slot): no share of it is taken.
  const MappedPath* Look(const std::string& devicePath) {
    const Slot* slot = Find(devicePath);
    return slot != nullptr ? slot->path.get() : nullptr;
  }

  const DevicePaths& table() const { return table_; }

 private:
  static constexpr int kSetBits = 5;
  static constexpr std::size_t kSets = std::size_t{1} << kSetBits;
  static constexpr std::size_t kWays = 4;
  struct Slot {
    std::uint64_t hash = 0;  // of the path's length and last bytes (HashOf)
    std::shared_ptr<const MappedPath> path;
  };
  static std::uint64_t HashOf(const std::string& devicePath);
  // The slot that keeps `devicePath`, mapped now when it is not kept; nullptr for a refused path.
  Slot* Find(const std::string& devicePath);
  // Maps `devicePath`, not kept yet, and keeps it in `set` (whose `hash` it has). Apart from Map,
  // so that a path found costs no more than the look.
  [[gnu::noinline]] Slot* Keep(const std::string& devicePath, std::uint64_t hash, std::size_t set);

  DevicePaths table_;
  std::array<Slot, kSets * kWays> slots_;
  std::array<unsigned char, kSets> nextWay_{};  // the slot of a set that a new path takes
};

// The device path of the running program; the data folder is derived from it.
inline constexpr const char* kProgramDevicePath = "\\Program Files\\Tovikka\\Tovikka.exe";
std::string ProgramDevicePath();

}  // namespace tovikka
