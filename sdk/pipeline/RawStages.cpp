// Per-pixel stages on raw Bayer mosaics and on monochrome frames.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/RawStages.h"

#include <algorithm>

namespace pel {
namespace {

// Visits every site of one channel class: rows and columns from the site parity, step 2.
template <typename S, typename Op>
void ForEachSite(uint8_t pattern, int32_t width, int32_t height, S* raw, Op op)
{
    // The loops below compare against unsigned casts of the dimensions, so a negative one must be
    // stopped here or it would become a huge bound.
    if (raw == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // Splitting the frame into the four parity classes of the 2x2 Bayer cell lets the channel be
    // looked up four times per frame instead of once per pixel. The classes do not overlap, so op
    // changes each sample exactly once, in place.
    for (uint32_t r = 0; r < 2; ++r) {
        for (uint32_t c = 0; c < 2; ++c) {
            // The column parity goes first, then the row parity; swapping them would exchange the
            // two mixed-parity sites.
            const int ch = BayerChannelAt(pattern, c, r);
            // Odd sizes need no special case: at height 5, r = 0 visits rows 0, 2 and 4 and r = 1
            // visits rows 1 and 3. At height 1 the r = 1 pass does nothing.
            for (uint32_t y = r; y < static_cast<uint32_t>(height); y += 2) {
                // Raw rows are packed with no padding, unlike the output rows further down, so the
                // row pitch is the width itself.
                S* row = raw + static_cast<std::size_t>(y) * width;
                for (uint32_t x = c; x < static_cast<uint32_t>(width); x += 2) {
                    row[x] = op(ch, row[x]);
                }
            }
        }
    }
}

template <typename S, typename L>
void SubtractBlackT(uint8_t pattern, const L level[3], int32_t width, int32_t height, S* raw)
{
    ForEachSite(pattern, width, height, raw, [level](int ch, S v) -> S {
        // The comparison makes the subtraction stop at zero: with level 16, a sample of 20 becomes
        // 4 and a sample of 10 becomes 0. A plain byte subtraction would wrap 10 to 250.
        return v > level[ch] ? static_cast<S>(v - level[ch]) : S(0);
    });
}

template <typename S>
void WhiteBalanceT(uint8_t pattern, const S* r, const S* g, const S* b, int32_t width,
                   int32_t height, S* raw)
{
    // The order fixes the meaning of the channel index: 0 picks the red table, 1 green and 2 blue.
    const S* luts[3] = {r, g, b};
    // Samples index the tables without a range check, so each table must cover the largest value
    // present in raw. Capturing luts by reference is enough because ForEachSite finishes before
    // this function returns.
    ForEachSite(pattern, width, height, raw, [&luts](int ch, S v) -> S { return luts[ch][v]; });
}

} // namespace

void SubtractBlackLevelBayer(uint8_t pattern, const uint8_t level[3], int32_t width, int32_t height,
                             uint8_t* raw)
{
    SubtractBlackT(pattern, level, width, height, raw);
}
void SubtractBlackLevelBayer(uint8_t pattern, const uint16_t level[3], int32_t width,
                             int32_t height, uint16_t* raw)
{
    SubtractBlackT(pattern, level, width, height, raw);
}

void ApplyWhiteBalanceLutBayer(uint8_t pattern, const uint8_t* lutRed, const uint8_t* lutGreen,
                               const uint8_t* lutBlue, int32_t width, int32_t height, uint8_t* raw)
{
    WhiteBalanceT(pattern, lutRed, lutGreen, lutBlue, width, height, raw);
}
void ApplyWhiteBalanceLutBayer(uint8_t pattern, const uint16_t* lutRed, const uint16_t* lutGreen,
                               const uint16_t* lutBlue, int32_t width, int32_t height,
                               uint16_t* raw)
{
    WhiteBalanceT(pattern, lutRed, lutGreen, lutBlue, width, height, raw);
}

template <typename Sample>
void PL_ExpandMonoFrame(const PL<Sample>* pl, int32_t width, int32_t height, const Sample* raw,
                        Sample* out)
{
    // An installed callback replaces the whole expansion, row order included. It is tested before
    // the argument checks, so it receives the pointers and dimensions unchecked.
    if (pl->demosaicCallback != nullptr) {
        pl->demosaicCallback(0x59595959u /* "YYYY" */, width, height, raw, out, pl->bitDepth,
                             pl->demosaicContext);
        return;
    }
    if (raw == nullptr || out == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const uint32_t n = pl->bytesPerPixel;
    // StrideBytes counts bytes while d advances in samples, hence the division. Despite its name,
    // bytesPerPixel serves here as samples per pixel for both sample types.
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    for (int32_t i = 0; i < height; ++i) {
        const Sample* s = raw + static_cast<std::size_t>(i) * width;
        // Without upsideDown the rows are reversed: at height 4, raw row 0 lands in output row 3.
        // With it set, the input order is kept.
        Sample* d = out + (pl->upsideDown ? i : height - 1 - i) * stride;
        if (n == 1) {
            std::copy(s, s + width, d);
        } else if (n == 4) {
            for (int32_t x = 0; x < width; ++x) {
                d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = s[x];
                d[4 * x + 3] = 0;
            }
        } else {
            // Every n other than 1 and 4 comes here and is written with a step of 3, so the stride
            // computed from n fits this loop only when n is 3.
            for (int32_t x = 0; x < width; ++x) {
                d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
            }
        }
    }
}
// The template body is visible only in this source file, so other files can link just the
// instantiations listed here; a further sample type needs its own line.
template void PL_ExpandMonoFrame(const PL<uint8_t>*, int32_t, int32_t, const uint8_t*, uint8_t*);
template void PL_ExpandMonoFrame(const PL<uint16_t>*, int32_t, int32_t, const uint16_t*, uint16_t*);

template <typename Sample>
void ApplyGrayToneLut(const Sample* lut, int32_t width, int32_t height, Sample* image,
                      uint8_t bytesPerPixel)
{
    // The lookup runs in place, so calling this twice applies the curve twice.
    if (lut == nullptr || image == nullptr || width <= 0 || height <= 0 || bytesPerPixel == 0) {
        return;
    }
    const uint32_t n = bytesPerPixel;
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    for (int32_t y = 0; y < height; ++y) {
        Sample* row = image + y * stride;
        if (n == 1) {
            for (int32_t x = 0; x < width; ++x) {
                row[x] = lut[row[x]];
            }
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            Sample* p = row + x * n;
            // Only the first sample is looked up, which relies on the pixel already being gray. It
            // is read before the loop because the first write replaces p[0].
            const Sample g = lut[p[0]];
            // The bound of 3 leaves a fourth sample unchanged, and the test against n keeps a
            // two-sample pixel from spilling into its neighbour.
            for (uint32_t k = 0; k < 3 && k < n; ++k) {
                p[k] = g;
            }
        }
    }
}
template void ApplyGrayToneLut(const uint8_t*, int32_t, int32_t, uint8_t*, uint8_t);
template void ApplyGrayToneLut(const uint16_t*, int32_t, int32_t, uint16_t*, uint8_t);

} // namespace pel
