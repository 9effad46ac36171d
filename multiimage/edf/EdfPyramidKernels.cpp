// Pyramid kernels: channel copies, box mean, reduce, expand, detail and energy, binomial blur,
// margin fills.
#include "multiimage/edf/EdfPyramidKernels.h"

#include "imageops/VectorClones.h"

#include <algorithm>
#include <vector>

namespace {

ORB_VECTOR_CLONES void ChannelRow(const uint32_t* src, int32_t* dst, int64_t n, int shift,
                                  int32_t scale)
{
    for (int64_t x = 0; x < n; ++x)
        dst[x] = int32_t((src[x] >> shift) & 0xFF) * scale;
}

ORB_VECTOR_CLONES void GreyRow(const uint32_t* src, int32_t* dst, int64_t n)
{
    for (int64_t x = 0; x < n; ++x) {
        const uint32_t p = src[x];
        dst[x] = int32_t(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3);
    }
}

ORB_VECTOR_CLONES void VerticalSum5(const int32_t* r0, const int32_t* r1, const int32_t* r2,
                                    const int32_t* r3, const int32_t* r4, int32_t* out, int64_t n)
{
    for (int64_t x = 0; x < n; ++x)
        out[x] = r0[x] + r1[x] + r2[x] + r3[x] + r4[x];
}

ORB_VECTOR_CLONES void SlideSum(int32_t* sums, const int32_t* add, const int32_t* remove, int64_t n)
{
    for (int64_t x = 0; x < n; ++x)
        sums[x] += add[x] - remove[x];
}

// Box means of columns 2 .. n - 3 from the column sums; values are never negative.
ORB_VECTOR_CLONES void BoxRow(const int32_t* sums, int32_t* out, int64_t n)
{
    for (int64_t x = 2; x < n - 2; ++x) {
        const int32_t s = sums[x - 2] + sums[x - 1] + sums[x] + sums[x + 1] + sums[x + 2];
        out[x] = int32_t(uint32_t(s + 12) / 25u);
    }
}

ORB_VECTOR_CLONES void ReduceRow(const int32_t* a, const int32_t* b, int32_t* out, int64_t first,
                                 int64_t last)
{
    for (int64_t j = first; j <= last; ++j) {
        const int64_t c = 2 * j - 2;
        out[j] = (a[c] + a[c + 1] + b[c] + b[c + 1]) / 4;
    }
}

// fine[c] = coarse[c / 2 + 1] for c = first .. last (first is even): each coarse
// pixel fills a pair of fine pixels, written as pairs so that the loop vectorises.
ORB_VECTOR_CLONES void ExpandRow(const int32_t* coarse, int32_t* fine, int64_t first, int64_t last)
{
    const int64_t pairs = (last - first + 1) / 2;
    const int32_t* src = coarse + first / 2 + 1;
    int32_t* dst = fine + first;
    for (int64_t i = 0; i < pairs; ++i) {
        dst[2 * i] = src[i];
        dst[2 * i + 1] = src[i];
    }
    if ((last - first + 1) % 2 != 0)
        fine[last] = coarse[last / 2 + 1];
}

// The detail is taken against the same binomial 1 2 1 / 2 4 2 / 1 2 1 that the
// reconstructions blur the expanded coarser level with: with any other blur a
// level would not come back as it went in, and the difference (a slope of the
// row above) adds up over the levels into a visible tone shift.
ORB_VECTOR_CLONES void DetailRow(int32_t* level, const int32_t* up, const int32_t* mid,
                                 const int32_t* down, int64_t n, bool squared)
{
    if (squared) {
        for (int64_t x = 1; x < n - 1; ++x) {
            const int32_t blur = up[x - 1] + 2 * up[x] + up[x + 1] + 2 * mid[x - 1] + 4 * mid[x] +
                                 2 * mid[x + 1] + down[x - 1] + 2 * down[x] + down[x + 1];
            const int32_t d = level[x] - blur / 16;
            level[x] = d * d;
        }
    } else {
        for (int64_t x = 1; x < n - 1; ++x) {
            const int32_t blur = up[x - 1] + 2 * up[x] + up[x + 1] + 2 * mid[x - 1] + 4 * mid[x] +
                                 2 * mid[x + 1] + down[x - 1] + 2 * down[x] + down[x + 1];
            level[x] -= blur / 16;
        }
    }
}

ORB_VECTOR_CLONES void BinomialRow(const int32_t* up, const int32_t* mid, const int32_t* down,
                                   int32_t* out, int64_t first, int64_t last)
{
    for (int64_t x = first; x <= last; ++x) {
        const int32_t s = up[x - 1] + 2 * up[x] + up[x + 1] + 2 * mid[x - 1] + 4 * mid[x] +
                          2 * mid[x + 1] + down[x - 1] + 2 * down[x] + down[x + 1];
        out[x] = s / 16;
    }
}

// Band k of n takes a block of consecutive rows of [first, end). Every output
// row depends only on the kernel's inputs, so any split gives the same result;
// with blocks each band streams its own part of the planes once, where
// interleaved rows had every band read the neighbouring rows of all the others
// (and expand every coarse row again), so the work grew with the band count.
struct RowBlock {
    int64_t begin;
    int64_t end;
};

RowBlock BandBlock(int64_t first, int64_t end, int k, int n)
{
    const int64_t rows = std::max<int64_t>(end - first, 0);
    return {first + rows * k / n, first + rows * (k + 1) / n};
}

// Last interior row (column) that survives the margin fill of a level.
int64_t LastKept(int32_t size, bool odd)
{
    return size - 3 - (odd ? 1 : 0);
}

void CopyRow(EdfLevel l, int64_t to, int64_t from)
{
    std::copy_n(l.row(from), l.w, l.row(to));
}

} // namespace

EdfLevel EdfBaseLevel(const EdfContext& ctx, int32_t* plane)
{
    return EdfLevel{plane, ctx.pyramid.width[0], ctx.pyramid.height[0], false, false};
}

EdfLevel EdfPyramidLevel(const EdfContext& ctx, int32_t* plane, int area, int k)
{
    const EdfPyramidGeometry& g = ctx.pyramid;
    return EdfLevel{plane + area * g.areaSize + g.offset[k], g.width[k], g.height[k],
                    g.oddColumns(k), g.oddRows(k)};
}

EdfLevel EdfScratchLevel(const EdfContext& ctx, int32_t* plane, int k)
{
    const EdfPyramidGeometry& g = ctx.pyramid;
    return EdfLevel{plane, g.width[k], g.height[k], g.oddColumns(k), g.oddRows(k)};
}

int EdfLevelBands(const EdfContext& ctx, int64_t rows)
{
    const int n = ctx.bands.count();
    return n < rows + 1 ? n : 1;
}

int EdfLevelBands(const EdfContext& ctx, const EdfLevel& level)
{
    // Waking the bands costs more than a small level's whole kernel.
    constexpr int64_t kMinWordsForBands = 65536;
    return level.words() < kMinWordsForBands ? 1 : EdfLevelBands(ctx, level.h);
}

void EdfFillMargin(EdfLevel l)
{
    const int64_t w = l.w;
    const int64_t h = l.h;
    if (w < 6 || h < 6)
        return;
    const int64_t lastCol = l.oddCols ? w - 4 : w - 3;
    const int64_t lastRow = l.oddRows ? h - 4 : h - 3;
    for (int64_t y = 2; y <= lastRow; ++y) {
        int32_t* r = l.row(y);
        r[0] = r[1] = r[2];
        for (int64_t x = lastCol + 1; x < w; ++x)
            r[x] = r[lastCol];
    }
    CopyRow(l, 0, 2);
    CopyRow(l, 1, 2);
    for (int64_t y = lastRow + 1; y < h; ++y)
        CopyRow(l, y, lastRow);
}

void EdfFillRing(EdfLevel l)
{
    const int64_t w = l.w;
    const int64_t h = l.h;
    if (w < 4 || h < 4)
        return;
    const int64_t lastCol = l.oddCols ? w - 3 : w - 2;
    for (int64_t y = 1; y < h - 1; ++y) {
        int32_t* r = l.row(y);
        r[0] = r[1];
        for (int64_t x = lastCol + 1; x < w; ++x)
            r[x] = r[lastCol];
    }
    CopyRow(l, 0, 1);
    CopyRow(l, h - 1, h - 2);
}

void EdfChannelToBase(EdfContext& ctx, const uint32_t* frame, EdfLevel base, int channel)
{
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    const int shift = 8 * channel;
    auto band = [&](int k, int n) {
        const RowBlock r = BandBlock(0, hp, k, n);
        for (int64_t y = r.begin; y < r.end; ++y)
            ChannelRow(frame + y * wp, base.row(y + 2) + 2, wp, shift, 16);
    };
    const EdfTaskCode code = channel == 2   ? EdfTaskChannelRed
                             : channel == 1 ? EdfTaskChannelGreen
                                            : EdfTaskChannelBlue;
    ctx.bands.run(code, ctx.bands.count(), band);
    EdfFillMargin(base);
}

void EdfGreyToBase(EdfContext& ctx, const uint32_t* frame, EdfLevel base)
{
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    auto band = [&](int k, int n) {
        const RowBlock r = BandBlock(0, hp, k, n);
        for (int64_t y = r.begin; y < r.end; ++y)
            GreyRow(frame + y * wp, base.row(y + 2) + 2, wp);
    };
    ctx.bands.run(EdfTaskGrey, ctx.bands.count(), band);
    EdfFillMargin(base);
}

void EdfBoxMean(EdfContext& ctx, EdfLevel src, EdfLevel dst)
{
    const int64_t rows = src.h - 4;
    if (rows <= 0 || src.w < 5)
        return;
    // Each band takes a block of rows and keeps running column sums down it
    // (every output row depends only on src, so any split gives the same result).
    auto band = [&](int k, int n) {
        const int64_t first = 2 + rows * k / n;
        const int64_t end = 2 + rows * (k + 1) / n;
        if (first >= end)
            return;
        std::vector<int32_t> sums(static_cast<size_t>(src.w));
        VerticalSum5(src.row(first - 2), src.row(first - 1), src.row(first), src.row(first + 1),
                     src.row(first + 2), sums.data(), src.w);
        BoxRow(sums.data(), dst.row(first), src.w);
        for (int64_t y = first + 1; y < end; ++y) {
            SlideSum(sums.data(), src.row(y + 2), src.row(y - 3), src.w);
            BoxRow(sums.data(), dst.row(y), src.w);
        }
    };
    ctx.bands.run(EdfTaskBoxMean, src.h + 2 <= 512 ? 1 : EdfLevelBands(ctx, src), band);
}

void EdfReduce(EdfContext& ctx, EdfLevel src, EdfLevel dst, const EdfLevel* copy)
{
    // Only the rows and columns that survive the margin fill are computed; the
    // others would read past the interior of src and are overwritten anyway.
    const int64_t lastRow = LastKept(dst.h, dst.oddRows);
    const int64_t lastCol = LastKept(dst.w, dst.oddCols);
    auto band = [&](int k, int n) {
        const RowBlock r = BandBlock(2, lastRow + 1, k, n);
        for (int64_t g = r.begin; g < r.end; ++g) {
            ReduceRow(src.row(2 * g - 2), src.row(2 * g - 1), dst.row(g), 2, lastCol);
            if (copy)
                std::copy(dst.row(g) + 2, dst.row(g) + lastCol + 1, copy->row(g) + 2);
        }
    };
    ctx.bands.run(copy ? EdfTaskReduceTwice : EdfTaskReduce, EdfLevelBands(ctx, src), band);
    EdfFillMargin(dst);
    if (copy)
        EdfFillMargin(*copy);
}

void EdfExpand(EdfContext& ctx, EdfLevel coarse, EdfLevel fine)
{
    const int64_t lastRow = std::min<int64_t>(LastKept(fine.h, fine.oddRows), 2 * coarse.h - 5);
    const int64_t lastCol = std::min<int64_t>(LastKept(fine.w, fine.oddCols), 2 * coarse.w - 5);
    auto band = [&](int k, int n) {
        const RowBlock rows = BandBlock(2, lastRow + 1, k, n);
        for (int64_t r = rows.begin; r < rows.end; ++r)
            ExpandRow(coarse.row(r / 2 + 1), fine.row(r), 2, lastCol);
    };
    ctx.bands.run(EdfTaskExpand, EdfLevelBands(ctx, fine), band);
    EdfFillMargin(fine);
}

void EdfDetail(EdfContext& ctx, EdfLevel level, EdfLevel expanded, bool squared)
{
    auto band = [&](int k, int n) {
        const RowBlock r = BandBlock(1, level.h - 1, k, n);
        for (int64_t y = r.begin; y < r.end; ++y)
            DetailRow(level.row(y), expanded.row(y - 1), expanded.row(y), expanded.row(y + 1),
                      level.w, squared);
    };
    ctx.bands.run(squared ? EdfTaskEnergy : EdfTaskDetail, EdfLevelBands(ctx, level), band);
    EdfFillRing(level);
}

void EdfDetailFromCoarse(EdfContext& ctx, EdfLevel level, EdfLevel coarse, bool squared)
{
    // The expansion of `coarse` at this level's layout, margins filled, is
    // coarse(R(r), C(c)) with R(r) = clamp(r, 2, lastRow) / 2 + 1 (likewise C):
    // rows 2g - 2 and 2g - 1 repeat coarse row g. Each band builds the three
    // expanded rows a detail row needs in a small buffer instead of the whole
    // expanded plane.
    const int64_t lastRow = LastKept(level.h, level.oddRows);
    const int64_t lastCol = LastKept(level.w, level.oddCols);
    auto band = [&](int k, int n) {
        std::vector<int32_t> rows(static_cast<size_t>(3 * level.w));
        int32_t* expanded[3] = {rows.data(), rows.data() + level.w, rows.data() + 2 * level.w};
        int64_t cached[3] = {-1, -1, -1};
        auto expandedRow = [&](int64_t r) -> const int32_t* {
            const int64_t g = std::clamp<int64_t>(r, 2, lastRow) / 2 + 1;
            for (int i = 0; i < 3; ++i)
                if (cached[i] == g)
                    return expanded[i];
            // Rows go downwards: the slot holding the highest-up row is free.
            int slot = 0;
            for (int i = 1; i < 3; ++i)
                if (cached[i] < cached[slot])
                    slot = i;
            cached[slot] = g;
            const int32_t* src = coarse.row(g);
            int32_t* dst = expanded[slot];
            ExpandRow(src, dst, 2, lastCol);
            dst[0] = dst[1] = dst[2];
            for (int64_t x = lastCol + 1; x < level.w; ++x)
                dst[x] = dst[lastCol];
            return dst;
        };
        const RowBlock r = BandBlock(1, level.h - 1, k, n);
        for (int64_t y = r.begin; y < r.end; ++y) {
            const int32_t* up = expandedRow(y - 1);
            const int32_t* mid = expandedRow(y);
            const int32_t* down = expandedRow(y + 1);
            DetailRow(level.row(y), up, mid, down, level.w, squared);
        }
    };
    ctx.bands.run(squared ? EdfTaskEnergy : EdfTaskDetail, EdfLevelBands(ctx, level), band);
    EdfFillRing(level);
}

void EdfBlurBinomial(EdfContext& ctx, EdfLevel src, EdfLevel dst)
{
    const int64_t lastRow = LastKept(dst.h, dst.oddRows);
    const int64_t lastCol = LastKept(dst.w, dst.oddCols);
    auto band = [&](int k, int n) {
        const RowBlock r = BandBlock(2, lastRow + 1, k, n);
        for (int64_t y = r.begin; y < r.end; ++y)
            BinomialRow(src.row(y - 1), src.row(y), src.row(y + 1), dst.row(y), 2, lastCol);
    };
    ctx.bands.run(EdfTaskExpand, EdfLevelBands(ctx, dst), band);
    EdfFillMargin(dst);
}
