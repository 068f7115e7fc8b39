/*
 * Checks what CGraphDlg::OnPaint draws by painting onto a surface that records each call instead
 * of showing pixels. GraphFixture owns the dialog and the series it reads; PaintWith loads the
 * minutes, paints once and hands back the recording, which the tests then filter by operation. One
 * test fixes the whole call sequence of an empty graph, and the others look at labels, circles and
 * the joining line. Expected pixels are worked out by integer division that drops the remainder,
 * so the order of multiplying and dividing matters in the expected values.
 */
#include "ui/graph/graph_dlg.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fake/fake_window_system.h"
#include "platform/fake/recording_paint_surface.h"

namespace tovikka {

// Readable failures for the geometry types.
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
// GoogleTest picks a PrintTo overload by argument type, so a failed comparison shows coordinates
// instead of raw bytes.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
// The braces turn the channels into int, so they print as numbers; a byte-sized channel would
// otherwise be streamed as a character.
void PrintTo(const Colour& c, std::ostream* os) {
  *os << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}

namespace {

// Black is both the pen of the frame and the colour that pen and brush are left in after painting;
// red marks the data.
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kGrey{200, 200, 200};

// The default client area of the scripted platform: W = 240, H = 268, which gives the plot
// PL = 24, PR = 216, PT = 24, PB = 246 and grid lines 22 or 23 pixels apart.
constexpr Rect kClient{0, 0, 240, 268};
// The four edges make a plot 192 pixels wide and 222 high. Those two sizes drive the expected
// values below: x is 24 + j * 192 / k for point j of k, and heights are taken up from 246.
constexpr std::int32_t kPlotLeft = 24;
constexpr std::int32_t kPlotRight = 216;
constexpr std::int32_t kPlotTop = 24;
constexpr std::int32_t kPlotBottom = 246;
constexpr std::array<std::int32_t, 11> kGridY = {246, 224, 202, 180, 158, 135, 113, 91, 69, 47, 24};

// The window system comes before the dialog because members are built in this order and the dialog
// is constructed from it. The dialog keeps only a pointer to the series, so the array lives in the
// fixture beside it.
struct GraphFixture : ::testing::Test {
  FakeWindowSystem windows;
  CGraphDlg graph{windows};
  std::array<std::int32_t, 2000> series{};

  // Accepts at most 2000 values, the size of the array. Slot 0 is the newest interval, so a test
  // lists its minutes newest first.
  RecordingPaintSurface PaintWith(const std::vector<std::int32_t>& values, Rect client = kClient) {
    // Clears the values of an earlier call, since some tests paint several times with series of
    // different lengths.
    series.fill(0);
    for (std::size_t i = 0; i < values.size(); ++i) series[i] = values[i];
    graph.series = series.data();
    // The count limits what is plotted; the zeros behind it are not intervals.
    graph.count = static_cast<std::int32_t>(values.size());
    graph.axisCaption = "Time Between Feeds (hours)";
    RecordingPaintSurface surface(client);
    graph.OnPaint(surface);
    return surface;
  }
};

// The labels drawn at x = 2, bottom to top.
std::vector<std::string> LeftLabels(const RecordingPaintSurface& surface) {
  std::vector<std::string> out;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kDrawText)) {
    // x = 2 belongs to the left labels alone: the right ones start at 221, and the caption and
    // bottom texts at 24 or beyond.
    if (call.point.x == 2) out.push_back(call.text);
  }
  return out;
}

// Builds the eleven labels of an axis, bottom to top. A step of 2 gives 0, 2, 4 and so on up to
// 20.
std::vector<std::string> Labels(std::int32_t step) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i <= 10; ++i) out.push_back(std::to_string(i * step));
  return out;
}

// The box of a data point: ten pixels on a side, centred on the point, so it reaches five pixels
// beyond it.
Rect Circle(std::int32_t x, std::int32_t y) { return Rect{x - 5, y - 5, x + 5, y + 5}; }

// Everything but the plotted points stays inside the client area; points and segments may leave
// it only upward (an interval above the axis top).
void ExpectInsideClientExceptUpward(const RecordingPaintSurface& surface) {
  const Rect c = surface.ClientRect();
  for (const PaintCall& call : surface.calls()) {
    switch (call.op) {
      case PaintOp::kFillRect:
      case PaintOp::kFrameRect:
        // Coordinates equal to the right or bottom edge pass, as the white background fill itself
        // reaches both.
        EXPECT_TRUE(call.rect.left >= 0 && call.rect.top >= 0 && call.rect.right <= c.right &&
                    call.rect.bottom <= c.bottom)
            << "rect " << call.rect.left << "," << call.rect.top << "," << call.rect.right << ","
            << call.rect.bottom;
        break;
      case PaintOp::kDrawText:
      case PaintOp::kMoveTo:
      case PaintOp::kLineTo:
        EXPECT_TRUE(call.point.x >= 0 && call.point.x <= c.right && call.point.y >= 0 &&
                    call.point.y <= c.bottom)
            << call.text << " at " << call.point.x << "," << call.point.y;
        break;
      case PaintOp::kEllipse:
        // The top edge is left out of this check on purpose: an interval above the axis may put
        // its circle at a negative y.
        EXPECT_TRUE(call.rect.left >= 0 && call.rect.right <= c.right &&
                    call.rect.bottom <= c.bottom)
            << "ellipse " << call.rect.left << "," << call.rect.top;
        break;
      case PaintOp::kPolyline:
        for (const Point& p : call.points) {
          EXPECT_TRUE(p.x >= 0 && p.x <= c.right && p.y <= c.bottom) << p.x << "," << p.y;
        }
        break;
      default:
        break;
    }
  }
}

// With no intervals the frame, labels and texts are still expected, as are the switch to red and
// back, but no polyline or ellipse.
TEST_F(GraphFixture, EmptySeriesDrawsTheFullFrameInOrderAndNoPoints) {
  const RecordingPaintSurface surface = PaintWith({});

  // The whole paint of an empty graph, call by call.
  struct Expected {
    // Only the fields that matter to an operation are filled in and compared; the rest stay at
    // their defaults.
    PaintOp op;
    Rect rect;
    Point point;
    std::string text;
    Colour colour;
  };
  std::vector<Expected> expected = {
      {PaintOp::kSetTransparentBackground, {}, {}, "", {}},
      {PaintOp::kFillRect, kClient, {}, "", kWhite},
      {PaintOp::kDrawText, {}, {40, 1}, "Time Between Feeds (hours)", {}},
      {PaintOp::kFillRect, {kPlotLeft, kPlotTop, kPlotRight, kPlotBottom}, {}, "", kGrey},
      {PaintOp::kSelectPen, {}, {}, "", kBlack},
  };
  // Grid lines run from 21 to 220, three pixels out of the plot on the left and four on the right,
  // which forms the tick marks beside the labels.
  for (std::int32_t y : kGridY) {
    expected.push_back({PaintOp::kMoveTo, {}, {kPlotLeft - 3, y}, "", {}});
    expected.push_back({PaintOp::kLineTo, {}, {kPlotRight + 4, y}, "", {}});
  }
  expected.push_back({PaintOp::kMoveTo, {}, {kPlotLeft, kPlotTop}, "", {}});
  expected.push_back({PaintOp::kLineTo, {}, {kPlotLeft, kPlotBottom}, "", {}});
  expected.push_back({PaintOp::kMoveTo, {}, {kPlotRight, kPlotTop}, "", {}});
  expected.push_back({PaintOp::kLineTo, {}, {kPlotRight, kPlotBottom}, "", {}});
  for (std::int32_t i = 0; i <= 10; ++i) {
    // A third of one grid spacing (222 / 10 / 3 = 7) above the grid line.
    const std::int32_t y = kGridY[i] - 7;
    // The left and right label of a line come in pairs, bottom line first; a change of drawing
    // order fails here even if the picture would look the same.
    expected.push_back({PaintOp::kDrawText, {}, {2, y}, std::to_string(i), {}});
    expected.push_back({PaintOp::kDrawText, {}, {kPlotRight + 5, y}, std::to_string(i), {}});
  }
  expected.push_back({PaintOp::kDrawText, {}, {156, 251}, "Newer Data", {}});
  expected.push_back({PaintOp::kDrawText, {}, {kPlotLeft, 251}, "Older Data", {}});
  expected.push_back({PaintOp::kDrawText, {}, {108, 251}, "------>", {}});
  expected.push_back({PaintOp::kSelectPen, {}, {}, "", kRed});
  expected.push_back({PaintOp::kSelectBrush, {}, {}, "", kRed});
  expected.push_back({PaintOp::kSelectPen, {}, {}, "", kBlack});
  expected.push_back({PaintOp::kSelectBrush, {}, {}, "", kBlack});

  const std::vector<PaintCall>& calls = surface.calls();
  // Stops on a length mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const PaintCall& c = calls[i];
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(c.op, e.op);
    switch (e.op) {
      case PaintOp::kFillRect:
        EXPECT_EQ(c.rect, e.rect);
        EXPECT_EQ(c.colour, e.colour);
        break;
      case PaintOp::kDrawText:
        EXPECT_EQ(c.point, e.point);
        EXPECT_EQ(c.text, e.text);
        break;
      case PaintOp::kMoveTo:
      case PaintOp::kLineTo:
        EXPECT_EQ(c.point, e.point);
        // Lines carry no colour in the expected list; the pen recorded with the call shows that
        // black was still selected.
        EXPECT_EQ(c.pen, kBlack);
        break;
      case PaintOp::kSelectPen:
      case PaintOp::kSelectBrush:
        EXPECT_EQ(c.colour, e.colour);
        break;
      default:
        break;
    }
  }
}

TEST_F(GraphFixture, OneIntervalIsOneCircleOnTheLeftAxisWithoutLine) {
  // 90 minutes on a 10-hour axis: 246 - (90 * 222 / 60) / 10 = 213.
  const RecordingPaintSurface surface = PaintWith({90});
  // A line needs two points, so a single interval must not issue a polyline at all.
  EXPECT_TRUE(surface.CallsOf(PaintOp::kPolyline).empty());
  const std::vector<PaintCall> circles = surface.CallsOf(PaintOp::kEllipse);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].rect, Circle(kPlotLeft, 213));
  EXPECT_EQ(circles[0].pen, kRed);
  EXPECT_EQ(circles[0].brush, kRed);
}

// Covers both sides of each axis change. A largest value of 599 minutes keeps the 10-hour axis,
// while 600, exactly 10 hours, already moves to 20. From 5999 upward the axis stays at 100 hours
// however large the value, and 600 between smaller values shows that position does not matter.
TEST_F(GraphFixture, TheLargestIntervalChoosesTheAxisTop) {
  struct Case {
    std::vector<std::int32_t> minutes;
    std::int32_t step;  // hours per grid line: the axis top / 10
  };
  const Case cases[] = {
      {{0}, 1},    {{599}, 1},   {{600}, 2},   {{30, 600, 45}, 2}, {{1199}, 2},
      {{1200}, 3}, {{5999}, 10}, {{6000}, 10}, {{60, 90000}, 10},  {{2147483647}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("largest " + std::to_string(c.minutes.back()));
    const RecordingPaintSurface surface = PaintWith(c.minutes);
    EXPECT_EQ(LeftLabels(surface), Labels(c.step));
  }
}

TEST_F(GraphFixture, PointsRunFromTheOldestAtTheLeftAxisToTheNewest) {
  // Slot 0 is the newest interval and becomes the rightmost point, (PR - PL) / k short of PR.
  const RecordingPaintSurface surface = PaintWith({60, 120, 180, 240});
  // Slot 3, 240 minutes, is the oldest and comes first: 240 * 222 / 60 = 888, a tenth of it is 88,
  // and 246 - 88 = 158. Four points are 192 / 4 = 48 pixels apart, so the newest stops at 168.
  const std::vector<Point> expected = {{24, 158}, {72, 180}, {120, 202}, {168, 224}};
  const std::vector<PaintCall> lines = surface.CallsOf(PaintOp::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points, expected);
  EXPECT_EQ(lines[0].pen, kRed);
  const std::vector<PaintCall> circles = surface.CallsOf(PaintOp::kEllipse);
  ASSERT_EQ(circles.size(), expected.size());
  for (std::size_t j = 0; j < expected.size(); ++j) {
    EXPECT_EQ(circles[j].rect, Circle(expected[j].x, expected[j].y)) << "point " << j;
  }
  // The red objects are put back to black at the very end.
  const std::vector<PaintCall>& calls = surface.calls();
  // Guards the index below: size() is unsigned, and size() - 2 on a shorter list would wrap to a
  // huge number.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].op, PaintOp::kSelectPen);
  EXPECT_EQ(calls[calls.size() - 2].colour, kBlack);
  EXPECT_EQ(calls.back().op, PaintOp::kSelectBrush);
  EXPECT_EQ(calls.back().colour, kBlack);
  ExpectInsideClientExceptUpward(surface);
}

// Where one interval lands, beside a second interval that fixes the axis where needed.
TEST_F(GraphFixture, PointHeightsInsideAboveAndFarAboveThePlot) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> minutes;  // slot 0 is the point checked, the rightmost
    std::int32_t y;
  };
  // From 6000 minutes on, the axis is 100 hours: 7000 * 222 / 60 = 25900, a hundredth of it is
  // 259, so y is -13. 892162 minutes would still give 33009, and 892163 is the first to give
  // 33010, whose circle would reach -32769. Points held at -10 have circles from -15 to -5, wholly
  // above the window.
  const Case cases[] = {
      {"an interval of 0 sits on the bottom edge", {0, 60}, kPlotBottom},
      {"exactly the axis top (100 hours) sits on the top edge", {6000, 60}, kPlotTop},
      {"above the axis top lies above the plot", {7000, 60}, 246 - 259},
      {"far above, still within the painter's range", {100000, 60}, 246 - 3700},
      // 892136 minutes: y = 246 - 33009 = -32763, its circle reaches -32768 exactly.
      {"the highest point drawn where it lies", {892136, 60}, -32763},
      // One more hour-step up: the circle would leave the painter's range.
      {"just past the painter's range is held above the window", {892163, 60}, -10},
      // 19346700 * 222 wraps 32 bits to 104, which would put it on the bottom edge.
      {"an interval whose product wraps 32 bits stays above", {19346700, 60}, -10},
      {"the largest interval a clock set back makes", {71582788, 60}, -10},
      {"the largest slot value", {2147483647, 60}, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingPaintSurface surface = PaintWith(c.minutes);
    const std::vector<PaintCall> lines = surface.CallsOf(PaintOp::kPolyline);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 2u);
    // Points run oldest first, so slot 0 of two is at index 1, with x = 24 + 192 / 2 = 120.
    EXPECT_EQ(lines[0].points[1], (Point{120, c.y}));
    const std::vector<PaintCall> circles = surface.CallsOf(PaintOp::kEllipse);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[1].rect, Circle(120, c.y));
    ExpectInsideClientExceptUpward(surface);
  }
}

TEST_F(GraphFixture, AFullSeriesOf1999IntervalsIsPlottedWhole) {
  std::vector<std::int32_t> minutes(1999);
  // Values stay at 499 or below, which keeps the axis at 10 hours whatever the length of the
  // series.
  for (std::size_t i = 0; i < minutes.size(); ++i) minutes[i] = static_cast<std::int32_t>(i % 500);
  const RecordingPaintSurface surface = PaintWith(minutes);
  const std::vector<PaintCall> lines = surface.CallsOf(PaintOp::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<Point>& points = lines[0].points;
  ASSERT_EQ(points.size(), 1999u);
  EXPECT_EQ(surface.CallsOf(PaintOp::kEllipse).size(), 1999u);
  EXPECT_EQ(points.front().x, kPlotLeft);
  // 1998 * 192 / 1999 is 191, so the newest point lands at 215, one pixel short of the right edge.
  EXPECT_EQ(points.back().x, 24 + 1998 * 192 / 1999);
  // Neighbours may share an x, since 1999 points fall on 192 columns; only a step back to the left
  // is wrong.
  for (std::size_t j = 1; j < points.size(); ++j) ASSERT_LE(points[j - 1].x, points[j].x);
  // The oldest interval, slot 1998 (1998 % 500 = 498 minutes), is the leftmost point.
  EXPECT_EQ(points.front().y, 246 - (498 * 222 / 60) / 10);
  ExpectInsideClientExceptUpward(surface);
}

// Uses a client area of another size, so that positions fixed for the default one would fail.
TEST_F(GraphFixture, TheLayoutFollowsTheClientArea) {
  // W = 480, H = 600: PL 48, PR 432, PT 54, PB 552; bottom texts at y = 564.
  const RecordingPaintSurface surface = PaintWith({60, 60}, Rect{0, 0, 480, 600});
  const std::vector<PaintCall> fills = surface.CallsOf(PaintOp::kFillRect);
  ASSERT_EQ(fills.size(), 2u);
  // Fill 0 is the white background of the whole client area; fill 1 is the grey plot.
  EXPECT_EQ(fills[1].rect, (Rect{48, 54, 432, 552}));
  const std::vector<PaintCall> lines = surface.CallsOf(PaintOp::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  // 60 minutes on a 10-hour axis: 552 - (60 * 498 / 60) / 10 = 503.
  EXPECT_EQ(lines[0].points, (std::vector<Point>{{48, 503}, {240, 503}}));
  bool newer = false;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kDrawText)) {
    // The text's x doubles from 156 to 312 with the width.
    if (call.text == "Newer Data") newer = call.point == Point{312, 564};
  }
  EXPECT_TRUE(newer);
}

}  // namespace
}  // namespace tovikka
