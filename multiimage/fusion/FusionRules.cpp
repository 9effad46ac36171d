// The rules of the multi-image settings and source choice.
#include "multiimage/fusion/FusionRules.h"

#include "image/PackedDib.h"

#include <algorithm>

// Holds the arithmetic and selection rules behind the multi-image settings as functions that
// depend on their arguments alone and share no state. One group forces stored or entered values
// into range and converts the angle slider to tenths of a degree and back. Another builds, limits
// and orders the stitch options for the worker. The rest look at bit counts, pixel scales and
// sizes of open images and answer with list indices or a common value, leaving the caller's lists
// unchanged.
int ClampEdfMethod(int method)
{
    return std::clamp(method, 0, 2);
}

int ClampPyramidValue(int value)
{
    return std::clamp(value, 10, 240);
}

std::array<int, 3> PyramidDefaults(int method)
{
    if (method == 0)
        return {107, 125, 93};
    return {110, 150, 90};
}

namespace {

int ClampLowHigh(int value, int low, int high)
{
    // With a low end of 1, as in the calls here, 0 goes to 1 and 7 in a 1..5 range goes to 5. With
    // a higher low end, a positive value below it would jump to the upper end.
    if (value >= low && value <= high)
        return value;
    return value <= 0 ? low : high;
}

} // namespace

void ClampStackValues(EdfParams& params)
{
    params.value[EdfDepthmap] = ClampLowHigh(params.value[EdfDepthmap], 1, 5);
    params.value[EdfIslands] = ClampLowHigh(params.value[EdfIslands], 1, 9);
    // The two ranges do not overlap, so Lowpass stays at least 200 per mille below Highpass. The
    // sixth value, the maximum angle, is not touched here.
    params.value[EdfLowpass] = std::clamp(params.value[EdfLowpass], 100, 400);
    params.value[EdfHighpass] = std::clamp(params.value[EdfHighpass], 600, 900);
    params.value[EdfContrast] = ClampLowHigh(params.value[EdfContrast], 1, 9);
}

int MaxAngleFromSlider(int position)
{
    if (position < 1 || position > 201)
        return 10;
    // The slider has two linear parts: positions 1..101 cover 1..10 tenths in fine steps, and
    // 102..201 cover 10..100. Position 101 gives (909 + 91) / 100 = 10, 151 gives (1359 - 809) /
    // 10 = 55, and 201 gives 100.
    const int tenths = position > 101 ? (9 * position - 809) / 10 : (9 * position + 91) / 100;
    return tenths >= 1 && tenths <= 100 ? tenths : 10;
}

int SliderFromMaxAngle(int tenths)
{
    // The same two parts solved for the position: 55 tenths give 450 / 9 + 101 = 151, and 10 give
    // 909 / 9 = 101. The input is not limited here, so it must already lie in 1..100 to yield a
    // position on the slider.
    if (tenths > 10)
        return (10 * tenths - 100) / 9 + 101;
    return (100 * tenths - 91) / 9;
}

StitchOptions DefaultStitchOptions(int32_t mode)
{
    StitchOptions options;
    options.mode = mode;
    options.matchConf = mode == 1 ? 30 : 65;
    return options;
}

StitchOptions ClampStitchOptions(StitchOptions o)
{
    // The options arrive by value, so the caller's set stays as it was; mode passes through
    // unlimited.
    o.direction = std::clamp(o.direction, 0, 2);
    o.wrapType = std::clamp(o.wrapType, 0, 6);
    o.seamFinder = std::clamp(o.seamFinder, 0, 3);
    o.exposure = std::clamp(o.exposure, 0, 2);
    o.bundleAdjust = std::clamp(o.bundleAdjust, 0, 1);
    o.matchConf = std::clamp(o.matchConf, 1, 100);
    o.confThresh = std::clamp(o.confThresh, 1, 100);
    o.matchStrength = std::clamp(o.matchStrength, 0, 100);
    o.blendStrength = std::clamp(o.blendStrength, 0, 100);
    return o;
}

std::array<int32_t, 10> StitchOptionWords(const StitchOptions& o)
{
    // RunStitchJob reads its settings by position, for instance projection at 5 and seam finder at
    // 7, so this order must change together with those indices.
    return {o.direction, o.matchConf, o.confThresh, o.matchStrength, o.blendStrength,
            o.wrapType,  o.mode,      o.seamFinder, o.exposure,      o.bundleAdjust};
}

std::vector<int> EdfSourceIndices(const std::vector<int>& bitCounts)
{
    std::vector<int> chosen;
    for (size_t i = 0; i < bitCounts.size(); ++i)
        if (bitCounts[i] == 24)
            chosen.push_back(int(i));
    return chosen;
}

std::vector<int> StitchSourceIndices(const std::vector<int>& bitCounts)
{
    std::vector<int> chosen;
    int fixed = 0;
    for (size_t i = 0; i < bitCounts.size(); ++i) {
        const int bits = bitCounts[i];
        // Skipping views without an image matters because fixed is also 0 until a bit count is
        // chosen, and a 0 would otherwise match it. Counts {0, 1, 24, 8, 24} fix 24 and give
        // indices {2, 4}.
        if (bits <= 0)
            continue;
        if (fixed == 0 && (bits == 8 || bits == 24 || IsDeepColorBitCount(bits)))
            fixed = bits;
        if (bits == fixed)
            chosen.push_back(int(i));
    }
    return chosen;
}

std::vector<int> MosaicSourceIndices(const std::vector<int>& bitCounts)
{
    std::vector<int> chosen;
    for (size_t i = 0; i < bitCounts.size(); ++i)
        if (bitCounts[i] > 0 && !IsDeepColorBitCount(bitCounts[i]))
            chosen.push_back(int(i));
    return chosen;
}

double CommonPixelScale(const std::vector<double>& scales)
{
    if (scales.empty())
        return 0.0;
    for (double scale : scales)
        if (scale != scales.front())
            return 0.0;
    return scales.front();
}

PickOutcome ChoosePicks(const std::vector<PickCandidate>& chosen,
                        const std::vector<PickCandidate>& candidates, bool dedupe, bool sameSize)
{
    PickOutcome outcome;
    std::vector<PickCandidate> now = chosen;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PickCandidate& c = candidates[i];
        // Duplicates are dropped before the size test, so a repeated image never stops the adding.
        // Starting from an empty list with both options on, candidates A, A, B of equal size and
        // then a smaller C give added {0, 2} and stoppedAt 3.
        if (dedupe && std::any_of(now.begin(), now.end(),
                                  [&](const PickCandidate& p) { return p.id == c.id; }))
            continue;
        if (sameSize && !now.empty() &&
            (c.width != now.front().width || c.height != now.front().height)) {
            outcome.stoppedAt = int(i);
            break;
        }
        now.push_back(c);
        outcome.added.push_back(int(i));
    }
    return outcome;
}
