// Decoding a JPEG through libjpeg: whole, or at a reduced scale for a preview with the
// decoder's own DCT scaling. Scan data that ends early or does not decode fails the decoding:
// a damaged file is never shown with a made-up grey rest.
#pragma once

#include "image/PackedDib.h"

#include <cstddef>
#include <cstdint>

enum class JpegReducedRead {
    Decoded,    // image holds the reduced picture
    Failed,     // the entropy-coded data does not decode
    NoMemory,   // it decoded, but no block could be had for the picture
    NotHandled, // no reduced road for these bytes (header unreadable, CMYK, not 8-bit): open
                // them in full
};

struct JpegReduced {
    JpegReducedRead read = JpegReducedRead::NotHandled;
    PackedDibPtr image;         // upright (EXIF orientation applied), 8-bit grey or 24-bit
    uint32_t fullWidth = 0;     // the upright picture's size at full scale
    uint32_t fullHeight = 0;
    int scaleDenominator = 1;   // 1, 2, 4 or 8
};

// Decodes at the smallest scale (1/8, 1/4, 1/2, 1) whose upright picture is at least
// min(fullWidth, boxWidth) wide and min(fullHeight, boxHeight) high, so a preview fitted into
// the box never needs more pixels than it has. The bytes must be a whole JPEG.
JpegReduced DecodeJpegReduced(const uint8_t* bytes, size_t size, int32_t boxWidth,
                              int32_t boxHeight);

// Decodes at full scale, upright; a picture that needs no turning goes straight into its
// block, so its pixels are never copied. NotHandled as above; Failed also when the header
// does not read.
JpegReduced DecodeJpegWhole(const uint8_t* bytes, size_t size);
