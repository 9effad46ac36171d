// A window's client area as it is shown on the screen, as a new image.
#pragma once

#include "image/PackedDib.h"

class QWidget;

// The widget's area in screen coordinates, grabbed from the screen (what is really shown there,
// windows above it included). Null for a null, hidden or minimised widget, an empty area, or a
// session that does not let programs read the screen.
PackedDibPtr CaptureWindowToDib(const QWidget* window);
