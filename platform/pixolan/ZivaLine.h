// The processing library's line into an image: the trace of a split line while the user draws
// it, before the segmentation cuts its objects along it.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// Draws one segment of a polyline, a one-pixel line from (x0, y0) to (x1, y1) (image pixels,
// rows from the top; parts outside the image are clipped), into an 8-bit grey, 24, 32-bit or
// deep-colour image. Every pixel of it becomes black where it was bright and full white where
// it was dark, so the trace shows on any background. The first point is left as it is: it ends
// the previous segment, and turning it twice would undo it. 0 on success.
int ziva_line(PackedDib* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
