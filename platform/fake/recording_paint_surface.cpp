/*
 * Turns drawing into a list of PaintCall entries that tests can compare. Each operation goes
 * through Add, which stamps the current pen and brush, and then fills in the fields that belong to
 * it. The current position is tracked beside the list, because a line's start depends on earlier
 * calls.
 */
#include "platform/fake/recording_paint_surface.h"

namespace tovikka {

// The returned reference is good only until the next Add, which may move the vector's storage.
PaintCall& RecordingPaintSurface::Add(PaintOp op) {
  PaintCall call{};
  call.op = op;
  call.pen = pen_;
  call.brush = brush_;
  calls_.push_back(call);
  return calls_.back();
}

void RecordingPaintSurface::SetTransparentBackground() { Add(PaintOp::kSetTransparentBackground); }

void RecordingPaintSurface::FillRect(const Rect& rect, Colour colour) {
  PaintCall& call = Add(PaintOp::kFillRect);
  call.rect = rect;
  call.colour = colour;
}

void RecordingPaintSurface::FrameRect(const Rect& rect, Colour brushColour) {
  PaintCall& call = Add(PaintOp::kFrameRect);
  call.rect = rect;
  call.colour = brushColour;
}

void RecordingPaintSurface::DrawText(std::int32_t x, std::int32_t y, const std::string& text) {
  PaintCall& call = Add(PaintOp::kDrawText);
  call.point = {x, y};
  call.text = text;
}

void RecordingPaintSurface::MoveTo(std::int32_t x, std::int32_t y) {
  Add(PaintOp::kMoveTo).point = {x, y};
  position_ = {x, y};
}

void RecordingPaintSurface::LineTo(std::int32_t x, std::int32_t y) {
  PaintCall& call = Add(PaintOp::kLineTo);
  call.point = {x, y};
  // Read before the position moves on: after MoveTo(0, 0) and LineTo(10, 0), a LineTo(10, 5)
  // records (10, 0) here.
  call.from = position_;
  position_ = {x, y};
}

void RecordingPaintSurface::Polyline(const Point* points, int count) {
  PaintCall& call = Add(PaintOp::kPolyline);
  // A zero or negative count records an empty list.
  call.points.assign(points, points + (count > 0 ? count : 0));
}

void RecordingPaintSurface::Ellipse(const Rect& bounds) { Add(PaintOp::kEllipse).rect = bounds; }

void RecordingPaintSurface::SelectPen(Colour colour) {
  // Recorded before the switch, so the entry's pen is still the old colour.
  Add(PaintOp::kSelectPen).colour = colour;
  pen_ = colour;
}

void RecordingPaintSurface::SelectBrush(Colour colour) {
  Add(PaintOp::kSelectBrush).colour = colour;
  brush_ = colour;
}

std::vector<PaintCall> RecordingPaintSurface::CallsOf(PaintOp op) const {
  std::vector<PaintCall> out;
  for (const PaintCall& call : calls_) {
    if (call.op == op) out.push_back(call);
  }
  return out;
}

std::vector<std::string> RecordingPaintSurface::Texts() const {
  std::vector<std::string> out;
  for (const PaintCall& call : calls_) {
    if (call.op == PaintOp::kDrawText) out.push_back(call.text);
  }
  return out;
}

}  // namespace tovikka
