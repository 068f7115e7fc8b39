// Night colours for a dark room: a dark palette with dim, warm text for every window, and the
// night variant of each colour that the graph and the calendar paint. No colour is pure white,
// blue stays low, and text keeps a contrast of at least 4.5:1 against its background.
#pragma once

#include <QPalette>

#include "platform/geometry.h"

namespace tovikka {

QPalette NightPalette();

// The night variant of a painted colour. The drawing code keeps its own colours; the paint
// surface maps each one through this while night colours are on.
Colour NightColour(Colour colour);

// Switches the application's palette and the paint surfaces between day and night. The day
// palette is the one the application had before night colours were first turned on.
void ApplyNightColours(bool night);
bool NightColoursOn();

}  // namespace tovikka
