/*
 * Draws through a QtPaintSurface into a small in-memory image, then reads the pixels back to pin
 * down which ones each drawing call may touch. A test makes a Canvas, draws through surface(),
 * calls Finish() to end the painting, and only then inspects the returned image. Shapes with fixed
 * geometry are checked by exact colour and pixel count, while text, whose shape depends on the
 * font, is checked by ranges.
 */
#include "platform/qt/qt_paint_surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <vector>

namespace tovikka {
namespace {

constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
const QRgb kWhite = qRgb(255, 255, 255);

// A white 40 x 30 image and a surface over it; the painter ends before the pixels are read.
class Canvas {
 public:
  // The surface keeps a reference to the painter, so the painter is made first. RGB32 pixels read
  // back with full alpha, which lets them be compared directly with qRgb() values.
  explicit Canvas(QRgb background = kWhite) : image_(40, 30, QImage::Format_RGB32) {
    image_.fill(background);
    painter_ = std::make_unique<QPainter>(&image_);
    surface_ = std::make_unique<QtPaintSurface>(*painter_, Rect{0, 0, 40, 30});
  }
  QtPaintSurface& surface() { return *surface_; }
  // Ends the drawing in reverse order of construction, because the surface's destructor still uses
  // the painter. Afterwards surface() must not be called, and the returned reference lives only as
  // long as the Canvas.
  const QImage& Finish() {
    surface_.reset();
    painter_.reset();
    return image_;
  }

 private:
  // Declaration order matters: members are destroyed from the last to the first, so the image
  // outlives its painter even if Finish() was never reached.
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QtPaintSurface> surface_;
};

// Scans row by row, so front() is the leftmost match of the topmost row and back() the rightmost
// match of the lowest. Only exact matches count; a blended pixel is left out.
std::vector<QPoint> PixelsOf(const QImage& image, QRgb colour) {
  std::vector<QPoint> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour) pixels.emplace_back(x, y);
    }
  }
  return pixels;
}

TEST(QtPaintSurfaceTest, FillRectCoversLeftAndTopButNotRightAndBottom) {
  Canvas canvas;
  canvas.surface().FillRect(Rect{2, 3, 6, 8}, kRed);
  canvas.surface().FillRect(Rect{20, 20, 20, 25}, kRed);  // empty: draws nothing
  canvas.surface().FillRect(Rect{30, 20, 25, 25}, kRed);  // inverted: draws nothing
  const QImage& image = canvas.Finish();
  const std::vector<QPoint> red = PixelsOf(image, qRgb(255, 0, 0));
  // 6 - 2 = 4 columns and 8 - 3 = 5 rows. ASSERT stops here on a mismatch, since front() and
  // back() need a non-empty vector.
  ASSERT_EQ(red.size(), 4u * 5u);
  EXPECT_EQ(red.front(), QPoint(2, 3));
  EXPECT_EQ(red.back(), QPoint(5, 7));
}

TEST(QtPaintSurfaceTest, FrameRectIsOnePixelAlongTheInside) {
  Canvas canvas;
  canvas.surface().FrameRect(Rect{2, 2, 8, 6}, kBlue);
  const QImage& image = canvas.Finish();
  // The frame occupies columns 2 to 7 and rows 2 to 5. The scan reaches beyond them, so both a
  // filled interior and a spill outside would fail.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
      const bool edge = inside && (x == 2 || x == 7 || y == 2 || y == 5);
      EXPECT_EQ(image.pixel(x, y) == qRgb(0, 0, 255), edge) << "pixel " << x << "," << y;
    }
  }
}

TEST(QtPaintSurfaceTest, LineToSetsEveryPixelUpToButNotIncludingItsEnd) {
  struct Case {
    Point from;
    Point to;
  };
  const Case cases[] = {
      {{2, 5}, {12, 5}},    // right
      {{12, 7}, {2, 7}},    // left
      {{4, 2}, {4, 20}},    // down
      {{6, 20}, {6, 2}},    // up
      {{2, 2}, {14, 14}},   // diagonal
      {{30, 2}, {20, 25}},  // steep, leftwards
      {{1, 28}, {38, 20}},  // shallow, upwards
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.surface().SelectPen(kRed);
    canvas.surface().MoveTo(c.from.x, c.from.y);
    canvas.surface().LineTo(c.to.x, c.to.y);
    const QImage& image = canvas.Finish();
    const std::vector<QPoint> red = PixelsOf(image, qRgb(255, 0, 0));
    // A line sets one pixel per step along its longer axis, and leaving out the end makes the
    // count equal the distance: 30,2 to 20,25 gives max(10, 23) = 23 pixels.
    const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    SCOPED_TRACE(testing::Message()
                 << "line " << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
    EXPECT_EQ(static_cast<int>(red.size()), steps);
    EXPECT_EQ(image.pixel(c.from.x, c.from.y), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(c.to.x, c.to.y), kWhite);
    // Every pixel lies on the ideal line, rounded to the nearest pixel.
    for (const QPoint& p : red) {
      // t is the share of the longer axis covered so far. On the line from 30,2 to 20,25, row 7
      // has t = 5/23 and an ideal x of about 27.83, so only column 28 is within half a pixel. The
      // 1e-9 absorbs floating-point error at exact halves.
      const double t = steps == 0
                           ? 0
                           : std::max(std::abs(p.x() - c.from.x), std::abs(p.y() - c.from.y)) /
                                 static_cast<double>(steps);
      EXPECT_NEAR(p.x(), c.from.x + t * (c.to.x - c.from.x), 0.5 + 1e-9);
      EXPECT_NEAR(p.y(), c.from.y + t * (c.to.y - c.from.y), 0.5 + 1e-9);
    }
  }
}

TEST(QtPaintSurfaceTest, LineFromFarOutsideDrawsOnlyItsVisiblePart) {
  Canvas canvas;
  canvas.surface().SelectPen(kRed);
  // A graph point held far above the window: the line still rises out of the top edge.
  canvas.surface().MoveTo(10, 25);
  // 25 - INT_MIN does not fit in an int, so this also exercises the arithmetic of the clipping.
  canvas.surface().LineTo(10, INT_MIN);
  canvas.surface().MoveTo(0, INT_MAX);
  canvas.surface().LineTo(39, INT_MIN);
  const QImage& image = canvas.Finish();
  for (int y = 0; y <= 25; ++y) EXPECT_EQ(image.pixel(10, y), qRgb(255, 0, 0)) << "row " << y;
  EXPECT_EQ(image.pixel(10, 26), kWhite);
  // The second line crosses the window almost vertically near the middle column.
  for (const QPoint& p : PixelsOf(image, qRgb(255, 0, 0))) {
    if (p.x() != 10) {
      // Halfway between INT_MAX and INT_MIN is about row 0, where x is halfway from 0 to 39. The
      // tolerance admits columns 19 and 20 only.
      EXPECT_NEAR(p.x(), 19.5, 1.0) << p.x() << "," << p.y();
    }
  }
}

TEST(QtPaintSurfaceTest, PolylineJoinsItsPointsAndLeavesTheLastOut) {
  Canvas canvas;
  canvas.surface().SelectPen(kRed);
  const Point points[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
  canvas.surface().Polyline(points, 4);
  const QImage& image = canvas.Finish();
  // Three segments of 8 pixels each. A corner is left out by the segment ending there and set by
  // the one starting there, so it counts once.
  EXPECT_EQ(PixelsOf(image, qRgb(255, 0, 0)).size(), 24u);
  EXPECT_EQ(image.pixel(10, 2), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(2, 10), kWhite);
}

TEST(QtPaintSurfaceTest, EllipseIsOutlinedWithThePenAndFilledWithTheBrushInsideItsBounds) {
  Canvas canvas;
  canvas.surface().SelectPen(kRed);
  canvas.surface().SelectBrush(kBlue);
  const Rect bounds{4, 4, 25, 17};  // 21 x 13: the middle row is 10, the middle column 14
  canvas.surface().Ellipse(bounds);
  const QImage& image = canvas.Finish();
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_EQ(image.pixel(14, 10), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(4, 10), red);
  EXPECT_EQ(image.pixel(24, 10), red);
  EXPECT_EQ(image.pixel(14, 4), red);
  EXPECT_EQ(image.pixel(14, 16), red);
  // The corner is within the bounds but outside the curve, so neither pen nor brush may reach it.
  EXPECT_EQ(image.pixel(4, 4), kWhite);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool inside =
          x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
      if (!inside) {
        EXPECT_EQ(image.pixel(x, y), kWhite) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(QtPaintSurfaceTest, TextHangsFromItsTopLeftCornerWithAnOptionalBackground) {
  // Grey differs from both the black text and the white text background, so white pixels can come
  // only from an opaque background.
  const QRgb grey = qRgb(200, 200, 200);
  for (bool transparent : {false, true}) {
    Canvas canvas(grey);
    if (transparent) canvas.surface().SetTransparentBackground();
    canvas.surface().DrawText(8, 6, "HW");
    const QImage& image = canvas.Finish();
    int top = image.height();
    int left = image.width();
    int whites = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (pixel == kWhite) ++whites;
        // Picks the dark core of the glyphs; the grey backdrop, at 200, and faint blended edges
        // are passed over.
        if (qGray(pixel) < 100) {
          top = std::min(top, y);
          left = std::min(left, x);
        }
      }
    }
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    const QFontMetrics metrics(QFont{});
    EXPECT_GE(top, 6);
    EXPECT_LT(top, 6 + metrics.ascent());
    EXPECT_GE(left, 8);
    // Glyphs may start a little right of the origin, hence the slack. If no dark pixel was found,
    // left is still 40 and this fails.
    EXPECT_LT(left, 8 + 4);
    EXPECT_EQ(whites > 0, !transparent);
  }
}

}  // namespace
}  // namespace tovikka
