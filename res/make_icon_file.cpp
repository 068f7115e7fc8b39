// Build step: writes the application icon as a scalable SVG (for the desktop entry and the icon
// theme) to the path given as the only argument. The picture is the window's own icon, one square
// per pixel, so the theme's icon and the window's match at every size.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "res/resources.h"

namespace {

// The SVG of an XPM picture with one character per pixel: each run of equal pixels in a row
// becomes one rectangle; "None" pixels stay transparent.
std::string SvgOfXpm(const char* const* xpm) {
  int width = 0, height = 0, colours = 0, perPixel = 0;
  std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel);
  std::map<char, std::string> fill;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = xpm[i];
    const std::string colour = line.substr(line.rfind(' ') + 1);
    if (colour != "None") fill[line[0]] = colour;
  }
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < height; ++y) {
    const std::string row = xpm[1 + colours + y];
    for (int x = 0; x < width;) {
      int end = x + 1;
      while (end < width && row[end] == row[x]) ++end;
      auto colour = fill.find(row[x]);
      if (colour != fill.end()) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(end - x) + "\" height=\"1\" fill=\"" + colour->second + "\"/>\n";
      }
      x = end;
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon_file OUTPUT.svg\n");
    return 2;
  }
  const std::string text = SvgOfXpm(tovikka::IconXpm(tovikka::IDR_MAINFRAME));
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
