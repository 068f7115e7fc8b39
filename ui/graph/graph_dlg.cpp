#include "ui/graph/graph_dlg.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "platform/paint_surface.h"
#include "platform/window_system.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "stats/interval_series.h"
#include "stats/number_text.h"
#include "ui/history/history_dlg.h"

namespace tovikka {

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kPlotGrey{200, 200, 200};

constexpr std::int32_t kPointRadius = 5;

// The painters take 16-bit coordinates without loss. A point whose circle would reach past that
// range is held just above the window's top edge (or just below its bottom edge, for a negative
// slot, which the series builder never writes), so its circle and the segment leading to it still
// run out of the window in the right direction.
constexpr std::int64_t kLowestPaintable = -32768;
constexpr std::int64_t kHighestPaintable = 32767;
constexpr std::int32_t kHeldAboveTop = -10;
constexpr std::int32_t kHeldBelowBottomMargin = 10;

// The axis top in hours: the next multiple of ten hours above the largest interval, from 10 to
// 100. With no interval, slot 0 (0 after a build) decides, which gives 10.
std::int32_t AxisTopHours(const std::int32_t* series, std::int32_t k) {
  std::int32_t largest = series != nullptr ? series[0] : 0;
  for (std::int32_t i = 1; i < k; ++i) largest = std::max(largest, series[i]);
  std::int32_t top = ((largest / 60) / 10 + 1) * 10;
  if (top < 10) top = 10;
  if (top > 100) top = 100;
  return top;
}

// The y of an interval: a value of exactly `top` hours lands on the plot's top edge. Formed in
// 64 bits, because an interval of millions of minutes times the plot height leaves 32 bits and
// would otherwise wrap back into the plot.
std::int32_t PointY(std::int32_t minutes, std::int32_t plotTop, std::int32_t plotBottom,
                    std::int32_t top, std::int32_t clientHeight) {
  const std::int64_t y =
      plotBottom - (static_cast<std::int64_t>(minutes) * (plotBottom - plotTop)) / 60 / top;
  if (y - kPointRadius < kLowestPaintable) return kHeldAboveTop;
  if (y + kPointRadius > kHighestPaintable) return clientHeight + kHeldBelowBottomMargin;
  return static_cast<std::int32_t>(y);
}

void Line(PaintSurface& surface, std::int32_t x0, std::int32_t y0, std::int32_t x1,
          std::int32_t y1) {
  surface.MoveTo(x0, y0);
  surface.LineTo(x1, y1);
}

struct KindTexts {
  const char* titlePrefix;
  const char* caption;
};

KindTexts TextsOf(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return {"Feeds Over ", "Time Between Feeds (hours)"};
    case EventKind::kPee:
      return {"Pees Over ", "Time Between Pees (hours)"};
    case EventKind::kPoop:
      break;
  }
  return {"Poops Over ", "Time Between Poops (hours)"};
}

}  // namespace

CGraphDlg::CGraphDlg(WindowSystem& windows) : Dialog(windows, IDD_GRAPH) {}

bool CGraphDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  // The pens, brushes and colours are plain values handed to the surface at each paint, so an
  // opening creates nothing that a later one would have to release.
  return true;
}

void CGraphDlg::OnPaint(PaintSurface& surface) {
  surface.SetTransparentBackground();
  const Rect client = surface.ClientRect();
  const std::int32_t width = client.right - client.left;
  const std::int32_t height = client.bottom - client.top;

  // The graph plots exactly the intervals it was given, as far as the point buffer reaches.
  const std::int32_t k = std::clamp<std::int32_t>(series != nullptr ? count : 0, 0, kGraphPoints);
  const std::int32_t top = AxisTopHours(series, k);
  const std::int32_t step = top / 10;

  surface.FillRect(client, kWhite);
  surface.DrawText(40, 1, axisCaption);

  const std::int32_t plotLeft = width * 10 / 100;
  const std::int32_t plotRight = width * 90 / 100;
  const std::int32_t plotTop = height * 9 / 100;
  const std::int32_t plotBottom = height * 92 / 100;
  const std::int32_t plotHeight = plotBottom - plotTop;
  surface.FillRect(Rect{plotLeft, plotTop, plotRight, plotBottom}, kPlotGrey);

  surface.SelectPen(kBlack);
  for (std::int32_t i = 0; i <= 10; ++i) {
    const std::int32_t y = plotBottom - plotHeight * i / 10;
    Line(surface, plotLeft - 3, y, plotRight + 4, y);
  }
  Line(surface, plotLeft, plotTop, plotLeft, plotBottom);
  Line(surface, plotRight, plotTop, plotRight, plotBottom);

  for (std::int32_t i = 0; i <= 10; ++i) {
    const std::string label = FormatInt(i * step);
    const std::int32_t y = plotBottom - plotHeight * i / 10 - (plotHeight / 10) / 3;
    surface.DrawText(2, y, label);
    surface.DrawText(plotRight + 5, y, label);
  }

  const std::int32_t textY = height * 94 / 100;
  surface.DrawText(width * 65 / 100, textY, "Newer Data");
  surface.DrawText(plotLeft, textY, "Older Data");
  surface.DrawText(width * 45 / 100, textY, "------>");

  // Slot i, counted from the newest interval, becomes point k - 1 - i, so time runs left to right.
  for (std::int32_t j = 0; j < k; ++j) {
    const std::int64_t offset = static_cast<std::int64_t>(j) * (plotRight - plotLeft) / k;
    points_[j].x = plotLeft + static_cast<std::int32_t>(offset);
    points_[j].y = PointY(series[k - 1 - j], plotTop, plotBottom, top, height);
  }

  surface.SelectPen(kRed);
  surface.SelectBrush(kRed);
  if (k >= 2) surface.Polyline(points_.data(), k);
  for (std::int32_t j = 0; j < k; ++j) {
    const Point& p = points_[j];
    surface.Ellipse(
        Rect{p.x - kPointRadius, p.y - kPointRadius, p.x + kPointRadius, p.y + kPointRadius});
  }
  surface.SelectPen(kBlack);
  surface.SelectBrush(kBlack);
}

void ShowIntervalGraph(CGraphDlg& graph, CHistoryDlg& history, EventKind kind, std::int32_t days) {
  WindowSystem& windows = graph.windows();
  const KindTexts texts = TextsOf(kind);
  windows.SetMainTitle(texts.titlePrefix + FormatInt(days) + " Days");
  graph.axisCaption = texts.caption;

  const EventStore& store = history.store;
  const Timestamp* times = store.feedTimes.data();
  std::int32_t entries = store.feedCount;
  if (kind == EventKind::kPee) {
    times = store.peeTimes.data();
    entries = store.peeCount;
  } else if (kind == EventKind::kPoop) {
    times = store.poopTimes.data();
    entries = store.poopCount;
  }
  graph.series = history.statistics.meanMinutes.data();
  graph.count = BuildIntervalSeries(history.statistics, days, times, entries);

  graph.DoModal();
  windows.SetMainTitle(kMainWindowTitle);
}

}  // namespace tovikka
