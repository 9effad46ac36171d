// Body of the hand-vectorised 8-bit rows of demosaic method 1, included once per instruction
// set. The including file sets the target with #pragma GCC target and defines Ops, the 16-bit
// lane operations; everything here has internal linkage so each instruction set keeps its own
// copy.
#pragma once

#include "sdk/pipeline/DemosaicVngSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pel {
namespace {

// The mean difference divided by the number of selected directions n (1..8), truncated toward
// zero, without a division. 8-bit samples: for |d| <= 4095, (2|d| x ceil(32768 / n)) >> 16 is
// |d| / n exactly (the multiplier's excess adds less than 1/8 to a quotient whose fraction is at
// most 1 - 1/n). 16-bit samples up to kVngNarrowMax: for |d| <= 32760, (|d| x floor(65536 / n))
// >> 16 (65535 for n = 1) falls short of |d| / n by at most one, which the remainder sets right.
// Entry n - 1 of a table is the multiplier, in the byte order the shuffle picks.
alignas(16) constexpr uint16_t kVngReciprocal8[8] = {32768, 16384, 10923, 8192,
                                                     6554,  5462,  4682,  4096};
alignas(16) constexpr uint16_t kVngReciprocal16[8] = {65535, 32768, 21845, 16384,
                                                      13107, 10922, 9362,  8192};

// The lane arithmetic of the method, on lanes of non-negative samples and sums.
template <typename Ops> struct VngLanes {
    using V = typename Ops::V;
    static V D(V a, V b) { return Ops::Abs(Ops::Sub(a, b)); }
    static V H(V a, V b) { return Ops::Srli(D(a, b), 1); }
    static V Add3(V a, V b, V c) { return Ops::Add(Ops::Add(a, b), c); }
    static V Add4(V a, V b, V c, V d) { return Ops::Add(Ops::Add(a, b), Ops::Add(c, d)); }
    static V Avg2(V a, V b) { return Ops::Srli(Ops::Add(a, b), 1); }
    static V Avg4(V a, V b, V c, V d) { return Ops::Srli(Add4(a, b, c, d), 2); }
    static V Min8(V a, V b, V c, V d, V e, V f, V g, V h)
    {
        return Ops::Min(Ops::Min(Ops::Min(a, b), Ops::Min(c, d)),
                        Ops::Min(Ops::Min(e, f), Ops::Min(g, h)));
    }
    static V Max8(V a, V b, V c, V d, V e, V f, V g, V h)
    {
        return Ops::Max(Ops::Max(Ops::Max(a, b), Ops::Max(c, d)),
                        Ops::Max(Ops::Max(e, f), Ops::Max(g, h)));
    }
    // The sum of the values of the directions kept, dropped[d] all ones where d is dropped;
    // directions in the order N, E, S, W, NE, SE, NW, SW.
    static V Kept(const V dropped[8], V vN, V vE, V vS, V vW, V vNE, V vSE, V vNW, V vSW)
    {
        return Ops::Add(Add4(Ops::AndNot(dropped[0], vN), Ops::AndNot(dropped[1], vE),
                             Ops::AndNot(dropped[2], vS), Ops::AndNot(dropped[3], vW)),
                        Add4(Ops::AndNot(dropped[4], vNE), Ops::AndNot(dropped[5], vSE),
                             Ops::AndNot(dropped[6], vNW), Ops::AndNot(dropped[7], vSW)));
    }
    // C + (k - own) / n truncated toward zero, no higher than top, m the multiplier of n from
    // its table; the store saturates below 0.
    static V Estimate(V C, V k, V own, V n, V m, V top)
    {
        const V d = Ops::Sub(k, own);
        const V a = Ops::Abs(d);
        V q;
        if constexpr (sizeof(typename Ops::Sample) == 1) {
            q = Ops::MulHiU(Ops::Add(a, a), m);
        } else {
            q = Ops::MulHiU(a, m);
            const V rest = Ops::Sub(a, Ops::MulLo(q, n));
            q = Ops::Sub(q, Ops::Gt(rest, Ops::Sub(n, Ops::Set(1))));
        }
        return Ops::Min(Ops::Add(C, Ops::Sign(q, d)), top);
    }
};

// The 5 x 5 neighbourhoods of a vector of sites j, j + 1, ..: Load(dx, dy) with dx to the right,
// dy downwards, in the split rows.
template <typename Ops> struct VngWindow {
    const typename Ops::Sample* const* rows;
    std::ptrdiff_t other;
    std::ptrdiff_t j;
    typename Ops::V Load(int dx, int dy) const
    {
        const typename Ops::Sample* r = rows[dy + 2] + j;
        return Ops::Load(dx % 2 == 0 ? r + dx / 2 : r + other + (dx - 1) / 2);
    }
};

template <typename Ops, bool Green>
void VngSites(const typename Ops::Sample* const raw[5], std::ptrdiff_t other, int32_t count,
              int32_t maxValue, typename Ops::Sample* e1, typename Ops::Sample* e2)
{
    using V = typename Ops::V;
    // Narrow 16-bit lanes stay within 8190 before the clamp.
    const V top = Ops::Set(std::min(maxValue, 32767));
    const V reciprocal =
        Ops::Table(sizeof(typename Ops::Sample) == 1 ? kVngReciprocal8 : kVngReciprocal16);
    using L = VngLanes<Ops>;
    for (int32_t j = 0; j < count; j += Ops::kLanes) {
        const VngWindow<Ops> win{raw, other, j};
        const V C = win.Load(0, 0);
        const V n0 = win.Load(0, -1), s0 = win.Load(0, 1), w0 = win.Load(-1, 0),
                e0 = win.Load(1, 0);
        const V nw = win.Load(-1, -1), ne = win.Load(1, -1), sw = win.Load(-1, 1),
                se = win.Load(1, 1);
        const V gN =
            Ops::Add(L::Add3(L::D(n0, s0), L::D(win.Load(0, -2), C), L::H(nw, sw)),
                     L::Add3(L::H(ne, se), L::H(win.Load(-1, -2), w0), L::H(win.Load(1, -2), e0)));
        const V gE =
            Ops::Add(L::Add3(L::D(e0, w0), L::D(win.Load(2, 0), C), L::H(ne, nw)),
                     L::Add3(L::H(se, sw), L::H(win.Load(2, -1), n0), L::H(win.Load(2, 1), s0)));
        const V gS =
            Ops::Add(L::Add3(L::D(s0, n0), L::D(win.Load(0, 2), C), L::H(se, ne)),
                     L::Add3(L::H(sw, nw), L::H(win.Load(1, 2), e0), L::H(win.Load(-1, 2), w0)));
        const V gW =
            Ops::Add(L::Add3(L::D(w0, e0), L::D(win.Load(-2, 0), C), L::H(sw, se)),
                     L::Add3(L::H(nw, ne), L::H(win.Load(-2, 1), s0), L::H(win.Load(-2, -1), n0)));
        V gNE, gSE, gNW, gSW;
        if constexpr (Green) {
            gNE = L::Add4(L::D(ne, sw), L::D(win.Load(2, -2), C), L::D(win.Load(1, -2), w0),
                          L::D(win.Load(2, -1), s0));
            gSE = L::Add4(L::D(se, nw), L::D(win.Load(2, 2), C), L::D(win.Load(2, 1), n0),
                          L::D(win.Load(1, 2), w0));
            gNW = L::Add4(L::D(nw, se), L::D(win.Load(-2, -2), C), L::D(win.Load(-2, -1), s0),
                          L::D(win.Load(-1, -2), e0));
            gSW = L::Add4(L::D(sw, ne), L::D(win.Load(-2, 2), C), L::D(win.Load(-1, 2), e0),
                          L::D(win.Load(-2, 1), n0));
        } else {
            gNE = Ops::Add(
                L::Add3(L::D(ne, sw), L::D(win.Load(2, -2), C), L::H(n0, w0)),
                L::Add3(L::H(e0, s0), L::H(win.Load(1, -2), n0), L::H(win.Load(2, -1), e0)));
            gSE =
                Ops::Add(L::Add3(L::D(se, nw), L::D(win.Load(2, 2), C), L::H(e0, n0)),
                         L::Add3(L::H(s0, w0), L::H(win.Load(2, 1), e0), L::H(win.Load(1, 2), s0)));
            gNW = Ops::Add(
                L::Add3(L::D(nw, se), L::D(win.Load(-2, -2), C), L::H(w0, s0)),
                L::Add3(L::H(n0, e0), L::H(win.Load(-2, -1), w0), L::H(win.Load(-1, -2), n0)));
            gSW = Ops::Add(
                L::Add3(L::D(sw, ne), L::D(win.Load(-2, 2), C), L::H(s0, e0)),
                L::Add3(L::H(w0, n0), L::H(win.Load(-1, 2), s0), L::H(win.Load(-2, 1), w0)));
        }
        const V t = Ops::Add(L::Min8(gN, gE, gS, gW, gNE, gSE, gNW, gSW),
                             Ops::Srli(L::Max8(gN, gE, gS, gW, gNE, gSE, gNW, gSW), 1));
        // All ones where a direction is dropped, in the order N, E, S, W, NE, SE, NW, SW.
        const V x[8] = {Ops::Gt(gN, t),  Ops::Gt(gE, t),  Ops::Gt(gS, t),  Ops::Gt(gW, t),
                        Ops::Gt(gNE, t), Ops::Gt(gSE, t), Ops::Gt(gNW, t), Ops::Gt(gSW, t)};
        V own, k1, k2;
        if constexpr (Green) {
            own = L::Kept(x, L::Avg2(win.Load(0, -2), C), L::Avg2(C, win.Load(2, 0)),
                          L::Avg2(C, win.Load(0, 2)), L::Avg2(win.Load(-2, 0), C), ne, se, nw, sw);
            k1 = L::Kept(x, L::Avg4(win.Load(-1, -2), win.Load(1, -2), w0, e0), e0,
                         L::Avg4(w0, e0, win.Load(-1, 2), win.Load(1, 2)), w0,
                         L::Avg2(win.Load(1, -2), e0), L::Avg2(e0, win.Load(1, 2)),
                         L::Avg2(win.Load(-1, -2), w0), L::Avg2(w0, win.Load(-1, 2)));
            k2 = L::Kept(x, n0, L::Avg4(n0, win.Load(2, -1), s0, win.Load(2, 1)), s0,
                         L::Avg4(win.Load(-2, -1), n0, win.Load(-2, 1), s0),
                         L::Avg2(n0, win.Load(2, -1)), L::Avg2(s0, win.Load(2, 1)),
                         L::Avg2(win.Load(-2, -1), n0), L::Avg2(win.Load(-2, 1), s0));
        } else {
            own = L::Kept(x, L::Avg2(win.Load(0, -2), C), L::Avg2(C, win.Load(2, 0)),
                          L::Avg2(C, win.Load(0, 2)), L::Avg2(win.Load(-2, 0), C),
                          L::Avg2(C, win.Load(2, -2)), L::Avg2(C, win.Load(2, 2)),
                          L::Avg2(C, win.Load(-2, -2)), L::Avg2(C, win.Load(-2, 2)));
            k1 = L::Kept(x, n0, e0, s0, w0, L::Avg4(win.Load(1, -2), win.Load(2, -1), n0, e0),
                         L::Avg4(win.Load(1, 2), win.Load(2, 1), s0, e0),
                         L::Avg4(win.Load(-1, -2), win.Load(-2, -1), n0, w0),
                         L::Avg4(win.Load(-1, 2), win.Load(-2, 1), s0, w0));
            k2 = L::Kept(x, L::Avg2(nw, ne), L::Avg2(ne, se), L::Avg2(sw, se), L::Avg2(nw, sw), ne,
                         se, nw, sw);
        }
        // n - 1 = 7 less the dropped directions, as the shuffle's byte pair 2(n - 1), 2(n - 1) + 1.
        const V dropped =
            Ops::Add(L::Add4(x[0], x[1], x[2], x[3]), L::Add4(x[4], x[5], x[6], x[7]));
        const V index = Ops::Add(Ops::MulLo(Ops::Add(dropped, Ops::Set(7)), Ops::Set(0x0202)),
                                 Ops::Set(0x0100));
        const V m = Ops::Shuffle(reciprocal, index);
        const V n = Ops::Add(dropped, Ops::Set(8));
        Ops::Store(e1 + j, L::Estimate(C, k1, own, n, m, top));
        Ops::Store(e2 + j, L::Estimate(C, k2, own, n, m, top));
    }
}

template <typename Ops> const VngKernels<typename Ops::Sample>& VngKernelTable()
{
    static const VngKernels<typename Ops::Sample> table{VngSites<Ops, false>, VngSites<Ops, true>};
    return table;
}

} // namespace
} // namespace pel
