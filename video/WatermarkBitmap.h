// The watermark bitmap handed to the capture library: a BMP file read and checked, a 24-bit
// picture turned into a 32-bit one whose alpha follows the transparency.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

enum class WatermarkError {
    None,
    Unreadable,  // too short, no "BM", reserved words set, wrong header, sizes beyond the file
    NotTrueColor // neither 24 nor 32 bits a pixel
};

struct WatermarkBitmap {
    WatermarkError error = WatermarkError::None;
    // A 40-byte header (32 bits a pixel, image size 0) and bottom-up rows of 4 bytes a pixel;
    // empty on error.
    std::vector<uint8_t> block;
};

// transparency 0 keys out the colour of the top-left pixel; 1..99 sets every pixel's alpha to
// 255 - floor(255 t / 100) and premultiplies the colours. 32-bit files keep their own alpha.
WatermarkBitmap PrepareWatermark(const QByteArray& file, int32_t transparency);
