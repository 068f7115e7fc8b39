#include "platform/qt/night_colours.h"

#include <QApplication>
#include <algorithm>
#include <optional>
#include <utility>

namespace tovikka {
namespace {

// The night scheme's few colours: warm dark browns behind dim amber text.
const QColor kNightWindow(30, 24, 20);
const QColor kNightBase(22, 18, 15);
const QColor kNightButton(48, 40, 34);
const QColor kNightText(204, 168, 124);
const QColor kNightDimText(120, 100, 80);
const QColor kNightHighlight(112, 70, 30);
const QColor kNightHighlightedText(236, 206, 164);

bool nightOn = false;
std::optional<QPalette> dayPalette;

}  // namespace

QPalette NightPalette() {
  using R = QPalette::ColorRole;
  const std::pair<R, QColor> roles[] = {
      {R::Window, kNightWindow},
      {R::WindowText, kNightText},
      {R::Base, kNightBase},
      {R::AlternateBase, kNightWindow},
      {R::Text, kNightText},
      {R::PlaceholderText, kNightDimText},
      {R::Button, kNightButton},
      {R::ButtonText, kNightText},
      {R::BrightText, kNightHighlightedText},
      {R::ToolTipBase, kNightButton},
      {R::ToolTipText, kNightText},
      {R::Highlight, kNightHighlight},
      {R::HighlightedText, kNightHighlightedText},
      {R::Link, QColor(214, 150, 90)},
      {R::LinkVisited, QColor(180, 120, 80)},
      // The frame shades of buttons and group boxes.
      {R::Light, QColor(84, 70, 58)},
      {R::Midlight, QColor(66, 55, 46)},
      {R::Mid, QColor(40, 33, 28)},
      {R::Dark, QColor(16, 13, 11)},
      {R::Shadow, QColor(8, 6, 5)},
  };
  QPalette palette;
  for (const auto& [role, colour] : roles) palette.setColor(QPalette::All, role, colour);
  for (R role : {R::WindowText, R::Text, R::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, kNightDimText);
  }
  return palette;
}

Colour NightColour(Colour colour) {
  // The colours the screens paint, each with its own night variant.
  struct Pair {
    Colour day;
    Colour night;
  };
  static constexpr Pair kPairs[] = {
      {{255, 255, 255}, {22, 18, 15}},  // backgrounds: the base of the night palette
      {{0, 0, 0}, {204, 168, 124}},     // text, axes and frames: the night text
      {{255, 0, 0}, {200, 84, 52}},     // the graph's line: a dim brick red
      {{200, 200, 200}, {66, 55, 46}},  // the plot area and the calendar's empty days
      {{0, 255, 0}, {120, 150, 60}},    // the calendar's days with entries: a muted olive
      {{0, 0, 255}, {214, 138, 48}},    // today: amber instead of blue
  };
  for (const Pair& pair : kPairs) {
    if (pair.day == colour) return pair.night;
  }
  // Any other colour: light becomes dark and dark light, as the pairs above do, with the blue
  // kept below the red.
  const int lightness = (colour.red * 3 + colour.green * 6 + colour.blue) / 10;
  const int inverted = 230 - lightness * 200 / 255;
  const auto channel = [](int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  };
  return Colour{channel(inverted), channel(inverted * 82 / 100), channel(inverted * 60 / 100)};
}

void ApplyNightColours(bool night) {
  if (night == nightOn) return;
  nightOn = night;
  if (night) {
    dayPalette = QApplication::palette();
    QApplication::setPalette(NightPalette());
  } else if (dayPalette) {
    QApplication::setPalette(*dayPalette);
    dayPalette.reset();
  }
}

bool NightColoursOn() { return nightOn; }

}  // namespace tovikka
