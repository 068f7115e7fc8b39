// The interval graph rendered by the Qt painter into an image, checked pixel by pixel. It lives
// here because only this folder may include Qt headers; ui/graph registers it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/fake/fake_window_system.h"
#include "platform/qt/qt_paint_surface.h"
#include "ui/graph/graph_dlg.h"

namespace tovikka {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kPlotGrey = qRgb(200, 200, 200);

// The default client area of the scripted platform: the plot spans x 24 to 216, y 24 to 246.
QImage Render(const std::vector<std::int32_t>& minutes) {
  FakeWindowSystem windows;
  CGraphDlg graph(windows);
  std::array<std::int32_t, 2000> series{};
  for (std::size_t i = 0; i < minutes.size(); ++i) series[i] = minutes[i];
  graph.series = series.data();
  graph.count = static_cast<std::int32_t>(minutes.size());
  graph.axisCaption = "Time Between Feeds (hours)";

  QImage image(240, 268, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  {
    QPainter painter(&image);
    QtPaintSurface surface(painter, Rect{0, 0, 240, 268});
    graph.OnPaint(surface);
  }
  return image;
}

TEST(GraphRenderTest, PointsAreRedCirclesJoinedByARedLineOnTheGreyPlot) {
  // Points at (24, 158), (72, 180), (120, 202) and (168, 224).
  const QImage image = Render({60, 120, 180, 240});
  EXPECT_EQ(image.pixel(24, 158), kRed);
  EXPECT_EQ(image.pixel(120, 202), kRed);
  EXPECT_EQ(image.pixel(168 + 3, 224), kRed);  // inside the circle of radius 5
  EXPECT_EQ(image.pixel(48, 169), kRed);       // halfway along the first segment
  EXPECT_EQ(image.pixel(200, 35), kPlotGrey);  // plot area between two grid lines
  EXPECT_EQ(image.pixel(236, 3), qRgb(255, 255, 255));
}

TEST(GraphRenderTest, AHugeIntervalRisesOutOfTheWindowInsteadOfWrappingIntoThePlot) {
  // 19,346,700 minutes times the plot height wraps 32 bits to almost nothing, which would have
  // put the newest point on the bottom edge at (120, 246).
  const QImage image = Render({19346700, 60});
  EXPECT_NE(image.pixel(120, 243), kRed);
  EXPECT_EQ(image.pixel(120, 243), kPlotGrey);
  // The segment from the older point (24, 244) leaves the window through its top row.
  int redOnTopRow = 0;
  for (int x = 100; x < 125; ++x) redOnTopRow += image.pixel(x, 0) == kRed ? 1 : 0;
  EXPECT_GT(redOnTopRow, 0);
  EXPECT_EQ(image.pixel(24, 244), kRed);
}

}  // namespace
}  // namespace tovikka
