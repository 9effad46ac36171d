// Colour stage: hue/saturation matrix with the colour-correction matrix, grey output, tone.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

struct HsbValues {
    int32_t hue;
    int32_t saturation;
    int32_t brightness;
};
static_assert(sizeof(HsbValues) == 12);

// Stores hue, saturation and brightness (clamped) and rebuilds what depends on them; false
// only for a null pipeline.
template <typename Sample> bool PL_SetHSB(PL<Sample>* pl, const HsbValues* values);
// Rebuilds hsbMatrix, combinedMatrix and matrixTables; reports to a camera with hasIsp.
template <typename Sample> void PL_BuildHsbMatrix(PL<Sample>* pl);

// The colour stage on rows of pixels in place, B, G, R order when bgr else R, G, B.
template <typename Sample>
void PL_ApplyColor(const PL<Sample>* pl, bool bgr, int32_t width, int32_t rows, Sample* firstRow);

// The kernels, exposed for the frame processors' special cases and for tests.
template <typename Sample>
void ApplyMatrix(const PL<Sample>* pl, bool bgr, bool withTone, int32_t width, int32_t rows,
                 Sample* firstRow);
template <typename Sample>
void ApplyIspTone(const PL<Sample>* pl, bool bgr, int32_t width, int32_t rows, Sample* firstRow);
template <typename Sample>
void ApplyMonochrome(const PL<Sample>* pl, bool bgr, int32_t width, int32_t rows, Sample* firstRow);

} // namespace pel
