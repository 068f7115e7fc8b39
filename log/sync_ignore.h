// The safety net for a data folder that is itself a Syncthing folder (it holds .stfolder): only
// events/ may travel between computers, so .stignore keeps a block of root-anchored lines of
// ours that ignores everything else. The user's own lines stay as they are, before the block.
//
//   // Tovikka: only events/ is shared; the lines up to the end line are its own
//   !/events
//   /*
//   // Tovikka: end
#pragma once

#include <string>

#include "log/event_store.h"

namespace tovikka {

inline constexpr const char* kSyncFolderMarker = ".stfolder";
inline constexpr const char* kSyncIgnoreFile = ".stignore";

// `current` (the file's bytes, empty when it is missing) with the block of ours in place: the
// user's lines first, a block of ours that was there replaced.
std::string WithIgnoreBlock(const std::string& current);

// Under the exclusive lock: when the data folder holds .stfolder, writes .stignore (a new file
// renamed over it) when its block is missing or different. Returns whether it wrote, so that
// the program says once that only events/ should be shared. Throws FileError.
bool KeepSyncIgnoreBlock(EventStore& store);

// What the window's status line says when it wrote the block, until Ctrl+N.
inline constexpr const char* kShareOnlyEventsNote =
    "Share only the folder events/ of the data folder";
// What tovikka-cli says when it wrote the block.
inline constexpr const char* kShareOnlyEventsNotice =
    "the data folder is shared by Syncthing: share only its folder events/ (its .stignore now "
    "keeps the rest on this computer)";

}  // namespace tovikka
