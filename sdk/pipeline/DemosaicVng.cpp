// Demosaic method 1: eight gradients over the 5 x 5 neighbourhood pick the directions to average.
#include "sdk/pipeline/DemosaicVng.h"

#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/DemosaicVngRows.h"
#include "sdk/pipeline/DemosaicVngSimd.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace pel {

namespace {

// The 5 x 5 neighbourhood of the centre, read in place; P(dx, dy) with dx to the right, dy
// downwards.
template <typename T> struct Window {
    const T* rows[5]; // rows y - 2 .. y + 2, each pointing at column x
    // Reaches two samples each way without a check, so the centre must lie at least two pixels
    // inside the raw frame.
    int32_t P(int dx, int dy) const { return rows[dy + 2][dx]; }
};

int32_t VngAbs(int32_t a)
{
    return a < 0 ? -a : a;
}
// Gives a pair half weight, rounded down: 7 and 2 yield 2.
int32_t Half(int32_t a, int32_t b)
{
    return VngAbs(a - b) / 2;
}
int32_t Avg2(int32_t a, int32_t b)
{
    return (a + b) / 2;
}
int32_t Avg4(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return (a + b + c + d) / 4;
}

// North, east, south and west gradients: the same at every kind of site.
template <typename T> inline void AxisGradients(const Window<T>& w, int32_t g[8])
{
    // Each difference is between samples two apart, hence of one colour. Two whole terms and four
    // halves make a total weight of 4, the same as in the diagonal gradients, so one threshold can
    // judge all eight.
    const int32_t C = w.P(0, 0);
    g[0] = VngAbs(w.P(0, -1) - w.P(0, 1)) + VngAbs(w.P(0, -2) - C) + Half(w.P(-1, -1), w.P(-1, 1)) +
           Half(w.P(1, -1), w.P(1, 1)) + Half(w.P(-1, -2), w.P(-1, 0)) +
           Half(w.P(1, -2), w.P(1, 0));
    g[1] = VngAbs(w.P(1, 0) - w.P(-1, 0)) + VngAbs(w.P(2, 0) - C) + Half(w.P(1, -1), w.P(-1, -1)) +
           Half(w.P(1, 1), w.P(-1, 1)) + Half(w.P(2, -1), w.P(0, -1)) + Half(w.P(2, 1), w.P(0, 1));
    g[2] = VngAbs(w.P(0, 1) - w.P(0, -1)) + VngAbs(w.P(0, 2) - C) + Half(w.P(1, 1), w.P(1, -1)) +
           Half(w.P(-1, 1), w.P(-1, -1)) + Half(w.P(1, 2), w.P(1, 0)) +
           Half(w.P(-1, 2), w.P(-1, 0));
    g[3] = VngAbs(w.P(-1, 0) - w.P(1, 0)) + VngAbs(w.P(-2, 0) - C) + Half(w.P(-1, 1), w.P(1, 1)) +
           Half(w.P(-1, -1), w.P(1, -1)) + Half(w.P(-2, 1), w.P(0, 1)) +
           Half(w.P(-2, -1), w.P(0, -1));
}

// Diagonal gradients (north-east, south-east, north-west, south-west) at a red or blue site.
template <typename T> inline void ColourDiagonals(const Window<T>& w, int32_t g[8])
{
    // The half terms pair diagonally touching samples, which are both green only around a red or
    // blue centre.
    const int32_t C = w.P(0, 0);
    g[4] = VngAbs(w.P(1, -1) - w.P(-1, 1)) + VngAbs(w.P(2, -2) - C) + Half(w.P(0, -1), w.P(-1, 0)) +
           Half(w.P(1, 0), w.P(0, 1)) + Half(w.P(1, -2), w.P(0, -1)) + Half(w.P(2, -1), w.P(1, 0));
    g[5] = VngAbs(w.P(1, 1) - w.P(-1, -1)) + VngAbs(w.P(2, 2) - C) + Half(w.P(1, 0), w.P(0, -1)) +
           Half(w.P(0, 1), w.P(-1, 0)) + Half(w.P(2, 1), w.P(1, 0)) + Half(w.P(1, 2), w.P(0, 1));
    g[6] = VngAbs(w.P(-1, -1) - w.P(1, 1)) + VngAbs(w.P(-2, -2) - C) + Half(w.P(-1, 0), w.P(0, 1)) +
           Half(w.P(0, -1), w.P(1, 0)) + Half(w.P(-2, -1), w.P(-1, 0)) +
           Half(w.P(-1, -2), w.P(0, -1));
    g[7] = VngAbs(w.P(-1, 1) - w.P(1, -1)) + VngAbs(w.P(-2, 2) - C) + Half(w.P(0, 1), w.P(1, 0)) +
           Half(w.P(-1, 0), w.P(0, -1)) + Half(w.P(-1, 2), w.P(0, 1)) +
           Half(w.P(-2, 1), w.P(-1, 0));
}

// Diagonal gradients at a green site: four whole terms each.
template <typename T> inline void GreenDiagonals(const Window<T>& w, int32_t g[8])
{
    // Around a green centre the samples above and beside it differ in colour, so the half terms of
    // the red and blue sites would mix two colours. Pairs two columns and two rows apart take
    // their place, at whole weight.
    const int32_t C = w.P(0, 0);
    g[4] = VngAbs(w.P(1, -1) - w.P(-1, 1)) + VngAbs(w.P(2, -2) - C) +
           VngAbs(w.P(1, -2) - w.P(-1, 0)) + VngAbs(w.P(2, -1) - w.P(0, 1));
    g[5] = VngAbs(w.P(1, 1) - w.P(-1, -1)) + VngAbs(w.P(2, 2) - C) +
           VngAbs(w.P(2, 1) - w.P(0, -1)) + VngAbs(w.P(1, 2) - w.P(-1, 0));
    g[6] = VngAbs(w.P(-1, -1) - w.P(1, 1)) + VngAbs(w.P(-2, -2) - C) +
           VngAbs(w.P(-2, -1) - w.P(0, 1)) + VngAbs(w.P(-1, -2) - w.P(1, 0));
    g[7] = VngAbs(w.P(-1, 1) - w.P(1, -1)) + VngAbs(w.P(-2, 2) - C) +
           VngAbs(w.P(-1, 2) - w.P(1, 0)) + VngAbs(w.P(-2, 1) - w.P(0, -1));
}

// Direction averages at a red or blue site: own colour, green, diagonal colour.
template <typename T> inline void ColourAverages(const Window<T>& w, int32_t a[8][3])
{
    // Row d belongs to gradient g[d]: north, east, south, west, north-east, south-east,
    // north-west, south-west. The averages of one row are centred on the same point, one step in
    // that direction, such as (1, -1) for row 4, so their differences compare colours at one
    // place. Column 0 must stay the centre's own colour, because the estimates subtract it.
    const int32_t C = w.P(0, 0);
    const int32_t rows[8][3] = {
        {Avg2(w.P(0, -2), C), w.P(0, -1), Avg2(w.P(-1, -1), w.P(1, -1))},
        {Avg2(C, w.P(2, 0)), w.P(1, 0), Avg2(w.P(1, -1), w.P(1, 1))},
        {Avg2(C, w.P(0, 2)), w.P(0, 1), Avg2(w.P(-1, 1), w.P(1, 1))},
        {Avg2(w.P(-2, 0), C), w.P(-1, 0), Avg2(w.P(-1, -1), w.P(-1, 1))},
        {Avg2(C, w.P(2, -2)), Avg4(w.P(1, -2), w.P(2, -1), w.P(0, -1), w.P(1, 0)), w.P(1, -1)},
        {Avg2(C, w.P(2, 2)), Avg4(w.P(1, 2), w.P(2, 1), w.P(0, 1), w.P(1, 0)), w.P(1, 1)},
        {Avg2(C, w.P(-2, -2)), Avg4(w.P(-1, -2), w.P(-2, -1), w.P(0, -1), w.P(-1, 0)), w.P(-1, -1)},
        {Avg2(C, w.P(-2, 2)), Avg4(w.P(-1, 2), w.P(-2, 1), w.P(0, 1), w.P(-1, 0)), w.P(-1, 1)},
    };
    std::copy(&rows[0][0], &rows[0][0] + 24, &a[0][0]);
}

// Direction averages at a green site: green, left-right colour, up-down colour.
template <typename T> inline void GreenAverages(const Window<T>& w, int32_t a[8][3])
{
    // The rows follow the same direction order. A diagonal step lands on a green sample, which is
    // taken as it is, with the other two colours averaged from the pairs around it.
    const int32_t C = w.P(0, 0);
    const int32_t rows[8][3] = {
        {Avg2(w.P(0, -2), C), Avg4(w.P(-1, -2), w.P(1, -2), w.P(-1, 0), w.P(1, 0)), w.P(0, -1)},
        {Avg2(C, w.P(2, 0)), w.P(1, 0), Avg4(w.P(0, -1), w.P(2, -1), w.P(0, 1), w.P(2, 1))},
        {Avg2(C, w.P(0, 2)), Avg4(w.P(-1, 0), w.P(1, 0), w.P(-1, 2), w.P(1, 2)), w.P(0, 1)},
        {Avg2(w.P(-2, 0), C), w.P(-1, 0), Avg4(w.P(-2, -1), w.P(0, -1), w.P(-2, 1), w.P(0, 1))},
        {w.P(1, -1), Avg2(w.P(1, -2), w.P(1, 0)), Avg2(w.P(0, -1), w.P(2, -1))},
        {w.P(1, 1), Avg2(w.P(1, 0), w.P(1, 2)), Avg2(w.P(0, 1), w.P(2, 1))},
        {w.P(-1, -1), Avg2(w.P(-1, -2), w.P(-1, 0)), Avg2(w.P(-2, -1), w.P(0, -1))},
        {w.P(-1, 1), Avg2(w.P(-1, 0), w.P(-1, 2)), Avg2(w.P(-2, 1), w.P(0, 1))},
    };
    std::copy(&rows[0][0], &rows[0][0] + 24, &a[0][0]);
}

// The row kernels over the pixels of one kind: estimates into a small buffer, then the
// samples into the output. The five raw rows a row reads are kept in 16-bit samples, split
// into their even and odd columns, each raw row split once as it enters the window.
template <typename T>
void VngRows(KernelForm form, const uint8_t* map, int32_t w, int32_t h, const T* raw,
             const DemosaicOutput<T>& out, int32_t maxValue)
{
    // Bounds the two stack buffers. Longer rows are worked off in pieces of 256 pixels of one
    // parity, which span 512 columns.
    constexpr int32_t kChunk = 256;
    int32_t e1[kChunk], e2[kChunk];
    const std::size_t n = out.n;
    // Rounded up, since an odd width has one more even column than odd ones: w = 7 gives 4 and 3.
    const std::ptrdiff_t half = (w + 1) / 2;
    // Raw row r's even columns at split[(r % 5) * 2 * half], its odd ones half further.
    std::vector<uint16_t> split(10 * static_cast<std::size_t>(half));
    // The five slots are reused in turn: splitting row y + 2 overwrites row y - 3, which no later
    // window reads.
    const auto evens = [&](int32_t r) { return split.data() + (r % 5) * 2 * half; };
    const auto splitRow = [&](int32_t r) {
        const T* src = raw + static_cast<std::size_t>(r) * w;
        uint16_t* even = evens(r);
        uint16_t* odd = even + half;
        for (int32_t i = 0; i < w / 2; ++i) {
            even[i] = src[2 * i];
            odd[i] = src[2 * i + 1];
        }
        // The pair loop stops before the last column of an odd width; that column is even and has
        // no odd partner.
        if (w & 1) {
            even[w / 2] = src[w - 1];
        }
    };
    // Rows 0 to 3 go in ahead, and the loop adds row 4 for its first y. This needs a height of at
    // least 5, which the caller has checked.
    for (int32_t r = 0; r < 4; ++r) {
        splitRow(r);
    }
    for (int32_t y = 2; y <= h - 3; ++y) {
        splitRow(y + 2);
        T* row = out.Row(y);
        const T* centre = raw + static_cast<std::size_t>(y) * w;
        // Within a row, all columns of one parity have the same colour class, so each pass hands
        // the kernel pixels of a single kind.
        for (const int32_t x0 : {2, 3}) {
            const uint8_t c = map[2 * (x0 & 1) + (y & 1)];
            const bool green = c == 1;
            // Sample indices of the own colour and of the two estimates.
            const uint8_t own = c;
            // At a green site the first estimate is the colour to the left and right and the
            // second the one above and below; elsewhere they are green and the opposite colour.
            const uint8_t first = green ? map[2 * ((x0 + 1) & 1) + (y & 1)] : 1;
            const uint8_t second = green ? 2 - first : 2 - c;
            // Pixels of parity p read their own parity at [x / 2] and the other at
            // [other + x / 2] (from the plane of parity p).
            const int32_t p = x0 & 1;
            // Makes rows[dy][other] the right-hand neighbour for both parities. For x = 3 the
            // pointer stands at odd[1], and 1 - half further on is even[2], which is column 4.
            const std::ptrdiff_t other = p == 0 ? half : 1 - half;
            // Counts the columns from x0 to w - 3 in steps of two: w = 9 gives 3 from x0 = 2 and 2
            // from x0 = 3. At w = 5 there is none from 3, yet the bare formula would yield 1, as
            // -1 / 2 truncates to 0, and a ring pixel would be overwritten.
            const int32_t total = x0 <= w - 3 ? (w - 3 - x0) / 2 + 1 : 0;
            for (int32_t j0 = 0; j0 < total; j0 += kChunk) {
                const int32_t count = std::min(kChunk, total - j0);
                const int32_t x = x0 + 2 * j0;
                const uint16_t* rows[5];
                for (int dy = 0; dy < 5; ++dy) {
                    // Two columns on in the frame are one sample on in a plane, hence x / 2.
                    rows[dy] = evens(y + dy - 2) + p * half + x / 2;
                }
                VngRowEstimates(form, green, sizeof(T) == 1, rows, other, count, maxValue, e1, e2);
                for (int32_t j = 0; j < count; ++j) {
                    // Result j belongs to every second pixel, so the buffers are spread out again
                    // here; the measured sample comes straight from the raw row.
                    T* px = row + static_cast<std::size_t>(x + 2 * j) * n;
                    px[own] = centre[x + 2 * j];
                    px[first] = static_cast<T>(e1[j]);
                    px[second] = static_cast<T>(e2[j]);
                }
            }
        }
    }
}

template <typename T>
void VngImpl(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t w, int32_t h,
             const T* raw, T* output, uint8_t bitDepth, uint8_t n, uint8_t upsideDown)
{
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const int32_t maxValue = static_cast<int32_t>(DemosaicMax<T>(bitDepth));
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    // The hand-written kernels where the processor has SSE4.1, in 16-bit lanes where every sum
    // fits: 8-bit samples, and rows of 16-bit samples up to kVngNarrowMax; the ring's sides are
    // filled in the row loop, while the rows are cached.
    const bool wide = form == KernelForm::Vector256;
    // This path takes three or four samples per pixel. Vector256 is accepted on the form alone,
    // while Vector128 also needs SSE4.1 on this processor.
    if (w >= 5 && h >= 5 && n >= 3 && n <= 4 &&
        (wide || (form == KernelForm::Vector128 && GetCpuFeatures().sse41))) {
        DemosaicBorderEdges(pattern, channelMap, raw, output, w, h, bitDepth, n, upsideDown);
        const DemosaicBorderSides<T> sides(pattern, channelMap, raw, out, w, bitDepth);
        if constexpr (sizeof(T) == 1) {
            VngRowsSplit(wide ? VngKernels8Avx2() : VngKernels8Sse41(),
                         wide ? DemosaicBytePlanesAvx2() : DemosaicBytePlanesSse41(), map, w, h,
                         raw, out, maxValue, sides);
        } else {
            VngRowsSplit(wide ? VngKernels16NarrowAvx2() : VngKernels16NarrowSse41(), form,
                         wide ? DirectionalKernels16NarrowAvx2().planes
                              : DirectionalKernels16NarrowSse41().planes,
                         map, w, h, raw, out, maxValue, sides);
        }
        return;
    }
    // The remaining paths have no side filling in their row loops, so the whole ring is written at
    // once.
    DemosaicBorder(pattern, channelMap, raw, output, w, h, bitDepth, n, upsideDown);
    // Without an interior, or with fewer than three samples per pixel, the ring is all that gets
    // written.
    if (w < 5 || h < 5 || n < 3) {
        return;
    }
    // Reached by a vector form with more than four samples per pixel, or by Vector128 on a
    // processor without SSE4.1.
    if (form != KernelForm::Scalar) {
        VngRows(form, map, w, h, raw, out, maxValue);
        return;
    }
    for (int32_t y = 2; y <= h - 3; ++y) {
        T* row = out.Row(y);
        for (int32_t x = 2; x <= w - 3; ++x) {
            Window<T> win;
            for (int dy = 0; dy < 5; ++dy) {
                win.rows[dy] = raw + static_cast<std::size_t>(y + dy - 2) * w + x;
            }
            const int32_t C = win.P(0, 0);
            const uint8_t c = map[2 * (x & 1) + (y & 1)];
            int32_t g[8];
            int32_t avg[8][3];
            AxisGradients(win, g);
            if (c == 1) {
                GreenDiagonals(win, g);
                GreenAverages(win, avg);
            } else {
                ColourDiagonals(win, g);
                ColourAverages(win, avg);
            }
            int32_t gmin = g[0], gmax = g[0];
            for (int d = 1; d < 8; ++d) {
                gmin = std::min(gmin, g[d]);
                gmax = std::max(gmax, g[d]);
            }
            // Directions up to this value count as smooth. Gradients from 10 to 60 give 10 + 30 =
            // 40; in a flat area all are 0 and all eight are used. The smallest gradient always
            // passes, so count is at least 1 and the division below never meets 0.
            const int32_t threshold = gmin + gmax / 2;
            int32_t sum[3] = {0, 0, 0};
            int32_t count = 0;
            for (int d = 0; d < 8; ++d) {
                // Used as a factor of 0 or 1, which keeps the sums free of branches.
                const int32_t take = g[d] <= threshold ? 1 : 0;
                sum[0] += take * avg[d][0];
                sum[1] += take * avg[d][1];
                sum[2] += take * avg[d][2];
                count += take;
            }
            const auto estimate = [&](int32_t s) {
                // Shifts the centre by the mean colour difference over the chosen directions. With
                // C = 80, three directions and sums of 306 and 246 the result is 80 + 60 / 3 =
                // 100. The shift can leave the sample range, hence the clamp.
                return static_cast<T>(std::clamp(C + (s - sum[0]) / count, 0, maxValue));
            };
            T* px = row + static_cast<std::size_t>(x) * n;
            if (c == 1) {
                // The horizontal neighbour tells which colour sum[1] holds; sum[2] is then the
                // other one of 0 and 2.
                const uint8_t hc = map[2 * ((x + 1) & 1) + (y & 1)];
                px[1] = static_cast<T>(C);
                px[hc] = estimate(sum[1]);
                px[2 - hc] = estimate(sum[2]);
            } else {
                px[c] = static_cast<T>(C);
                px[1] = estimate(sum[1]);
                px[2 - c] = estimate(sum[2]);
            }
        }
    }
}

} // namespace

// Chooses the form for the running processor, so callers need not know about instruction sets.
void DemosaicVng(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                 const uint8_t* raw, uint8_t* output, uint8_t bitDepth, uint8_t samplesPerPixel,
                 uint8_t upsideDown)
{
    VngImpl(BestKernelForm(), pattern, channelMap, width, height, raw, output, bitDepth,
            samplesPerPixel, upsideDown);
}

void DemosaicVng(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                 const uint16_t* raw, uint16_t* output, uint8_t bitDepth, uint8_t samplesPerPixel,
                 uint8_t upsideDown)
{
    VngImpl(BestKernelForm(), pattern, channelMap, width, height, raw, output, bitDepth,
            samplesPerPixel, upsideDown);
}

// Takes the form as given: Vector256 is not checked against the processor, so the caller must make
// sure that AVX2 is present.
void DemosaicVngWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t width,
                     int32_t height, const uint8_t* raw, uint8_t* output, uint8_t bitDepth,
                     uint8_t samplesPerPixel, uint8_t upsideDown)
{
    VngImpl(form, pattern, channelMap, width, height, raw, output, bitDepth, samplesPerPixel,
            upsideDown);
}

void DemosaicVngWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t width,
                     int32_t height, const uint16_t* raw, uint16_t* output, uint8_t bitDepth,
                     uint8_t samplesPerPixel, uint8_t upsideDown)
{
    VngImpl(form, pattern, channelMap, width, height, raw, output, bitDepth, samplesPerPixel,
            upsideDown);
}

} // namespace pel
