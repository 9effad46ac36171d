// Padded sizes, border, plane size, band count and pyramid levels of the EDF pyramid family.
#include "multiimage/edf/EdfGeometry.h"

#include <algorithm>

namespace {

bool FftFriendlyOddPart(int64_t n)
{
    while (n % 2 == 0)
        n /= 2;
    switch (n) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 15:
    case 21:
    case 25:
    case 27:
        return true;
    default:
        return false;
    }
}

} // namespace

int32_t EdfPaddedSize(int32_t size)
{
    // Searched upwards without a fixed end: above about 16,000 pixels the
    // qualifying sizes lie more than 2,000 apart, and a size that is not a
    // multiple of 4 with small factors would break the halving pyramids and
    // the FFT planes. A power of two always qualifies, so the loop ends.
    for (int64_t n = int64_t(std::max(size, 0)) + 4;; ++n) {
        if (n % 4 == 0 && FftFriendlyOddPart(n))
            return int32_t(n);
    }
}

int32_t EdfBorder(int32_t width, int32_t height, int32_t paddedWidth, int32_t paddedHeight)
{
    return std::min((paddedHeight - height) / 2, (paddedWidth - width) / 2);
}

int64_t EdfPlaneBytes(int32_t paddedWidth, int32_t paddedHeight)
{
    return (int64_t(paddedWidth) + 16) * (int64_t(paddedHeight) + 16) * 4;
}

int EdfBandThreadCount(int64_t frames, int32_t width, int32_t height, int32_t paddedWidth,
                       int32_t paddedHeight, int processors)
{
    if (frames < 4 || width < 128 || height < 128 || processors < 2)
        return 0;
    const int64_t quotient = frames * paddedWidth * paddedHeight / 4194304;
    if (quotient < 2)
        return 0;
    int64_t n = std::min<int64_t>({processors, 4, quotient});
    if (n % 2 != 0)
        --n;
    return n < 2 ? 0 : int(n);
}

EdfPyramidGeometry EdfMakePyramidGeometry(int32_t paddedWidth, int32_t paddedHeight)
{
    EdfPyramidGeometry g;
    g.width[0] = paddedWidth + 4;
    g.height[0] = paddedHeight + 4;
    g.width[1] = paddedWidth / 2 + 4;
    g.height[1] = paddedHeight / 2 + 4;
    int k = 1;
    auto next = [](int32_t size) {
        const int32_t n = (size - 4) / 2 + 4;
        return n % 2 != 0 ? n + 1 : n;
    };
    while (k < EdfMaxPyramidLevels && !(g.width[k] == 6 && g.height[k] == 6)) {
        g.width[k + 1] = next(g.width[k]);
        g.height[k + 1] = next(g.height[k]);
        ++k;
    }
    g.levelCount = k;
    g.width[k + 1] = g.width[k];
    g.height[k + 1] = g.height[k];
    int64_t offset = 0;
    for (int level = 1; level <= k + 1; ++level) {
        g.offset[level] = int32_t(offset);
        offset += int64_t(g.width[level]) * g.height[level];
    }
    g.areaSize = offset;
    return g;
}
