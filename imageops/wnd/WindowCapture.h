// A window's client area as it is shown on the screen, as a new image.
#pragma once

#include "image/PackedDib.h"

class QWidget;

// The widget's area in screen coordinates, grabbed from the screen (what is really shown there,
// windows above it included). Where the session does not let programs read the screen (Wayland),
// the widget's own drawing of its area (RenderWindowToDib). Null for a null, hidden or minimised
// widget or an empty area.
PackedDibPtr CaptureWindowToDib(const QWidget* window);

// The widget's area as the widget draws it, whatever lies above it on the screen. Null for a
// null, hidden or minimised widget or an empty area.
PackedDibPtr RenderWindowToDib(const QWidget* window);
