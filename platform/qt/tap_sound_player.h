// The tap sound behind a plain interface. Its Qt Multimedia implementation lives in a module of
// its own (libtovikka_sound.so, qt_sound_module.cpp), loaded at the first tap, so that a start of
// the window program links and maps nothing of Qt Multimedia.
#pragma once

#include <QString>

namespace tovikka {

class TapSoundPlayer {
 public:
  virtual ~TapSoundPlayer() = default;
  // Plays the WAV file at `path` in the background, loading it first when it is not the file
  // played last. A file that cannot be decoded or a machine without an audio device stays
  // silent, and nothing is printed.
  virtual void Play(const QString& path) = 0;
  // The file played last; empty before the first Play.
  virtual QString source() const = 0;
  // True while the file last asked for is still being read and decoded.
  virtual bool loading() const = 0;
};

// The module's one entry point, `extern "C"`: a new player that the caller owns.
inline constexpr const char* kNewTapSoundPlayerSymbol = "tovikka_new_tap_sound_player";
using NewTapSoundPlayerFunction = TapSoundPlayer* (*)();

}  // namespace tovikka
