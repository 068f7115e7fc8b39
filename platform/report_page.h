// One printed page of the report, as the window program saves it: a title, the report's table
// in a fixed-pitch font, and a picture that the screens paint through a PaintSurface.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/paint_surface.h"

namespace tovikka {

struct ReportPage {
  std::string title;
  std::vector<std::string> tableLines;
  // The picture under the table: painted into a client area of `pictureSize` pixels, which the
  // page scales to its width.
  Rect pictureClient{0, 0, 480, 300};
  std::function<void(PaintSurface&)> paintPicture;
};

}  // namespace tovikka
