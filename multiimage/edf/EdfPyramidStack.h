// Pyramid stack (method 3): depth map from the selection maps, cleaned, filled, filtered, composed.
#pragma once

#include "multiimage/edf/EdfContext.h"

#include <cstdint>

struct EdfStackParams {
    int32_t depthmap = 3;
    int32_t islands = 5;
    int32_t lowpass = 250;  // per mille
    int32_t highpass = 750; // per mille
    int32_t contrast = 5;
};

void EdfFinishPyramidStack(EdfContext& ctx, const EdfStackParams& params);

// Steps, in order. The last two work on the result plane in place.
void EdfDepthFromSelection(EdfContext& ctx, int32_t depthmap);
void EdfRemoveIslands(EdfContext& ctx, int32_t islands);
void EdfFillDepth(EdfContext& ctx);
void EdfLowpassDepth(EdfContext& ctx, int32_t lowpass);
void EdfComposeByDepth(EdfContext& ctx);
void EdfHighBoostResult(EdfContext& ctx, int32_t highpass);
void EdfStretchContrast(EdfContext& ctx, int32_t contrast);

// The contrast stretch of a histogram of channel bytes: every v becomes
// clamp(trunc((v - offset) * factor), 0, 255).
struct EdfStretch {
    double offset = 0;
    double factor = 1;
};
EdfStretch EdfContrastStretch(const int64_t (&histogram)[256], int64_t pixels, int32_t contrast);
inline uint8_t EdfApplyStretch(const EdfStretch& s, int32_t v)
{
    const double out = (v - s.offset) * s.factor;
    return uint8_t(out <= 0 ? 0 : out >= 255 ? 255 : int32_t(out));
}

// One composed channel between frames f and f + 1 at fraction t of 256.
inline int32_t EdfBlendChannel(int32_t cf, int32_t cnext, int32_t t)
{
    return (cf * (255 - t) + cnext * t) / 255;
}

// Spectral filters of the pyramid stack over the W' x (H'/2 + 1) half spectrum.
float EdfLowpassValue(float r, float width);
float EdfHighBoostValue(float r, float start);
