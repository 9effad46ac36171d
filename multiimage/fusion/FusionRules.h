// The rules of the multi-image settings: EDF method, pyramid, stack and alignment values, the
// stitch options, and which open images take part in a combination.
#pragma once

#include "multiimage/edf/EdfTypes.h"

#include <array>
#include <cstdint>
#include <vector>

// Fusion method of the settings and the live window: below 0 is 0, above 2 is 2.
int ClampEdfMethod(int method);
// A pyramid value (detail, total and background brightness): 10..240.
int ClampPyramidValue(int value);
// The Defaults button of the pyramid page: 107/125/93 for method 0, 110/150/90 otherwise.
std::array<int, 3> PyramidDefaults(int method);
// The five pyramid-stack values in EdfParams[0..4]: a value out of its range goes to the
// lower end when it is at or below 0, else to the upper end (Lowpass and Highpass to the
// nearer end).
void ClampStackValues(EdfParams& params);
// Maximum rotation in tenths of a degree from the angle slider's position (1..201); any other
// position, or a result outside 1..100, gives 10.
int MaxAngleFromSlider(int position);
// The slider position that shows a stored maximum rotation (tenths of a degree).
int SliderFromMaxAngle(int tenths);

// The ten stitch options as the sheet keeps them.
struct StitchOptions {
    int32_t direction = 0;      // 0..2
    int32_t wrapType = 1;       // 0..6
    int32_t seamFinder = 2;     // 0..3
    int32_t exposure = 2;       // 0..2
    int32_t bundleAdjust = 0;   // 0..1
    int32_t matchConf = 65;     // 1..100
    int32_t confThresh = 100;   // 1..100
    int32_t matchStrength = 25; // 0..100
    int32_t blendStrength = 5;  // 0..100
    int32_t mode = 0;           // not stored; 1 lowers the match confidence default
};
// The defaults for a mode (match confidence 30 in mode 1, else 65).
StitchOptions DefaultStitchOptions(int32_t mode);
// Every value into its range; confidences at or below 0 become 1.
StitchOptions ClampStitchOptions(StitchOptions options);
// The order in which the options leave the sheet: direction, match confidence, panorama
// confidence, match strength, blend strength, projection, mode, seam finder, exposure
// compensation, bundle adjustment.
std::array<int32_t, 10> StitchOptionWords(const StitchOptions& options);

// Which of the open images take part (their bit counts in list order, 0 for a view without
// an image), as indices.
std::vector<int> EdfSourceIndices(const std::vector<int>& bitCounts);
// Stitch and HDR: the first image of 8, 24 or deep-colour bits fixes the bit count; later
// images take part only with the same one.
std::vector<int> StitchSourceIndices(const std::vector<int>& bitCounts);
// Mosaic: every image that is not deep colour.
std::vector<int> MosaicSourceIndices(const std::vector<int>& bitCounts);
// The pixel scale shared by all the sources, 0 when any two differ or there are none.
double CommonPixelScale(const std::vector<double>& scales);

// One image offered to a selection list: its identity and size.
struct PickCandidate {
    const void* id = nullptr;
    int width = 0;
    int height = 0;
};
struct PickOutcome {
    std::vector<int> added; // indices into the candidates, in order
    int stoppedAt = -1;     // candidate whose size differs from the first chosen, or -1
};
// Which of the candidates join the chosen list. dedupe: an image already chosen (or added
// before in this call) is skipped. sameSize: the first chosen image fixes the size, and adding
// stops at the first candidate of another size (the ones before it stay added).
PickOutcome ChoosePicks(const std::vector<PickCandidate>& chosen,
                        const std::vector<PickCandidate>& candidates, bool dedupe, bool sameSize);
