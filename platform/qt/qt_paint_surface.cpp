/*
 * Draws rectangles, text, lines and ellipses through a QPainter. LineTo and Polyline both end in
 * DrawLine, which works out the pixels itself, leaves out the end point and clips to the client
 * area; only MoveTo and LineTo use the stored position. The colours of fills, frames and text pass
 * through Map, which swaps in night colours while these are on.
 */
#include "platform/qt/qt_paint_surface.h"

#include <QFontMetrics>
#include <QPolygon>
#include <algorithm>
#include <cstdint>

#include "platform/qt/night_colours.h"

namespace tovikka {
namespace {

// right and bottom are exclusive: left 2 and right 10 give a width of 8.
QRect ToQRect(const Rect& rect) {
  return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool IsEmpty(const Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// numerator / denominator rounded half away from zero; the product of two 32-bit spans needs
// more than 64 bits, so the numerator is 128 bits wide.
std::int64_t RoundDiv(__int128 numerator, std::int64_t denominator) {
  const __int128 d = denominator;
  // The denominator must be positive. 5 / 2 gives (10 + 2) / 4 = 3, and -5 / 2 is worked out on 5
  // and negated to -3, since integer division cuts towards zero.
  if (numerator >= 0) return static_cast<std::int64_t>((2 * numerator + d) / (2 * d));
  return -static_cast<std::int64_t>((-2 * numerator + d) / (2 * d));
}

}  // namespace

QColor QtPaintSurface::Map(Colour colour) {
  return ToQColor(NightColoursOn() ? NightColour(colour) : colour);
}

QtPaintSurface::QtPaintSurface(QPainter& painter, Rect client)
    : painter_(painter), client_(client) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setBackgroundMode(Qt::TransparentMode);
}

// The painter lives on after this object, so the ellipse's brush is not left behind in it.
QtPaintSurface::~QtPaintSurface() { painter_.setBrush(Qt::NoBrush); }

void QtPaintSurface::FillRect(const Rect& rect, Colour colour) {
  if (IsEmpty(rect)) return;
  painter_.fillRect(ToQRect(rect), Map(colour));
}

void QtPaintSurface::FrameRect(const Rect& rect, Colour brushColour) {
  if (IsEmpty(rect)) return;
  const QColor colour = Map(brushColour);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  painter_.fillRect(QRect(rect.left, rect.top, width, 1), colour);
  painter_.fillRect(QRect(rect.left, rect.bottom - 1, width, 1), colour);
  painter_.fillRect(QRect(rect.left, rect.top, 1, height), colour);
  painter_.fillRect(QRect(rect.right - 1, rect.top, 1, height), colour);
}

void QtPaintSurface::DrawText(std::int32_t x, std::int32_t y, const std::string& text) {
  const QString string = QString::fromStdString(text);
  const QFontMetrics metrics(painter_.font());
  if (!transparent_) {
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(string), metrics.height()),
                      Map(Colour{255, 255, 255}));
  }
  painter_.setPen(QPen(Map(Colour{0, 0, 0}), 1));
  // QPainter places text by its baseline.
  painter_.drawText(QPoint(x, y + metrics.ascent()), string);
}

void QtPaintSurface::MoveTo(std::int32_t x, std::int32_t y) { position_ = Point{x, y}; }

void QtPaintSurface::LineTo(std::int32_t x, std::int32_t y) {
  const Point end{x, y};
  DrawLine(position_, end);
  position_ = end;
}

void QtPaintSurface::Polyline(const Point* points, int count) {
  if (points == nullptr) return;
  // Each segment leaves its end point to the next one, so the last point of the chain is not
  // drawn.
  for (int i = 1; i < count; ++i) DrawLine(points[i - 1], points[i]);
}

void QtPaintSurface::Ellipse(const Rect& bounds) {
  if (IsEmpty(bounds)) return;
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  // A QPainter outline one pixel wide covers one pixel more than the rectangle it is given.
  painter_.drawEllipse(QRect(bounds.left, bounds.top, bounds.right - bounds.left - 1,
                             bounds.bottom - bounds.top - 1));
}

// Walks the longer axis one pixel at a time and rounds the other. From (0,0) to (4,2) there are 4
// steps, and the pixels are (0,0), (1,1), (2,1) and (3,2).
void QtPaintSurface::DrawLine(Point from, Point to) {
  const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
  const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t majorDelta = xMajor ? dx : dy;
  const std::int64_t minorDelta = xMajor ? dy : dx;
  const std::int64_t steps = majorDelta < 0 ? -majorDelta : majorDelta;
  // A line without length draws nothing, and steps is a divisor below.
  if (steps == 0) return;
  const std::int64_t majorStart = xMajor ? from.x : from.y;
  const std::int64_t minorStart = xMajor ? from.y : from.x;
  const std::int64_t majorLow = xMajor ? client_.left : client_.top;
  const std::int64_t majorHigh = (xMajor ? client_.right : client_.bottom) - 1;
  const std::int64_t minorLow = xMajor ? client_.top : client_.left;
  const std::int64_t minorHigh = (xMajor ? client_.bottom : client_.right) - 1;

  // Only the steps whose major coordinate lies inside the client area are walked.
  std::int64_t first = majorDelta > 0 ? majorLow - majorStart : majorStart - majorHigh;
  // For a line going left from x = 10 in a client area of columns 0 to 7, first is 3 and last is
  // 10 before the limits below, so the walk starts at x = 7.
  std::int64_t last = majorDelta > 0 ? majorHigh - majorStart : majorStart - majorLow;
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, steps - 1);

  pixels_.clear();
  const std::int64_t direction = majorDelta > 0 ? 1 : -1;
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t minor = minorStart + RoundDiv(static_cast<__int128>(i) * minorDelta, steps);
    // Skips instead of stopping, as a slanted line may enter the area further on.
    if (minor < minorLow || minor > minorHigh) continue;
    const std::int64_t major = majorStart + direction * i;
    pixels_ << (xMajor ? QPoint(static_cast<int>(major), static_cast<int>(minor))
                       : QPoint(static_cast<int>(minor), static_cast<int>(major)));
  }
  if (pixels_.isEmpty()) return;
  painter_.setPen(pen_);
  painter_.drawPoints(pixels_);
}

}  // namespace tovikka
