// Tests of flips, rotations, negative, depth conversion, mono black level and size conversion.
#include "sdk/pipeline/DepthConversion.h"
#include "sdk/pipeline/Negative.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/ResizeToOutput.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pel;

namespace {

// One-sample 8-bit image of w x h from rows of values; rows padded to 4 bytes with 0xEE.
std::vector<uint8_t> Mono(int32_t w, const std::vector<std::vector<uint8_t>>& rows)
{
    const size_t stride = Stride8(w, 1);
    std::vector<uint8_t> img(stride * rows.size(), 0xEE);
    for (size_t y = 0; y < rows.size(); ++y) {
        std::copy(rows[y].begin(), rows[y].end(), img.begin() + y * stride);
    }
    return img;
}

std::vector<uint8_t> Row(const std::vector<uint8_t>& img, int32_t w, int32_t y)
{
    const size_t stride = Stride8(w, 1);
    return std::vector<uint8_t>(img.begin() + y * stride, img.begin() + y * stride + w);
}

} // namespace

TEST(Orientation, FlipsKeepTheMiddle)
{
    auto img = Mono(3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    FlipImage8(1, 3, 3, img.data(), 1, 0);
    EXPECT_EQ(Row(img, 3, 0), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(img[3], 0xEE); // padding untouched
    FlipImage8(2, 3, 3, img.data(), 1, 0);
    EXPECT_EQ(Row(img, 3, 0), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(Row(img, 3, 1), (std::vector<uint8_t>{6, 5, 4}));
    EXPECT_EQ(Row(img, 3, 2), (std::vector<uint8_t>{3, 2, 1}));
    // Three-sample pixels move as a whole.
    uint16_t rgb[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA}; // 3 pixels + 1 padding sample
    FlipImage16(1, 3, 1, rgb, 3, 0);
    const uint16_t expected[10] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 0xAA};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rgb[i], expected[i]) << i;
    }
}

TEST(Orientation, QuarterAndHalfTurnsOfThreeByTwo)
{
    // Source, 3 wide and 2 high in buffer order: a b c / d e f.
    struct Case {
        int angle;
        std::vector<std::vector<uint8_t>> expected;
    };
    const Case cases[] = {
        {90, {{3, 6}, {2, 5}, {1, 4}}},
        {270, {{4, 1}, {5, 2}, {6, 3}}},
        {180, {{6, 5, 4}, {3, 2, 1}}},
    };
    for (const Case& c : cases) {
        auto img = Mono(3, {{1, 2, 3}, {4, 5, 6}});
        img.resize(ImageBytes<uint8_t>(2, 3, 1), 0xEE);
        std::vector<uint8_t> scratch(img.size());
        int32_t w = 3;
        if (c.angle == 90) {
            ASSERT_TRUE(
                RotateImage90(img.data(), img.size(), scratch.data(), scratch.size(), 3, 2, 1));
            w = 2;
        } else if (c.angle == 270) {
            ASSERT_TRUE(
                RotateImage270(img.data(), img.size(), scratch.data(), scratch.size(), 3, 2, 1));
            w = 2;
        } else {
            RotateImage180(img.data(), 3, 2, 1);
        }
        for (size_t y = 0; y < c.expected.size(); ++y) {
            EXPECT_EQ(Row(img, w, static_cast<int32_t>(y)), c.expected[y])
                << c.angle << " row " << y;
        }
    }
}

TEST(Orientation, HalfTurnMirrorsTheMiddleRow)
{
    auto img = Mono(3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    RotateImage180(img.data(), 3, 3, 1);
    EXPECT_EQ(Row(img, 3, 0), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(Row(img, 3, 1), (std::vector<uint8_t>{6, 5, 4}));
    EXPECT_EQ(Row(img, 3, 2), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(Orientation, QuarterTurnNeedsRoomForTheRotatedStride)
{
    // 4 x 1 one-byte pixels take 4 bytes; turned they are 1 x 4 with 4-byte rows: 16 bytes.
    std::vector<uint8_t> img = {1, 2, 3, 4};
    std::vector<uint8_t> scratch(4);
    EXPECT_FALSE(RotateImage90(img.data(), img.size(), scratch.data(), scratch.size(), 4, 1, 1));
    EXPECT_EQ(img, (std::vector<uint8_t>{1, 2, 3, 4}));
    img.resize(16, 0);
    ASSERT_TRUE(RotateImage90(img.data(), img.size(), scratch.data(), scratch.size(), 4, 1, 1));
    EXPECT_EQ(img[0], 4);
    EXPECT_EQ(img[4], 3);
    EXPECT_EQ(img[8], 2);
    EXPECT_EQ(img[12], 1);
    EXPECT_FALSE(RotateImage270(img.data(), img.size(), scratch.data(), 3, 4, 1, 1));
}

TEST(Orientation, RotateBufferCoversBothOrientations)
{
    PL16 pl;
    pl.bytesPerPixel = 3;
    pl.outWidth = 5;
    pl.outHeight = 2;
    pl.bufferWidth = 3;
    pl.bufferHeight = 3;
    ASSERT_TRUE(PL_EnsureRotateBuffer(&pl));
    // 2 x 5 pixels of 3 16-bit samples: rows of 12 bytes, 5 rows.
    EXPECT_GE(pl.rotateBuffer.size(), 60u);
    unsigned char* first = pl.rotateBuffer.data();
    ASSERT_TRUE(PL_EnsureRotateBuffer(&pl));
    EXPECT_EQ(pl.rotateBuffer.data(), first); // kept for the life of the instance
}

TEST(Orientation, OrientOutput16FlipsInvertsAndTurns)
{
    PL16 pl;
    pl.bytesPerPixel = 1;
    pl.bitDepth = 12;
    pl.pixelFormat = 4; // 16-bit samples in the image buffer
    pl.outWidth = 3;
    pl.outHeight = 2;
    pl.params.mirrorDirection = 1;
    pl.params.options = kOptNegative | kOptRotate90 | kOptRotate180; // first rotation bit wins
    std::vector<uint16_t> img = {1, 2, 3, 0, 4, 5, 6, 0};            // rows of 4 samples
    img.resize(std::max<size_t>(img.size(), ImageBytes<uint16_t>(2, 3, 1) / 2), 0);
    PL_OrientOutput16(&pl, reinterpret_cast<uint8_t*>(img.data()), img.size() * 2, nullptr, 0, 3,
                      2);
    // Mirror: 3 2 1 / 6 5 4; negative at 12 bits; quarter turn: rows are 2 samples wide.
    const uint16_t expected[6] = {4095 - 1, 4095 - 4, 4095 - 2, 4095 - 5, 4095 - 3, 4095 - 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(img[i], expected[i]) << i;
    }
}

TEST(Orientation, NegativeEdgeValues)
{
    uint8_t row8[8] = {0, 255, 100, 0xEE, 1, 2, 3, 0xEE}; // 3 samples, 1 padding byte per row
    InvertImage8(row8, 3, 2, 1, 0);
    const uint8_t expected8[8] = {255, 0, 155, 0xEE, 254, 253, 252, 0xEE};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(row8[i], expected8[i]) << i;
    }
    uint16_t row16[4] = {0, 4095, 1000, 0x7777}; // 3 samples + 1 padding sample
    InvertImage16(row16, 3, 1, 1, 12, 0);
    EXPECT_EQ(row16[0], 4095);
    EXPECT_EQ(row16[1], 0);
    EXPECT_EQ(row16[2], 3095);
    EXPECT_EQ(row16[3], 0x7777);
}

TEST(Orientation, DepthConversionValues)
{
    struct Case {
        uint8_t depth;
        uint16_t in;
        uint8_t out;
    };
    const Case cases[] = {{12, 4095, 255}, {12, 16, 1},      {12, 15, 0},
                          {8, 200, 200},   {16, 65535, 255}, {10, 1023, 255}};
    for (const Case& c : cases) {
        for (uint8_t simd : {0, 1}) {
            uint16_t src[2] = {c.in, c.in};
            uint8_t dst[4] = {};
            ConvertDepth16To8(src, dst, 1, 1, 2, c.depth, simd);
            EXPECT_EQ(dst[0], c.out) << int(c.depth) << " " << c.in;
            EXPECT_EQ(dst[1], c.out);
        }
    }
}

// Every vector form against its scalar definition on random frames with odd widths, unaligned
// starts, and padded and unpadded rows.
TEST(Orientation, VectorFormsEqualScalarForms)
{
    std::mt19937 rng(7);
    const int32_t widths[] = {1, 3, 17, 107, 256};
    for (int32_t w : widths) {
        for (uint8_t bpp : {1, 3, 4}) {
            const int32_t h = 5;
            const size_t offset = 1 + (w % 3); // unaligned start
            std::vector<uint8_t> base8(Stride8(w, bpp) * h + offset);
            std::vector<uint16_t> base16(Stride16(w, bpp) / 2 * h + offset);
            for (auto& v : base8)
                v = static_cast<uint8_t>(rng());
            for (auto& v : base16)
                v = static_cast<uint16_t>(rng() & 0x3FFF);
            auto a8 = base8, b8 = base8;
            InvertImage8(a8.data() + offset, w, h, bpp, 0);
            InvertImage8Simd(b8.data() + offset, w, h, bpp);
            EXPECT_EQ(a8, b8) << "invert8 w=" << w << " bpp=" << int(bpp);
            auto a16 = base16, b16 = base16;
            InvertImage16(a16.data() + offset, w, h, bpp, 14, 0);
            InvertImage16Simd(b16.data() + offset, w, h, bpp, 14);
            EXPECT_EQ(a16, b16) << "invert16 w=" << w;
            // Depth conversion out of place and in place.
            std::vector<uint8_t> d1(Stride8(w, bpp) * h + offset), d2 = d1;
            ConvertDepth16To8(base16.data() + offset, d1.data() + offset, w, h, bpp, 14, 0);
            ASSERT_TRUE(
                ConvertDepth16To8Simd(base16.data() + offset, d2.data() + offset, w, h, bpp, 14));
            EXPECT_EQ(d1, d2) << "depth w=" << w;
            auto inplace = base16;
            auto* bytes = reinterpret_cast<uint8_t*>(inplace.data() + offset);
            ConvertDepth16To8(inplace.data() + offset, bytes, w, h, bpp, 14, 1);
            // Row padding of the destination carries no samples.
            for (int32_t y = 0; y < h; ++y) {
                const size_t row = y * Stride8(w, bpp);
                EXPECT_TRUE(
                    std::equal(bytes + row, bytes + row + w * bpp, d1.begin() + offset + row))
                    << "in place w=" << w << " bpp=" << int(bpp) << " row " << y;
            }
        }
        // Mono black level: scalar rule v > level ? v - level : 0.
        const size_t n = static_cast<size_t>(w) * 3;
        std::vector<uint16_t> f16(n + 1);
        for (auto& v : f16)
            v = static_cast<uint16_t>(rng() & 0x3FF);
        auto expect16 = f16;
        for (size_t i = 1; i < expect16.size(); ++i) {
            expect16[i] = expect16[i] > 300 ? expect16[i] - 300 : 0;
        }
        SubtractBlackLevelMonoSimd(w, 3, f16.data() + 1, 300);
        EXPECT_EQ(f16, expect16) << "black16 w=" << w;
        std::vector<uint8_t> f8(n + 1);
        for (auto& v : f8)
            v = static_cast<uint8_t>(rng());
        auto expect8 = f8;
        for (size_t i = 1; i < expect8.size(); ++i) {
            expect8[i] = expect8[i] > 0x40 ? expect8[i] - 0x40 : 0;
        }
        SubtractBlackLevelMonoSimd(w, 3, f8.data() + 1, 0x1240); // the low byte is the level
        EXPECT_EQ(f8, expect8) << "black8 w=" << w;
    }
}

TEST(ResizeToOutput, AveragesPairsAndDoublesLines)
{
    // 4 x 2 three-byte pixels to 2 x 4.
    const int32_t sw = 4, sh = 2, dw = 2, dh = 4;
    std::vector<uint8_t> src(Stride8(sw, 3) * sh);
    for (int32_t y = 0; y < sh; ++y) {
        for (int32_t x = 0; x < sw; ++x) {
            for (int c = 0; c < 3; ++c) {
                src[y * Stride8(sw, 3) + x * 3 + c] = static_cast<uint8_t>(10 * y + 3 * x + c);
            }
        }
    }
    std::vector<uint8_t> dst(Stride8(dw, 3) * dh, 0);
    ResizeToOutput(dw, dh, sw, sh, dst.data(), src.data(), 3);
    const size_t ds = Stride8(dw, 3);
    auto px = [&](int32_t y, int32_t x, int c) { return dst[y * ds + x * 3 + c]; };
    // Row 0: pixels (0,1) and (2,3) of source row 0 averaged, truncated.
    EXPECT_EQ(px(0, 0, 0), (0 + 3) / 2);
    EXPECT_EQ(px(0, 1, 2), (6 + 2 + 9 + 2) / 2);
    // Row 1 is between source rows 0 and 1; row 2 is source row 1; row 3 repeats it.
    EXPECT_EQ(px(1, 0, 0), (1 + 11) / 2);
    EXPECT_EQ(px(2, 0, 0), 11);
    EXPECT_EQ(px(3, 1, 1), px(2, 1, 1));
}

TEST(ResizeToOutput, StartOffsetAndPixelSizes)
{
    struct Case {
        int32_t srcW, dstW;
        uint8_t bpp;
        uint8_t expectedFirst; // source pixel x holds value x in every byte
    };
    // 1281 -> 640: k = 2, offset 0. 7 -> 2: k = 3, offset 0. 11 -> 3: k = 3, offset 1.
    // 13 -> 3: k = 4, offset 0. 14 -> 4: k = 3, offset 1.
    const Case cases[] = {{1281, 640, 3, 0}, {7, 2, 1, 1},  {11, 3, 4, 2},
                          {11, 3, 1, 2},     {13, 3, 3, 1}, {14, 4, 3, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> src(Stride8(c.srcW, c.bpp));
        for (int32_t x = 0; x < c.srcW; ++x) {
            for (int b = 0; b < c.bpp; ++b) {
                src[x * c.bpp + b] = static_cast<uint8_t>(x);
            }
        }
        std::vector<uint8_t> dst(Stride8(c.dstW, c.bpp), 0xEE);
        ReduceWidthAverage(c.dstW, c.srcW, 1, dst.data(), src.data(), c.bpp);
        for (int b = 0; b < c.bpp; ++b) {
            EXPECT_EQ(dst[b], c.expectedFirst) << c.srcW << "->" << c.dstW << " bpp " << int(c.bpp);
        }
    }
}

namespace {

// Per-pixel reference of the mirror, half turn and quarter turns on a random image.
template <typename S> void CheckTurnsAgainstReference(int32_t w, int32_t h, uint8_t n)
{
    std::mt19937 rng(w * 31 + h * 7 + n);
    const size_t stride = StrideBytes<S>(w, n) / sizeof(S);
    const size_t rstride = StrideBytes<S>(h, n) / sizeof(S);
    const size_t size = std::max(stride * h, rstride * w);
    std::vector<S> img(size);
    for (auto& v : img) {
        v = static_cast<S>(rng());
    }
    auto at = [&](const std::vector<S>& im, size_t st, int32_t y, int32_t x, int c) {
        return im[y * st + x * n + c];
    };
    auto mirrored = img;
    if constexpr (sizeof(S) == 1) {
        FlipImage8(1, w, h, mirrored.data(), n, 0);
    } else {
        FlipImage16(1, w, h, mirrored.data(), n, 0);
    }
    auto half = img;
    RotateImage180(half.data(), w, h, n);
    auto quarter = img;
    auto threeQuarter = img;
    std::vector<S> scratch(size);
    ASSERT_TRUE(
        RotateImage90(quarter.data(), size * sizeof(S), scratch.data(), size * sizeof(S), w, h, n));
    ASSERT_TRUE(RotateImage270(threeQuarter.data(), size * sizeof(S), scratch.data(),
                               size * sizeof(S), w, h, n));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < n; ++c) {
                ASSERT_EQ(at(mirrored, stride, y, x, c), at(img, stride, y, w - 1 - x, c))
                    << "mirror " << w << "x" << h << " n=" << int(n);
                ASSERT_EQ(at(half, stride, y, x, c), at(img, stride, h - 1 - y, w - 1 - x, c))
                    << "half " << w << "x" << h << " n=" << int(n);
                // Turned images are h wide and w high.
                ASSERT_EQ(at(quarter, rstride, x, y, c), at(img, stride, y, w - 1 - x, c))
                    << "90 " << w << "x" << h << " n=" << int(n);
                ASSERT_EQ(at(threeQuarter, rstride, x, y, c), at(img, stride, h - 1 - y, x, c))
                    << "270 " << w << "x" << h << " n=" << int(n);
            }
        }
    }
    // Row padding keeps its values in the in-place operations.
    for (int32_t y = 0; y < h; ++y) {
        for (size_t j = static_cast<size_t>(w) * n; j < stride; ++j) {
            ASSERT_EQ(mirrored[y * stride + j], img[y * stride + j]);
            ASSERT_EQ(half[y * stride + j], img[y * stride + j]);
        }
    }
}

} // namespace

TEST(Orientation, TurnsMatchThePixelRuleOnWideImages)
{
    // The baseline forms and those of this processor; widths around the vector blocks of the
    // row reversal (2 and 5 pixels of 6 bytes, 5 and 10 of 3 bytes, 32 bytes of the others,
    // taken from both ends of a row at once: a mirror of 3-byte pixels takes its first block
    // at 22 pixels) and past several of them.
    const CpuFeatures cpu = GetCpuFeatures();
    for (const CpuFeatures& features : {CpuFeatures{}, cpu}) {
        OverrideCpuFeatures(features);
        for (int32_t w : {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 17, 21, 22, 40, 64, 65, 107, 261}) {
            for (int32_t h : {1, 3, 4, 37, 70}) {
                for (uint8_t n : {1, 3, 4}) {
                    SCOPED_TRACE(features.avx2 ? "avx2" : "baseline");
                    CheckTurnsAgainstReference<uint8_t>(w, h, n);
                    CheckTurnsAgainstReference<uint16_t>(w, h, n);
                }
            }
        }
    }
    OverrideCpuFeatures(cpu);
}
