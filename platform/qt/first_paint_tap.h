// A scripted tap for checking a whole program from outside, as the start-up benchmarks use the
// first-paint exit: with TOVIKKA_TAP_AFTER_FIRST_PAINT set to a control id, the window program
// clicks that button of its form once the main window has been painted, lets the tap sound load,
// and ends. Tests run an installed program this way and look at its files and its output.
#pragma once

#include "platform/qt/qt_platform.h"

namespace tovikka {

inline constexpr const char* kTapAfterFirstPaintVariable = "TOVIKKA_TAP_AFTER_FIRST_PAINT";

// Arms the tap when the variable holds a positive control id; does nothing otherwise.
void TapAfterFirstPaintIfAsked(QtPlatform& platform);

}  // namespace tovikka
