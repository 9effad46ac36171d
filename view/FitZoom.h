// The zoom ratio at which a new image fits the MDI client area.
#pragma once

#include <cstdint>

struct ZoomRatio {
    int32_t numerator = 1;
    int32_t denominator = 1;
    bool operator==(const ZoomRatio&) const = default;
    double value() const { return double(numerator) / double(denominator); }
};

// The largest ratio of a fixed list at which size s fits room r.
ZoomRatio FitRatio(int64_t s, int64_t r, bool allowSmallRatios);

struct FitArea {
    int32_t clientWidth = 0; // the MDI client's window size; 0 when there is none
    int32_t clientHeight = 0;
    int32_t maxWidth = 0; // size of a maximised window, used when the client is empty
    int32_t maxHeight = 0;
    int32_t margin = 28; // DPI-scaled 28
    int32_t captionHeight = 0;
};

ZoomRatio ComputeFitZoom(const FitArea& area, int32_t imageWidth, int32_t imageHeight,
                         bool allowSmallRatios);
