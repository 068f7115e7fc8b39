/*
 * Turns a template's dialog units into pixels: the template's font is chosen first, then measured
 * into base units, and positions and sizes are scaled by those units. A window and its controls
 * need the same base units, or they no longer fit together.
 */
#include "platform/qt/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <cstdint>

namespace tovikka {

QFont TemplateFont(const DialogTemplate& dialogTemplate) {
  QFont font = QApplication::font();
  if (!dialogTemplate.fontName.empty() && dialogTemplate.fontName != "System") {
    font = QFont(QString::fromStdString(dialogTemplate.fontName));
  }
  // A size of zero or less keeps the size the font already has.
  if (dialogTemplate.fontSize > 0) font.setPointSize(dialogTemplate.fontSize);
  return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Both divisions truncate: a width of 390 gives 15, then (15 + 1) / 2 = 8.
  return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

int MulDivRound(int value, int numerator, int denominator) {
  if (denominator == 0) return 0;
  std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  std::int64_t divisor = denominator;
  if (divisor < 0) {
    divisor = -divisor;
    product = -product;
  }
  const std::int64_t half = divisor / 2;
  // Half is added to the magnitude and the sign put back: 5 * 6 / 4 gives (30 + 2) / 4 = 8, and -5
  // gives -8.
  const std::int64_t quotient =
      product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
  return static_cast<int>(quotient);
}

QRect ControlRect(const ControlTemplate& control, BaseUnits units) {
  return QRect(MulDivRound(control.x, units.x, 4), MulDivRound(control.y, units.y, 8),
               MulDivRound(control.width, units.x, 4), MulDivRound(control.height, units.y, 8));
}

QSize ClientSize(const DialogTemplate& dialogTemplate, BaseUnits units) {
  return QSize(MulDivRound(dialogTemplate.width, units.x, 4),
               MulDivRound(dialogTemplate.height, units.y, 8));
}

}  // namespace tovikka
