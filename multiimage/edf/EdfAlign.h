// Frame alignment of the pyramid family: brightness evening, shift/scale and rotation search,
// warps.
#pragma once

#include "multiimage/edf/EdfContext.h"

#include <cstdint>

// Pairwise result of frame b against frame b - 1.
struct EdfPairShift {
    int32_t dx = 0;
    int32_t dy = 0;
    float scale = 1.0f;
    double angle = 0.0; // radians, rotation level only
};

// The cost a shift or scale outside the search limits gets.
inline constexpr int64_t EdfCostOutside = int64_t(1) << 60;

// Evens out the brightness of the frames against the last one, then brings
// every frame onto the last frame's geometry: level 1 shift and scale, level 2
// and up also rotation up to maxAngle tenths of a degree. Stops at the first
// check that finds the run flag cleared (the frames are left partly aligned).
void EdfAlignFrames(EdfContext& ctx, int32_t level, int32_t maxAngle);
void EdfNormaliseBrightness(EdfContext& ctx);

// Sampled sum of squared colour differences of plane p, shifted by (dx, dy)
// and scaled by s, laid over plane q; both n x m pixel words.
int64_t EdfShiftScaleCost(EdfContext& ctx, const uint32_t* p, const uint32_t* q, int32_t n,
                          int32_t m, int32_t dx, int32_t dy, float s);
// The same inside a centred disc, at full size.
int64_t EdfDiscCost(EdfContext& ctx, const uint32_t* p, const uint32_t* q, int32_t n, int32_t m,
                    int32_t dx, int32_t dy, float s);

// Bilinear shift-and-scale warp of frame `frame` (its image area), then its border mirrored.
void EdfWarpShiftScale(EdfContext& ctx, int32_t frame, double dx, double dy, double s);
// Bilinear rotation warp of the whole plane of frame `frame`.
void EdfWarpRotation(EdfContext& ctx, int32_t frame, double dx, double dy, double s, double angle);
// Nearest-neighbour rotation of a W' x H' plane by `angle` radians into target.
void EdfRotateNearest(EdfContext& ctx, const uint32_t* source, uint32_t* target, double angle);
