// Unsharp-mask sharpening: separable Gaussian blur and the thresholded combine.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/UnsharpMask.h"

#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/UnsharpCombineSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace pel {

// Sharpens an image by blurring it with a separable Gaussian and adding back a scaled part of the
// difference between each sample and its blurred value. PL_UnsharpMask takes strength, radius and
// threshold from the PL and runs SharpenRows, which works in place with a small ring of rows. The
// other public functions do the same work in separate steps over whole frames: a blur through
// BlurPasses, then UsmCombine or UsmCombineSimd. Both routes build weights with GaussianKernel and
// must add taps in the same order, because their results are meant to agree to the bit.
void GaussianKernel(double* weights, int32_t n)
{
    // These weights are exact binary fractions, such as 7/64 = 0.109375, and IsBinomial compares
    // them for exact equality with the integer tables in BinomialTaps. Changing one side alone
    // sends that tap count down the slower double path.
    static constexpr double k3[3] = {0.25, 0.5, 0.25};
    static constexpr double k5[5] = {0.0625, 0.25, 0.375, 0.25, 0.0625};
    static constexpr double k7[7] = {0.03125, 0.109375, 0.21875, 0.28125,
                                     0.21875, 0.109375, 0.03125};
    // With no taps the weights array is left untouched.
    if (n <= 0) {
        return;
    }
    if (n == 1) {
        weights[0] = 1;
    } else if (n == 3) {
        std::copy(k3, k3 + 3, weights);
    } else if (n == 5) {
        std::copy(k5, k5 + 5, weights);
    } else if (n == 7) {
        std::copy(k7, k7 + 7, weights);
    } else {
        // Sigma grows with the tap count: n = 9 gives (4 - 1) * 0.3 + 0.8 = 1.7, and n = 21 gives
        // 3.5.
        const double sigma = ((n - 1) * 0.5 - 1) * 0.3 + 0.8;
        for (int32_t i = 0; i < n; ++i) {
            const double d = i - (n - 1) / 2.0;
            weights[i] = std::exp(-(d * d) / (2 * sigma * sigma));
        }
    }
    // Only the exponential weights really need this normalising. The fixed kernels already sum to
    // exactly 1, so the division returns them bit for bit, which the exact test in IsBinomial
    // relies on.
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += weights[i];
    }
    for (int32_t i = 0; i < n; ++i) {
        weights[i] /= sum;
    }
}

namespace {

// Matches the largest radius PL_UnsharpMask allows, 2 * 10 + 1 = 21. It sizes the weight and row
// arrays on the stack and is the default case of both dispatch switches, so all of these must
// change together.
constexpr int32_t kMaxTaps = 21;

// Interior run of one pass: out[j] = sum_k w[k] src[j + (k - r) step] / wsum + 0.5, in tap
// order, for j in [begin, end). The tap count is fixed per instance so the tap loop unrolls
// and the loop over j vectorises; the per-sample sum order is unchanged.
template <int Taps, typename S>
PEL_VECTOR_CLONES void PassInteriorT(const S* __restrict src, S* __restrict out, std::size_t begin,
                                     std::size_t end, std::ptrdiff_t step, const double* w,
                                     double wsum)
{
    constexpr int32_t r = Taps / 2;
    double wk[Taps];
    const S* tap[Taps];
    // One pointer per tap lets the inner loop index every tap with the same j. With 3 taps, step 3
    // and begin 3, the pointers start at src + 0, src + 3 and src + 6. The caller must pick begin
    // and end so that all of these reads stay inside the data.
    for (int k = 0; k < Taps; ++k) {
        wk[k] = w[k];
        tap[k] = src + (k - r) * step + static_cast<std::ptrdiff_t>(begin);
    }
    S* __restrict dst = out + begin;
    const std::size_t count = end - begin;
    for (std::size_t j = 0; j < count; ++j) {
        double acc = 0;
#pragma GCC unroll 32
        for (int32_t k = 0; k < Taps; ++k) {
            acc += wk[k] * tap[k][j];
        }
        // Samples are unsigned, so adding 0.5 and truncating rounds to nearest. No clamp is needed
        // because a weighted mean cannot exceed its largest input.
        dst[j] = static_cast<S>(acc / wsum + 0.5);
    }
}

// The binomial kernels of 3, 5 and 7 taps have weights of a few binary digits that sum to
// exactly 1, so the double sum above is an exact multiple of 2^-shift and its rounding is
// (integer sum + half) >> shift: the same samples from integer lanes, 16 bits wide for
// 8-bit samples.
template <int Taps> struct BinomialTaps;
// Numerators over 2^shift of the k3 table: 1/4, 2/4, 1/4.
template <> struct BinomialTaps<3> {
    static constexpr int32_t w[3] = {1, 2, 1};
    static constexpr int shift = 2;
};
template <> struct BinomialTaps<5> {
    static constexpr int32_t w[5] = {1, 4, 6, 4, 1};
    static constexpr int shift = 4;
};
// Over 64 this gives 2/64 = 0.03125 up to 18/64 = 0.28125, the k7 weights.
template <> struct BinomialTaps<7> {
    static constexpr int32_t w[7] = {2, 7, 14, 18, 14, 7, 2};
    static constexpr int shift = 6;
};

// Integer counterpart of PassInteriorT, valid only for the kernels in BinomialTaps. The
// accumulator cannot overflow: with 7 taps, 8-bit samples reach at most 255 * 64 + 32 = 16352 in
// 16 bits, and 16-bit samples 65535 * 64 + 32 in 32 bits.
template <int Taps, typename S>
PEL_VECTOR_CLONES_WIDE void PassInteriorFixed(const S* __restrict src, S* __restrict out,
                                              std::size_t begin, std::size_t end,
                                              std::ptrdiff_t step)
{
    using K = BinomialTaps<Taps>;
    using Acc = std::conditional_t<sizeof(S) == 1, uint16_t, uint32_t>;
    constexpr int32_t r = Taps / 2;
    const S* tap[Taps];
    for (int k = 0; k < Taps; ++k) {
        tap[k] = src + (k - r) * step + static_cast<std::ptrdiff_t>(begin);
    }
    S* __restrict dst = out + begin;
    const std::size_t count = end - begin;
    for (std::size_t j = 0; j < count; ++j) {
        // Starting from half the divisor makes the final shift round to nearest. Samples 10, 11,
        // 11 with 3 taps give 2 + 10 + 22 + 11 = 45, and 45 >> 2 = 11, the same as 10.75 + 0.5
        // truncated.
        Acc acc = Acc(1) << (K::shift - 1);
#pragma GCC unroll 8
        for (int32_t k = 0; k < Taps; ++k) {
            // The product is promoted to int for 8-bit samples, so the sum is cast back to keep
            // the lanes 16 bits wide.
            acc = static_cast<Acc>(acc + static_cast<Acc>(K::w[k]) * tap[k][j]);
        }
        dst[j] = static_cast<S>(acc >> K::shift);
    }
}

// True when w holds the binomial kernel of its tap count, as GaussianKernel gives it.
bool IsBinomial(const double* w, int32_t taps)
{
    // ldexp only changes the exponent, so wi / 2^shift is exact and comparing doubles with != is
    // meaningful here.
    auto same = [&](const int32_t* wi, int shift) {
        for (int32_t k = 0; k < taps; ++k) {
            if (w[k] != std::ldexp(static_cast<double>(wi[k]), -shift)) {
                return false;
            }
        }
        return true;
    };
    switch (taps) {
    case 3:
        return same(BinomialTaps<3>::w, BinomialTaps<3>::shift);
    case 5:
        return same(BinomialTaps<5>::w, BinomialTaps<5>::shift);
    case 7:
        return same(BinomialTaps<7>::w, BinomialTaps<7>::shift);
    default:
        return false;
    }
}

// binomial: wsum == 1 and IsBinomial(w, taps), settled once per frame by the caller.
template <typename S>
void PassInterior(const S* src, S* out, std::size_t begin, std::size_t end, std::ptrdiff_t step,
                  const double* w, int32_t taps, double wsum, bool binomial)
{
    // Turns the run-time tap count into a template instance. A true binomial flag implies 3, 5 or
    // 7 taps, so the default case there stands for 7.
    if (binomial) {
        switch (taps) {
        case 3:
            return PassInteriorFixed<3>(src, out, begin, end, step);
        case 5:
            return PassInteriorFixed<5>(src, out, begin, end, step);
        default:
            return PassInteriorFixed<7>(src, out, begin, end, step);
        }
    }
    switch (taps) {
    case 1:
        return PassInteriorT<1>(src, out, begin, end, step, w, wsum);
    case 3:
        return PassInteriorT<3>(src, out, begin, end, step, w, wsum);
    case 5:
        return PassInteriorT<5>(src, out, begin, end, step, w, wsum);
    case 7:
        return PassInteriorT<7>(src, out, begin, end, step, w, wsum);
    case 9:
        return PassInteriorT<9>(src, out, begin, end, step, w, wsum);
    case 11:
        return PassInteriorT<11>(src, out, begin, end, step, w, wsum);
    case 13:
        return PassInteriorT<13>(src, out, begin, end, step, w, wsum);
    case 15:
        return PassInteriorT<15>(src, out, begin, end, step, w, wsum);
    case 17:
        return PassInteriorT<17>(src, out, begin, end, step, w, wsum);
    case 19:
        return PassInteriorT<19>(src, out, begin, end, step, w, wsum);
    // Stands for 21 taps. An even or larger count would also land here and read the wrong number
    // of weights, so callers must pass an odd count from 1 to 21.
    default:
        return PassInteriorT<21>(src, out, begin, end, step, w, wsum);
    }
}

// The vertical pass over rows given by pointer (a ring of horizontal results): the same sums as
// PassInteriorT / PassInteriorFixed, tap k from rows[k].
template <int Taps, typename S>
PEL_VECTOR_CLONES void RowsInteriorT(const S* const* rows, S* __restrict out, std::size_t count,
                                     const double* w, double wsum)
{
    double wk[Taps];
    const S* tap[Taps];
    // The rows come in tap order, top to bottom, and need not be adjacent in memory, which is what
    // lets a wrapped ring serve as the source.
    for (int k = 0; k < Taps; ++k) {
        wk[k] = w[k];
        tap[k] = rows[k];
    }
    for (std::size_t j = 0; j < count; ++j) {
        double acc = 0;
#pragma GCC unroll 32
        for (int32_t k = 0; k < Taps; ++k) {
            acc += wk[k] * tap[k][j];
        }
        out[j] = static_cast<S>(acc / wsum + 0.5);
    }
}

// Needs the same kernels and has the same accumulator bounds as PassInteriorFixed. Only the origin
// of the tap pointers differs.
template <int Taps, typename S>
PEL_VECTOR_CLONES_WIDE void RowsInteriorFixed(const S* const* rows, S* __restrict out,
                                              std::size_t count)
{
    using K = BinomialTaps<Taps>;
    using Acc = std::conditional_t<sizeof(S) == 1, uint16_t, uint32_t>;
    const S* tap[Taps];
    for (int k = 0; k < Taps; ++k) {
        tap[k] = rows[k];
    }
    for (std::size_t j = 0; j < count; ++j) {
        Acc acc = Acc(1) << (K::shift - 1);
#pragma GCC unroll 8
        for (int32_t k = 0; k < Taps; ++k) {
            acc = static_cast<Acc>(acc + static_cast<Acc>(K::w[k]) * tap[k][j]);
        }
        out[j] = static_cast<S>(acc >> K::shift);
    }
}

// Mirrors the dispatch in PassInterior. A tap count added to one switch has to be added to the
// other, or the two blur routes stop agreeing.
template <typename S>
void RowsInterior(const S* const* rows, S* out, std::size_t count, const double* w, int32_t taps,
                  double wsum, bool binomial)
{
    if (binomial) {
        switch (taps) {
        case 3:
            return RowsInteriorFixed<3>(rows, out, count);
        case 5:
            return RowsInteriorFixed<5>(rows, out, count);
        default:
            return RowsInteriorFixed<7>(rows, out, count);
        }
    }
    switch (taps) {
    case 1:
        return RowsInteriorT<1>(rows, out, count, w, wsum);
    case 3:
        return RowsInteriorT<3>(rows, out, count, w, wsum);
    case 5:
        return RowsInteriorT<5>(rows, out, count, w, wsum);
    case 7:
        return RowsInteriorT<7>(rows, out, count, w, wsum);
    case 9:
        return RowsInteriorT<9>(rows, out, count, w, wsum);
    case 11:
        return RowsInteriorT<11>(rows, out, count, w, wsum);
    case 13:
        return RowsInteriorT<13>(rows, out, count, w, wsum);
    case 15:
        return RowsInteriorT<15>(rows, out, count, w, wsum);
    case 17:
        return RowsInteriorT<17>(rows, out, count, w, wsum);
    case 19:
        return RowsInteriorT<19>(rows, out, count, w, wsum);
    default:
        return RowsInteriorT<21>(rows, out, count, w, wsum);
    }
}

// One sample near an edge: only taps inside [0, count) along the pass, renormalised.
template <typename S>
inline S EdgeSample(const S* src, int32_t pos, int32_t count, std::ptrdiff_t step, const double* w,
                    int32_t taps)
{
    const int32_t r = taps / 2;
    double acc = 0;
    double wsum = 0;
    for (int32_t k = 0; k < taps; ++k) {
        // src points at the sample itself, so a tap is reached by its offset q - pos, while q is
        // tested against the range first. At pos 0 with 3 taps the left 0.25 is dropped; samples
        // 100 and 40 give (50 + 10) / 0.75 = 80.
        const int32_t q = pos + k - r;
        if (q < 0 || q >= count) {
            continue;
        }
        acc += w[k] * src[(q - pos) * step];
        wsum += w[k];
    }
    // The centre tap is in range for any valid pos, so wsum is above zero.
    return static_cast<S>(acc / wsum + 0.5);
}

// One row of the horizontal pass: pixels r .. w-1-r have every tap inside the row.
template <typename S>
void HorizontalRow(const S* s, S* t, uint32_t n, int32_t w, const double* weights, int32_t taps,
                   double wsum, bool binomial)
{
    const int32_t r = taps / 2;
    // Bounds of the interior in pixels. For w = 10 and 5 taps they are 2 and 8. For w = 3 both
    // become 2, so the interior is empty and every pixel goes through EdgeSample.
    const int32_t lo = std::min(r, w);
    const int32_t hi = std::max(lo, w - r);
    for (int32_t x = 0; x < w; ++x) {
        if (x >= lo && x < hi) {
            // Jumps over the interior; the loop increment then lands on hi, the first pixel of the
            // right edge.
            x = hi - 1;
            continue;
        }
        for (uint32_t c = 0; c < n; ++c) {
            const std::size_t j = static_cast<std::size_t>(x) * n + c;
            t[j] = EdgeSample(s + j, x, w, n, weights, taps);
        }
    }
    // Pixel bounds become sample bounds, and a step of n keeps each tap on the same channel of a
    // neighbouring pixel.
    if (hi > lo) {
        PassInterior(s, t, static_cast<std::size_t>(lo) * n, static_cast<std::size_t>(hi) * n, n,
                     weights, taps, wsum, binomial);
    }
}

// Horizontal pass from source to temp, then vertical pass from temp to blur, each over the whole
// frame. temp must hold a full frame at the image stride and must not overlap source or blur.
template <typename S>
void BlurPasses(const S* source, S* blur, S* temp, uint32_t n, int32_t w, int32_t h, int32_t taps)
{
    // Invalid sizes or an even tap count return silently, with blur and temp unwritten.
    if (taps < 1 || taps > kMaxTaps || (taps % 2) == 0 || w <= 0 || h <= 0) {
        return;
    }
    double weights[kMaxTaps];
    GaussianKernel(weights, taps);
    double wsum = 0;
    for (int32_t k = 0; k < taps; ++k) {
        wsum += weights[k];
    }
    // The integer path leaves out the division by wsum, so it is taken only when that sum is
    // exactly 1.
    const bool binomial = wsum == 1.0 && IsBinomial(weights, taps);
    const int32_t r = taps / 2;
    // StrideBytes counts bytes while the pointers step in samples. Only the first count samples of
    // a row are processed; stride padding is not written.
    const std::size_t stride = StrideBytes<S>(w, n) / sizeof(S);
    const std::size_t count = static_cast<std::size_t>(w) * n;
    for (int32_t y = 0; y < h; ++y) {
        HorizontalRow(source + y * stride, temp + y * stride, n, w, weights, taps, wsum, binomial);
    }
    // Vertical: rows r .. h-1-r have every tap inside the image.
    const std::ptrdiff_t vstep = static_cast<std::ptrdiff_t>(stride);
    for (int32_t y = 0; y < h; ++y) {
        const S* t = temp + y * stride;
        S* b = blur + y * stride;
        if (y >= r && y < h - r) {
            PassInterior(t, b, 0, count, vstep, weights, taps, wsum, binomial);
            continue;
        }
        // Rows within r of the top or bottom are handled sample by sample. When h is below the tap
        // count, this is every row.
        for (std::size_t j = 0; j < count; ++j) {
            b[j] = EdgeSample(t + j, y, h, vstep, weights, taps);
        }
    }
}

// amount is in units of 1/128. With o = 120, b = 100 and amount = 64, d is 20 and the step is 1280
// >> 7 = 10, giving 130. The shift rounds towards minus infinity, so d = -1 gives a step of -1
// where d = 1 gives 0; a division would change results.
template <typename S>
inline S CombineOne(S o, S b, int32_t amount, int32_t threshold, int32_t maxValue)
{
    const int32_t d = static_cast<int32_t>(o) - static_cast<int32_t>(b);
    int32_t v;
    // A difference equal to the threshold still counts as flat and is not sharpened. A threshold
    // of 0 or less turns the test off.
    if (threshold > 0 && (d < 0 ? -d : d) <= threshold) {
        v = o;
    } else {
        v = o + ((amount * d) >> 7);
    }
    // Clamping happens before the narrowing cast, as a step can go below 0 or past maxValue and
    // would otherwise wrap.
    return static_cast<S>(std::min(std::max(v, 0), maxValue));
}

// Combines one row from src into a separate out. The restrict qualifiers require that out overlaps
// neither src nor blur.
template <typename S>
PEL_VECTOR_CLONES void CombineRun(const S* __restrict src, const S* __restrict blur,
                                  S* __restrict out, std::size_t count, uint32_t n, int32_t amount,
                                  int32_t threshold, int32_t maxValue)
{
    if (n == 4) {
        for (std::size_t j = 0; j < count; ++j) {
            const S v = CombineOne(src[j], blur[j], amount, threshold, maxValue);
            // The fourth sample is written back with out's own old value, not src's. Storing on
            // every iteration keeps the loop free of a conditional write. The j & 3 test requires
            // the run to start on a pixel boundary.
            out[j] = (j & 3) == 3 ? out[j] : v;
        }
        return;
    }
    for (std::size_t j = 0; j < count; ++j) {
        out[j] = CombineOne(src[j], blur[j], amount, threshold, maxValue);
    }
}

// In place: row holds the original samples and receives the result.
template <typename S>
PEL_VECTOR_CLONES void CombineRowInPlace(S* __restrict row, const S* __restrict blur,
                                         std::size_t count, uint32_t n, int32_t amount,
                                         int32_t threshold, int32_t maxValue)
{
    if (n == 4) {
        for (std::size_t j = 0; j < count; ++j) {
            const S v = CombineOne(row[j], blur[j], amount, threshold, maxValue);
            row[j] = (j & 3) == 3 ? row[j] : v;
        }
        return;
    }
    for (std::size_t j = 0; j < count; ++j) {
        row[j] = CombineOne(row[j], blur[j], amount, threshold, maxValue);
    }
}

// Lets the AVX2 routine do the leading whole vectors and finishes the rest in scalar code. For
// count = 100 it can do 96 samples and leave 4; if it declines and returns 0, the scalar loop does
// the whole row.
template <typename S>
void CombineRow(S* row, const S* blur, std::size_t count, uint32_t n, int32_t amount,
                int32_t threshold, int32_t maxValue, bool simd)
{
    std::size_t done = 0;
    if constexpr (sizeof(S) == 1) {
        // The processor test has to come before the call, since the callee is built with AVX2
        // instructions.
        if (simd && GetCpuFeatures().avx2) {
            done = UsmCombineRow8Avx2(row, blur, count, n, amount, threshold, maxValue);
        }
    }
    // done is a multiple of 32 and so of 4, which keeps the fourth-sample test in
    // CombineRowInPlace in step with the pixels.
    CombineRowInPlace(row + done, blur + done, count - done, n, amount, threshold, maxValue);
}

// Samples between ring rows: whole cache lines, so that no two rows share one.
template <typename S> std::size_t RingStride(std::size_t count)
{
    // For 100 samples of 8 bits a line holds 64 and the stride becomes 128; for 16-bit samples a
    // line holds 32 and the result is again 128.
    const std::size_t line = 64 / sizeof(S);
    return (count + line - 1) / line * line;
}

// The extra row beyond taps holds the finished blur of the current row. SharpenRows places it at
// index taps, so the two must agree on this layout.
template <typename S> std::size_t RingBytes(int32_t w, uint32_t n, int32_t taps)
{
    return static_cast<std::size_t>(taps + 1) * RingStride<S>(static_cast<std::size_t>(w) * n) *
           sizeof(S);
}

// Blur and combine row by row, the image serving as its own source: the horizontal results
// are kept in a ring of `taps` rows, and row y is combined as soon as rows up to y + r have
// passed; rows below y are no longer read by then. The sums are those of BlurPasses and the
// combine that of UsmCombine, so the result is the same to the bit.
template <typename S>
void SharpenRows(S* image, S* ring, uint32_t n, int32_t w, int32_t h, int32_t taps, int32_t amount,
                 int32_t threshold, int32_t maxValue, bool simd)
{
    double weights[kMaxTaps];
    GaussianKernel(weights, taps);
    double wsum = 0;
    for (int32_t k = 0; k < taps; ++k) {
        wsum += weights[k];
    }
    const bool binomial = wsum == 1.0 && IsBinomial(weights, taps);
    const int32_t r = taps / 2;
    const std::size_t stride = StrideBytes<S>(w, n) / sizeof(S);
    const std::size_t count = static_cast<std::size_t>(w) * n;
    const std::size_t ringStride = RingStride<S>(count);
    S* blurRow = ring + static_cast<std::size_t>(taps) * ringStride;
    // Any taps consecutive rows fall into different slots. With 3 taps, row 3 reuses the slot of
    // row 0, which is last needed for y = 1.
    auto ringRow = [&](int32_t q) {
        return ring + static_cast<std::size_t>(q % taps) * ringStride;
    };
    const S* rows[kMaxTaps];
    double edgeWeights[kMaxTaps];
    // Index of the next image row to blur horizontally. It carries over between values of y, so
    // each row passes once, before the combine overwrites it.
    int32_t next = 0;
    for (int32_t y = 0; y < h; ++y) {
        // The first y loads rows 0 to r, later ones add one row each, and near the bottom the
        // limit h - 1 stops further loading.
        for (const int32_t last = std::min(h - 1, y + r); next <= last; ++next) {
            HorizontalRow(image + next * stride, ringRow(next), n, w, weights, taps, wsum,
                          binomial);
        }
        if (y >= r && y < h - r) {
            for (int32_t k = 0; k < taps; ++k) {
                rows[k] = ringRow(y + k - r);
            }
            RowsInterior(rows, blurRow, count, weights, taps, wsum, binomial);
        } else {
            // Taps outside the image are dropped and the rest renormalised, in tap order.
            int32_t valid = 0;
            // Sum of the weights that remain. With 5 taps at y = 0 in a tall enough image, three
            // rows are left with 0.375 + 0.25 + 0.0625 = 0.6875.
            double ws = 0;
            for (int32_t k = 0; k < taps; ++k) {
                const int32_t q = y + k - r;
                if (q >= 0 && q < h) {
                    rows[valid] = ringRow(q);
                    edgeWeights[valid++] = weights[k];
                    ws += weights[k];
                }
            }
            // Same additions in the same order as EdgeSample. Reordering them could change the
            // rounding and break the match with BlurPasses.
            for (std::size_t j = 0; j < count; ++j) {
                double acc = 0;
                for (int32_t k = 0; k < valid; ++k) {
                    acc += edgeWeights[k] * rows[k][j];
                }
                blurRow[j] = static_cast<S>(acc / ws + 0.5);
            }
        }
        // Overwrites image row y. This must follow the horizontal pass of that row, whose blurred
        // form now lives in the ring for the rows below.
        CombineRow(image + y * stride, blurRow, count, n, amount, threshold, maxValue, simd);
    }
}

} // namespace

template <typename Sample>
void GaussianBlurMono(const Sample* source, Sample* blur, Sample* temp, int32_t w, int32_t h,
                      int32_t taps)
{
    BlurPasses(source, blur, temp, 1, w, h, taps);
}
template <typename Sample>
void GaussianBlurColor(const Sample* source, Sample* blur, Sample* temp, uint8_t samplesPerPixel,
                       int32_t w, int32_t h, int32_t taps)
{
    BlurPasses(source, blur, temp, samplesPerPixel, w, h, taps);
}
// The templates are defined in this source file, so other files can link only against the sample
// types instantiated here.
template void GaussianBlurMono(const uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t);
template void GaussianBlurMono(const uint16_t*, uint16_t*, uint16_t*, int32_t, int32_t, int32_t);
template void GaussianBlurColor(const uint8_t*, uint8_t*, uint8_t*, uint8_t, int32_t, int32_t,
                                int32_t);
template void GaussianBlurColor(const uint16_t*, uint16_t*, uint16_t*, uint8_t, int32_t, int32_t,
                                int32_t);

// Reads and writes the same index in each step, so image may be the source itself. Samples past
// the third of a pixel are not written, nor is stride padding.
template <typename Sample>
void UsmCombine(const Sample* source, const Sample* blur, Sample* image, int32_t w, int32_t h,
                uint8_t samplesPerPixel, int32_t amount, int32_t threshold, uint32_t maxValue)
{
    const uint32_t n = samplesPerPixel;
    const uint32_t colour = std::min<uint32_t>(n, 3);
    const std::size_t stride = StrideBytes<Sample>(w, n) / sizeof(Sample);
    for (int32_t y = 0; y < h; ++y) {
        const std::size_t base = y * stride;
        for (int32_t x = 0; x < w; ++x) {
            for (uint32_t c = 0; c < colour; ++c) {
                const std::size_t j = base + static_cast<std::size_t>(x) * n + c;
                image[j] = CombineOne(source[j], blur[j], amount, threshold,
                                      static_cast<int32_t>(maxValue));
            }
        }
    }
}
template void UsmCombine(const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t, uint8_t,
                         int32_t, int32_t, uint32_t);
template void UsmCombine(const uint16_t*, const uint16_t*, uint16_t*, int32_t, int32_t, uint8_t,
                         int32_t, int32_t, uint32_t);

template <typename Sample>
bool UsmCombineSimd(const Sample* source, const Sample* blur, Sample* image, int32_t w, int32_t h,
                    uint8_t samplesPerPixel, int32_t amount, int32_t threshold, uint32_t maxValue)
{
    // False means no sample was written, so the caller can still run UsmCombine on the same
    // buffers.
    if (!GetCpuFeatures().avx2) {
        return false;
    }
    const uint32_t n = samplesPerPixel;
    const std::size_t stride = StrideBytes<Sample>(w, n) / sizeof(Sample);
    const std::size_t count = static_cast<std::size_t>(w) * n;
    for (int32_t y = 0; y < h; ++y) {
        const std::size_t base = y * stride;
        CombineRun(source + base, blur + base, image + base, count, n, amount, threshold,
                   static_cast<int32_t>(maxValue));
    }
    return true;
}
template bool UsmCombineSimd(const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t, uint8_t,
                             int32_t, int32_t, uint32_t);
template bool UsmCombineSimd(const uint16_t*, const uint16_t*, uint16_t*, int32_t, int32_t, uint8_t,
                             int32_t, int32_t, uint32_t);

// Sharpens image in place, or leaves it unchanged when the strength is zero, the arguments are
// unusable, the frame exceeds the configured buffer size or the ring cannot be allocated. None of
// these cases is reported to the caller.
template <typename Sample> void PL_UnsharpMask(PL<Sample>* pl, Sample* image, int32_t w, int32_t h)
{
    const uint32_t strength = UsmStrength(pl->params.options);
    if (strength == 0 || image == nullptr || w <= 0 || h <= 0) {
        return;
    }
    // Converts percent to 1/128 units, rounding down: a strength of 50 becomes 64.
    const int32_t amount = static_cast<int32_t>(strength * 128 / 100);
    if (amount == 0) {
        return;
    }
    // Despite its name, the field is used as the number of samples per pixel, for 16-bit samples
    // as well.
    const uint32_t n = pl->bytesPerPixel;
    const std::size_t frameBytes = StrideBytes<Sample>(w, n) * static_cast<std::size_t>(h);
    const std::size_t bufferBytes =
        pl->bufferWidth > 0 && pl->bufferHeight > 0
            ? StrideBytes<Sample>(pl->bufferWidth, n) * static_cast<std::size_t>(pl->bufferHeight)
            : 0;
    if (frameBytes > bufferBytes) {
        return;
    }
    // usmTemp belongs to the PL and is shared between calls, so the lock is held from the size
    // check to the end of the sharpening.
    std::lock_guard<std::mutex> lock(*pl->bufferMutex);
    // The IPP filter is not available here, so the own blur always runs, streamed through a
    // ring of rows in usmTemp.
    const int32_t radius = std::clamp(pl->usmRadius, 1, 10);
    // The clamped radius gives an odd count from 3 to 21, which SharpenRows relies on because it
    // does not check it.
    const int32_t taps = 2 * radius + 1;
    const std::size_t ringBytes = RingBytes<Sample>(w, n, taps);
    // The ring is reallocated only when too small, so later frames of the same or smaller size
    // reuse it.
    if (pl->usmTemp.size() < ringBytes && !pl->usmTemp.Allocate(ringBytes)) {
        return;
    }
    const uint32_t maxValue = MaxSample<Sample>(pl->bitDepth);
    SharpenRows(image, pl->usmTemp.template as<Sample>(), n, w, h, taps, amount, pl->usmThreshold,
                static_cast<int32_t>(maxValue), pl->useSimd != 0);
}
template void PL_UnsharpMask(PL<uint8_t>*, uint8_t*, int32_t, int32_t);
template void PL_UnsharpMask(PL<uint16_t>*, uint16_t*, int32_t, int32_t);

} // namespace pel
