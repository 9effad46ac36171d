// Rendering of a dropped vector picture into a new 24-bit PackedDib.
#pragma once

#include "image/PackedDib.h"

class QPicture;

// Mapping modes of a vector picture's extent.
constexpr int32_t MM_TEXT = 1;
constexpr int32_t MM_HIMETRIC = 3;
constexpr int32_t MM_ISOTROPIC = 7;
constexpr int32_t MM_ANISOTROPIC = 8;

// A vector picture with its intended extent: in 0.01 mm for MM_ISOTROPIC and
// MM_ANISOTROPIC, in pixels for every other mode. Drop handlers record
// SVG or other vector data into the QPicture.
struct MetafilePicture {
    int32_t mm;
    int32_t xExt;
    int32_t yExt;
    const QPicture* picture;
};

// Plays the picture into a new zero-filled (black) 24-bit image. Size: for
// the isotropic modes trunc(ext x 0.01 / 25.4 x dpi + 0.5) per axis, the
// picture's bounding rectangle scaled onto it; otherwise ext pixels with the
// picture drawn 1:1 from its origin. Null for a null picture, a zero extent,
// a size that comes out zero or negative, or no memory.
PackedDibPtr RenderMetafileToDib(const MetafilePicture* picture, int dpiX, int dpiY);

// The pixel size of one axis of an isotropic extent given in 0.01 mm.
int32_t HimetricToPixels(int32_t ext, int dpi);
