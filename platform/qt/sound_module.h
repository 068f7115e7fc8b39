// Loading the sound module (libtovikka_sound.so) at the first tap.
#pragma once

#include <memory>
#include <string>

#include "platform/qt/tap_sound_player.h"

namespace tovikka {

// The module's file name, and its path beside the running program (the library folder of the
// installed layout, which the build tree copies).
inline constexpr const char* kSoundModuleName = "libtovikka_sound.so";
std::string SoundModulePathBesideProgram();

// Loads the module at `path` and makes a player; nullptr when the module is missing or cannot be
// loaded, so the tap stays silent. The module stays loaded for the life of the process.
std::unique_ptr<TapSoundPlayer> LoadTapSoundPlayer(const std::string& path);

}  // namespace tovikka
