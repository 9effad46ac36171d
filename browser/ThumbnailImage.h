// Thumbnail images: loading a file by its kind and scaling it into the large and small boxes.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// Bottom-up 24-bit rows (blue, green, red) without a header, each row padded
// to 4 bytes with zeros; a malloc'ed block.
struct ThumbnailFree {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
using ThumbnailPixels = std::unique_ptr<uint8_t, ThumbnailFree>;

int64_t ThumbnailStride(int64_t width);

// Image flag: an 8-bit image whose colour table is the identity grey ramp.
constexpr int16_t ThumbnailFlagGrey = 2;

struct DecodedThumbnails {
    ThumbnailPixels large;
    ThumbnailPixels small;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    uint32_t imageBitCount = 0;
    int32_t largeWidth = 0, largeHeight = 0;
    int32_t smallWidth = 0, smallHeight = 0;
    int16_t imageFlags = 0;
};

// Loads the file by its kind (edition decides which kinds the program reads
// itself) and makes both thumbnails; both null when the file does not load.
// Library files open reduced to what the larger box needs (a JPEG decodes at
// 1/8, 1/4 or 1/2 of its size); the sizes and facts are the full picture's.
DecodedThumbnails DecodeImageForThumbnail(const std::u16string& path, bool astronomyEdition,
                                          int32_t largeBox, int32_t smallBox);

// The thumbnail size of an sw x sh source in a bw x bh box: never larger than
// the box or the source, aspect kept, sides at least 1.
void FitThumbnailSize(int64_t sw, int64_t sh, int64_t bw, int64_t bh, int32_t& w, int32_t& h);

// Scales the image to exactly width x height: ResampleRgb24 for a 24-bit image larger than
// that in a side, else the nearest-neighbour stretch of any depth.
ThumbnailPixels ScaleThumbnail(const PackedDib* image, int32_t width, int32_t height);

// Fits the image into the box (FitThumbnailSize) and scales it there.
ThumbnailPixels MakeThumbnail(const PackedDib* image, int32_t boxWidth, int32_t boxHeight,
                              int32_t& width, int32_t& height);

// Scales 24-bit source rows into out (dw x dh, padded rows): bilinear when a
// side does not shrink, area averaging when both do.
void ResampleRgb24(uint8_t* out, int32_t dw, int32_t dh, const uint8_t* sourceRows,
                   const BitmapInfoHeader& source);

// Case-insensitive match of the name's extension ("ser", "fits" ...).
bool HasExtension(const std::u16string& path, std::u16string_view ext);
