// The bilinear rotation rows of every instruction-set form against the pixel rule.
#include "imageops/RotateBilinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The rule written out for one pixel: positions truncate toward zero, outside keeps the
// background, a position in (-1, 0) samples the first pixel, neighbours past the last column
// or row are the last one, and the weighted sum is cut to [0, 255] and truncated.
void RulePixel(const uint8_t* rows, int64_t stride, int64_t w, int64_t h, int ch, float sx,
               float sy, uint8_t* out)
{
    const int64_t ix = int64_t(sx), iy = int64_t(sy);
    if (ix < 0 || ix >= w || iy < 0 || iy >= h)
        return;
    const float fx = sx - float(ix) < 0 ? 0.0f : sx - float(ix);
    const float fy = sy - float(iy) < 0 ? 0.0f : sy - float(iy);
    const int64_t x1 = ix + 1 < w ? ix + 1 : w - 1, y1 = iy + 1 < h ? iy + 1 : h - 1;
    for (int c = 0; c < ch; ++c) {
        const float a = rows[iy * stride + ix * ch + c], b = rows[iy * stride + x1 * ch + c];
        const float d = rows[y1 * stride + ix * ch + c], e = rows[y1 * stride + x1 * ch + c];
        float v = (1 - fx) * (1 - fy) * a;
        v += fx * (1 - fy) * b;
        v += (1 - fx) * fy * d;
        v += fx * fy * e;
        out[c] = uint8_t(int(v < 0 ? 0.0f : (v > 255 ? 255.0f : v)));
    }
}

struct Case {
    int64_t w, h;
    int ch;
    float angle;
};

} // namespace

TEST(RotateBilinear, EveryFormGivesThePixelRule)
{
    const Case cases[] = {{1, 1, 1, 30},     {1, 9, 3, 30},       {9, 1, 1, -17.3f},
                          {7, 5, 3, 45},     {33, 17, 1, 123.4f}, {33, 17, 3, 123.4f},
                          {64, 48, 1, 1},    {61, 47, 3, -89.9f}, {200, 120, 3, 30},
                          {203, 121, 1, 200}};
    uint32_t seed = 11;
    for (const Case& c : cases)
        for (int64_t offset : {0, 1, 3}) {
            const int64_t stride = (c.w * c.ch + 3) / 4 * 4;
            // The rows end the block, as in an image: a word read past the last pixel would
            // leave it.
            const int64_t bytes = offset + stride * c.h;
            auto block = std::make_unique<uint8_t[]>(size_t(bytes));
            for (int64_t i = 0; i < bytes; ++i) {
                seed = seed * 1103515245u + 12345u;
                block[size_t(i)] = uint8_t(seed >> 24);
            }
            // A flat patch shows a weight sum a hair below one.
            for (int64_t y = 0; y < c.h / 2; ++y)
                std::fill_n(block.get() + offset + y * stride, c.w * c.ch / 2, uint8_t(255));
            const RotateSource src{block.get() + offset, stride, c.w, c.h, c.ch};

            const double theta = c.angle / 180.0 * 3.14159265358979323846;
            const float cs = float(std::cos(theta)), sn = float(std::sin(theta));
            const int64_t outW = c.w + c.h + 3, outH = c.w + c.h + 1;
            std::vector<float> cdx(static_cast<size_t>(outW)), sdx(static_cast<size_t>(outW));
            for (int64_t j = 0; j < outW; ++j) {
                cdx[size_t(j)] = cs * float(j - outW / 2);
                sdx[size_t(j)] = sn * float(j - outW / 2);
            }
            const float halfW = float(c.w / 2), halfH = float(c.h / 2);
            const int64_t rowBytes = outW * c.ch;
            std::vector<uint8_t> rule(size_t(rowBytes * outH), 0xEE);
            for (int64_t i = 0; i < outH; ++i) {
                const float dy = float(outH / 2 - i);
                for (int64_t j = 0; j < outW; ++j) {
                    const float sx = cdx[size_t(j)] + sn * dy + halfW;
                    const float sy = sdx[size_t(j)] - cs * dy + halfH;
                    RulePixel(src.rows, stride, c.w, c.h, c.ch, sx, sy,
                              rule.data() + i * rowBytes + j * c.ch);
                }
            }
            for (RowForm form : kRowForms) {
                if (!RowFormAvailable(form))
                    continue;
                std::vector<uint8_t> out(size_t(rowBytes * outH), 0xEE);
                for (int64_t i = 0; i < outH; ++i) {
                    const float dy = float(outH / 2 - i);
                    const RotateRowPlan plan{cdx.data(), sdx.data(), sn * dy,
                                             cs * dy,    halfW,      halfH};
                    // Two spans that meet at an odd column, as output blocks split a row.
                    const int64_t split = std::min<int64_t>(outW, (i % 11) | 1);
                    uint8_t* row = out.data() + i * rowBytes;
                    RotateBilinearRow(form, src, plan, row, 0, split);
                    RotateBilinearRow(form, src, plan, row, split, outW);
                }
                for (int64_t i = 0; i < outH; ++i)
                    ASSERT_TRUE(std::equal(out.begin() + i * rowBytes,
                                           out.begin() + (i + 1) * rowBytes,
                                           rule.begin() + i * rowBytes))
                        << "form " << int(form) << " " << c.w << "x" << c.h << "x" << c.ch
                        << " angle " << c.angle << " offset " << offset << " row " << i;
            }
        }
}
