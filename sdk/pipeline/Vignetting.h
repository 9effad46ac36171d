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

// Corrects rows of width pixels in place; map points at the entry of the first row. gainCount
// bounds the table (a distance past it takes the last gain). One-sample pixels get the green
// formula applied to a grey pixel.
template <typename Sample>
void PL_ApplyVignet(const PL<Sample>* pl, bool bgr, Sample* pixels, int32_t width, int32_t height,
                    const int32_t* map, const double* gain, std::size_t gainCount);

} // namespace pel
