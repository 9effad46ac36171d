// A fast road for the common deep TIFF: 16-bit grey or RGB samples in strips, read by libtiff
// straight into a new block's rows, bottom-up, so the picture is never held twice.
#pragma once

#include "image/PackedDib.h"

#include <string>

enum class TiffDeepRead {
    Read,       // the block holds the picture
    NotHandled, // another layout (or not a TIFF): read the file the general way
    Damaged,    // the header promises more than the file can hold, or the strips do not decode
    NoMemory,   // no block for a picture the file can hold
};

// On Read, out holds a 48-bit block (grey samples repeated in blue, green and red).
TiffDeepRead ReadDeepTiff(const std::string& file, PackedDibPtr& out);
