// Row kernels of demosaic method 2: branch-free forms of the three passes, one kind of site each.
#include "sdk/pipeline/DemosaicDirectionalRows.h"

#include <algorithm>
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

template <typename T>
inline __attribute__((always_inline)) void Greens(const T* __restrict rn2, const T* __restrict rn,
                                                  const T* __restrict r, const T* __restrict rs,
                                                  const T* __restrict rs2, int32_t count,
                                                  int32_t maxValue, int32_t* __restrict green)
{
    for (int32_t j = 0; j < count; ++j) {
        const int32_t x = 2 * j;
        const int32_t C = r[x];
        const int32_t gn = rn[x], gs = rs[x], gw = r[x - 1], ge = r[x + 1];
        const int32_t cn = rn2[x], cs = rs2[x], cw = r[x - 2], ce = r[x + 2];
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
           const T* __restrict rn, const T* __restrict r, const T* __restrict rs, int32_t count,
           int32_t maxValue, int32_t* __restrict leftRight, int32_t* __restrict upDown)
{
    for (int32_t j = 0; j < count; ++j) {
        const int32_t x = 2 * j;
        const int32_t g = g0[x];
        leftRight[j] = std::clamp(Transit<Quotient<T>>(g0[x - 1], g, g0[x + 1], r[x - 1], r[x + 1]),
                                  0, maxValue);
        upDown[j] = std::clamp(Transit<Quotient<T>>(gn[x], g, gs[x], rn[x], rs[x]), 0, maxValue);
    }
}

// The diagonal neighbours of a red or blue site carry the other colour as their own sample.
template <typename T>
inline __attribute__((always_inline)) void
ColourSites(const int32_t* __restrict gn, const int32_t* __restrict g0,
            const int32_t* __restrict gs, const T* __restrict rn2, const T* __restrict rn,
            const T* __restrict r, const T* __restrict rs, const T* __restrict rs2, int32_t count,
            int32_t maxValue, int32_t* __restrict diagonal)
{
    for (int32_t j = 0; j < count; ++j) {
        const int32_t x = 2 * j;
        const int32_t xc = r[x];
        const int32_t g = g0[x];
        const int32_t gUL = gn[x - 1], gUR = gn[x + 1], gLL = gs[x - 1], gLR = gs[x + 1];
        const int32_t vUL = rn[x - 1], vUR = rn[x + 1], vLL = rs[x - 1], vLR = rs[x + 1];
        const int32_t mainGrad = Abs(xc - rs2[x + 2]) + Abs(rn2[x - 2] - xc) + Abs(g - gLR) +
                                 Abs(vUL - vLR) + Abs(gUL - g);
        const int32_t antiGrad = Abs(xc - rs2[x - 2]) + Abs(rn2[x + 2] - xc) + Abs(vUR - vLL) +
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

#define PEL_DIRECTIONAL_ROWS(NAME, ATTR)                                                           \
    template <typename T>                                                                          \
    ATTR void NAME##Greens(const T* const* raw, int32_t count, int32_t maxValue, int32_t* out)     \
    {                                                                                              \
        Greens<T>(raw[0], raw[1], raw[2], raw[3], raw[4], count, maxValue, out);                   \
    }                                                                                              \
    template <typename T>                                                                          \
    ATTR void NAME##GreenSites(const int32_t* const* g, const T* const* raw, int32_t count,        \
                               int32_t maxValue, int32_t* lr, int32_t* ud)                         \
    {                                                                                              \
        GreenSites<T>(g[0], g[1], g[2], raw[0], raw[1], raw[2], count, maxValue, lr, ud);          \
    }                                                                                              \
    template <typename T>                                                                          \
    ATTR void NAME##ColourSites(const int32_t* const* g, const T* const* raw, int32_t count,       \
                                int32_t maxValue, int32_t* out)                                    \
    {                                                                                              \
        ColourSites<T>(g[0], g[1], g[2], raw[0], raw[1], raw[2], raw[3], raw[4], count, maxValue,  \
                       out);                                                                       \
    }

namespace {
PEL_DIRECTIONAL_ROWS(Rows128, )
PEL_DIRECTIONAL_ROWS(Rows256, __attribute__((target("avx2"))))
} // namespace

#undef PEL_DIRECTIONAL_ROWS
#pragma GCC pop_options

void DirectionalGreens(KernelForm form, const uint8_t* const raw[5], int32_t count,
                       int32_t maxValue, int32_t* green)
{
    (form == KernelForm::Vector256 ? Rows256Greens<uint8_t>
                                   : Rows128Greens<uint8_t>)(raw, count, maxValue, green);
}
void DirectionalGreens(KernelForm form, const uint16_t* const raw[5], int32_t count,
                       int32_t maxValue, int32_t* green)
{
    (form == KernelForm::Vector256 ? Rows256Greens<uint16_t>
                                   : Rows128Greens<uint16_t>)(raw, count, maxValue, green);
}

void DirectionalGreenSites(KernelForm form, const int32_t* const green[3],
                           const uint8_t* const raw[3], int32_t count, int32_t maxValue,
                           int32_t* leftRight, int32_t* upDown)
{
    (form == KernelForm::Vector256
         ? Rows256GreenSites<uint8_t>
         : Rows128GreenSites<uint8_t>)(green, raw, count, maxValue, leftRight, upDown);
}
void DirectionalGreenSites(KernelForm form, const int32_t* const green[3],
                           const uint16_t* const raw[3], int32_t count, int32_t maxValue,
                           int32_t* leftRight, int32_t* upDown)
{
    (form == KernelForm::Vector256
         ? Rows256GreenSites<uint16_t>
         : Rows128GreenSites<uint16_t>)(green, raw, count, maxValue, leftRight, upDown);
}

void DirectionalColourSites(KernelForm form, const int32_t* const green[3],
                            const uint8_t* const raw[5], int32_t count, int32_t maxValue,
                            int32_t* diagonal)
{
    (form == KernelForm::Vector256
         ? Rows256ColourSites<uint8_t>
         : Rows128ColourSites<uint8_t>)(green, raw, count, maxValue, diagonal);
}
void DirectionalColourSites(KernelForm form, const int32_t* const green[3],
                            const uint16_t* const raw[5], int32_t count, int32_t maxValue,
                            int32_t* diagonal)
{
    (form == KernelForm::Vector256
         ? Rows256ColourSites<uint16_t>
         : Rows128ColourSites<uint16_t>)(green, raw, count, maxValue, diagonal);
}

} // namespace pel
