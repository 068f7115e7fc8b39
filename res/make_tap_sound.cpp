// Build step: writes the tap sound to the path given as the only argument.
#include <cstdio>

#include "res/tap_sound.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tap_sound OUTPUT.wav\n");
    return 2;
  }
  const std::vector<unsigned char> wav = tovikka::MakeTapSoundWav();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
