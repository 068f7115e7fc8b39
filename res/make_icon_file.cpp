// Build step: writes the application icon as an XPM file (for the desktop entry) to the path
// given as the only argument.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "res/resources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon_file OUTPUT.xpm\n");
    return 2;
  }
  const char* const* xpm = tovikka::IconXpm(tovikka::IDR_MAINFRAME);
  int width = 0, height = 0, colours = 0, perPixel = 0;
  std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel);
  std::string text = "/* XPM */\nstatic const char* tovikka[] = {\n";
  for (int line = 0; line < 1 + colours + height; ++line) {
    text += "\"";
    text += xpm[line];
    text += line + 1 < 1 + colours + height ? "\",\n" : "\"\n";
  }
  text += "};\n";
  std::FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fputs(text.c_str(), file) >= 0;
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
