// Screen pixels as images: a rectangle of the screen and the conversion of a grabbed picture
// into a PackedDib.
#pragma once

#include "image/PackedDib.h"

#include <QImage>
#include <QRect>

// The rectangle in screen coordinates (the whole desktop), cut to the desktop: a new 24-bit
// image of what is shown there on a true-colour display. Null for an empty rectangle, one
// wholly off the desktop, or when the screen cannot be read (a Wayland session does not let
// programs read the screen).
PackedDibPtr CaptureScreenRectToDib(const QRect& rect);

// A new image of a grabbed picture: 1-bit for a one-bit picture, 8-bit with its colour table
// for an indexed one (up to 256 entries), 24-bit for anything deeper. The resolution fields
// are 0. Null for a null picture or when memory runs out.
PackedDibPtr BitmapToDib(const QImage& bitmap);
