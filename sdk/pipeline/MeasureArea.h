// The rectangle of a one-shot measurement in the frame's own geometry, and the statistics trailer.
#pragma once

#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pel {

struct MeasureArea {
    int32_t width, height, left, top, right, bottom;
    int64_t area() const { return int64_t{right - left} * (bottom - top); }
};

// A measurement rectangle read while no parameter change rewrites it.
template <typename S> PlRect RectOf(const PL<S>* pl, PlRect PL<S>::*rect)
{
    std::shared_lock<std::shared_mutex> lock(*pl->tableMutex);
    return pl->*rect;
}

// rect (raw-frame pixels) moved into the frame's region and cut to the frame; false (with the
// trace under name) when it does not lie in the region, or nothing of it is left.
inline bool AreaOf(const char* name, const PlRect& rect, int32_t rawWidth, int32_t rawHeight,
                   const PlRect* roi, MeasureArea* out)
{
    PlRect r = rect;
    int32_t w = rawWidth, h = rawHeight;
    if (roi != nullptr) {
        if (r.left < roi->left || r.right > roi->right || r.top < roi->top ||
            r.bottom > roi->bottom) {
            if (TraceOn()) {
                LogPrintf("%s: bad rc, ae = [%d, %d, %d, %d], roi = [%d, %d, %d, %d]", name, r.left,
                          r.top, r.right, r.bottom, roi->left, roi->top, roi->right, roi->bottom);
            }
            return false;
        }
        r = PlRect{r.left - roi->left, r.top - roi->top, r.right - roi->left, r.bottom - roi->top};
        w = roi->right - roi->left;
        h = roi->bottom - roi->top;
    }
    *out = MeasureArea{
        w, h, std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
    return out->right > out->left && out->bottom > out->top;
}

// Each value divided by the bin factor and made even, as the binned frame's geometry is.
inline void BinArea(MeasureArea* a, uint8_t bin)
{
    if (bin <= 1) {
        return;
    }
    for (int32_t* v : {&a->width, &a->height, &a->left, &a->top, &a->right, &a->bottom}) {
        *v /= bin;
        *v -= *v & 1;
    }
}

// Word k of the camera's statistics trailer (nine little-endian signed 64-bit sums).
inline int64_t TrailerWord(const uint8_t* trailer, int word)
{
    int64_t v;
    std::memcpy(&v, trailer + 8 * word, sizeof v);
    return v;
}

// Colour index (0 red, 1 green, 2 blue) of a Bayer site, from the output byte index that the
// channel map gives for the pattern and the site's parities.
template <typename S> int SiteColour(const PL<S>* pl, uint8_t pattern, int32_t x, int32_t y)
{
    const uint8_t idx = pl->channelMap[(pattern & 3) * 4 + 2 * (x & 1) + (y & 1)];
    if (idx == 1) {
        return 1;
    }
    return idx == (pl->colorBgr ? 2 : 0) ? 0 : 2;
}

// The Bayer pattern at the origin of a frame that shows roi of the sensor (or all of it).
template <typename S> uint8_t FramePattern(const PL<S>* pl, const PlRect* roi)
{
    return roi != nullptr ? BayerPatternAt(pl->bayerPattern, roi->left, roi->top)
                          : pl->bayerPattern;
}

} // namespace pel
