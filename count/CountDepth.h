// Channel depth of an image for counting and the records built from a category for the
// segmentation: the render parameters, the request, colour-cube samples and threshold levels.
#pragma once

#include "count/CountRecords.h"

#include <QRectF>

#include <cstdint>

// Bits per channel: 10, 12, 14, 16 for bit counts 30, 36, 42, 48, else 8.
int CountChannelDepth(int bitCount);
// 2^depth - 1.
int32_t CountChannelMax(int bitCount);
// 10 x 2^(depth - 8).
int32_t CountDefaultTolerance(int bitCount);
// 2^(depth - 8): the factor 8-bit colours are scaled by.
int32_t GetChannelScale(int bitCount);
// Decimal digits of the channel maximum (3 for 255, 5 for 65535).
int CountLevelDigits(int bitCount);

// Render parameters of a category: colour components scaled, filter bounds in order, a filter
// that is off open from 0 to the largest float.
SegmParams BuildSegmParams(uint32_t color, const CountOptions& options, int32_t scale);
// The request of a category; its samples stay the caller's.
SegmRequest BuildSegmRequest(const CountAutoParam& param);

// A colour-cube box around a reading (red, green, blue) widened by the tolerances and clipped
// to 0 .. maximum.
ColorCubeSample MakeColorCubeSample(const int32_t reading[3], const int32_t tolerance[3],
                                    int32_t maximum, bool exclude);

// Histogram levels of the three graph channels (0 blue or hue, 1 green or saturation, 2 red or
// value) as the library's range (channel 2 into rmin/rmax, 0 into bmin/bmax), each pair in
// order.
ColorRange RangeFromLevels(const uint16_t low[3], const uint16_t high[3]);
// Typed level v for channel c: clamped to 0 .. maximum; a low above the high (or a high below
// the low) swaps the pair. True when a level changed.
bool ApplyLevelEdit(uint16_t low[3], uint16_t high[3], int c, bool isLow, int64_t v,
                    int32_t maximum);

// Default count options and object colour of a new category (from section "CountOption").
struct CountNewClassDefaults {
    uint32_t objectColor = 255;
    CountOptions options;
};
CountNewClassDefaults ReadCountNewClassDefaults();

// The counting region for the library from the view's selection (image pixels, rows from the
// top) on an image of height rows: corners rounded half up, then rows flipped to the stored
// order. All zero for the whole image. missing is set when the selection is empty.
struct CountRoiCorners {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool missing = false;
};
CountRoiCorners ComputeCountRoi(bool enabled, bool hasSelection, const QRectF& selection,
                                int32_t width, int32_t height);
