// Row kernels of demosaic method 1: every selection and sum branch-free so the loops vectorise.
#include "sdk/pipeline/DemosaicVngRows.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace pel {

namespace {

// Takes differences of samples, so its argument lies within 65535 of zero and negating it cannot
// overflow.
inline int32_t Abs(int32_t a)
{
    return a < 0 ? -a : a;
}
// Halves and truncates each difference on its own, before the gradient adds them up: two
// differences of 3 give 1 + 1 = 2, not 6 / 2 = 3. Halving the sum instead would move gradients
// across the threshold and change which directions are selected.
inline int32_t Half(int32_t a, int32_t b)
{
    return Abs(a - b) / 2;
}
inline int32_t Min8(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                    int32_t h)
{
    return std::min(std::min(std::min(a, b), std::min(c, d)),
                    std::min(std::min(e, f), std::min(g, h)));
}
inline int32_t Max8(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                    int32_t h)
{
    return std::max(std::max(std::max(a, b), std::max(c, d)),
                    std::max(std::max(e, f), std::max(g, h)));
}

// The mean difference divides by the number of selected directions (1..8), truncating toward
// zero. |difference| stays below 8 x 65536, so the floating quotient lies at least 1/8 from any
// integer it is not equal to and truncates exactly: float is enough for 8-bit samples (below
// 2^11), double for 16-bit ones.
template <typename T> using Quotient = std::conditional_t<sizeof(T) == 1, float, double>;

// The rows come split by column parity (see VngRowEstimates), so every load is contiguous.
template <typename S, bool Green, typename T = uint16_t>
inline __attribute__((always_inline)) void
Estimates(const T* __restrict r0, const T* __restrict r1, const T* __restrict r2,
          const T* __restrict r3, const T* __restrict r4, std::ptrdiff_t other, int32_t count,
          int32_t maxValue, int32_t* __restrict e1, int32_t* __restrict e2)
{
    using Q = Quotient<S>;
    // Pass j handles the pixel at column x + 2j, so all passes share one filter colour and one set
    // of formulas. No pass depends on another.
    for (int32_t j = 0; j < count; ++j) {
        // Sample at offset (dx, dy) from the current pixel. Odd dx falls in the other parity's
        // half; dx - 1 is then even, so the division is exact for negative offsets too: dx = -1
        // reads r[other + j - 1], column x + 2j - 1. Each call passes literal offsets, so the
        // choices can fold away once inlined.
        const auto P = [&](int dx, int dy) -> int32_t {
            const T* r = dy == -2 ? r0 : dy == -1 ? r1 : dy == 0 ? r2 : dy == 1 ? r3 : r4;
            return dx % 2 == 0 ? r[j + dx / 2] : r[other + j + (dx - 1) / 2];
        };
        const int32_t C = P(0, 0);
        // Each term compares two samples of the same filter colour lying two steps apart along the
        // direction. Two full and four halved differences weigh as much as four full ones, so a
        // gradient stays within 4 x 65535.
        const int32_t gN = Abs(P(0, -1) - P(0, 1)) + Abs(P(0, -2) - C) + Half(P(-1, -1), P(-1, 1)) +
                           Half(P(1, -1), P(1, 1)) + Half(P(-1, -2), P(-1, 0)) +
                           Half(P(1, -2), P(1, 0));
        const int32_t gE = Abs(P(1, 0) - P(-1, 0)) + Abs(P(2, 0) - C) + Half(P(1, -1), P(-1, -1)) +
                           Half(P(1, 1), P(-1, 1)) + Half(P(2, -1), P(0, -1)) +
                           Half(P(2, 1), P(0, 1));
        const int32_t gS = Abs(P(0, 1) - P(0, -1)) + Abs(P(0, 2) - C) + Half(P(1, 1), P(1, -1)) +
                           Half(P(-1, 1), P(-1, -1)) + Half(P(1, 2), P(1, 0)) +
                           Half(P(-1, 2), P(-1, 0));
        const int32_t gW = Abs(P(-1, 0) - P(1, 0)) + Abs(P(-2, 0) - C) + Half(P(-1, 1), P(1, 1)) +
                           Half(P(-1, -1), P(1, -1)) + Half(P(-2, 1), P(0, 1)) +
                           Half(P(-2, -1), P(0, -1));
        int32_t gNE, gSE, gNW, gSW;
        if constexpr (Green) {
            // At a green site the knight's-move neighbours pair up in equal colours along the
            // diagonal, so four full differences give the same total weight as the other
            // gradients.
            gNE = Abs(P(1, -1) - P(-1, 1)) + Abs(P(2, -2) - C) + Abs(P(1, -2) - P(-1, 0)) +
                  Abs(P(2, -1) - P(0, 1));
            gSE = Abs(P(1, 1) - P(-1, -1)) + Abs(P(2, 2) - C) + Abs(P(2, 1) - P(0, -1)) +
                  Abs(P(1, 2) - P(-1, 0));
            gNW = Abs(P(-1, -1) - P(1, 1)) + Abs(P(-2, -2) - C) + Abs(P(-2, -1) - P(0, 1)) +
                  Abs(P(-1, -2) - P(1, 0));
            gSW = Abs(P(-1, 1) - P(1, -1)) + Abs(P(-2, 2) - C) + Abs(P(-1, 2) - P(1, 0)) +
                  Abs(P(-2, 1) - P(0, -1));
        } else {
            // Here the green samples beside the diagonal are compared with their diagonal green
            // neighbours, at half weight.
            gNE = Abs(P(1, -1) - P(-1, 1)) + Abs(P(2, -2) - C) + Half(P(0, -1), P(-1, 0)) +
                  Half(P(1, 0), P(0, 1)) + Half(P(1, -2), P(0, -1)) + Half(P(2, -1), P(1, 0));
            gSE = Abs(P(1, 1) - P(-1, -1)) + Abs(P(2, 2) - C) + Half(P(1, 0), P(0, -1)) +
                  Half(P(0, 1), P(-1, 0)) + Half(P(2, 1), P(1, 0)) + Half(P(1, 2), P(0, 1));
            gNW = Abs(P(-1, -1) - P(1, 1)) + Abs(P(-2, -2) - C) + Half(P(-1, 0), P(0, 1)) +
                  Half(P(0, -1), P(1, 0)) + Half(P(-2, -1), P(-1, 0)) + Half(P(-1, -2), P(0, -1));
            gSW = Abs(P(-1, 1) - P(1, -1)) + Abs(P(-2, 2) - C) + Half(P(0, 1), P(1, 0)) +
                  Half(P(-1, 0), P(0, -1)) + Half(P(-1, 2), P(0, 1)) + Half(P(-2, 1), P(-1, 0));
        }
        // Example at a green site: columns up to the pixel's hold 0, those right of it 100. N and
        // S give 0, W, NW and SW 200, E, NE and SE 400, so t = 0 + 400 / 2 = 200 and the three
        // directions crossing the edge drop out.
        const int32_t t =
            Min8(gN, gE, gS, gW, gNE, gSE, gNW, gSW) + Max8(gN, gE, gS, gW, gNE, gSE, gNW, gSW) / 2;
        // Each flag is 0 or 1 and later multiplies its direction's contribution, which replaces a
        // branch per direction.
        const int32_t sN = gN <= t, sE = gE <= t, sS = gS <= t, sW = gW <= t;
        const int32_t sNE = gNE <= t, sSE = gSE <= t, sNW = gNW <= t, sSW = gSW <= t;
        // At least 1, because the smallest gradient never exceeds t; the division below therefore
        // never meets zero. On a flat area all gradients and t are 0 and n is 8.
        const int32_t n = sN + sE + sS + sW + sNE + sSE + sNW + sSW;
        // Averages truncate per direction, before the directions are summed.
        const auto avg2 = [](int32_t a, int32_t b) { return (a + b) / 2; };
        const auto avg4 = [](int32_t a, int32_t b, int32_t c, int32_t d) {
            return (a + b + c + d) / 4;
        };
        // The pixel's own colour along the four straight directions: the nearest such sample lies
        // two steps away, so it is averaged with the centre.
        const int32_t own = sN * avg2(P(0, -2), C) + sE * avg2(C, P(2, 0)) + sS * avg2(C, P(0, 2)) +
                            sW * avg2(P(-2, 0), C);
        int32_t ownDiag, k1, k2;
        if constexpr (Green) {
            // Diagonal neighbours of a green site are green themselves and need no averaging.
            ownDiag = sNE * P(1, -1) + sSE * P(1, 1) + sNW * P(-1, -1) + sSW * P(-1, 1);
            // The left-right colour. Going north or south, the four samples around the vertical
            // neighbour stand in for it.
            k1 = sN * avg4(P(-1, -2), P(1, -2), P(-1, 0), P(1, 0)) + sE * P(1, 0) +
                 sS * avg4(P(-1, 0), P(1, 0), P(-1, 2), P(1, 2)) + sW * P(-1, 0) +
                 sNE * avg2(P(1, -2), P(1, 0)) + sSE * avg2(P(1, 0), P(1, 2)) +
                 sNW * avg2(P(-1, -2), P(-1, 0)) + sSW * avg2(P(-1, 0), P(-1, 2));
            k2 = sN * P(0, -1) + sE * avg4(P(0, -1), P(2, -1), P(0, 1), P(2, 1)) + sS * P(0, 1) +
                 sW * avg4(P(-2, -1), P(0, -1), P(-2, 1), P(0, 1)) +
                 sNE * avg2(P(0, -1), P(2, -1)) + sSE * avg2(P(0, 1), P(2, 1)) +
                 sNW * avg2(P(-2, -1), P(0, -1)) + sSW * avg2(P(-2, 1), P(0, 1));
        } else {
            ownDiag = sNE * avg2(C, P(2, -2)) + sSE * avg2(C, P(2, 2)) + sNW * avg2(C, P(-2, -2)) +
                      sSW * avg2(C, P(-2, 2));
            // Green, read directly in the straight directions and averaged from the four greens
            // around the diagonal neighbour otherwise.
            k1 = sN * P(0, -1) + sE * P(1, 0) + sS * P(0, 1) + sW * P(-1, 0) +
                 sNE * avg4(P(1, -2), P(2, -1), P(0, -1), P(1, 0)) +
                 sSE * avg4(P(1, 2), P(2, 1), P(0, 1), P(1, 0)) +
                 sNW * avg4(P(-1, -2), P(-2, -1), P(0, -1), P(-1, 0)) +
                 sSW * avg4(P(-1, 2), P(-2, 1), P(0, 1), P(-1, 0));
            k2 = sN * avg2(P(-1, -1), P(1, -1)) + sE * avg2(P(1, -1), P(1, 1)) +
                 sS * avg2(P(-1, 1), P(1, 1)) + sW * avg2(P(-1, -1), P(-1, 1)) + sNE * P(1, -1) +
                 sSE * P(1, 1) + sNW * P(-1, -1) + sSW * P(-1, 1);
        }
        const int32_t ownSum = own + ownDiag;
        // SSE and AVX2 have no integer vector division, hence the floating quotient.
        const Q qn = static_cast<Q>(n);
        // In the edge example k1 is 50 + 50 = 100, ownSum 0 and n 5, so e1 is 0 + 20. Negative
        // differences truncate toward zero: -7 / 2 gives -3, where a shift would give -4. The
        // correction can overshoot the sample range, hence the clamp.
        e1[j] = std::clamp(C + static_cast<int32_t>(static_cast<Q>(k1 - ownSum) / qn), 0, maxValue);
        e2[j] = std::clamp(C + static_cast<int32_t>(static_cast<Q>(k2 - ownSum) / qn), 0, maxValue);
    }
}

using EstimateFn = void (*)(const uint16_t*, const uint16_t*, const uint16_t*, const uint16_t*,
                            const uint16_t*, std::ptrdiff_t, int32_t, int32_t, int32_t*, int32_t*);

} // namespace

// Compiled for the baseline instruction set and for AVX2; integer work plus an exact quotient,
// so both give the scalar results.
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")

#define PEL_VNG_ROWS(NAME, ATTR)                                                                   \
    template <typename S, bool Green>                                                              \
    ATTR void NAME(const uint16_t* __restrict r0, const uint16_t* __restrict r1,                   \
                   const uint16_t* __restrict r2, const uint16_t* __restrict r3,                   \
                   const uint16_t* __restrict r4, std::ptrdiff_t other, int32_t count,             \
                   int32_t maxValue, int32_t* __restrict e1, int32_t* __restrict e2)               \
    {                                                                                              \
        Estimates<S, Green>(r0, r1, r2, r3, r4, other, count, maxValue, e1, e2);                   \
    }

namespace {
// The empty attribute leaves this one at the baseline; Estimates is forced inline so that its loop
// takes on each wrapper's instruction set.
PEL_VNG_ROWS(Rows128, )
PEL_VNG_ROWS(Rows256, __attribute__((target("avx2"))))
} // namespace

#undef PEL_VNG_ROWS
#pragma GCC pop_options

namespace {

// Turns the site kind into a template argument, so it is tested once a row rather than per pixel.
// S only picks the quotient type; the rows are 16-bit either way.
template <typename S>
void RowEstimates(KernelForm form, bool green, const uint16_t* const rows[5], std::ptrdiff_t other,
                  int32_t count, int32_t maxValue, int32_t* e1, int32_t* e2)
{
    // The processor is not checked here: Vector256 may be passed only where AVX2 is present. Any
    // other form runs the baseline version.
    const bool wide = form == KernelForm::Vector256;
    const EstimateFn fn = wide ? (green ? Rows256<S, true> : Rows256<S, false>)
                               : (green ? Rows128<S, true> : Rows128<S, false>);
    fn(rows[0], rows[1], rows[2], rows[3], rows[4], other, count, maxValue, e1, e2);
}

} // namespace

// Reads rows[k] from -1 to count and from other - 1 to other + count - 1, and writes exactly count
// estimates to each result, so no slack is needed. The results must not overlap each other or the
// rows. A count of 0 writes nothing.
void VngRowEstimates(KernelForm form, bool greenSites, bool byteSamples,
                     const uint16_t* const rows[5], std::ptrdiff_t other, int32_t count,
                     int32_t maxValue, int32_t* e1, int32_t* e2)
{
    (byteSamples ? RowEstimates<uint8_t> : RowEstimates<uint16_t>)(form, greenSites, rows, other,
                                                                   count, maxValue, e1, e2);
}

} // namespace pel
