/*
 * Keeps a marked block at the end of .stignore in a data folder that has the Syncthing marker. The
 * text is first computed in memory from the present contents, and the file is replaced only when
 * the result differs, so a second run writes nothing.
 */
#include "log/sync_ignore.h"

#include <algorithm>
#include <memory>

#include "sys/file_system.h"

namespace tovikka {
namespace {

constexpr const char* kBlockStart =
    "// Tovikka: only events/ is shared; the lines up to the end line are its own";
constexpr const char* kBlockEnd = "// Tovikka: end";
// The order matters: Syncthing uses the first pattern that matches, so the exception for events
// must precede the catch-all.
constexpr const char* kBlockLines = "!/events\n/*\n";

std::string Block() { return std::string(kBlockStart) + "\n" + kBlockLines + kBlockEnd + "\n"; }

}  // namespace

std::string WithIgnoreBlock(const std::string& current) {
  std::string user;
  bool inBlock = false;
  std::size_t at = 0;
  while (at < current.size()) {
    std::size_t lf = current.find('\n', at);
    if (lf == std::string::npos) lf = current.size();
    const std::string line = current.substr(at, lf - at);
    at = lf + 1;
    if (line == kBlockStart) {
      inBlock = true;
    } else if (inBlock) {
      if (line == kBlockEnd) inBlock = false;
    } else {
      // A last line without a newline gains one here, so the block always starts on its own line.
      user += line + "\n";
    }
  }
  return user + Block();
}

bool KeepSyncIgnoreBlock(EventStore& store) {
  const std::vector<std::string> names = store.files().ListFolder(store.dataFolder);
  if (std::find(names.begin(), names.end(), kSyncFolderMarker) == names.end()) return false;
  const std::string path = store.dataFolder + kSyncIgnoreFile;
  std::string current;
  if (auto file = store.files().OpenAppend(path, FileAccess::kRead)) {
    current.resize(static_cast<std::size_t>(file->Size()));
    // ReadAt returns the bytes it read; cutting to that drops the filler if the file was shorter
    // than its size said.
    current.resize(file->ReadAt(0, current.data(), current.size()));
    file->Close();
  }
  const std::string wanted = WithIgnoreBlock(current);
  if (wanted == current) return false;
  std::unique_ptr<TextStream> stream = store.files().OpenReplacing(path);
  stream->Write(wanted.data(), wanted.size());
  stream->Close();
  return true;
}

}  // namespace tovikka
