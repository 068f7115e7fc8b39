#include "platform/qt/night_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

namespace tovikka {
namespace {

// The relative luminance of a colour on screen, from its sRGB channels.
double Luminance(const QColor& colour) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
         0.0722 * linear(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Painted(Colour day) {
  const Colour night = NightColour(day);
  return QColor(night.red, night.green, night.blue);
}

// A colour for a dark room: not white, and its blue below its red and green.
void ExpectDim(const QColor& colour, const std::string& what) {
  EXPECT_NE(colour, QColor(255, 255, 255)) << what;
  EXPECT_LE(colour.blue(), colour.red()) << what;
  EXPECT_LE(colour.blue(), colour.green()) << what;
}

TEST(NightColoursTest, TextIsReadableOnItsBackground) {
  const QPalette palette = NightPalette();
  using R = QPalette::ColorRole;
  struct Pair {
    R text;
    R background;
  };
  const Pair pairs[] = {{R::WindowText, R::Window},       {R::Text, R::Base},
                        {R::Text, R::AlternateBase},      {R::ButtonText, R::Button},
                        {R::ToolTipText, R::ToolTipBase}, {R::HighlightedText, R::Highlight},
                        {R::BrightText, R::Window},       {R::Link, R::Base}};
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(static_cast<int>(pair.text));
    EXPECT_GE(Contrast(palette.color(QPalette::Active, pair.text),
                       palette.color(QPalette::Active, pair.background)),
              4.5);
  }
  // The graph and the calendar write black text on white; at night both are mapped.
  EXPECT_GE(Contrast(Painted({0, 0, 0}), Painted({255, 255, 255})), 4.5);
  // The graph's grid lines stay visible on its plot area, and its line on both.
  EXPECT_GE(Contrast(Painted({0, 0, 0}), Painted({200, 200, 200})), 3.0);
  EXPECT_GE(Contrast(Painted({255, 0, 0}), Painted({200, 200, 200})), 1.5);
}

TEST(NightColoursTest, NoColourIsWhiteOrBlue) {
  const QPalette palette = NightPalette();
  for (int group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      if (role == QPalette::NoRole) continue;
      ExpectDim(palette.color(static_cast<QPalette::ColorGroup>(group),
                              static_cast<QPalette::ColorRole>(role)),
                "palette role " + std::to_string(role));
    }
  }
  // The painted colours of the screens, and a spread of any others.
  const Colour painted[] = {{255, 255, 255}, {0, 0, 0},    {255, 0, 0},    {200, 200, 200},
                            {0, 255, 0},     {0, 0, 255},  {255, 255, 0},  {0, 255, 255},
                            {128, 128, 255}, {30, 30, 30}, {250, 250, 250}};
  for (const Colour& day : painted) {
    ExpectDim(Painted(day), std::to_string(day.red) + "," + std::to_string(day.green) + "," +
                                std::to_string(day.blue));
  }
  // Light backgrounds become dark and dark text light.
  EXPECT_LT(Luminance(Painted({250, 250, 250})), Luminance(Painted({30, 30, 30})));
}

TEST(NightColoursTest, TurningThemOffBringsTheDayPaletteBack) {
  const QPalette day = QApplication::palette();
  ApplyNightColours(true);
  EXPECT_TRUE(NightColoursOn());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            NightPalette().color(QPalette::Window));
  ApplyNightColours(true);
  ApplyNightColours(false);
  EXPECT_FALSE(NightColoursOn());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), day.color(QPalette::Window));
  EXPECT_EQ(QApplication::palette().color(QPalette::Text), day.color(QPalette::Text));
}

}  // namespace
}  // namespace tovikka
