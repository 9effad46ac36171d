// One frame binned in place by the camera's binning byte.
#include "sdk/pipeline/BinFrame.h"

#include "sdk/pipeline/Binning.h"

#include <cstddef>

namespace pel {
namespace {

// The plain sum of each 2 x 2 group (same-colour sites two apart on a mosaic), kept in the
// sample width without clamping.
template <typename S> void WrappedSum2(S* p, uint32_t w, uint32_t h, bool bayer)
{
    const uint32_t ow = BinnedSize(w, 2), oh = BinnedSize(h, 2);
    for (uint32_t y = 0; y < oh; ++y) {
        // On a mosaic, output rows 0, 1, 2, 3 start at source rows 0, 1, 4, 5, and each adds the
        // row two below: y = 3 gives 4 + 1 = 5, summed with row 7.
        const uint32_t by = bayer ? (y >> 1) * 4 + (y & 1) : 2 * y;
        const uint32_t dy = bayer ? 2 : 1;
        for (uint32_t x = 0; x < ow; ++x) {
            const uint32_t bx = bayer ? (x >> 1) * 4 + (x & 1) : 2 * x;
            const uint32_t dx = bayer ? 2 : 1;
            // All four samples are read before the store, and no output lands on a source of a
            // later one, so the pass can run in place.
            const uint32_t s = p[size_t{by} * w + bx] + p[size_t{by} * w + bx + dx] +
                               p[size_t{by + dy} * w + bx] + p[size_t{by + dy} * w + bx + dx];
            // The cast drops the high bits: four 8-bit samples of 100 make 400, stored as 144.
            p[size_t{y} * ow + x] = static_cast<S>(s);
        }
    }
}

} // namespace

void BinFrame(uint8_t* data, uint32_t width, uint32_t height, uint32_t factor, uint8_t mode,
              uint32_t bitDepth, bool bayer)
{
    // Any mode other than 0x40 and 0x80 falls back to the saturated sum.
    const uint8_t kernelMode = mode == 0x40   ? WrappedSum
                               : mode == 0x80 ? Average
                                              : SaturatedSum;
    if (bitDepth > 8) {
        auto* p = reinterpret_cast<uint16_t*>(data);
        // Taken before the lookup, whose wrapped table holds null at factor 2.
        if (factor == 2 && mode == 0x40) {
            WrappedSum2(p, width, height, bayer);
            return;
        }
        // The depth sets the saturation limit: 12 bits clamp at 65535 >> 4 = 4095.
        if (auto k = SelectBinKernel16(factor, kernelMode))
            k(p, width, height, static_cast<uint8_t>(bitDepth), bayer);
        return;
    }
    if (factor == 2 && mode == 0x40) {
        WrappedSum2(data, width, height, bayer);
        return;
    }
    if (auto k = SelectBinKernel8(factor, kernelMode))
        k(data, width, height, static_cast<uint8_t>(bitDepth), bayer);
}

} // namespace pel
