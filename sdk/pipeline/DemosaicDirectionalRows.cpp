// Row kernels of demosaic method 2: branch-free forms of the three passes, one kind of site each.
#include "sdk/pipeline/DemosaicDirectionalRows.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace pel {

namespace {

inline int32_t Abs(int32_t a)
{
    return a < 0 ? -a : a;
}

// Hue transit with both forms computed and one chosen by arithmetic, so the loops stay free of
// branches. Where the proportional form is not taken its product is 0 and its divisor 1, so
// nothing divides by 0 or leaves the 32-bit range. The product and quotient are exact in the
// floating type Q: for 16-bit samples Q is double (the product stays below 2^33, and a
// non-integer quotient lies at least 1 / 65536 from an integer, far beyond a double's rounding
// error at that size). For 8-bit samples float does: the product stays below 2^16, so it is
// exact, and a quotient q = num / den that is not an integer lies at least 1 / den from one,
// while float's error there is at most 2^16 / den x 2^-24.
template <typename Q>
inline __attribute__((always_inline)) int32_t Transit(int32_t gA, int32_t gC, int32_t gB,
                                                      int32_t vA, int32_t vB)
{
    const int32_t between = ((gA < gC) & (gC < gB)) | ((gA > gC) & (gC > gB));
    const Q den = static_cast<Q>(1 + between * (gB - gA - 1));
    const Q num = static_cast<Q>(between * (gC - gA)) * static_cast<Q>(vB - vA);
    const int32_t proportional = vA + static_cast<int32_t>(num / den);
    const int32_t offset = (2 * gC - gA - gB) / 4 + (vA + vB) / 2;
    return offset + between * (proportional - offset);
}

template <typename T> using Quotient = std::conditional_t<sizeof(T) == 1, float, double>;

// Rows come split by column parity: a row pointer reads the site's own parity at [j + m] (the
// sample 2m columns on) and the other parity at [other + j + m] (2m + 1 columns on).
template <typename T>
inline __attribute__((always_inline)) void
Greens(const T* __restrict rn2, const T* __restrict rn, const T* __restrict r,
       const T* __restrict rs, const T* __restrict rs2, std::ptrdiff_t other, int32_t count,
       int32_t maxValue, int32_t* __restrict green)
{
    for (int32_t j = 0; j < count; ++j) {
        const int32_t C = r[j];
        const int32_t gn = rn[j], gs = rs[j], gw = r[other + j - 1], ge = r[other + j];
        const int32_t cn = rn2[j], cs = rs2[j], cw = r[j - 1], ce = r[j + 1];
        const int32_t vertical = Abs(gn - gs), horizontal = Abs(gw - ge);
        const int32_t gradN = vertical + 2 * Abs(cn - C);
        const int32_t gradE = horizontal + 2 * Abs(ce - C);
        const int32_t gradW = horizontal + 2 * Abs(cw - C);
        const int32_t gradS = vertical + 2 * Abs(cs - C);
        // Ties keep the earlier direction: north, east, west, south.
        int32_t best = gradN;
        int32_t estimate = 3 * gn + gs - cn;
        const bool east = gradE < best;
        best = east ? gradE : best;
        estimate = east ? 3 * ge + gw - ce : estimate;
        const bool west = gradW < best;
        best = west ? gradW : best;
        estimate = west ? 3 * gw + ge - cw : estimate;
        estimate = gradS < best ? 3 * gs + gn - cs : estimate;
        green[j] = std::clamp((C + estimate) / 4, 0, maxValue);
    }
}

template <typename T>
inline __attribute__((always_inline)) void
GreenSites(const int32_t* __restrict gn, const int32_t* __restrict g0, const int32_t* __restrict gs,
           const T* __restrict rn, const T* __restrict r, const T* __restrict rs,
           std::ptrdiff_t other, int32_t count, int32_t maxValue, int32_t* __restrict leftRight,
           int32_t* __restrict upDown)
{
    for (int32_t j = 0; j < count; ++j) {
        const int32_t g = g0[j];
        leftRight[j] = std::clamp(Transit<Quotient<T>>(g0[other + j - 1], g, g0[other + j],
                                                       r[other + j - 1], r[other + j]),
                                  0, maxValue);
        upDown[j] = std::clamp(Transit<Quotient<T>>(gn[j], g, gs[j], rn[j], rs[j]), 0, maxValue);
    }
}

// The diagonal neighbours of a red or blue site carry the other colour as their own sample.
template <typename T>
inline __attribute__((always_inline)) void
ColourSites(const int32_t* __restrict gn, const int32_t* __restrict g0,
            const int32_t* __restrict gs, const T* __restrict rn2, const T* __restrict rn,
            const T* __restrict r, const T* __restrict rs, const T* __restrict rs2,
            std::ptrdiff_t other, int32_t count, int32_t maxValue, int32_t* __restrict diagonal)
{
    for (int32_t j = 0; j < count; ++j) {
        const int32_t xc = r[j];
        const int32_t g = g0[j];
        const std::ptrdiff_t left = other + j - 1, right = other + j;
        const int32_t gUL = gn[left], gUR = gn[right], gLL = gs[left], gLR = gs[right];
        const int32_t vUL = rn[left], vUR = rn[right], vLL = rs[left], vLR = rs[right];
        const int32_t mainGrad = Abs(xc - rs2[j + 1]) + Abs(rn2[j - 1] - xc) + Abs(g - gLR) +
                                 Abs(vUL - vLR) + Abs(gUL - g);
        const int32_t antiGrad = Abs(xc - rs2[j - 1]) + Abs(rn2[j + 1] - xc) + Abs(vUR - vLL) +
                                 Abs(g - gLL) + Abs(gUR - g);
        const bool main = mainGrad < antiGrad;
        const int32_t v = Transit<Quotient<T>>(main ? gUL : gUR, g, main ? gLR : gLL,
                                               main ? vUL : vUR, main ? vLR : vLL);
        diagonal[j] = std::clamp(v, 0, maxValue);
    }
}

} // namespace

// Compiled for the baseline instruction set and for AVX2; both give the scalar results.
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")

// The entries take restrict pointers themselves so the loops need no run-time alias checks.
#define PEL_DIRECTIONAL_ROWS(NAME, ATTR)                                                           \
    template <typename T>                                                                          \
    ATTR void NAME##Greens(const T* __restrict r0, const T* __restrict r1, const T* __restrict r2, \
                           const T* __restrict r3, const T* __restrict r4, std::ptrdiff_t other,   \
                           int32_t count, int32_t maxValue, int32_t* __restrict out)               \
    {                                                                                              \
        Greens<T>(r0, r1, r2, r3, r4, other, count, maxValue, out);                                \
    }                                                                                              \
    template <typename T>                                                                          \
    ATTR void NAME##GreenSites(const int32_t* __restrict g0, const int32_t* __restrict g1,         \
                               const int32_t* __restrict g2, const T* __restrict r0,               \
                               const T* __restrict r1, const T* __restrict r2,                     \
                               std::ptrdiff_t other, int32_t count, int32_t maxValue,              \
                               int32_t* __restrict lr, int32_t* __restrict ud)                     \
    {                                                                                              \
        GreenSites<T>(g0, g1, g2, r0, r1, r2, other, count, maxValue, lr, ud);                     \
    }                                                                                              \
    template <typename T>                                                                          \
    ATTR void NAME##ColourSites(                                                                   \
        const int32_t* __restrict g0, const int32_t* __restrict g1, const int32_t* __restrict g2,  \
        const T* __restrict r0, const T* __restrict r1, const T* __restrict r2,                    \
        const T* __restrict r3, const T* __restrict r4, std::ptrdiff_t other, int32_t count,       \
        int32_t maxValue, int32_t* __restrict out)                                                 \
    {                                                                                              \
        ColourSites<T>(g0, g1, g2, r0, r1, r2, r3, r4, other, count, maxValue, out);               \
    }

namespace {
PEL_DIRECTIONAL_ROWS(Rows128, )
PEL_DIRECTIONAL_ROWS(Rows256, __attribute__((target("avx2"))))
} // namespace

#undef PEL_DIRECTIONAL_ROWS
#pragma GCC pop_options

void DirectionalGreens(KernelForm form, const uint8_t* const raw[5], std::ptrdiff_t other,
                       int32_t count, int32_t maxValue, int32_t* green)
{
    (form == KernelForm::Vector256 ? Rows256Greens<uint8_t>
                                   : Rows128Greens<uint8_t>)(raw[0], raw[1], raw[2], raw[3], raw[4],
                                                             other, count, maxValue, green);
}
void DirectionalGreens(KernelForm form, const uint16_t* const raw[5], std::ptrdiff_t other,
                       int32_t count, int32_t maxValue, int32_t* green)
{
    (form == KernelForm::Vector256 ? Rows256Greens<uint16_t>
                                   : Rows128Greens<uint16_t>)(raw[0], raw[1], raw[2], raw[3],
                                                              raw[4], other, count, maxValue,
                                                              green);
}
void DirectionalGreenSites(KernelForm form, const int32_t* const green[3],
                           const uint8_t* const raw[3], std::ptrdiff_t other, int32_t count,
                           int32_t maxValue, int32_t* leftRight, int32_t* upDown)
{
    (form == KernelForm::Vector256
         ? Rows256GreenSites<uint8_t>
         : Rows128GreenSites<uint8_t>)(green[0], green[1], green[2], raw[0], raw[1], raw[2], other,
                                       count, maxValue, leftRight, upDown);
}
void DirectionalGreenSites(KernelForm form, const int32_t* const green[3],
                           const uint16_t* const raw[3], std::ptrdiff_t other, int32_t count,
                           int32_t maxValue, int32_t* leftRight, int32_t* upDown)
{
    (form == KernelForm::Vector256
         ? Rows256GreenSites<uint16_t>
         : Rows128GreenSites<uint16_t>)(green[0], green[1], green[2], raw[0], raw[1], raw[2], other,
                                        count, maxValue, leftRight, upDown);
}
void DirectionalColourSites(KernelForm form, const int32_t* const green[3],
                            const uint8_t* const raw[5], std::ptrdiff_t other, int32_t count,
                            int32_t maxValue, int32_t* diagonal)
{
    (form == KernelForm::Vector256
         ? Rows256ColourSites<uint8_t>
         : Rows128ColourSites<uint8_t>)(green[0], green[1], green[2], raw[0], raw[1], raw[2],
                                        raw[3], raw[4], other, count, maxValue, diagonal);
}
void DirectionalColourSites(KernelForm form, const int32_t* const green[3],
                            const uint16_t* const raw[5], std::ptrdiff_t other, int32_t count,
                            int32_t maxValue, int32_t* diagonal)
{
    (form == KernelForm::Vector256
         ? Rows256ColourSites<uint16_t>
         : Rows128ColourSites<uint16_t>)(green[0], green[1], green[2], raw[0], raw[1], raw[2],
                                         raw[3], raw[4], other, count, maxValue, diagonal);
}

} // namespace pel
