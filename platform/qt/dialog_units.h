// Dialog units to pixels. A template gives every size in dialog units of its font: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth
// of its character height. The font decides how large a dialog comes out, so a template keeps its
// proportions whatever font the desktop has.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/dialog_template.h"

namespace tovikka {

// The base units of a font, in pixels.
struct BaseUnits {
  int x = 0;  // average character width
  int y = 0;  // character height
};

// The font a template asks for. "System" is the desktop's default font at the template's point
// size (8 for the main form and the large windows); any other name is that family at that size,
// with the desktop's nearest match when the family is not installed ("Verdana" 22 for the
// three small dialogs). The point size is kept as written: the rectangles grow with the font, so
// every text fits the control the layout gives it, and the 59 x 61-unit dialogs come out about
// as wide as the main window, as they fill the device's screen, with large, easily read text.
QFont TemplateFont(const DialogTemplate& dialogTemplate);

// The average width is taken over the 52 Latin letters and rounded the way the device rounds it:
// (width / 26 + 1) / 2.
BaseUnits BaseUnitsOf(const QFont& font);

// value * numerator / denominator, rounded half away from zero, in 64 bits.
int MulDivRound(int value, int numerator, int denominator);

// Position and size are converted separately, as the device converts them.
QRect ControlRect(const ControlTemplate& control, BaseUnits units);
QSize ClientSize(const DialogTemplate& dialogTemplate, BaseUnits units);

}  // namespace tovikka
