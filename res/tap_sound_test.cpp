/*
 * Checks the generated tap sound by decoding its WAV bytes with small readers, and checks that the
 * file written during the build holds the same bytes. The header is verified before the samples,
 * because its data length sets how far the sample loop reads.
 */
#include "res/tap_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "sys/coding.h"

namespace tovikka {
namespace {

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint32_t>(DecodeFixed32(&b[at]));
}
// Low byte first, as WAV stores numbers.
int U16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
// Samples start after the 44-byte header, two bytes each, so sample 3 is at byte 50. The cast
// restores the sign: 65535 becomes -1.
int Sample(const std::vector<unsigned char>& b, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(b, 44 + 2 * i)));
}

TEST(TapSoundTest, IsAShortSoftMonoPcmClick) {
  const std::vector<unsigned char> wav = MakeTapSoundWav();
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF length leaves out its own tag and length field, 8 bytes.
  EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(U16(wav, 20), 1);  // PCM
  EXPECT_EQ(U16(wav, 22), 1);  // mono
  const std::uint32_t rate = U32(wav, 24);
  EXPECT_EQ(U32(wav, 28), 2 * rate);
  EXPECT_EQ(U16(wav, 32), 2);
  EXPECT_EQ(U16(wav, 34), 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  const std::uint32_t dataBytes = U32(wav, 40);
  // Fatal, since a wrong length would send Sample past the end of the vector.
  ASSERT_EQ(dataBytes, wav.size() - 44);
  const std::size_t samples = dataBytes / 2;
  EXPECT_LT(samples * 1000 / rate, 100u) << "the click must be well under 100 ms";

  int peak = 0;
  for (std::size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(Sample(wav, i)));
  EXPECT_GT(peak, 1000) << "audible";
  EXPECT_LT(peak, 16384) << "soft: under half of full scale";
  // Starts and ends near silence, so it does not pop.
  EXPECT_LT(std::abs(Sample(wav, 0)), 500);
  // The decay leaves an amplitude of about 21 here.
  EXPECT_LT(std::abs(Sample(wav, samples - 1)), 500);
}

// Binary mode and istreambuf_iterator keep line ends and whitespace bytes unchanged.
TEST(TapSoundTest, BuildWroteTheSameFile) {
  std::ifstream file(TOVIKKA_TAP_SOUND_FILE, std::ios::binary);
  ASSERT_TRUE(file) << TOVIKKA_TAP_SOUND_FILE;
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes, MakeTapSoundWav());
}

}  // namespace
}  // namespace tovikka
