// PaintSurface over a QPainter, with the device's pixel rules: rectangles exclude their right
// and bottom edges, a line excludes its end point, text is placed by its top-left corner.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include "platform/paint_surface.h"

namespace tovikka {

class QtPaintSurface : public PaintSurface {
 public:
  // `client` is the area the window paints; lines are clipped to it before they are drawn, so a
  // point far outside costs nothing.
  QtPaintSurface(QPainter& painter, Rect client);
  // Gives the painter back without a brush, as it came.
  ~QtPaintSurface() override;
  QtPaintSurface(const QtPaintSurface&) = delete;
  QtPaintSurface& operator=(const QtPaintSurface&) = delete;

  Rect ClientRect() const override { return client_; }
  void SetTransparentBackground() override { transparent_ = true; }
  void FillRect(const Rect& rect, Colour colour) override;
  void FrameRect(const Rect& rect, Colour brushColour) override;
  void DrawText(std::int32_t x, std::int32_t y, const std::string& text) override;
  void MoveTo(std::int32_t x, std::int32_t y) override;
  void LineTo(std::int32_t x, std::int32_t y) override;
  void Polyline(const Point* points, int count) override;
  void Ellipse(const Rect& bounds) override;
  void SelectPen(Colour colour) override { pen_ = QPen(Map(colour), 1); }
  void SelectBrush(Colour colour) override { brush_ = QBrush(Map(colour)); }

  static QColor ToQColor(Colour colour) { return QColor(colour.red, colour.green, colour.blue); }
  // The one place where a colour of the drawing code becomes a pixel colour: as it is by day,
  // its night variant while night colours are on (night_colours.h).
  static QColor Map(Colour colour);

 private:
  // Sets the pixels of the line from `from` up to, not including, `to`.
  void DrawLine(Point from, Point to);

  QPainter& painter_;
  Rect client_;
  Point position_;
  // The pen and brush are made once per selection and handed to the painter as they are: the
  // painter skips a pen or brush that it already holds, so the thousands of points and circles
  // of a graph change its state only where the colour changes.
  QPen pen_ = QPen(Map(Colour{0, 0, 0}), 1);
  QBrush brush_ = QBrush(Map(Colour{255, 255, 255}));
  // The pixels of the line being drawn; kept, so a line allocates nothing once it has grown.
  QPolygon pixels_;
  // The device starts with an opaque white text background.
  bool transparent_ = false;
};

}  // namespace tovikka
