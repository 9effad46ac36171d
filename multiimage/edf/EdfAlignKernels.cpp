// Alignment kernels: brightness evening, sampled costs, warps and rotations of frame planes.
#include "multiimage/edf/EdfAlign.h"

#include "imageops/VectorClones.h"
#include "multiimage/edf/EdfFrames.h"
#include "multiimage/edf/EdfPyramidKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Works on padded planes of pixel words, three colour bytes with a flag byte on top: it evens
// brightness, measures how badly two planes match under a trial shift and scale, and resamples
// frames. The costs are integer sums gathered per band and added at the end, so the number of
// bands does not change them. The two bilinear warps copy the frame into this work plane and then
// write over the frame from the copy, since they would otherwise read pixels already warped. The
// pyramid search uses the same plane number and must have finished with it.
constexpr int32_t kPlaneWarpSource = EdfWork(541);

int64_t RoundHalfUp(double v)
{
    // Halves go up on both sides of zero, so -2.5 gives -2 where std::round would give -3.
    return int64_t(std::floor(v + 0.5));
}

int64_t Term(uint32_t p, uint32_t q)
{
    int64_t sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t d = int64_t((p >> shift) & 0xFF) - int64_t((q >> shift) & 0xFF);
        // The shift drops small differences: 3 gives 9 >> 4 = 0, 4 gives 1 and 20 gives 25, so
        // channels less than 4 apart cost nothing.
        sum += (d * d) >> 4;
    }
    return sum;
}

// The bands' partial sums added up (integers: the order does not matter).
int64_t Combine(const std::vector<int64_t>& partial)
{
    int64_t total = 0;
    for (const int64_t v : partial)
        total += v;
    return total;
}

// (dC^2 >> 4) summed over the three channels of two pixel words.
int32_t Difference(uint32_t a, uint32_t b)
{
    const int32_t dr = int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF);
    const int32_t dg = int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF);
    const int32_t db = int32_t(a & 0xFF) - int32_t(b & 0xFF);
    return ((dr * dr) >> 4) + ((dg * dg) >> 4) + ((db * db) >> 4);
}

// The differences of n sample pairs p[pcols[i]], q[qcols[i]] summed. One row
// stays far below the int32 range (at most 12,189 per sample).
ORB_VECTOR_CLONES int32_t CostRow(const uint32_t* p, const uint32_t* q, const int32_t* pcols,
                                  const int32_t* qcols, int32_t n)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += Difference(p[pcols[i]], q[qcols[i]]);
    return sum;
}

// The same over samples that advance by a fixed step in both planes (no
// scaling): plain strided loads instead of gathers.
ORB_VECTOR_CLONES int32_t CostRun2(const uint32_t* p, const uint32_t* q, int32_t n)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += Difference(p[2 * i], q[2 * i]);
    return sum;
}

ORB_VECTOR_CLONES int32_t CostRun4(const uint32_t* p, const uint32_t* q, int32_t n)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += Difference(p[4 * i], q[4 * i]);
    return sum;
}

// WarpRow over columns whose sources are neighbours at one fraction fx:
// source columns j and j + 1 of the given rows for output column j.
ORB_VECTOR_CLONES void WarpRun(const uint32_t* top, const uint32_t* bottom, int32_t fx, int32_t fy,
                               uint32_t rowMark, uint32_t* out, int32_t n)
{
    // The four weights add up to 2048 * 2048 = 4194304, the divisor below; with both fractions at
    // 1024 the sources count equally, so 10, 20, 30 and 40 give 25. Even times 255 the sum stays
    // under 2^31, which lets the products be int32.
    const int32_t wa = (2048 - fx) * (2048 - fy);
    const int32_t wb = fx * (2048 - fy);
    const int32_t wc = (2048 - fx) * fy;
    const int32_t wd = fx * fy;
    for (int32_t j = 0; j < n; ++j) {
        // The run reads n + 1 words of each row, so the caller must make sure that the column
        // after the last source column is still in the image.
        const uint32_t a = top[j], b = top[j + 1];
        const uint32_t c = bottom[j], d = bottom[j + 1];
        uint32_t word = ((a | b | c | d) & 0xFF000000u) | rowMark;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int32_t v =
                (wa * int32_t((a >> shift) & 0xFF) + wb * int32_t((b >> shift) & 0xFF) +
                 wc * int32_t((c >> shift) & 0xFF) + wd * int32_t((d >> shift) & 0xFF)) /
                4194304;
            word |= uint32_t(v > 255 ? 255 : v) << shift;
        }
        out[j] = word;
    }
}

// The warp source: the frame plane copied by the bands, so that the copy (and
// the first touch of the source plane's memory) is shared out too.
void CopyPlane(EdfContext& ctx, EdfTaskCode code, const uint32_t* from, uint32_t* to)
{
    EdfRunFlat(ctx, code, ctx.planeWords(), [&](int64_t begin, int64_t end) {
        std::memcpy(to + begin, from + begin, size_t(end - begin) * sizeof(uint32_t));
    });
}

bool OutsideLimits(int32_t n, int32_t m, int32_t dx, int32_t dy, float s)
{
    const float inv = 1.0f / s;
    // The shift limits go by the size passed in, so they shrink with the pyramid level: 125 pixels
    // either way for a width of 1000. The inverse scale has to lie within 0.95 to 1.05; a scale of
    // 0 gives infinity and is refused.
    return std::abs(dx) > n / 8 || std::abs(dy) > m / 8 || inv > 1.05f || inv < 0.95f;
}

// Bilinear mean of four pixel words with weights in 1/2048 steps.
uint32_t Bilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int64_t fx, int64_t fy)
{
    // The weights add up to 4194304 for fractions of 0 to 2048. EdfWarpRotation can pass the full
    // 2048, which puts all the weight on the second pixel. The flag byte of the result is left 0
    // for the caller to fill.
    const int64_t wa = (2048 - fx) * (2048 - fy);
    const int64_t wb = fx * (2048 - fy);
    const int64_t wc = (2048 - fx) * fy;
    const int64_t wd = fx * fy;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t v = (wa * ((a >> shift) & 0xFF) + wb * ((b >> shift) & 0xFF) +
                           wc * ((c >> shift) & 0xFF) + wd * ((d >> shift) & 0xFF)) /
                          4194304;
        out |= uint32_t(std::min<int64_t>(v, 255)) << shift;
    }
    return out;
}

uint32_t FlagOf(uint32_t p)
{
    return p >> 24;
}

// One output row of the shift-and-scale warp: bilinear in 1/2048 steps (the
// products stay below 2^31), the flag bytes of the four sources ORed, plus
// the outside flag where the row or the column was clamped.
ORB_VECTOR_CLONES void WarpRow(const uint32_t* top, const uint32_t* bottom, const int32_t* left,
                               const int32_t* right, const int32_t* fx, const uint32_t* colMark,
                               int32_t fy, uint32_t rowMark, uint32_t* out, int32_t n)
{
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t a = top[left[j]], b = top[right[j]];
        const uint32_t c = bottom[left[j]], d = bottom[right[j]];
        const int32_t wa = (2048 - fx[j]) * (2048 - fy);
        const int32_t wb = fx[j] * (2048 - fy);
        const int32_t wc = (2048 - fx[j]) * fy;
        const int32_t wd = fx[j] * fy;
        uint32_t word = (a | b | c | d) & 0xFF000000u;
        word |= colMark[j] | rowMark;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int32_t v =
                (wa * int32_t((a >> shift) & 0xFF) + wb * int32_t((b >> shift) & 0xFF) +
                 wc * int32_t((c >> shift) & 0xFF) + wd * int32_t((d >> shift) & 0xFF)) /
                4194304;
            word |= uint32_t(v > 255 ? 255 : v) << shift;
        }
        out[j] = word;
    }
}

} // namespace

void EdfNormaliseBrightness(EdfContext& ctx)
{
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    const int32_t frames = ctx.frameCount;
    // Takes at most 100 samples a side: a width of 1000 gives step 11 and 91 columns.
    const int32_t colStep = wp / 100 + 1;
    const int32_t rowStep = hp / 100 + 1;
    auto sums = [&](const uint32_t* p, int64_t(&out)[3]) {
        out[0] = out[1] = out[2] = 0;
        for (int32_t y = 0; y < hp; y += rowStep) {
            for (int32_t x = 0; x < wp; x += colStep) {
                const uint32_t v = p[int64_t(y) * wp + x];
                out[0] += (v >> 16) & 0xFF;
                out[1] += (v >> 8) & 0xFF;
                out[2] += v & 0xFF;
            }
        }
        // A channel that is black in all samples would make the gain divide by zero, so its sum
        // counts as 1.
        for (int64_t& s : out)
            s = s == 0 ? 1 : s;
    };
    int64_t reference[3];
    {
        const EdfPlane last(ctx, frames - 1, EdfPlane::Plain);
        sums(last.pixels(), reference);
    }
    for (int32_t f = 0; f < frames; ++f) {
        ctx.checkRun();
        EdfPlane plane(ctx, f, EdfPlane::Modified);
        uint32_t* p = plane.pixels();
        int64_t own[3];
        sums(p, own);
        int64_t k[3];
        uint8_t table[3][256];
        for (int c = 0; c < 3; ++c) {
            // The gain is in steps of 1/64, cut downwards: sums of 1500 against 1000 give 96,
            // which turns 100 into 150 and values from 170 up into 255. The last frame is compared
            // with itself and gets 64, so the test below leaves its pixels as they are.
            k[c] = reference[c] * 64 / own[c];
            for (int64_t v = 0; v < 256; ++v)
                table[c][v] = uint8_t(std::min<int64_t>(v * k[c] / 64, 255));
        }
        if (k[0] == 64 && k[1] == 64 && k[2] == 64)
            continue;
        EdfRunFlat(ctx, EdfTaskReduceColour, ctx.planeWords(), [&](int64_t begin, int64_t end) {
            for (int64_t i = begin; i < end; ++i) {
                const uint32_t v = p[i];
                const uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
                const uint32_t lr = table[0][r], lg = table[1][g], lb = table[2][b];
                // An entry of 255 stands for a value that reaches or passes the top, so such
                // pixels go the longer way. If the largest lands on exactly 255, that way returns
                // the same three values as the table.
                if (lr != 255 && lg != 255 && lb != 255) {
                    p[i] = (v & 0xFF000000u) | (lr << 16) | (lg << 8) | lb;
                    continue;
                }
                // A channel would clip: scale all three so the largest reaches 255, keeping the
                // hue.
                const int64_t r2 = k[0] * r / 64, g2 = k[1] * g / 64, b2 = k[2] * b / 64;
                // With a gain of 96 in each channel, (200, 100, 50) becomes (300, 150, 75), m is
                // 300 and the pixel ends as (255, 127, 63); the table alone would give (255, 150,
                // 75) and shift the hue.
                const int64_t m = std::max<int64_t>({r2, g2, b2, 1});
                auto channel = [&](int64_t c2) {
                    return uint32_t(std::min<int64_t>(c2 * 255 / m, 255));
                };
                p[i] = (v & 0xFF000000u) | (channel(r2) << 16) | (channel(g2) << 8) | channel(b2);
            }
        });
    }
}

int64_t EdfShiftScaleCost(EdfContext& ctx, const uint32_t* p, const uint32_t* q, int32_t n,
                          int32_t m, int32_t dx, int32_t dy, float s)
{
    if (OutsideLimits(n, m, dx, dy, s))
        return EdfCostOutside;
    const double inv = 1.0 / double(s);
    // For n of 1024 n2 is 992, the sampled columns lie within 32..991 and the source columns are
    // held to 62..930.
    const int32_t n2 = n - n / 32;
    const int32_t rowStep = std::max(2, m / 1000);
    const int32_t colStep = std::max(2, n / 1000);
    const int32_t firstRow = m / 32, endRow = m - m / 32;
    const int32_t firstCol = n / 32, endCol = n - n / 32;
    // The sampled columns of q and the columns of p laid over them.
    std::vector<int32_t> qcols, pcols;
    for (int32_t x = firstCol; x < endCol; x += colStep) {
        // Maps a column of q back to the one in p that lies over it: with dx 3 and scale 1, 500
        // reads 497. Columns that fall outside are held at the edge rather than left out, so each
        // trial at a level sums the same number of samples and the costs compare directly.
        const int64_t u = RoundHalfUp(double(x - dx - n / 2) * inv + n / 2);
        qcols.push_back(x);
        pcols.push_back(int32_t(std::clamp<int64_t>(u, n2 / 16, int64_t(n2) * 15 / 16)));
    }
    const int32_t samples = int32_t(qcols.size());
    // The longest run of samples whose p columns step like q's (the unclamped
    // middle when there is no scaling) is read with strided loads.
    int32_t runStart = 0, runEnd = 0;
    // Only these two steps have a strided kernel. For another step, such as 3 for 3000 columns,
    // the run stays empty and CostRow does the whole row.
    if (colStep == 2 || colStep == 4) {
        for (int32_t i = 0; i < samples;) {
            int32_t j = i + 1;
            while (j < samples && pcols[size_t(j)] - pcols[size_t(j - 1)] == colStep)
                ++j;
            if (j - i > runEnd - runStart) {
                runStart = i;
                runEnd = j;
            }
            i = j;
        }
    }
    auto row = [&](const uint32_t* prow, const uint32_t* qrow) {
        int32_t sum = CostRow(prow, qrow, pcols.data(), qcols.data(), runStart);
        const int32_t run = runEnd - runStart;
        if (run > 0) {
            const uint32_t* pr = prow + pcols[size_t(runStart)];
            const uint32_t* qr = qrow + qcols[size_t(runStart)];
            sum += colStep == 2 ? CostRun2(pr, qr, run) : CostRun4(pr, qr, run);
        }
        sum += CostRow(prow, qrow, pcols.data() + runEnd, qcols.data() + runEnd, samples - runEnd);
        return sum;
    };
    std::vector<int64_t> partial(size_t(std::max(1, ctx.bands.count())), 0);
    auto band = [&](int k, int count) {
        int64_t sum = 0;
        // Band k takes every count-th sampled row from its own start. With four bands, step 2 and
        // first row 32, band 1 reads rows 34, 42, 50 and so on, so the bands share no row and
        // leave none out.
        for (int64_t y = firstRow + int64_t(k) * rowStep; y < endRow;
             y += int64_t(count) * rowStep) {
            const int64_t v = std::clamp<int64_t>(RoundHalfUp(double(y - dy - m / 2) * inv + m / 2),
                                                  m / 16, int64_t(m) * 15 / 16);
            sum += row(p + v * n, q + y * n);
        }
        partial[size_t(k)] = sum;
    };
    ctx.bands.run(EdfTaskShiftScaleCost, ctx.bands.count(), band);
    return Combine(partial);
}

int64_t EdfDiscCost(EdfContext& ctx, const uint32_t* p, const uint32_t* q, int32_t n, int32_t m,
                    int32_t dx, int32_t dy, float s)
{
    if (OutsideLimits(n, m, dx, dy, s))
        return EdfCostOutside;
    const double inv = 1.0 / double(s);
    const int64_t cx = n / 2 - n / 32;
    const int64_t cy = m / 2 - m / 32;
    // A 1024 x 768 plane has cx 480, cy 360 and a radius of 360 - 48 = 312, so the disc lies
    // within rows 48 to 671.
    const int64_t radius = (m < n ? cy : cx) - std::min(n, m) / 16;
    if (radius <= 0)
        return 0;
    const int64_t maxCol = std::min<int64_t>(17 * (cx + radius) / 16, n - 1);
    const int64_t maxRow = std::min<int64_t>(17 * (cy + radius) / 16, m - 1);
    const int32_t rowStep = std::max(2, m / 1000);
    const int32_t colStep = std::max(2, n / 1000);
    std::vector<int64_t> partial(size_t(std::max(1, ctx.bands.count())), 0);
    auto band = [&](int k, int count) {
        int64_t sum = 0;
        for (int64_t y = cy - radius + int64_t(k) * rowStep; y < cy + radius;
             y += int64_t(count) * rowStep) {
            // Cutting towards zero after adding 0.5 differs from RoundHalfUp only below zero, and
            // such rows are held to 2 anyway.
            const int64_t v = std::clamp<int64_t>(
                int64_t(std::trunc(double(y - dy - m / 2) * inv + m / 2 + 0.5)), 2, maxRow);
            const uint32_t* prow = p + v * n;
            const uint32_t* qrow = q + y * n;
            for (int64_t x = cx - radius; x < cx + radius; x += colStep) {
                // This test looks only at the place in q, so the shift and scale do not change how
                // many samples are summed.
                if ((y - cy) * (y - cy) + (x - cx) * (x - cx) > radius * radius)
                    continue;
                const int64_t u = std::clamp<int64_t>(
                    int64_t(std::trunc(double(x - dx - n / 2) * inv + n / 2 + 0.5)), 2, maxCol);
                sum += Term(prow[u], qrow[x]);
            }
        }
        partial[size_t(k)] = sum;
    };
    ctx.bands.run(EdfTaskDiscCost, ctx.bands.count(), band);
    return Combine(partial);
}

void EdfWarpShiftScale(EdfContext& ctx, int32_t frame, double dx, double dy, double s)
{
    EdfPlane plane(ctx, frame, EdfPlane::Modified);
    const EdfPlane copy(ctx, kPlaneWarpSource, EdfPlane::Plain);
    CopyPlane(ctx, EdfTaskWarpShiftScale, plane.pixels(), copy.pixels());
    // No fill beforehand: the warp writes every pixel of the image area and
    // the mirrored border every pixel around it.
    const int32_t wp = ctx.paddedWidth;
    const int32_t b = ctx.border;
    const int32_t w = ctx.width;
    const int32_t h = ctx.height;
    struct Sample {
        int32_t index;
        int32_t fraction; // times 2048
        bool clamped;
    };
    auto samples = [&](int32_t first, int32_t size, int32_t half, double shift) {
        std::vector<Sample> out(static_cast<size_t>(size));
        // Holding the index to the last but one column or row keeps index + 1 inside the image,
        // where bilinear reading needs it. With a size of 1 there is no such neighbour, so high is
        // first and the later std::min repeats the pixel.
        const int32_t high = std::max(first, first + size - 2);
        for (int32_t i = 0; i < size; ++i) {
            // Goes from output to source, with the scale multiplied where the costs divide by it,
            // because the earlier frame is brought onto the later one. With a shift of -5 and
            // scale 1, position 100 reads 105; a result of 105.25 would give index 105 and
            // fraction 512.
            double v = (double(first + i) - shift - half) * s + half;
            bool clamped = false;
            if (v < first) {
                v = first;
                clamped = true;
            } else if (v > high) {
                v = high;
                clamped = true;
            }
            const int32_t whole = int32_t(v);
            out[size_t(i)] = Sample{whole, int32_t((v - whole) * 2048), clamped};
        }
        return out;
    };
    const std::vector<Sample> cols = samples(b, w, wp / 2, dx);
    const std::vector<Sample> rows = samples(b, h, ctx.paddedHeight / 2, dy);
    const int32_t lastCol = b + w - 1;
    const int32_t lastRow = b + h - 1;
    std::vector<int32_t> left(static_cast<size_t>(w)), right(static_cast<size_t>(w));
    std::vector<int32_t> fraction(static_cast<size_t>(w));
    std::vector<uint32_t> marks(static_cast<size_t>(w));
    for (int32_t j = 0; j < w; ++j) {
        const Sample& c = cols[size_t(j)];
        left[size_t(j)] = c.index;
        right[size_t(j)] = std::min(c.index + 1, lastCol);
        fraction[size_t(j)] = c.fraction;
        marks[size_t(j)] = c.clamped ? EdfFlagOutside << 24 : 0;
    }
    // Without scaling the middle columns read neighbouring source columns at
    // one fraction: that run is warped with plain loads instead of gathers.
    int32_t runStart = 0, runEnd = 0;
    for (int32_t j = 0; j < w;) {
        int32_t e = j;
        // WarpRun takes one fraction, no column marks and neighbouring sources, so a column joins
        // the run only when all of this holds. A clamped column leaves e equal to j, and the
        // search moves on by one.
        while (e < w && right[size_t(e)] == left[size_t(e)] + 1 && marks[size_t(e)] == 0 &&
               fraction[size_t(e)] == fraction[size_t(j)] &&
               left[size_t(e)] == left[size_t(j)] + (e - j))
            ++e;
        if (e - j > runEnd - runStart) {
            runStart = j;
            runEnd = e;
        }
        j = e > j ? e : j + 1;
    }
    auto band = [&](int k, int count) {
        for (int32_t i = k; i < h; i += count) {
            const Sample& r = rows[size_t(i)];
            const uint32_t* top = copy.pixels() + int64_t(r.index) * wp;
            const uint32_t* bottom = copy.pixels() + int64_t(std::min(r.index + 1, lastRow)) * wp;
            const uint32_t rowMark = r.clamped ? EdfFlagOutside << 24 : 0;
            uint32_t* out = plane.pixels() + int64_t(b + i) * wp + b;
            WarpRow(top, bottom, left.data(), right.data(), fraction.data(), marks.data(),
                    r.fraction, rowMark, out, runStart);
            if (runEnd > runStart) {
                const int32_t from = left[size_t(runStart)];
                WarpRun(top + from, bottom + from, fraction[size_t(runStart)], r.fraction, rowMark,
                        out + runStart, runEnd - runStart);
            }
            WarpRow(top, bottom, left.data() + runEnd, right.data() + runEnd,
                    fraction.data() + runEnd, marks.data() + runEnd, r.fraction, rowMark,
                    out + runEnd, w - runEnd);
        }
    };
    ctx.bands.run(EdfTaskWarpShiftScale, ctx.bands.count(), band);
    EdfMirrorBorder(ctx, frame);
}

void EdfWarpRotation(EdfContext& ctx, int32_t frame, double dx, double dy, double s, double angle)
{
    EdfPlane plane(ctx, frame, EdfPlane::Modified);
    const EdfPlane copy(ctx, kPlaneWarpSource, EdfPlane::Plain);
    CopyPlane(ctx, EdfTaskWarpRotation, plane.pixels(), copy.pixels());
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    const double cx = wp / 2;
    const double cy = hp / 2;
    // The scale and angle go through the fixed steps the warp is defined in:
    // 1/10000 of the inverse scale, hundredths of a degree.
    const double inverse = std::trunc(10000.0 / s);
    const double scale = inverse != 0 ? 10000.0 / inverse : 1.0;
    // The 36000 is taken off again in the next step, so what remains is the angle cut to whole
    // hundredths of a degree: 0.01 radians is 57.3 hundredths, becomes 57 and is used as about
    // 0.00995.
    const double hundredths = 36000.0 - std::trunc(angle * 36000.0 / 6.28318);
    const double t = (36000.0 - hundredths) * 6.28318 / 36000.0;
    const double sinT = std::sin(t), cosT = std::cos(t);
    auto band = [&](int k, int count) {
        for (int32_t y = k; y < hp; y += count) {
            uint32_t* out = plane.pixels() + int64_t(y) * wp;
            const double oy = (y - cy) * scale;
            for (int32_t x = 0; x < wp; ++x) {
                const double ox = (x - cx) * scale;
                // The offset from the centre is scaled and turned first and the shift taken off
                // last, so unlike in EdfWarpShiftScale the shift itself is not scaled.
                double sc = oy * sinT + ox * cosT + cx - dx;
                double sr = oy * cosT - ox * sinT + cy - dy;
                bool marked = false;
                if (sc < 0 || sc >= wp) {
                    // Wraps to the opposite side: with wp 1000, -3.5 becomes 996.5.
                    sc -= std::floor(sc / wp) * wp;
                    marked = true;
                }
                if (sr < 0 || sr >= hp) {
                    sr -= std::floor(sr / hp) * hp;
                    marked = true;
                }
                // Adding wp to a tiny negative value can round to wp itself. The index is then
                // held to the last column and fx becomes 2048, so the whole weight falls on column
                // 0.
                const int32_t x0 = std::min(int32_t(sc), wp - 1);
                const int32_t y0 = std::min(int32_t(sr), hp - 1);
                const int32_t x1 = x0 + 1 < wp ? x0 + 1 : 0;
                const int32_t y1 = y0 + 1 < hp ? y0 + 1 : 0;
                const int64_t fx = int64_t((sc - x0) * 2048);
                const int64_t fy = int64_t((sr - y0) * 2048);
                const uint32_t* r0 = copy.pixels() + int64_t(y0) * wp;
                const uint32_t* r1 = copy.pixels() + int64_t(y1) * wp;
                const uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
                const uint32_t flag =
                    marked ? EdfFlagOutside : FlagOf(a) | FlagOf(b) | FlagOf(c) | FlagOf(d);
                out[x] = Bilinear(a, b, c, d, fx, fy) | (flag << 24);
            }
        }
    };
    ctx.bands.run(EdfTaskWarpRotation, ctx.bands.count(), band);
}

void EdfRotateNearest(EdfContext& ctx, const uint32_t* source, uint32_t* target, double angle)
{
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    const int64_t c = int64_t(std::trunc(2048 * std::cos(angle)));
    const int64_t s = int64_t(std::trunc(2048 * std::sin(angle)));
    auto wrap = [](int64_t v, int64_t size) {
        // The remainder takes the sign of v, so -3 in a size of 1000 has to be lifted to 997.
        v %= size;
        return v < 0 ? v + size : v;
    };
    auto band = [&](int k, int count) {
        for (int32_t x = k; x < wp; x += count) {
            // Twice the offset of the pixel's centre from the middle, which keeps it an integer:
            // for wp 1000, columns 499 and 500 give -1 and 1.
            const int64_t x2 = 2 * int64_t(x) + 1 - 2 * (wp / 2);
            for (int32_t y = 0; y < hp; ++y) {
                const int64_t y2 = 2 * int64_t(y) + 1 - 2 * (hp / 2);
                // The shift by 12 takes out both the 2048 of the sine and cosine and the doubling.
                // At angle 0, column 500 gives (2048 + 1024) >> 12 = 0 and column 499 gives -1024
                // >> 12 = -1, so both map to themselves.
                const int64_t col = wrap(wp / 2 + ((y2 * s + x2 * c + 1024) >> 12), wp);
                const int64_t row = wrap(hp / 2 + ((y2 * c - x2 * s + 1024) >> 12), hp);
                target[int64_t(y) * wp + x] = source[row * wp + col];
            }
        }
    };
    ctx.bands.run(EdfTaskRotateNearest, ctx.bands.count(), band);
}
