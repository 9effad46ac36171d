// Vignetting correction: distance map, radial gain table and the per-pixel luma scaling.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// n = (int)(half-diagonal + 0.5). Corner pixels of even-sized frames can lie at distance n,
// so a gain table holds n + 1 entries.
int32_t VignetRadius(int32_t width, int32_t height);
std::size_t VignetGainCount(int32_t width, int32_t height);

// Fills map (width x height entries) and gain (VignetGainCount entries) from vignetAmount and
// vignetMidPoint.
template <typename Sample>
void PL_BuildVignetTable(const PL<Sample>* pl, int32_t width, int32_t height, int32_t* map,
                         double* gain);

// Builds the cached map and gain table for rawWidth x rawHeight, sizing them first.
template <typename Sample> void PL_RebuildVignetCache(PL<Sample>* pl);

// The binding's vignetting setter: amount (clamped to -100..100) and midpoint (0..0.25) are
// stored; switching on rebuilds the map and table in place of the previous ones, switching off
// only clears the flag. A running frame sees the old or the new correction, never a mix.
template <typename Sample>
void PL_SetVignetting(PL<Sample>* pl, bool enable, double amount, double midPoint);

// Corrects rows of width pixels in place; map points at the entry of the first row. gainCount
// bounds the table (a distance past it takes the last gain). One-sample pixels get the green
// formula applied to a grey pixel.
template <typename Sample>
void PL_ApplyVignet(const PL<Sample>* pl, bool bgr, Sample* pixels, int32_t width, int32_t height,
                    const int32_t* map, const double* gain, std::size_t gainCount);

} // namespace pel
