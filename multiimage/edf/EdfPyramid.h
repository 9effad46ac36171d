// Pyramid fusion (method 1) and the pyramid steps the selection and the pyramid stack share.
#pragma once

#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfPyramidKernels.h"

#include <cstdint>

// Planes of the pyramid family, by their working-plane numbers.
inline constexpr int32_t EdfPlaneBaseSum = EdfWork(524);     // + channel (0 red, 1 green, 2 blue)
inline constexpr int32_t EdfPlanePyramid = EdfWork(527);     // + channel
inline constexpr int32_t EdfPlaneBaseWeight = EdfWork(530);  // + channel; selection: index maps
inline constexpr int32_t EdfPlaneBaseEnergy = EdfWork(533);  // selection: greatest base energy
inline constexpr int32_t EdfPlaneLevelEnergy = EdfWork(536); // selection: greatest level energy
inline constexpr int32_t EdfPlaneChannel = EdfWork(540);
inline constexpr int32_t EdfPlaneChannelPyramid = EdfWork(541);
inline constexpr int32_t EdfPlaneScratch = EdfWork(543);
inline constexpr int32_t EdfPlaneGreyEnergy = EdfWork(544);
inline constexpr int32_t EdfPlaneGreyPyramid = EdfWork(545);

// Channel order of the pyramid planes: red, green, blue. Shift of each in a pixel word.
inline constexpr int EdfChannelShift[3] = {16, 8, 0};

// Zeroes the accumulators (and, for the selection, the greatest-energy planes)
// and computes the pyramid geometry. Does nothing without layers.
void EdfPreparePyramid(EdfContext& ctx, bool selection);

// Laplacian pyramid of the base plane `base`: area 0 of `pyramid` gets the
// details of levels 1 .. L and the residual at L + 1, area Z the Gaussian
// levels 1 .. L + 1 (only when keepGaussian: the fusions read the Gaussian
// levels of the last frame alone); the base becomes the base detail.
void EdfLaplacianPyramid(EdfContext& ctx, EdfLevel base, int32_t* pyramid, int32_t* scratch,
                         bool keepGaussian);
// Grey energy of frame `frame`: base in the grey-energy plane, levels 1 .. L in
// area 0 of the grey pyramid.
void EdfGreyEnergy(EdfContext& ctx, int32_t frame, int32_t* energyBase, int32_t* energyPyramid);

void EdfAccumulateFrame(EdfContext& ctx, int32_t frame);
void EdfReconstructPyramid(EdfContext& ctx, int32_t brightness, int32_t foreground,
                           int32_t background);

// Reconstruction factors. Cf shapes fine detail (levels made from k = 1, 2, 3),
// Cb (method 1) and Cs (selection) the coarse base.
int32_t EdfForegroundFactor(int32_t foreground, int32_t k);
int32_t EdfPyramidBackgroundFactor(int32_t background, int32_t k, int32_t levels);
int32_t EdfSelectionBackgroundFactor(int32_t background, int32_t k, int32_t levels);

// A channel value v of the reconstruction (times 16): v * brightness / 1600 in
// 64 bits, rounded to the nearest level, 0..255.
inline uint32_t EdfOutputChannel(int64_t v, int64_t brightness)
{
    const int64_t out = (v * brightness + 800) / 1600;
    return uint32_t(out < 0 ? 0 : out > 255 ? 255 : out);
}
