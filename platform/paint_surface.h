// What a window may draw while it paints. The Qt implementation wraps a QPainter; the fake one
// records every call, so drawing code is tested by its calls.
#pragma once

#include <string>

#include "platform/geometry.h"

namespace tovikka {

class PaintSurface {
 public:
  virtual ~PaintSurface() = default;

  // The client rectangle in pixels; left and top are 0.
  virtual Rect ClientRect() const = 0;

  // Text is drawn without a background box.
  virtual void SetTransparentBackground() = 0;
  virtual void FillRect(const Rect& rect, Colour colour) = 0;
  // A one-pixel frame along the inside of `rect`, in the colour of a solid brush.
  virtual void FrameRect(const Rect& rect, Colour brushColour) = 0;
  // Text in the default font and text colour (black), its top-left corner at (x, y).
  virtual void DrawText(std::int32_t x, std::int32_t y, const std::string& text) = 0;

  // Lines use the selected pen (solid, one pixel wide; black until another is selected). A line
  // runs from the current position up to, not including, its end point, which becomes the
  // current position.
  virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
  virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
  virtual void Polyline(const Point* points, int count) = 0;
  // Outlined with the selected pen and filled with the selected brush.
  virtual void Ellipse(const Rect& bounds) = 0;

  // Solid pens of width 1 and solid brushes; the defaults are a black pen and a white brush.
  virtual void SelectPen(Colour colour) = 0;
  virtual void SelectBrush(Colour colour) = 0;
};

}  // namespace tovikka
