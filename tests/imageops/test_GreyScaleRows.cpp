// The grey bilinear scaler's forms: each one the CPU runs against the pixel rule, on odd sizes,
// unaligned rows, shrinking past what one shuffle gathers, and split row ranges.
#include "imageops/GreyScaleRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Output pixel (j, i) samples the source at (j w / newW, i h / newH) in single precision; the
// next column and row are held at the last one.
std::vector<uint8_t> PixelRule(const std::vector<uint8_t>& src, int64_t w, int64_t h, int64_t newW,
                               int64_t newH)
{
    std::vector<uint8_t> out(size_t(newW * newH));
    const float scaleX = float(w) / float(newW), scaleY = float(h) / float(newH);
    for (int64_t i = 0; i < newH; ++i) {
        const float sy = scaleY * float(i);
        const int64_t y0 = std::min(int64_t(sy), h - 1), y1 = std::min(y0 + 1, h - 1);
        const float fy = sy - float(y0);
        for (int64_t j = 0; j < newW; ++j) {
            const float sx = scaleX * float(j);
            const int64_t x0 = std::min(int64_t(sx), w - 1), x1 = std::min(x0 + 1, w - 1);
            const float fx = sx - float(x0);
            auto p = [&](int64_t x, int64_t y) { return src[size_t(y * w + x)]; };
            const float v = (1 - fx) * (1 - fy) * p(x0, y0) + fx * (1 - fy) * p(x1, y0) +
                            (1 - fx) * fy * p(x0, y1) + fx * fy * p(x1, y1);
            out[size_t(i * newW + j)] = uint8_t(int(std::clamp(v, 0.0f, 255.0f)));
        }
    }
    return out;
}

} // namespace

TEST(GreyScaleRows, EveryFormFollowsThePixelRule)
{
    struct Case {
        int64_t w, h, newW, newH;
    };
    const Case cases[] = {
        {400, 300, 280, 210}, // 0.7
        {401, 37, 279, 29},   // 0.7 with odd sizes
        {300, 20, 71, 7},     // shrinking past 16 source bytes per 8 columns
        {37, 23, 101, 61},    // enlarging
        {17, 5, 16, 9},       // one group and a part
        {9, 1, 4, 6},         // one source row
        {1, 9, 5, 4},         // one source column
    };
    uint32_t seed = 99;
    for (const Case& c : cases)
        for (int offset : {0, 1, 3}) {
            // Rows at odd addresses and strides, with bytes after each row that must stay.
            const int64_t srcStride = c.w + offset + 5, dstStride = c.newW + offset + 3;
            std::vector<uint8_t> levels(size_t(c.w * c.h));
            for (auto& v : levels) {
                seed = seed * 1103515245u + 12345u;
                v = uint8_t(seed >> 24);
            }
            // A flat patch, where the weights sum to a hair below 1 and cutting toward zero
            // shows.
            for (int64_t y = 0; y < c.h / 2; ++y)
                for (int64_t x = 0; x < c.w / 2; ++x)
                    levels[size_t(y * c.w + x)] = 200;
            std::vector<uint8_t> src(size_t(srcStride * c.h + offset), 0x5A);
            for (int64_t y = 0; y < c.h; ++y)
                std::copy_n(levels.begin() + y * c.w, c.w, src.begin() + offset + y * srcStride);
            const std::vector<uint8_t> rule = PixelRule(levels, c.w, c.h, c.newW, c.newH);
            GreyScaler scaler;
            ASSERT_TRUE(scaler.Prepare(c.w, c.h, c.newW, c.newH));
            for (RowForm form : kRowForms) {
                if (!RowFormAvailable(form))
                    continue;
                std::vector<uint8_t> dst(size_t(dstStride * c.newH + offset), 0xEE);
                // Two ranges that meet at an odd row, as the row pool splits them.
                const int64_t split = c.newH / 2 | 1;
                for (auto [begin, end] : {std::pair{int64_t(0), std::min(split, c.newH)},
                                          std::pair{std::min(split, c.newH), c.newH}})
                    ASSERT_TRUE(scaler.Run(form, src.data() + offset, srcStride,
                                           dst.data() + offset, dstStride, begin, end));
                for (int64_t i = 0; i < c.newH; ++i) {
                    const uint8_t* row = dst.data() + offset + i * dstStride;
                    ASSERT_TRUE(std::equal(row, row + c.newW, rule.begin() + i * c.newW))
                        << "form " << int(form) << " " << c.w << "x" << c.h << " -> " << c.newW
                        << "x" << c.newH << " offset " << offset << " row " << i;
                    ASSERT_TRUE(std::all_of(row + c.newW, row + dstStride,
                                            [](uint8_t b) { return b == 0xEE; }))
                        << "past row " << i;
                }
            }
        }
}
