#include "res/tap_sound.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "sys/coding.h"

namespace tovikka {
namespace {

void Append32(std::vector<unsigned char>& bytes, std::uint32_t value) {
  unsigned char buffer[4];
  EncodeFixed32(buffer, static_cast<std::int32_t>(value));
  for (unsigned char byte : buffer) bytes.push_back(byte);
}

void Append16(std::vector<unsigned char>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void AppendTag(std::vector<unsigned char>& bytes, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

std::vector<unsigned char> MakeTapSoundWav() {
  constexpr std::uint32_t kDataBytes = 2 * kTapSoundSamples;
  std::vector<unsigned char> wav;
  wav.reserve(44 + kDataBytes);  // the header and the samples: one allocation
  AppendTag(wav, "RIFF");
  Append32(wav, 36 + kDataBytes);
  AppendTag(wav, "WAVE");
  AppendTag(wav, "fmt ");
  Append32(wav, 16);
  Append16(wav, 1);  // PCM
  Append16(wav, 1);  // mono
  Append32(wav, kTapSoundSampleRate);
  Append32(wav, 2 * kTapSoundSampleRate);  // bytes per second
  Append16(wav, 2);                        // bytes per frame
  Append16(wav, 16);                       // bits per sample
  AppendTag(wav, "data");
  Append32(wav, kDataBytes);
  // A 1.8 kHz tone under a fast exponential decay, at a third of full scale: a soft tick, with a
  // short rise so the first sample does not pop.
  for (int i = 0; i < kTapSoundSamples; ++i) {
    const double t = static_cast<double>(i) / kTapSoundSampleRate;
    const double rise = std::min(1.0, t / 0.0005);
    const double envelope = rise * std::exp(-t / 0.004);
    const double value = 0.33 * envelope * std::sin(2.0 * std::numbers::pi * 1800.0 * t);
    Append16(wav,
             static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
  }
  return wav;
}

}  // namespace tovikka
