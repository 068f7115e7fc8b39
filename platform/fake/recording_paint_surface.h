// A PaintSurface that records every call, for testing drawing code by its calls.
#pragma once

#include <string>
#include <vector>

#include "platform/paint_surface.h"

namespace tovikka {

enum class PaintOp {
  kSetTransparentBackground,
  kFillRect,
  kFrameRect,
  kDrawText,
  kMoveTo,
  kLineTo,
  kPolyline,
  kEllipse,
  kSelectPen,
  kSelectBrush,
};

struct PaintCall {
  PaintOp op;
  Rect rect;                  // FillRect, FrameRect, Ellipse
  Point point;                // DrawText, MoveTo, LineTo
  std::vector<Point> points;  // Polyline
  Colour colour;              // FillRect, FrameRect, SelectPen, SelectBrush
  std::string text;           // DrawText
  // The pen and brush selected when the call was made.
  Colour pen;
  Colour brush;
  // LineTo: where the line started.
  Point from;
};

class RecordingPaintSurface : public PaintSurface {
 public:
  explicit RecordingPaintSurface(Rect client) : client_(client) {}

  Rect ClientRect() const override { return client_; }
  void SetTransparentBackground() override;
  void FillRect(const Rect& rect, Colour colour) override;
  void FrameRect(const Rect& rect, Colour brushColour) override;
  void DrawText(std::int32_t x, std::int32_t y, const std::string& text) override;
  void MoveTo(std::int32_t x, std::int32_t y) override;
  void LineTo(std::int32_t x, std::int32_t y) override;
  void Polyline(const Point* points, int count) override;
  void Ellipse(const Rect& bounds) override;
  void SelectPen(Colour colour) override;
  void SelectBrush(Colour colour) override;

  const std::vector<PaintCall>& calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<PaintCall> CallsOf(PaintOp op) const;
  // The DrawText calls' texts, in order.
  std::vector<std::string> Texts() const;

 private:
  PaintCall& Add(PaintOp op);

  Rect client_;
  std::vector<PaintCall> calls_;
  Point position_;
  Colour pen_{0, 0, 0};
  Colour brush_{255, 255, 255};
};

}  // namespace tovikka
