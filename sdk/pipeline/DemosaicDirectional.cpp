// Demosaic method 2: green along the flattest direction, then hue transit for red and blue.
#include "sdk/pipeline/DemosaicDirectional.h"

#include "sdk/pipeline/DemosaicDirectionalRows.h"
#include "sdk/pipeline/DemosaicDirectionalSimd.h"
#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace pel {

namespace {

int32_t Abs(int32_t a)
{
    return a < 0 ? -a : a;
}

// The proportional product of 16-bit samples leaves the 32-bit range; it is formed in double
// precision, where it is exact (below 2^33). The quotient truncates exactly too: when it is not
// an integer it lies at least 1 / 65536 from one, far beyond the rounding error of a double at
// that size, and a double division is quicker than a 64-bit integer one.
inline int32_t HueTransitIn(int32_t gA, int32_t gC, int32_t gB, int32_t vA, int32_t vB)
{
    if ((gA < gC && gC < gB) || (gA > gC && gC > gB)) {
        const double num = static_cast<double>(gC - gA) * (vB - vA);
        return vA + static_cast<int32_t>(num / (gB - gA));
    }
    return (2 * gC - gA - gB) / 4 + (vA + vB) / 2;
}

} // namespace

int32_t HueTransit(int32_t gA, int32_t gC, int32_t gB, int32_t vA, int32_t vB)
{
    return HueTransitIn(gA, gC, gB, vA, vB);
}

namespace {

// The vector forms. Passes 2 and 3 read only raw samples and greens: the colour a neighbour
// lends is always that neighbour's own raw sample. So a rolling window of three green rows
// (the ring's greens from the border fill, pass 1 inside) feeds row kernels one row at a time.
// Raw rows and green rows are kept split into their even and odd columns, so the kernels load
// contiguously: row r's even columns first, its odd ones half further.
template <typename T>
void DirectionalRows(KernelForm form, const uint8_t* map, int32_t w, int32_t h, const T* raw,
                     const DemosaicOutput<T>& out, int32_t maxValue)
{
    const std::ptrdiff_t half = (w + 1) / 2;
    const std::size_t plane = 2 * static_cast<std::size_t>(half);
    std::vector<int32_t> greens(3 * plane), first(half), second(half);
    // Raw rows y - 2 .. y + 3 are in use at once; eight slots, each split when first asked for.
    std::vector<T> rawSplit(8 * plane);
    int32_t lastSplit = -1;
    const auto rawRow = [&](int32_t y) {
        while (lastSplit < y) {
            ++lastSplit;
            const T* src = raw + static_cast<std::size_t>(lastSplit) * w;
            T* even = rawSplit.data() + (lastSplit & 7) * plane;
            T* odd = even + half;
            for (int32_t i = 0; i < w / 2; ++i) {
                even[i] = src[2 * i];
                odd[i] = src[2 * i + 1];
            }
            if (w & 1) {
                even[w / 2] = src[w - 1];
            }
        }
        return static_cast<const T*>(rawSplit.data() + (y & 7) * plane);
    };
    const auto greenRow = [&](int32_t y) { return greens.data() + (y % 3) * plane; };
    // Index of column x in a split row.
    const auto at = [&](int32_t x) { return (x & 1) * half + x / 2; };
    // Offset from a site's own parity to the other, for sites of column parity p.
    const auto otherOf = [&](int32_t p) { return p == 0 ? half : 1 - half; };
    const auto colourStart = [&](int32_t y) { return map[y & 1] == 1 ? 3 : 2; };
    const std::size_t n = out.n;
    const auto fillGreens = [&](int32_t y) {
        int32_t* g = greenRow(y);
        if (y < 2 || y > h - 3) {
            for (int32_t x = 0; x < w; ++x) {
                g[at(x)] = out.Pixel(x, y)[1];
            }
            return;
        }
        const T* r = rawRow(y);
        for (const int32_t x : {0, 1, w - 2, w - 1}) {
            g[at(x)] = out.Pixel(x, y)[1];
        }
        const int32_t x0 = colourStart(y);
        // Raw greens: the other parity's columns 5 - x0 .. w - 3, one contiguous run.
        const int32_t xg = 5 - x0;
        const int32_t greenCount = xg <= w - 3 ? (w - 3 - xg) / 2 + 1 : 0;
        int32_t* gg = g + at(xg);
        const T* rg = r + at(xg);
        for (int32_t j = 0; j < greenCount; ++j) {
            gg[j] = rg[j];
        }
        const std::ptrdiff_t i0 = at(x0);
        const T* rows[5] = {rawRow(y - 2) + i0, rawRow(y - 1) + i0, r + i0, rawRow(y + 1) + i0,
                            rawRow(y + 2) + i0};
        const int32_t count = x0 <= w - 3 ? (w - 3 - x0) / 2 + 1 : 0;
        DirectionalGreens(form, rows, otherOf(x0 & 1), count, maxValue, g + i0);
    };
    fillGreens(1);
    fillGreens(2);
    for (int32_t y = 2; y <= h - 3; ++y) {
        fillGreens(y + 1);
        const T* r = rawRow(y);
        const T* centre = raw + static_cast<std::size_t>(y) * w;
        T* o = out.Row(y);
        // Green sites: raw green, then the left-right and up-down colours.
        const int32_t xg = 5 - colourStart(y);
        const uint8_t hc = map[2 * ((xg + 1) & 1) + (y & 1)];
        const int32_t greenCount = xg <= w - 3 ? (w - 3 - xg) / 2 + 1 : 0;
        {
            const std::ptrdiff_t i = at(xg);
            const int32_t* g[3] = {greenRow(y - 1) + i, greenRow(y) + i, greenRow(y + 1) + i};
            const T* rows[3] = {rawRow(y - 1) + i, r + i, rawRow(y + 1) + i};
            DirectionalGreenSites(form, g, rows, otherOf(xg & 1), greenCount, maxValue,
                                  first.data(), second.data());
        }
        for (int32_t j = 0; j < greenCount; ++j) {
            T* px = o + static_cast<std::size_t>(xg + 2 * j) * n;
            px[1] = centre[xg + 2 * j];
            px[hc] = static_cast<T>(first[j]);
            px[2 - hc] = static_cast<T>(second[j]);
        }
        // Red and blue sites: raw own colour, the green of pass 1, the diagonal colour.
        const int32_t xc = colourStart(y);
        const uint8_t c = map[2 * (xc & 1) + (y & 1)];
        const int32_t colourCount = xc <= w - 3 ? (w - 3 - xc) / 2 + 1 : 0;
        const std::ptrdiff_t ic = at(xc);
        {
            const int32_t* g[3] = {greenRow(y - 1) + ic, greenRow(y) + ic, greenRow(y + 1) + ic};
            const T* rows[5] = {rawRow(y - 2) + ic, rawRow(y - 1) + ic, r + ic, rawRow(y + 1) + ic,
                                rawRow(y + 2) + ic};
            DirectionalColourSites(form, g, rows, otherOf(xc & 1), colourCount, maxValue,
                                   first.data());
        }
        const int32_t* g0 = greenRow(y) + ic;
        for (int32_t j = 0; j < colourCount; ++j) {
            const int32_t x = xc + 2 * j;
            T* px = o + static_cast<std::size_t>(x) * n;
            px[c] = centre[x];
            px[1] = static_cast<T>(g0[j]);
            px[2 - c] = static_cast<T>(first[j]);
        }
    }
}

template <typename T>
void DirectionalImpl(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t w,
                     int32_t h, const T* raw, T* output, uint8_t bitDepth, uint8_t n,
                     uint8_t upsideDown)
{
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const int32_t maxValue = static_cast<int32_t>(DemosaicMax<T>(bitDepth));
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    // The hand-written kernels where the processor has SSE4.1, the compiler-vectorised ones on
    // the baseline: 8-bit samples in 16-bit lanes, 16-bit samples in 32-bit lanes, where every
    // sum fits, or in 16-bit lanes too on rows of 12-bit data. Pixels of three or four samples have
    // an interleave of their own. The ring's sides are filled in the row loop, while the rows are
    // cached.
    const bool wide = form == KernelForm::Vector256;
    if (w >= 5 && h >= 5 && n >= 3 && n <= 4 &&
        (wide || (form == KernelForm::Vector128 && GetCpuFeatures().sse41))) {
        DemosaicBorderEdges(pattern, channelMap, raw, output, w, h, bitDepth, n, upsideDown);
        const DemosaicBorderSides<T> sides(pattern, channelMap, raw, out, w, bitDepth);
        if constexpr (sizeof(T) == 1) {
            DirectionalRowsSplit(wide ? DirectionalKernels8Avx2() : DirectionalKernels8Sse41(), map,
                                 w, h, raw, out, maxValue, sides);
        } else {
            DirectionalRowsSplit(wide ? DirectionalKernels16Avx2() : DirectionalKernels16Sse41(),
                                 wide ? DirectionalKernels16NarrowAvx2()
                                      : DirectionalKernels16NarrowSse41(),
                                 map, w, h, raw, out, maxValue, sides);
        }
        return;
    }
    DemosaicBorder(pattern, channelMap, raw, output, w, h, bitDepth, n, upsideDown);
    if (w < 5 || h < 5 || n < 3) {
        return;
    }
    if (form != KernelForm::Scalar) {
        DirectionalRows(form, map, w, h, raw, out, maxValue);
        return;
    }
    const auto clamp = [maxValue](int32_t v) { return static_cast<T>(std::clamp(v, 0, maxValue)); };
    const auto hueTransit = HueTransitIn;
    const auto rawRow = [&](int32_t y) { return raw + static_cast<std::size_t>(y) * w; };
    // Every row holds green at one column parity and one other colour at the other.
    const auto firstColour = [&](int32_t y) { return map[y & 1] == 1 ? 3 : 2; };
    const auto firstGreen = [&](int32_t y) { return map[y & 1] == 1 ? 2 : 3; };

    // Pass 1: green at red and blue sites; raw samples only.
    const auto pass1 = [&](int32_t y) {
        const T* r = rawRow(y);
        const T* rn = rawRow(y - 1);
        const T* rs = rawRow(y + 1);
        const T* rn2 = rawRow(y - 2);
        const T* rs2 = rawRow(y + 2);
        T* o = out.Row(y);
        for (int32_t x = firstGreen(y); x <= w - 3; x += 2) {
            o[static_cast<std::size_t>(x) * n + 1] = r[x];
        }
        const int32_t x0 = firstColour(y);
        const uint8_t c = map[2 * (x0 & 1) + (y & 1)];
        for (int32_t x = x0; x <= w - 3; x += 2) {
            const int32_t C = r[x];
            const int32_t gn = rn[x], gs = rs[x], gw = r[x - 1], ge = r[x + 1];
            const int32_t cn = rn2[x], cs = rs2[x], cw = r[x - 2], ce = r[x + 2];
            const int32_t vertical = Abs(gn - gs), horizontal = Abs(gw - ge);
            // Ties keep the earlier direction: north, east, west, south.
            int32_t best = vertical + 2 * Abs(cn - C);
            int32_t estimate = 3 * gn + gs - cn;
            const int32_t east = horizontal + 2 * Abs(ce - C);
            if (east < best) {
                best = east;
                estimate = 3 * ge + gw - ce;
            }
            const int32_t west = horizontal + 2 * Abs(cw - C);
            if (west < best) {
                best = west;
                estimate = 3 * gw + ge - cw;
            }
            if (vertical + 2 * Abs(cs - C) < best) {
                estimate = 3 * gs + gn - cs;
            }
            T* px = o + static_cast<std::size_t>(x) * n;
            px[1] = clamp((C + estimate) / 4);
            px[c] = static_cast<T>(C);
        }
    };
    // Pass 2: red and blue at green sites, from the greens and colours of pass 1 and the ring.
    const auto pass2 = [&](int32_t y) {
        const int32_t x0 = firstGreen(y);
        const uint8_t hc = map[2 * ((x0 + 1) & 1) + (y & 1)];
        const uint8_t vc = 2 - hc;
        T* o = out.Row(y);
        const T* on = out.Row(y - 1);
        const T* os = out.Row(y + 1);
        for (int32_t x = x0; x <= w - 3; x += 2) {
            const std::size_t i = static_cast<std::size_t>(x) * n;
            const T* left = o + i - n;
            const T* right = o + i + n;
            const int32_t g = o[i + 1];
            o[i + hc] = clamp(hueTransit(left[1], g, right[1], left[hc], right[hc]));
            o[i + vc] = clamp(hueTransit(on[i + 1], g, os[i + 1], on[i + vc], os[i + vc]));
        }
    };
    // Pass 3: the diagonal colour at red and blue sites, along the flatter diagonal.
    const auto pass3 = [&](int32_t y) {
        const int32_t x0 = firstColour(y);
        const uint8_t c = map[2 * (x0 & 1) + (y & 1)];
        const int o = 2 - c;
        T* row = out.Row(y);
        const T* n1 = out.Row(y - 1);
        const T* s1 = out.Row(y + 1);
        const T* n2 = out.Row(y - 2);
        const T* s2 = out.Row(y + 2);
        for (int32_t x = x0; x <= w - 3; x += 2) {
            const std::size_t i = static_cast<std::size_t>(x) * n;
            const std::size_t l1 = i - n, r1 = i + n, l2 = i - 2 * n, r2 = i + 2 * n;
            const int32_t xc = row[i + c];
            const int32_t g = row[i + 1];
            const T* ul = n1 + l1;
            const T* ur = n1 + r1;
            const T* ll = s1 + l1;
            const T* lr = s1 + r1;
            const int32_t mainGrad = Abs(xc - s2[r2 + c]) + Abs(n2[l2 + c] - xc) + Abs(g - lr[1]) +
                                     Abs(ul[o] - lr[o]) + Abs(ul[1] - g);
            const int32_t antiGrad = Abs(xc - s2[l2 + c]) + Abs(n2[r2 + c] - xc) +
                                     Abs(ur[o] - ll[o]) + Abs(g - ll[1]) + Abs(ur[1] - g);
            if (mainGrad < antiGrad) {
                row[i + o] = clamp(hueTransit(ul[1], g, lr[1], ul[o], lr[o]));
            } else {
                row[i + o] = clamp(hueTransit(ur[1], g, ll[1], ur[o], ll[o]));
            }
        }
    };
    // Pass 2 of row y reads pass 1 of rows y - 1 .. y + 1, and pass 3 of row y reads passes 1
    // and 2 of rows y - 2 .. y + 2; no pass reads what a later pass writes. Running the passes
    // two rows apart therefore gives the pass-by-pass result while the rows are still cached.
    for (int32_t t = 2; t <= h - 1; ++t) {
        if (t <= h - 3) {
            pass1(t);
        }
        if (t - 1 >= 2 && t - 1 <= h - 3) {
            pass2(t - 1);
        }
        if (t - 2 >= 2) {
            pass3(t - 2);
        }
    }
}

} // namespace

void DemosaicDirectional(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                         const uint8_t* raw, uint8_t* output, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown)
{
    DirectionalImpl(BestKernelForm(), pattern, channelMap, width, height, raw, output, bitDepth,
                    samplesPerPixel, upsideDown);
}

void DemosaicDirectional(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                         const uint16_t* raw, uint16_t* output, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown)
{
    DirectionalImpl(BestKernelForm(), pattern, channelMap, width, height, raw, output, bitDepth,
                    samplesPerPixel, upsideDown);
}

void DemosaicDirectionalWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                             int32_t width, int32_t height, const uint8_t* raw, uint8_t* output,
                             uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown)
{
    DirectionalImpl(form, pattern, channelMap, width, height, raw, output, bitDepth,
                    samplesPerPixel, upsideDown);
}

void DemosaicDirectionalWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                             int32_t width, int32_t height, const uint16_t* raw, uint16_t* output,
                             uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown)
{
    DirectionalImpl(form, pattern, channelMap, width, height, raw, output, bitDepth,
                    samplesPerPixel, upsideDown);
}

} // namespace pel
