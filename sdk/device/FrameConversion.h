// FrameConversion: YUV 4:2:2 to 24-bit colour, ROI cut-out in place and Bayer row correction of raw
// frames.
#pragma once

#include <cstdint>

namespace pelmora {

// BT.601 lookup tables, 256 entries each, single-precision products truncated toward zero.
struct YuvTables {
    int32_t y[256];   // (v - 16) x 1.164
    int32_t kr[256];  // (v - 128) x 1.596
    int32_t kgb[256]; // (v - 128) x 0.391
    int32_t kgr[256]; // (v - 128) x 0.813
    int32_t kb[256];  // (v - 128) x 2.018
};
const YuvTables& GetYuvTables();

// Groups of four bytes give two pixels each; (width x height) / 2 groups.
// Byte 0 of a pixel takes the Kr chroma, byte 2 the Kb chroma.
void ConvertYuv422ToRgb24(const uint8_t* in, uint8_t* out, int width, int height);
void ConvertYuv422ToRgb24Alt(const uint8_t* in, uint8_t* out, int width, int height);

// Moves the (x0, y0, width, height) cut-out of a fullWidth x fullHeight frame
// to the start of the buffer, then the trailer behind the full frame to just
// behind the cut-out. Overlap-safe.
void CopyImageRows(uint8_t* buffer, int fullWidth, int fullHeight, int width, int height, int x0,
                   int y0, uint8_t bytesPerPixel, uint32_t trailerBytes);

// Row correction of sensors that need it; frames of at least 3 columns and 4 rows.
void CorrectBayerRows8(const uint8_t* in, uint8_t* out, int width, int height);
// The same on 12-bit samples.
void CorrectBayerRows16(const uint16_t* in, uint16_t* out, int width, int height);

} // namespace pelmora
