// Row loop of demosaic method 2 on the hand-vectorised kernels, 8- and 16-bit samples.
#include "sdk/pipeline/DemosaicDirectionalSimd.h"

#include <xmmintrin.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace pel {

namespace {

// Output frames above this many bytes are streamed.
constexpr std::size_t kStreamBytes = std::size_t{16} << 20;

// Passes 2 and 3 read only raw samples and greens, so a rolling window of three green rows
// (the ring's greens from the border fill, pass 1 inside) feeds the kernels one row at a time.
// Every row is kept split into its even and odd columns, and the results come out split too:
// the last step zips each output sample's two halves and interleaves the three samples.
// narrow, when given, serves the rows whose raw samples and greens are all at most
// kDirectionalNarrowMax. The greens of rows y - 1 .. y + 1 need no look of their own when
// maxValue is no higher and raw rows y - 2 .. y + 2 qualify: they are raw samples of those rows,
// estimates clamped to maxValue, or the ring's means of raw samples of those rows.
template <typename T>
void RowsSplit(const DirectionalKernels<T>& wideKernels, const DirectionalKernels<T>* narrow,
               const uint8_t* map, int32_t w, int32_t h, const T* raw, const DemosaicOutput<T>& out,
               int32_t maxValue, const DemosaicBorderSides<T>& sides)
{
    const DirectionalKernels<T>& kernels = wideKernels;
    const std::ptrdiff_t half = (w + 1) / 2;
    const std::size_t plane = 2 * static_cast<std::size_t>(half);
    // Planes of 16-bit samples, whatever the frame's.
    using P = uint16_t;
    std::vector<P> greens(3 * plane), leftRight(half), upDown(half), diagonal(half);
    // Raw rows y - 2 .. y + 3 are in use at once; eight slots, each split when first asked for.
    std::vector<P> rawSplit(8 * plane);
    // The or-ed bits of each raw slot's samples, where narrow kernels may serve.
    int32_t rawBits[8] = {};
    const bool narrowFrame = narrow != nullptr && maxValue <= kDirectionalNarrowMax;
    int32_t lastSplit = -1;
    const auto rawRow = [&](int32_t y) {
        while (lastSplit < y) {
            ++lastSplit;
            P* even = rawSplit.data() + (lastSplit & 7) * plane;
            rawBits[lastSplit & 7] = kernels.planes.split(
                raw + static_cast<std::size_t>(lastSplit) * w, w, even, even + half);
            // The next raw row is asked for one row of work later; its lines are fetched
            // meanwhile instead of stalling the split then.
            if (lastSplit + 1 < h) {
                const char* next = reinterpret_cast<const char*>(
                    raw + static_cast<std::size_t>(lastSplit + 1) * w);
                for (std::size_t b = 0; b < w * sizeof(T); b += 64) {
                    _mm_prefetch(next + b, _MM_HINT_T0);
                }
            }
        }
        return static_cast<const P*>(rawSplit.data() + (y & 7) * plane);
    };
    const auto greenRow = [&](int32_t y) { return greens.data() + (y % 3) * plane; };
    // The kernels for the sites of a row y reading raw rows y - 2 .. y + 2.
    const auto kernelsFor = [&](int32_t y) -> const DirectionalKernels<T>& {
        if (!narrowFrame) {
            return kernels;
        }
        int32_t bits = 0;
        for (int32_t r = y - 2; r <= y + 2; ++r) {
            bits |= rawBits[r & 7];
        }
        return bits <= kDirectionalNarrowMax ? *narrow : kernels;
    };
    // Index of column x in a split row.
    const auto at = [&](int32_t x) { return (x & 1) * half + x / 2; };
    // Offset from a site's own parity to the other, for sites of column parity p.
    const auto otherOf = [&](int32_t p) { return p == 0 ? half : 1 - half; };
    const auto colourStart = [&](int32_t y) { return map[y & 1] == 1 ? 3 : 2; };
    // Sites x0, x0 + 2, .. up to column w - 3.
    const auto sites = [&](int32_t x0) { return x0 <= w - 3 ? (w - 3 - x0) / 2 + 1 : 0; };
    const std::size_t n = out.n;
    const auto fillGreens = [&](int32_t y) {
        P* g = greenRow(y);
        if (y < 2 || y > h - 3) {
            for (int32_t x = 0; x < w; ++x) {
                g[at(x)] = out.Pixel(x, y)[1];
            }
            return;
        }
        const P* r = rawRow(y);
        sides.Fill(y);
        for (const int32_t x : {0, 1, w - 2, w - 1}) {
            g[at(x)] = out.Pixel(x, y)[1];
        }
        const int32_t x0 = colourStart(y);
        // Raw greens: the other parity's columns 5 - x0 .. w - 3, one contiguous run.
        const int32_t xg = 5 - x0;
        std::copy_n(r + at(xg), sites(xg), g + at(xg));
        const std::ptrdiff_t i0 = at(x0);
        const P* rows[5] = {rawRow(y - 2) + i0, rawRow(y - 1) + i0, r + i0, rawRow(y + 1) + i0,
                            rawRow(y + 2) + i0};
        kernelsFor(y).greens(rows, otherOf(x0 & 1), sites(x0), maxValue, g + i0);
    };
    fillGreens(1);
    fillGreens(2);
    const int32_t pairs = (w - 4) / 2;
    // A frame beyond the size of a last-level cache would only evict what it replaces there on
    // its way to memory; its pixels are streamed past the caches instead.
    const bool stream = out.stride * sizeof(T) * static_cast<std::size_t>(h) > kStreamBytes;
    const auto interleave3 = stream ? kernels.interleave3Streamed : kernels.planes.interleave3;
    for (int32_t y = 2; y <= h - 3; ++y) {
        fillGreens(y + 1);
        const P* r = rawRow(y);
        const int32_t xc = colourStart(y), xg = 5 - xc;
        const DirectionalKernels<T>& rowKernels = kernelsFor(y);
        const uint8_t c = map[2 * (xc & 1) + (y & 1)];
        {
            const std::ptrdiff_t i = at(xg);
            const P* g[3] = {greenRow(y - 1) + i, greenRow(y) + i, greenRow(y + 1) + i};
            const P* rows[3] = {rawRow(y - 1) + i, r + i, rawRow(y + 1) + i};
            rowKernels.greenSites(g, rows, otherOf(xg & 1), sites(xg), maxValue, leftRight.data(),
                                  upDown.data());
        }
        const std::ptrdiff_t ic = at(xc);
        {
            const P* g[3] = {greenRow(y - 1) + ic, greenRow(y) + ic, greenRow(y + 1) + ic};
            const P* rows[5] = {rawRow(y - 2) + ic, rawRow(y - 1) + ic, r + ic, rawRow(y + 1) + ic,
                                rawRow(y + 2) + ic};
            rowKernels.colourSites(g, rows, otherOf(xc & 1), sites(xc), maxValue, diagonal.data());
        }
        // Each output sample's sources at green sites and at red or blue sites, from column 2.
        // Green sites: raw green, the row's colour left-right, the other up-down. Red and blue
        // sites: raw own colour, pass 1's green, the other colour along the diagonal.
        const P* greenSite[3];
        greenSite[1] = r + at(xg);
        greenSite[c] = leftRight.data();
        greenSite[2 - c] = upDown.data();
        const P* colourSite[3];
        colourSite[c] = r + ic;
        colourSite[1] = greenRow(y) + ic;
        colourSite[2 - c] = diagonal.data();
        const P* const* even = xc == 2 ? colourSite : greenSite;
        const P* const* odd = xc == 2 ? greenSite : colourSite;
        T* o = out.Row(y) + 2 * n;
        (n == 3 ? interleave3 : kernels.planes.interleave4)(even, odd, pairs, o);
        if ((w - 4) & 1) {
            // Odd widths end on an even column, w - 3.
            T* px = o + 2 * n * static_cast<std::size_t>(pairs);
            for (int s = 0; s < 3; ++s) {
                px[s] = static_cast<T>(even[s][pairs]);
            }
        }
    }
    if (stream) {
        // Streamed stores are weakly ordered: the frame is complete before anyone is told.
        _mm_sfence();
    }
}

} // namespace

void DirectionalRowsSplit(const DirectionalKernels8& kernels, const uint8_t* map, int32_t w,
                          int32_t h, const uint8_t* raw, const DemosaicOutput<uint8_t>& out,
                          int32_t maxValue, const DemosaicBorderSides<uint8_t>& sides)
{
    RowsSplit<uint8_t>(kernels, nullptr, map, w, h, raw, out, maxValue, sides);
}

void DirectionalRowsSplit(const DirectionalKernels16& kernels, const DirectionalKernels16& narrow,
                          const uint8_t* map, int32_t w, int32_t h, const uint16_t* raw,
                          const DemosaicOutput<uint16_t>& out, int32_t maxValue,
                          const DemosaicBorderSides<uint16_t>& sides)
{
    RowsSplit<uint16_t>(kernels, &narrow, map, w, h, raw, out, maxValue, sides);
}

} // namespace pel
