// The tap sound that every button of the tracker screen plays: a short, soft click the project
// makes itself, as a complete WAV file (16-bit mono PCM).
#pragma once

#include <vector>

namespace tovikka {

inline constexpr int kTapSoundSampleRate = 22050;
// 25 ms: long enough to be heard, short enough to overlap nothing when taps come quickly.
inline constexpr int kTapSoundSamples = kTapSoundSampleRate * 25 / 1000;

// The bytes of hwandsw.wav. The same every time, so builds are reproducible.
std::vector<unsigned char> MakeTapSoundWav();

}  // namespace tovikka
