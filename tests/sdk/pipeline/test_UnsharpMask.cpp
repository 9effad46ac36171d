// Tests of unsharp-mask sharpening: combine cases, kernels, edge renormalisation and the stage.
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/UnsharpMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace pel;

// Checks unsharp masking from its parts up to the whole stage. The combine step moves a sample
// away from its blurred value by a scaled difference, and the blur behind it is a horizontal and a
// vertical pass that drops taps beyond the border and renormalises the rest. Small tests pin
// worked values, and later ones compare the library with a slow evaluation written in this file,
// where DefinitionPass supplies the blur. Random images come from seeded generators, so a mismatch
// repeats, and the definition checks leave row padding out of the comparison.
TEST(UnsharpMask, CombineCases)
{
    struct Case {
        int32_t o, b, strength, threshold;
        uint32_t max;
        int32_t expected;
    };
    // The result is o plus the scaled difference o - b, limited to 0 .. max. 100 against 101 at
    // strength 50 gives -0.5, which rounds down to -1 and so to 99. With threshold 20 a difference
    // of 20 changes nothing, while 21 gives 121.
    const Case cases[] = {
        {100, 90, 100, 0, 255, 110},      {100, 110, 100, 0, 255, 90},
        {100, 101, 50, 0, 255, 99},       {100, 80, 100, 20, 255, 100},
        {100, 79, 100, 20, 255, 121},     {100, 120, 100, 20, 255, 100},
        {100, 121, 100, 20, 255, 79},     {100, 100, 500, 0, 255, 100},
        {250, 100, 500, 0, 255, 255},     {5, 200, 500, 0, 255, 0},
        {4000, 3000, 300, 0, 4095, 4095},
    };
    for (const Case& c : cases) {
        // The combine takes the strength in units of 1/128: 100 percent is 128, 50 is 64, 500 is
        // 640.
        const int32_t amount = c.strength * 128 / 100;
        if (c.max == 255) {
            uint8_t o = static_cast<uint8_t>(c.o), b = static_cast<uint8_t>(c.b), out = 0;
            UsmCombine(&o, &b, &out, 1, 1, 1, amount, c.threshold, c.max);
            EXPECT_EQ(out, c.expected) << c.o << " vs " << c.b << " s" << c.strength;
        } else {
            uint16_t o = static_cast<uint16_t>(c.o), b = static_cast<uint16_t>(c.b), out = 0;
            UsmCombine(&o, &b, &out, 1, 1, 1, amount, c.threshold, c.max);
            EXPECT_EQ(out, c.expected) << c.o << " vs " << c.b;
        }
    }
}

TEST(UnsharpMask, Kernels)
{
    struct Case {
        int32_t n;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {1, {1}},
        {3, {0.25, 0.5, 0.25}},
        {5, {0.0625, 0.25, 0.375, 0.25, 0.0625}},
        {7, {0.03125, 0.109375, 0.21875, 0.28125, 0.21875, 0.109375, 0.03125}},
    };
    for (const Case& c : cases) {
        std::vector<double> w(c.n);
        GaussianKernel(w.data(), c.n);
        // Exact comparison works because these weights are multiples of 1/64, which a double holds
        // without rounding. They sum to 1, for seven taps as (2 + 7 + 14 + 18 + 14 + 7 + 2) / 64.
        EXPECT_EQ(w, c.expected) << c.n;
    }
    // Nine taps come from sigma = 1.7.
    std::vector<double> w(9);
    GaussianKernel(w.data(), 9);
    double sum = 0;
    for (int i = 0; i < 9; ++i) {
        sum += std::exp(-((i - 4.0) * (i - 4.0)) / (2 * 1.7 * 1.7));
    }
    EXPECT_NEAR(w[4], 1.0 / sum, 1e-15);
    EXPECT_NEAR(w[0], std::exp(-16 / (2 * 1.7 * 1.7)) / sum, 1e-15);
}

TEST(UnsharpMask, BlurDropsTapsOutsideTheImage)
{
    // One row of 3 (one padding byte), three taps: the ends renormalise over two taps.
    const uint8_t src[4] = {0, 100, 200, 0};
    uint8_t blur[4] = {}, temp[4] = {};
    GaussianBlurMono(src, blur, temp, 3, 1, 3);
    // Left end: (0.5 x 0 + 0.25 x 100) / 0.75 = 33.3. Right end: (0.25 x 100 + 0.5 x 200) / 0.75 =
    // 166.7, rounded to 167; counting the padding byte as a pixel would give 125. With one row the
    // vertical pass has just its centre tap left and changes nothing.
    EXPECT_EQ(blur[0], 33);
    EXPECT_EQ(blur[1], 100);
    EXPECT_EQ(blur[2], 167);
}

TEST(UnsharpMask, UniformImageIsUnchangedBordersIncluded)
{
    // Radius 10 means 21 taps on 9 rows, so each row loses taps above and below. If the remaining
    // weights were not scaled back to a sum of 1, the blur would fall below 77 at the borders and
    // strength 500 would brighten them.
    for (int32_t radius : {1, 2, 3, 4, 10}) {
        PL8 pl;
        pl.bytesPerPixel = 3;
        pl.bufferWidth = 23;
        pl.bufferHeight = 9;
        pl.params.options = WithUsmStrength(0, 500);
        pl.usmRadius = radius;
        std::vector<uint8_t> img(Stride8(23, 3) * 9, 77);
        const auto before = img;
        PL_UnsharpMask(&pl, img.data(), 23, 9);
        EXPECT_EQ(img, before) << "radius " << radius;
    }
}

TEST(UnsharpMask, StageSharpensAnEdgeAndKeepsTheFourthSample)
{
    PL16 pl;
    pl.bytesPerPixel = 4;
    pl.bitDepth = 12;
    pl.bufferWidth = 8;
    pl.bufferHeight = 4;
    pl.params.options = WithUsmStrength(0x1100, 200);
    std::vector<uint16_t> img(8 * 4 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (int c = 0; c < 3; ++c) {
                img[(y * 8 + x) * 4 + c] = x < 4 ? 100 : 4000;
            }
            img[(y * 8 + x) * 4 + 3] = 0xABC;
        }
    }
    PL_UnsharpMask(&pl, img.data(), 8, 4);
    // At strength 200 twice the difference is added. Pixel 3 is dark beside 4000, so its blur lies
    // far above 100 and the result falls below 0; pixel 4 goes past 4095 in the same way.
    EXPECT_EQ(img[3 * 4], 0);    // dark side of the edge clamps at 0
    EXPECT_EQ(img[4 * 4], 4095); // bright side at the 12-bit maximum
    EXPECT_EQ(img[0], 100);      // far from the edge: no change
    for (int p = 0; p < 32; ++p) {
        ASSERT_EQ(img[p * 4 + 3], 0xABC);
    }
    // A frame larger than the buffers is left alone; strength 0 skips the stage.
    std::vector<uint16_t> big(9 * 4 * 4, 5);
    big[0] = 4000;
    const auto bigBefore = big;
    PL_UnsharpMask(&pl, big.data(), 9, 4);
    EXPECT_EQ(big, bigBefore);
    pl.params.options = 0x1100;
    auto same = img;
    PL_UnsharpMask(&pl, same.data(), 8, 4);
    EXPECT_EQ(same, img);
}

// The vector combine against the scalar one on random buffers, odd widths, unaligned starts.
TEST(UnsharpMask, VectorCombineEqualsScalar)
{
    if (!GetCpuFeatures().avx2) {
        GTEST_SKIP() << "no AVX2";
    }
    std::mt19937 rng(11);
    for (int32_t w : {1, 5, 33, 107}) {
        for (uint8_t n : {1, 3, 4}) {
            for (int32_t threshold : {0, 7}) {
                const int32_t h = 3;
                // These widths are odd, so off is 2 samples: 4 bytes for 16-bit and 2 for 8-bit
                // data, which takes the row starts off a vector boundary.
                const size_t off = 1 + w % 2;
                const size_t len = Stride16(w, n) / 2 * h + off;
                std::vector<uint16_t> src(len), blur(len), a(len), b;
                for (size_t i = 0; i < len; ++i) {
                    src[i] = static_cast<uint16_t>(rng() & 0xFFF);
                    blur[i] = static_cast<uint16_t>(rng() & 0xFFF);
                    a[i] = static_cast<uint16_t>(rng());
                }
                // Both outputs start from the same random content, so whole buffers can be
                // compared, and a write to the lead-in or the padding by just one of the two forms
                // shows up.
                b = a;
                UsmCombine(src.data() + off, blur.data() + off, a.data() + off, w, h, n, 384,
                           threshold, 4095);
                ASSERT_TRUE(UsmCombineSimd(src.data() + off, blur.data() + off, b.data() + off, w,
                                           h, n, 384, threshold, 4095));
                EXPECT_EQ(a, b) << "16-bit w=" << w << " n=" << int(n);
                const size_t len8 = Stride8(w, n) * h + off;
                std::vector<uint8_t> s8(len8), b8(len8), a8(len8);
                // The 8-bit buffers can be longer than the 16-bit ones, because rows are padded to
                // 4 bytes: a row of one mono pixel takes 4 elements here but 2 there. The smaller
                // length keeps the reads inside src, and the remainder stays 0.
                for (size_t i = 0; i < std::min(len, len8); ++i) {
                    s8[i] = static_cast<uint8_t>(src[i]);
                    b8[i] = static_cast<uint8_t>(blur[i]);
                    a8[i] = static_cast<uint8_t>(a[i]);
                }
                auto c8 = a8;
                UsmCombine(s8.data() + off, b8.data() + off, a8.data() + off, w, h, n, 640,
                           threshold, 255);
                ASSERT_TRUE(UsmCombineSimd(s8.data() + off, b8.data() + off, c8.data() + off, w, h,
                                           n, 640, threshold, 255));
                EXPECT_EQ(a8, c8) << "8-bit w=" << w << " n=" << int(n);
            }
        }
    }
}

namespace {

// One pass of the blur definition: taps outside the image dropped, the rest renormalised.
template <typename S>
std::vector<S> DefinitionPass(const std::vector<S>& in, int32_t taps, int32_t w, int32_t h, int n,
                              size_t stride, bool horizontal)
{
    std::vector<double> wt(taps);
    GaussianKernel(wt.data(), taps);
    const int r = taps / 2;
    std::vector<S> out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < n; ++c) {
                double acc = 0, ws = 0;
                for (int k = 0; k < taps; ++k) {
                    const int q = (horizontal ? x : y) + k - r;
                    if (q < 0 || q >= (horizontal ? w : h)) {
                        continue;
                    }
                    const int yy = horizontal ? y : q, xx = horizontal ? q : x;
                    acc += wt[k] * in[yy * stride + xx * n + c];
                    ws += wt[k];
                }
                // Dividing by ws restores a weight sum of 1, and adding 0.5 rounds to nearest, as
                // samples are not negative. The result is stored as S, so two chained passes round
                // twice, which the tested blur has to reproduce.
                out[y * stride + x * n + c] = static_cast<S>(acc / ws + 0.5);
            }
        }
    }
    return out;
}

// The blur passes of one image against a plain evaluation of the blur definition.
template <typename S> void CheckBlurAgainstDefinition(int32_t taps, int32_t w, int32_t h, int n)
{
    std::mt19937 rng(static_cast<uint32_t>(5 + taps + w));
    const size_t stride = StrideBytes<S>(w, n) / sizeof(S);
    std::vector<S> src(stride * h), blur(stride * h), temp(stride * h);
    for (auto& v : src) {
        v = static_cast<S>(rng());
    }
    if (n == 1) {
        GaussianBlurMono(src.data(), blur.data(), temp.data(), w, h, taps);
    } else {
        GaussianBlurColor(src.data(), blur.data(), temp.data(), static_cast<uint8_t>(n), w, h,
                          taps);
    }
    // Horizontal first, then vertical: rounding between the passes makes the order matter for
    // exact equality.
    const auto expected = DefinitionPass(DefinitionPass(src, taps, w, h, n, stride, true), taps, w,
                                         h, n, stride, false);
    for (int y = 0; y < h; ++y) {
        for (size_t j = 0; j < static_cast<size_t>(w) * n; ++j) {
            ASSERT_EQ(blur[y * stride + j], expected[y * stride + j])
                << sizeof(S) * 8 << "-bit taps " << taps << " w " << w << " n " << n << " row " << y
                << " sample " << j;
        }
    }
}

// The whole stage (blur streamed through rows, combine in place, vector or not) against the
// definition blur and the combine rule written out here.
template <typename PLT, typename S>
void CheckStageAgainstDefinition(int32_t radius, int32_t w, int32_t h, int n, int32_t threshold,
                                 bool simd)
{
    PLT pl;
    pl.bytesPerPixel = static_cast<uint8_t>(n);
    pl.bitDepth = sizeof(S) == 1 ? 8 : 12;
    pl.bufferWidth = w;
    pl.bufferHeight = h;
    pl.params.options = WithUsmStrength(0, 230); // amount 294 = 2 x 128 + 38
    pl.usmRadius = radius;
    pl.usmThreshold = threshold;
    pl.useSimd = simd ? 1 : 0;
    const int32_t maxValue = sizeof(S) == 1 ? 255 : 4095;
    std::mt19937 rng(static_cast<uint32_t>(radius * 1000 + w * 10 + n));
    const size_t stride = StrideBytes<S>(w, n) / sizeof(S);
    std::vector<S> img(stride * h);
    for (auto& v : img) {
        v = static_cast<S>(rng() % (maxValue + 1));
    }
    const int32_t taps = 2 * radius + 1;
    // Blur and expected image are computed before the stage runs, since PL_UnsharpMask overwrites
    // img in place.
    const auto blur = DefinitionPass(DefinitionPass(img, taps, w, h, n, stride, true), taps, w, h,
                                     n, stride, false);
    auto expected = img;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // At four samples a pixel the last one keeps its input value, already copied into
            // expected.
            for (int c = 0; c < std::min(n, 3); ++c) {
                const size_t j = y * stride + x * n + c;
                const int o = img[j];
                const int d = o - blur[j];
                if (threshold > 0 && std::abs(d) <= threshold) {
                    continue;
                }
                // Floor of 294 d / 128, written without a shift of a negative number.
                const int num = 294 * d;
                // Integer division truncates toward zero, so the negative branch rounds the
                // magnitude up: d = -1 gives num = -294 and -(421 / 128) = -3, where plain
                // division would give -2.
                const int step = num >= 0 ? num / 128 : -((-num + 127) / 128);
                expected[j] = static_cast<S>(std::clamp(o + step, 0, maxValue));
            }
        }
    }
    PL_UnsharpMask(&pl, img.data(), w, h);
    for (int y = 0; y < h; ++y) {
        for (size_t j = 0; j < static_cast<size_t>(w) * n; ++j) {
            ASSERT_EQ(img[y * stride + j], expected[y * stride + j])
                << sizeof(S) * 8 << "-bit radius " << radius << " " << w << "x" << h << " n " << n
                << " threshold " << threshold << " simd " << simd << " row " << y << " sample "
                << j;
        }
    }
}

} // namespace

// The vectorised blur passes (integer lanes for the binomial kernels, doubles for the others)
// against the definition, on odd sizes and both sample sizes.
TEST(UnsharpMask, BlurMatchesTheDefinition)
{
    struct Case {
        int32_t w, h;
        int n;
    };
    const Case cases[] = {{37, 13, 3}, {1, 9, 1}, {67, 11, 1}, {21, 15, 4}};
    // At 21 taps the kernel is taller than each image in the list, so the window overruns the top
    // or the bottom in every row and renormalisation is exercised throughout.
    for (int32_t taps : {3, 5, 7, 9, 21}) {
        for (const Case& c : cases) {
            CheckBlurAgainstDefinition<uint8_t>(taps, c.w, c.h, c.n);
            CheckBlurAgainstDefinition<uint16_t>(taps, c.w, c.h, c.n);
        }
    }
}

TEST(UnsharpMask, StageMatchesTheDefinition)
{
    struct Case {
        int32_t w, h;
        int n;
    };
    // Odd sizes, a frame lower than the kernel, a single column, and rows long enough for
    // several whole vectors plus a tail.
    const Case cases[] = {{107, 16, 3}, {37, 13, 4}, {1, 9, 1}, {40, 3, 3}, {131, 7, 1}};
    // These radii give kernels of 3, 5 and 11 taps. Threshold 0 sharpens any difference, 9 leaves
    // small ones alone, and each combination runs with useSimd off and on, so both settings must
    // match the definition rather than just each other.
    for (int32_t radius : {1, 2, 5}) {
        for (const Case& c : cases) {
            for (int32_t threshold : {0, 9}) {
                for (bool simd : {false, true}) {
                    CheckStageAgainstDefinition<PL8, uint8_t>(radius, c.w, c.h, c.n, threshold,
                                                              simd);
                    CheckStageAgainstDefinition<PL16, uint16_t>(radius, c.w, c.h, c.n, threshold,
                                                                simd);
                }
            }
        }
    }
}
