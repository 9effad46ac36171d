// Conversions between PackedDib blocks and the OpenCV pictures the codecs read and write.
#pragma once

#include "image/PackedDib.h"

#include <opencv2/core.hpp>

// A new block from a decoded picture: 8-bit grey as an 8-bit image with the grey table,
// 8-bit colour as 24 bits, with alpha as 32 bits, 16-bit samples (grey, colour, with or
// without alpha) as 48-bit deep colour; alpha of 16-bit pictures is dropped. Null for any
// other depth or channel count, sizes a block cannot hold, or no memory.
PackedDibPtr DibFromMat(const cv::Mat& picture);

// What an encoder is given for a block (a new top-down picture, never a view of the block).
struct MatForEncoder {
    bool allow16 = false;    // the format stores 16-bit samples
    bool allowAlpha = false; // the format stores an alpha channel
    bool greyAsOne = false;  // a 24-bit picture whose pixels are all grey goes as one channel
};

// Palette images become grey (8-bit) when every used colour is a grey, else BGR; 24 bits BGR
// (one channel when the target takes grey pictures so and every pixel is grey);
// 32 bits BGRA when the format takes alpha and some fourth byte is non-zero, else BGR; deep
// colour 16-bit samples widened from the image's real depth (grey images one channel) when
// the format takes them, else 8 bits by real depth. An empty picture on failure.
cv::Mat MatFromDib(const PackedDib* dib, const MatForEncoder& target);

// Decodes an encoded image straight into a new block: the codec writes the rows into the
// block's pixel area and they are then put in bottom-up order in place, so the pixels are
// never copied. Pictures without a block layout of their own (16-bit grey, 16-bit with
// alpha, pictures turned by their EXIF orientation) are copied by DibFromMat. Null when the
// bytes do not decode or memory runs out; decoded tells which of the two.
PackedDibPtr DecodeToDib(const uint8_t* bytes, size_t size, bool* decoded);
