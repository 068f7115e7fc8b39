// The calendar rendered by the Qt painter into an image, checked pixel by pixel. It lives here
// because only this folder may include Qt headers; ui/calendar registers it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <cstdint>

#include "platform/fake/fake_window_system.h"
#include "platform/qt/night_colours.h"
#include "platform/qt/qt_paint_surface.h"
#include "sys/clock.h"
#include "sys/local_time.h"
#include "testing/fake_clock.h"
#include "testing/test_time_zone.h"
#include "ui/calendar/calendar_dlg.h"

namespace tovikka {
namespace {

constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kGrey = qRgb(200, 200, 200);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// The calendar of 9 April 2003 with one day of data, rendered into an image.
QImage RenderCalendar() {
  FakeWindowSystem windows;
  CCalendarDlg calendar(windows);
  std::array<std::int32_t, 366> means{};
  std::array<std::int32_t, 366> counts{};
  means[1] = 150;  // yesterday
  counts[1] = 11;
  calendar.summaryMeans = means.data();
  calendar.summaryCounts = counts.data();
  calendar.BuildGrid();
  QImage image(240, 270, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  QPainter painter(&image);
  QtPaintSurface surface(painter, Rect{0, 0, 240, 270});
  calendar.PaintCalendar(surface);
  return image;
}

TEST(CalendarRenderTest, TodaysFrameTheMarksAndTheFutureDays) {
  ScopedTimeZone zone("UTC0");
  ScopedFakeClock clock(FromLocalTime(103, 3, 9, 12, 0, 0));  // Wednesday 9 April 2003
  const QImage image = RenderCalendar();

  // Today is column 3 of row 4: the cell (102, 198) to (137, 241), framed two pixels thick over
  // the grid lines.
  for (const QPoint p : {QPoint(102, 220), QPoint(103, 220), QPoint(136, 220), QPoint(135, 220),
                         QPoint(120, 198), QPoint(120, 199), QPoint(120, 240), QPoint(120, 239)}) {
    EXPECT_EQ(image.pixel(p), kBlue) << p.x() << "," << p.y();
  }
  EXPECT_EQ(image.pixel(104, 220), kWhite);
  // Yesterday has data: its mark spans (85, 202) to (101, 212).
  EXPECT_EQ(image.pixel(93, 207), kGreen);
  // Today has none: a light grey mark.
  EXPECT_EQ(image.pixel(127, 207), kGrey);
  // Thursday 10 April is later than today: the whole cell is light grey.
  EXPECT_EQ(image.pixel(160, 235), kGrey);
  // The legend band is white between its marks and texts.
  EXPECT_EQ(image.pixel(100, 249), kWhite);
  // The "Day's Data" mark.
  EXPECT_EQ(image.pixel(130, 248), kGreen);
}

// At night every colour of the calendar is its night variant, at the same pixels.
TEST(CalendarRenderTest, NightColoursPaintEachColoursNightVariant) {
  ScopedTimeZone zone("UTC0");
  ScopedFakeClock clock(FromLocalTime(103, 3, 9, 12, 0, 0));
  const QImage day = RenderCalendar();
  ApplyNightColours(true);
  const QImage night = RenderCalendar();
  ApplyNightColours(false);
  const auto nightOf = [](QRgb rgb) {
    const Colour colour{static_cast<std::uint8_t>(qRed(rgb)),
                        static_cast<std::uint8_t>(qGreen(rgb)),
                        static_cast<std::uint8_t>(qBlue(rgb))};
    return QtPaintSurface::ToQColor(NightColour(colour)).rgb();
  };
  // Today's frame, a white cell, the marks with and without data, a later day, the legend.
  for (const QPoint p : {QPoint(102, 220), QPoint(104, 220), QPoint(93, 207), QPoint(127, 207),
                         QPoint(160, 235), QPoint(100, 249), QPoint(130, 248)}) {
    EXPECT_EQ(night.pixel(p), nightOf(day.pixel(p))) << p.x() << "," << p.y();
    EXPECT_NE(night.pixel(p), day.pixel(p)) << p.x() << "," << p.y();
  }
}

}  // namespace
}  // namespace tovikka
