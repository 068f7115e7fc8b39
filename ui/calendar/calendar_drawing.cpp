// PaintCalendar: the whole client area is painted afresh from the cells at every paint request,
// so the picture follows the size of the window.
#include <cstdint>

#include "platform/geometry.h"
#include "platform/paint_surface.h"
#include "stats/number_text.h"
#include "ui/calendar/calendar_cell.h"
#include "ui/calendar/calendar_dlg.h"

namespace tovikka {

namespace {

// These two colours are local to the drawing; the grey and green come from outside, and CellColour
// picks a cell's swatch from its code.
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kTodayBlue{0, 0, 255};
// Column 0 is Sunday.
constexpr const char* kWeekdayLetters[7] = {"S", "M", "T", "W", "T", "F", "S"};

// The products are formed before the division, so neighbouring edges can lie one pixel further
// apart than the cell width.
std::int32_t ColumnEdge(std::int32_t i, std::int32_t width) { return (i * width) / 7; }
// Thirty pixels stay free above the grid and thirty below: a height of 360 gives edges 30, 90,
// 150, 210, 270 and 330, so edge 5 is height - 30.
std::int32_t RowEdge(std::int32_t j, std::int32_t height) { return (j * (height - 60)) / 5 + 30; }

void Line(PaintSurface& surface, std::int32_t x0, std::int32_t y0, std::int32_t x1,
          std::int32_t y1) {
  surface.MoveTo(x0, y0);
  surface.LineTo(x1, y1);
}

}  // namespace

// Later drawing covers earlier drawing, so the order matters: cell fills and texts, then the white
// legend strip, the grid lines, the frames for today and last the legend.
void CCalendarDlg::PaintCalendar(PaintSurface& surface) const {
  const Rect client = surface.ClientRect();
  const std::int32_t width = client.right - client.left;
  // Taken from the bottom edge alone, which relies on a client area that starts at y 0.
  const std::int32_t height = client.bottom;
  const std::int32_t cellWidth = width / 7;
  const std::int32_t rowHeight = (height - 60) / 5;

  surface.SetTransparentBackground();
  surface.FillRect(client, kWhite);

  surface.FillRect(Rect{0, 0, width, 16}, kCalendarGrey);
  surface.DrawText(2, 0, heading);
  surface.FillRect(Rect{0, 15, width, 31}, kCalendarGrey);
  for (std::int32_t i = 0; i < 7; ++i) {
    surface.DrawText(ColumnEdge(i, width) + 13, 15, kWeekdayLetters[i]);
  }
  // Drawn after both grey bands, because they overlap at y 15 and would cover the line.
  Line(surface, 0, 15, width, 15);

  for (std::int32_t column = 0; column < 7; ++column) {
    for (std::int32_t row = 0; row < 5; ++row) {
      const std::int32_t x0 = ColumnEdge(column, width);
      const std::int32_t y0 = RowEdge(row, height);
      // Each column owns seven slots, of which the first five are drawn: column 1 starts at slot
      // 7, and column 6, row 4 is slot 46. Other code that fills the cell arrays must keep this
      // stride.
      const std::size_t cell = static_cast<std::size_t>(column * 7 + row);
      if (cellUpToToday[cell] == 0) {
        // The extra pixel closes the gap where edges lie further apart: at width 100 cellWidth is
        // 14, but columns 3 and 4 start at 42 and 57.
        surface.FillRect(Rect{x0, y0, x0 + cellWidth + 1, y0 + rowHeight + 1}, kCalendarGrey);
      } else {
        surface.FillRect(Rect{x0 + 17, y0 + 4, x0 + 33, y0 + 14}, CellColour(cellCode[cell]));
        surface.DrawText(x0 + 2, y0 + 14, MeanText(cellMean[cell]));
        // A day without entries keeps its mean text but gets no count.
        if (cellCount[cell] > 0) surface.DrawText(x0 + 2, y0 + 27, CellCountText(cellCount[cell]));
      }
      // Written after the grey fill, which would otherwise hide the day number.
      surface.DrawText(x0 + 2, y0 + 1, FormatInt(cellDay[cell]));
    }
  }

  // Wipes what the bottom row painted past the grid: at height 360 its grey fill reaches to 331,
  // while the grid ends at 330.
  surface.FillRect(Rect{0, height - 30, width, height}, kWhite);
  for (std::int32_t i = 1; i <= 6; ++i) {
    Line(surface, ColumnEdge(i, width), 30, ColumnEdge(i, width), height - 30);
  }
  // Edges 0 and 5 are included, since they close the grid against the weekday band and the legend;
  // the columns get inner lines only.
  for (std::int32_t j = 0; j <= 5; ++j) {
    Line(surface, 0, RowEdge(j, height), width, RowEdge(j, height));
  }

  // Two one-pixel frames make a border two pixels thick over the grid lines.
  for (std::int32_t column = 0; column < 7; ++column) {
    // A second pass over the cells, because frames drawn in the first would be crossed by the grid
    // lines.
    for (std::int32_t row = 0; row < 5; ++row) {
      if (cellIsToday[static_cast<std::size_t>(column * 7 + row)] != 1) continue;
      const std::int32_t x0 = ColumnEdge(column, width);
      const std::int32_t y0 = RowEdge(row, height);
      surface.FrameRect(Rect{x0, y0, x0 + cellWidth + 1, y0 + rowHeight + 1}, kTodayBlue);
      surface.FrameRect(Rect{x0 + 1, y0 + 1, x0 + cellWidth, y0 + rowHeight}, kTodayBlue);
    }
  }

  Line(surface, 0, height - 28, width, height - 28);
  surface.FillRect(Rect{2, height - 26, 18, height - 17}, kCalendarGrey);
  surface.DrawText(21, height - 29, "No Data;");
  // The legend's upper line is split in two halves, so the green entry moves with the window's
  // width.
  const std::int32_t half = width / 2;
  surface.FillRect(Rect{half + 2, height - 26, half + 18, height - 17}, kCalendarGreen);
  surface.DrawText(half + 21, height - 29, "Day's Data");
  surface.DrawText(2, height - 15, "Top = Mean Interval; Bottom = # per day");
}

}  // namespace tovikka
