#include "ui/calendar/calendar_dlg.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/fake/fake_window_system.h"
#include "res/resource_ids.h"
#include "sys/clock.h"
#include "sys/local_time.h"
#include "testing/fake_clock.h"
#include "testing/test_time_zone.h"

namespace tovikka {

// Readable failures for the geometry types.
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
void PrintTo(const Colour& c, std::ostream* os) {
  *os << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}

namespace {

namespace chr = std::chrono;

// The United States rules of 2003 as a POSIX rule, so the test needs no zone files: summer time
// from the first Sunday of April to the last Sunday of October.
constexpr const char* kEastern = "EST5EDT,M4.1.0,M10.5.0";

Timestamp Local(int year, int month, int day, int hour, int minute) {
  return FromLocalTime(year - 1900, month - 1, day, hour, minute, 0);
}

std::size_t Cell(int column, int row) { return static_cast<std::size_t>(column * 7 + row); }

struct GridFixture : ::testing::Test {
  FakeWindowSystem windows;
  CCalendarDlg calendar{windows};
  std::array<std::int32_t, 366> means{};
  std::array<std::int32_t, 366> counts{};

  GridFixture() {
    // Slot d carries 100 + d minutes and d + 1 intervals, so every cell shows which slot it read.
    for (std::int32_t d = 0; d < 366; ++d) {
      means[d] = 100 + d;
      counts[d] = d + 1;
    }
    calendar.summaryMeans = means.data();
    calendar.summaryCounts = counts.data();
  }
};

TEST_F(GridFixture, OpeningsOnEachKindOfDayBuildFiveWeeksEndingThisSaturday) {
  struct Case {
    int year, month, day;
    const char* heading;
  };
  const Case cases[] = {
      {2003, 4, 9, "March 9, 2003 to April 12, 2003"},         // Wednesday
      {2003, 4, 13, "March 16, 2003 to April 19, 2003"},       // Sunday
      {2003, 4, 12, "March 9, 2003 to April 12, 2003"},        // Saturday
      {2004, 1, 14, "December 14, 2003 to January 17, 2004"},  // over the turn of a year
      {2004, 1, 1, "November 30, 2003 to January 3, 2004"},
      {2003, 3, 5, "February 2, 2003 to March 8, 2003"},  // a February of 28 days
      {2004, 3, 3, "February 1, 2004 to March 6, 2004"},  // a February of 29 days
      {2003, 5, 2, "March 30, 2003 to May 3, 2003"},      // months of 31 and 30 days
  };
  ScopedTimeZone zone("UTC0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const chr::year_month_day today{chr::year{c.year}, chr::month{static_cast<unsigned>(c.month)},
                                    chr::day{static_cast<unsigned>(c.day)}};
    const int weekday = static_cast<int>(chr::weekday{chr::sys_days{today}}.c_encoding());
    const chr::sys_days first = chr::sys_days{today} - chr::days{weekday + 28};
    ScopedFakeClock clock(Local(c.year, c.month, c.day, 12, 0));

    calendar.BuildGrid();

    EXPECT_EQ(calendar.heading, c.heading);
    for (int column = 0; column < 7; ++column) {
      for (int row = 0; row < 5; ++row) {
        const int index = row * 7 + column;  // days from the top-left cell
        const int back = 28 + weekday - index;
        const std::size_t cell = Cell(column, row);
        SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
        const chr::year_month_day date{first + chr::days{index}};
        EXPECT_EQ(calendar.cellDay[cell], static_cast<int>(static_cast<unsigned>(date.day())));
        EXPECT_EQ(calendar.cellUpToToday[cell], back >= 0 ? 1 : 0);
        EXPECT_EQ(calendar.cellIsToday[cell], back == 0 ? 1 : 0);
        if (back >= 0 && back < 30) {
          EXPECT_EQ(calendar.cellMean[cell], 100 + back);
          EXPECT_EQ(calendar.cellCount[cell], back + 1);
          EXPECT_EQ(calendar.cellCode[cell], 'e');
        } else {
          EXPECT_EQ(calendar.cellMean[cell], 0);
          EXPECT_EQ(calendar.cellCount[cell], 0);
          EXPECT_EQ(calendar.cellCode[cell], 'g');
        }
      }
    }
  }
}

TEST_F(GridFixture, TheWednesdayExampleInDetail) {
  ScopedTimeZone zone("UTC0");
  ScopedFakeClock clock(Local(2003, 4, 9, 12, 0));
  calendar.BuildGrid();
  EXPECT_EQ(calendar.cellIsToday[Cell(3, 4)], 1);
  EXPECT_EQ(calendar.cellUpToToday[Cell(4, 4)], 0);  // 10 April
  EXPECT_EQ(calendar.cellUpToToday[Cell(6, 4)], 0);  // 12 April
  EXPECT_EQ(calendar.cellCode[Cell(0, 0)], 'g');     // 9 March, 31 days back
  EXPECT_EQ(calendar.cellCode[Cell(1, 0)], 'g');     // 10 March, 30 days back, slot 30 unused
  EXPECT_EQ(calendar.cellMean[Cell(2, 0)], 129);     // 11 March shows slot 29
}

TEST_F(GridFixture, TheCodeFollowsTheMeanNotTheCount) {
  means[0] = 0;
  counts[0] = 4;
  means[1] = 1;
  counts[1] = 1;
  ScopedTimeZone zone("UTC0");
  ScopedFakeClock clock(Local(2003, 4, 9, 12, 0));
  calendar.BuildGrid();
  EXPECT_EQ(calendar.cellCode[Cell(3, 4)], 'g');
  EXPECT_EQ(calendar.cellCount[Cell(3, 4)], 4);
  EXPECT_EQ(calendar.cellCode[Cell(2, 4)], 'e');
}

TEST_F(GridFixture, SpringForwardInsideTheGridSkipsADayNumberNearMidnight) {
  // Opened at 00:30 summer time: every cell before the change is 86,400-second steps away, so it
  // stands at 23:30 of the previous date in winter time.
  ScopedTimeZone zone(kEastern);
  ScopedFakeClock clock(Local(2003, 4, 9, 0, 30));
  ASSERT_EQ(ToLocalTime(clock.now()).hour, 0);
  calendar.BuildGrid();
  EXPECT_EQ(calendar.heading, "March 8, 2003 to April 12, 2003");
  EXPECT_EQ(calendar.cellDay[Cell(6, 3)], 4);  // nominally Saturday 5 April
  EXPECT_EQ(calendar.cellDay[Cell(0, 4)], 5);  // nominally Sunday 6 April, the day of the change
  EXPECT_EQ(calendar.cellDay[Cell(1, 4)], 7);  // 6 never shows
  EXPECT_EQ(calendar.cellDay[Cell(3, 4)], 9);
  // The slots still go by whole periods: 11 March (nominally) shows slot 29.
  EXPECT_EQ(calendar.cellMean[Cell(2, 0)], 129);
  int todays = 0;
  for (int v : calendar.cellIsToday) todays += v;
  EXPECT_EQ(todays, 1);
}

TEST_F(GridFixture, FallBackInsideTheGridCanMarkTodayTwice) {
  // Opened at 00:30 on the Sunday that ends summer time: the Monday cell, 86,400 seconds later,
  // is 23:30 of the same date.
  ScopedTimeZone zone(kEastern);
  ScopedFakeClock clock(Local(2003, 10, 26, 0, 30));
  calendar.BuildGrid();
  EXPECT_EQ(calendar.heading, "September 28, 2003 to October 31, 2003");
  const int bottom[7] = {26, 26, 27, 28, 29, 30, 31};
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(calendar.cellDay[Cell(column, 4)], bottom[column]) << "column " << column;
  }
  EXPECT_EQ(calendar.cellIsToday[Cell(0, 4)], 1);
  EXPECT_EQ(calendar.cellIsToday[Cell(1, 4)], 1);
  EXPECT_EQ(calendar.cellUpToToday[Cell(1, 4)], 0);

  RecordingPaintSurface surface(Rect{0, 0, 240, 270});
  calendar.PaintCalendar(surface);
  EXPECT_EQ(surface.CallsOf(PaintOp::kFrameRect).size(), 4u);
}

// Painting, from cells set by hand.
struct PaintFixture : ::testing::Test {
  FakeWindowSystem windows;
  CCalendarDlg calendar{windows};

  PaintFixture() {
    calendar.heading = "March 9, 2003 to April 12, 2003";
    for (std::size_t i = 0; i < 49; ++i) {
      calendar.cellDay[i] = static_cast<std::int32_t>(i + 1);
      calendar.cellUpToToday[i] = 1;
      calendar.cellCode[i] = 'g';
    }
    // A day after today.
    calendar.cellUpToToday[Cell(6, 4)] = 0;
    // A day with data.
    calendar.cellCode[Cell(1, 2)] = 'e';
    calendar.cellMean[Cell(1, 2)] = 150;
    calendar.cellCount[Cell(1, 2)] = 11;
    // Intervals all shorter than a minute: mean 0, count 3.
    calendar.cellCount[Cell(2, 1)] = 3;
    // Today, without data.
    calendar.cellIsToday[Cell(4, 4)] = 1;
  }

  RecordingPaintSurface Paint(Rect client = Rect{0, 0, 240, 270}) {
    RecordingPaintSurface surface(client);
    calendar.PaintCalendar(surface);
    return surface;
  }
};

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kGrey{200, 200, 200};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};

// The texts drawn at one point, in order.
std::vector<std::string> TextsAt(const RecordingPaintSurface& surface, Point at) {
  std::vector<std::string> out;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kDrawText)) {
    if (call.point == at) out.push_back(call.text);
  }
  return out;
}

// The colours of the fills of exactly one rectangle, in order.
std::vector<Colour> FillsOf(const RecordingPaintSurface& surface, Rect rect) {
  std::vector<Colour> out;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kFillRect)) {
    if (call.rect == rect) out.push_back(call.colour);
  }
  return out;
}

using Texts = std::vector<std::string>;
using Colours = std::vector<Colour>;

TEST_F(PaintFixture, ColumnAndRowEdgesOf240By270) {
  const RecordingPaintSurface surface = Paint();
  std::vector<std::int32_t> vertical;
  std::vector<std::int32_t> horizontal;
  for (const PaintCall& call : surface.CallsOf(PaintOp::kLineTo)) {
    if (call.from.x == call.point.x) {
      EXPECT_EQ(call.from.y, 30);
      EXPECT_EQ(call.point.y, 240);
      vertical.push_back(call.point.x);
    } else {
      EXPECT_EQ(call.from.y, call.point.y);
      EXPECT_EQ(call.from.x, 0);
      EXPECT_EQ(call.point.x, 240);
      horizontal.push_back(call.point.y);
    }
    EXPECT_EQ(call.pen, (Colour{0, 0, 0}));
  }
  EXPECT_EQ(vertical, (std::vector<std::int32_t>{34, 68, 102, 137, 171, 205}));
  // The weekday band's line, the six row edges, the legend's line.
  EXPECT_EQ(horizontal, (std::vector<std::int32_t>{15, 30, 72, 114, 156, 198, 240, 242}));

  const std::int32_t letterX[7] = {13, 47, 81, 115, 150, 184, 218};
  const char* letters[7] = {"S", "M", "T", "W", "T", "F", "S"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(TextsAt(surface, Point{letterX[i], 15}), Texts{letters[i]}) << "letter " << i;
  }
  EXPECT_EQ(FillsOf(surface, Rect{0, 0, 240, 16}), Colours{kGrey});
  EXPECT_EQ(TextsAt(surface, Point{2, 0}), Texts{"March 9, 2003 to April 12, 2003"});
  EXPECT_EQ(FillsOf(surface, Rect{0, 15, 240, 31}), Colours{kGrey});

  // The legend band and its two marks: "Day's Data" at x = 122 to 137.
  EXPECT_EQ(FillsOf(surface, Rect{0, 240, 240, 270}), Colours{kWhite});
  EXPECT_EQ(FillsOf(surface, Rect{2, 244, 18, 253}), Colours{kGrey});
  EXPECT_EQ(TextsAt(surface, Point{21, 241}), Texts{"No Data;"});
  EXPECT_EQ(FillsOf(surface, Rect{122, 244, 138, 253}), Colours{kGreen});
  EXPECT_EQ(TextsAt(surface, Point{141, 241}), Texts{"Day's Data"});
  EXPECT_EQ(TextsAt(surface, Point{2, 255}), Texts{"Top = Mean Interval; Bottom = # per day"});
}

TEST_F(PaintFixture, EachKindOfDayShowsItsOwnTexts) {
  const RecordingPaintSurface surface = Paint();
  // RH = 42, CW = 34.
  struct Case {
    const char* what;
    int column, row;
    std::int32_t x0, y0;
    Colours mark;  // fills of the colour mark
    Texts mean;    // texts at (x0 + 2, y0 + 14)
    Texts count;   // texts at (x0 + 2, y0 + 27)
    Texts day;
    Colours cellFill;  // fills of (x0, y0, x0 + CW + 1, y0 + RH + 1)
  };
  const Case cases[] = {
      {"a day after today", 6, 4, 205, 198, {}, {}, {}, {"47"}, {kGrey}},
      {"a day with data", 1, 2, 34, 114, {kGreen}, {"2:30"}, {"11"}, {"10"}, {}},
      {"mean 0, count 3", 2, 1, 68, 72, {kGrey}, {""}, {"3"}, {"16"}, {}},
      {"a day without data", 3, 3, 102, 156, {kGrey}, {""}, {}, {"25"}, {}},
      {"today without data", 4, 4, 137, 198, {kGrey}, {""}, {}, {"33"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FillsOf(surface, Rect{c.x0 + 17, c.y0 + 4, c.x0 + 33, c.y0 + 14}), c.mark);
    EXPECT_EQ(TextsAt(surface, Point{c.x0 + 2, c.y0 + 14}), c.mean);
    EXPECT_EQ(TextsAt(surface, Point{c.x0 + 2, c.y0 + 27}), c.count);
    EXPECT_EQ(TextsAt(surface, Point{c.x0 + 2, c.y0 + 1}), c.day);
    EXPECT_EQ(FillsOf(surface, Rect{c.x0, c.y0, c.x0 + 35, c.y0 + 43}), c.cellFill);
  }
}

TEST_F(PaintFixture, TodayIsFramedTwiceInBlueOverTheGridLines) {
  const RecordingPaintSurface surface = Paint();
  const std::vector<PaintCall>& calls = surface.calls();
  std::vector<std::size_t> frames;
  std::size_t lastGridLine = 0;
  std::size_t legendBand = 0;
  std::size_t lastCellText = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == PaintOp::kFrameRect) frames.push_back(i);
    if (calls[i].op == PaintOp::kLineTo && calls[i].point.y == 240) lastGridLine = i;
    if (calls[i].op == PaintOp::kFillRect && calls[i].rect == Rect{0, 240, 240, 270}) {
      legendBand = i;
    }
    if (calls[i].op == PaintOp::kDrawText && calls[i].text == "47") lastCellText = i;
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(calls[frames[0]].rect, (Rect{137, 198, 172, 241}));
  EXPECT_EQ(calls[frames[1]].rect, (Rect{138, 199, 171, 240}));
  EXPECT_EQ(calls[frames[0]].colour, kBlue);
  EXPECT_EQ(calls[frames[1]].colour, kBlue);
  // Cells, then the legend band over their overhang, then the grid, then today's frame, then
  // the legend.
  EXPECT_LT(lastCellText, legendBand);
  EXPECT_LT(legendBand, lastGridLine);
  EXPECT_LT(lastGridLine, frames[0]);
  EXPECT_EQ(calls[frames[1] + 1].op, PaintOp::kMoveTo);
  EXPECT_EQ(calls[frames[1] + 1].point, (Point{0, 242}));
  // The paint starts with the transparent background and the white client area.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, PaintOp::kSetTransparentBackground);
  EXPECT_EQ(calls[1].op, PaintOp::kFillRect);
  EXPECT_EQ(calls[1].rect, (Rect{0, 0, 240, 270}));
  EXPECT_EQ(calls[1].colour, kWhite);
}

TEST_F(PaintFixture, NothingIsDrawnOutsideTheClientArea) {
  for (const Rect client : {Rect{0, 0, 240, 270}, Rect{0, 0, 240, 268}, Rect{0, 0, 320, 400}}) {
    SCOPED_TRACE(std::to_string(client.right) + " x " + std::to_string(client.bottom));
    calendar.cellIsToday.fill(0);
    calendar.cellIsToday[Cell(6, 4)] = 1;  // the bottom-right cell reaches furthest
    const RecordingPaintSurface surface = Paint(client);
    for (const PaintCall& call : surface.calls()) {
      if (call.op == PaintOp::kFillRect || call.op == PaintOp::kFrameRect) {
        EXPECT_TRUE(call.rect.left >= 0 && call.rect.top >= 0 && call.rect.right <= client.right &&
                    call.rect.bottom <= client.bottom)
            << call.rect.left << "," << call.rect.top << "," << call.rect.right << ","
            << call.rect.bottom;
      }
      if (call.op == PaintOp::kDrawText || call.op == PaintOp::kMoveTo ||
          call.op == PaintOp::kLineTo) {
        EXPECT_TRUE(call.point.x >= 0 && call.point.y >= 0 && call.point.x <= client.right &&
                    call.point.y <= client.bottom)
            << call.point.x << "," << call.point.y;
      }
    }
  }
}

}  // namespace
}  // namespace tovikka
