// Pyramid kernels against straightforward loops written from their definitions, with and without
// bands.
#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfPyramidKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Levels {
    EdfContext ctx;
    explicit Levels(int32_t paddedWidth, int32_t paddedHeight, int bands)
    {
        ctx.paddedWidth = paddedWidth;
        ctx.paddedHeight = paddedHeight;
        ctx.pyramid = EdfMakePyramidGeometry(paddedWidth, paddedHeight);
        ctx.bands.start(bands);
    }
};

std::vector<int32_t> Random(size_t n, uint32_t seed, int32_t lo, int32_t hi)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> d(lo, hi);
    std::vector<int32_t> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

EdfLevel LevelOver(std::vector<int32_t>& data, int32_t w, int32_t h, bool oddCols, bool oddRows)
{
    return EdfLevel{data.data(), w, h, oddCols, oddRows};
}

// The box mean as defined: (sum of the 5 x 5 neighbourhood + 12) / 25 on the interior.
TEST(EdfPyramidKernels, BoxMeanOfEveryInteriorPixel)
{
    for (const int bands : {0, 2, 4}) {
        Levels l(2048, 1152, bands); // base 2052 x 1156: enough rows for the bands
        const int32_t w = 37, h = 1000;
        std::vector<int32_t> src = Random(size_t(w * h), 1, 0, 4080);
        std::vector<int32_t> dst(src.size(), -7);
        EdfBoxMean(l.ctx, LevelOver(src, w, h, false, false), LevelOver(dst, w, h, false, false));
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                int32_t sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        sum += src[size_t((y + dy) * w + x + dx)];
                ASSERT_EQ(dst[size_t(y * w + x)], (sum + 12) / 25)
                    << x << "," << y << " bands " << bands;
            }
    }
}

// Detail and energy from the coarser level equal the expansion into a whole
// plane (with its margin fill) followed by the detail kernel, on every level
// of a pyramid with odd-rounded levels and the residual.
TEST(EdfPyramidKernels, DetailFromTheCoarseLevelEqualsExpandThenDetail)
{
    for (const int bands : {0, 2, 4}) {
        Levels l(2048, 1152, bands);
        const EdfPyramidGeometry& g = l.ctx.pyramid;
        for (int k = 0; k <= g.levelCount; ++k) {
            const int32_t w = g.width[k], h = g.height[k];
            const int32_t cw = g.width[k + 1], ch = g.height[k + 1];
            std::vector<int32_t> coarse = Random(size_t(cw * ch), uint32_t(k), 0, 4080);
            const std::vector<int32_t> level = Random(size_t(w * h), uint32_t(100 + k), 0, 4080);
            for (const bool squared : {false, true}) {
                std::vector<int32_t> a = level, b = level, expanded(size_t((w + 4) * (h + 4)), 0);
                const EdfLevel coarseLevel =
                    LevelOver(coarse, cw, ch, g.oddColumns(k + 1), g.oddRows(k + 1));
                const EdfLevel e{expanded.data(), w, h, g.oddColumns(k), g.oddRows(k)};
                EdfExpand(l.ctx, coarseLevel, e);
                EdfDetail(l.ctx, LevelOver(a, w, h, g.oddColumns(k), g.oddRows(k)), e, squared);
                EdfDetailFromCoarse(l.ctx, LevelOver(b, w, h, g.oddColumns(k), g.oddRows(k)),
                                    coarseLevel, squared);
                ASSERT_EQ(a, b) << "level " << k << " squared " << squared << " bands " << bands;
            }
        }
    }
}

// The reduction as defined: level k + 1 pixel (g, j) is the truncated mean of
// rows 2g - 2, 2g - 1 and columns 2j - 2, 2j - 1; the margin repeats its edge.
TEST(EdfPyramidKernels, ReduceTakesTruncatedMeansAndFillsTheMargin)
{
    Levels l(64, 48, 0);
    const int32_t w = 68, h = 52, cw = 36, ch = 28; // level 0 to level 1 of 64 x 48
    std::vector<int32_t> src = Random(size_t(w * h), 3, -100, 4080);
    std::vector<int32_t> dst(size_t(cw * ch), 0), copy(dst.size(), 0);
    const EdfLevel second = LevelOver(copy, cw, ch, false, false);
    EdfReduce(l.ctx, LevelOver(src, w, h, false, false), LevelOver(dst, cw, ch, false, false),
              &second);
    auto mean = [&](int g, int j) {
        const int r = 2 * g - 2, c = 2 * j - 2;
        return (src[size_t(r * w + c)] + src[size_t(r * w + c + 1)] + src[size_t((r + 1) * w + c)] +
                src[size_t((r + 1) * w + c + 1)]) /
               4;
    };
    for (int gy = 0; gy < ch; ++gy)
        for (int j = 0; j < cw; ++j) {
            const int sg = std::clamp(gy, 2, ch - 3), sj = std::clamp(j, 2, cw - 3);
            ASSERT_EQ(dst[size_t(gy * cw + j)], mean(sg, sj)) << j << "," << gy;
        }
    EXPECT_EQ(dst, copy);
}

// Every row kernel gives the same planes whatever the number of bands that
// share its rows, on the levels large enough to be split.
TEST(EdfPyramidKernels, BandsShareTheRowsWithoutChangingTheResult)
{
    auto run = [](int bands) {
        Levels l(2048, 1152, bands);
        const EdfPyramidGeometry& g = l.ctx.pyramid;
        std::vector<std::vector<int32_t>> out;
        for (int k = 0; k < 2; ++k) {
            const int32_t w = g.width[k], h = g.height[k];
            const int32_t cw = g.width[k + 1], ch = g.height[k + 1];
            std::vector<int32_t> level = Random(size_t(w) * h, 11 + k, 0, 4080);
            std::vector<int32_t> coarse(size_t(cw) * ch, 0), expanded(level.size(), 0),
                blurred(level.size(), 0);
            const EdfLevel fine = LevelOver(level, w, h, g.oddColumns(k), g.oddRows(k));
            const EdfLevel next = LevelOver(coarse, cw, ch, g.oddColumns(k + 1), g.oddRows(k + 1));
            const EdfLevel ex = LevelOver(expanded, w, h, g.oddColumns(k), g.oddRows(k));
            EdfReduce(l.ctx, fine, next, nullptr);
            EdfExpand(l.ctx, next, ex);
            EdfBlurBinomial(l.ctx, ex, LevelOver(blurred, w, h, g.oddColumns(k), g.oddRows(k)));
            EdfDetailFromCoarse(l.ctx, fine, next, false);
            for (auto* v : {&coarse, &expanded, &blurred, &level})
                out.push_back(*v);
        }
        return out;
    };
    const auto alone = run(0);
    EXPECT_EQ(run(2), alone);
    EXPECT_EQ(run(4), alone);
}

} // namespace
