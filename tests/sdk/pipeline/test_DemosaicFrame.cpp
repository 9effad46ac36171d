// Tests of the shared demosaic conventions: pattern FourCC, border ring and the 16-bit clamp.
#include "sdk/pipeline/DemosaicFrame.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace pel;
using namespace demosaic_test;

namespace {

// Checks the conventions that demosaicing shares: how a mosaic pattern becomes a FourCC, how the
// two-pixel ring is filled from clipped neighbourhoods, and how 16-bit samples are limited to a
// bit depth. Ring results are compared with hand-worked values and then with a slow per-neighbour
// recount on random frames, while preset fills reveal which samples were written. Clamp results
// are compared with fixed values and then across kernel forms, with the scalar form as reference.
// Each test builds its own frames, so they can run in any order.
std::string FourccText(uint32_t v)
{
    // The fifth byte stays zero and terminates the text after four bytes are copied in.
    char s[5] = {};
    std::memcpy(s, &v, 4);
    return s;
}

TEST(DemosaicFrame, FourccOfPatternFirstLetterInLowestByte)
{
    // Values 4 and 255 lie past the last pattern and must give the same code as pattern 3.
    const struct {
        uint8_t pattern;
        const char* fourcc;
    } cases[] = {{0, "GBRG"}, {1, "RGGB"}, {2, "BGGR"}, {3, "GRBG"}, {4, "GRBG"}, {255, "GRBG"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FourccText(DemosaicFourcc(c.pattern)), c.fourcc) << int(c.pattern);
    }
    // The text comparison depends on how the host orders bytes in memory; this mask checks the
    // lowest byte by value.
    EXPECT_EQ(DemosaicFourcc(1) & 0xFF, uint32_t{'R'});
}

// Pattern 1 (red at the origin), rows R G R G / G B G B. (0, 1) is 51 so that a mean truncates.
Frame<uint8_t> RingFrame()
{
    // Samples run from 10 to 160 in steps of 10. The formula gives 50 at (0, 1), and (20 + 50) / 2
    // is exactly 35, so only the changed value 51 makes the corner's green mean fractional.
    Frame<uint8_t> f = Uniform<uint8_t>(4, 4, 0);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            f.at(x, y) = static_cast<uint8_t>(10 * (4 * y + x + 1));
        }
    }
    f.at(0, 1) = 51;
    return f;
}

// In a 4 x 4 frame every pixel is within two of an edge, so the border routine alone fills the
// whole image.
TEST(DemosaicFrame, BorderFillsA4x4FrameFromClippedNeighbourhoods)
{
    Frame<uint8_t> f = RingFrame();
    const struct {
        int32_t x, y;
        uint8_t depth;
        uint8_t bgr[3];
    } cases[] = {
        // red corner: green from two samples (truncated 35.5), blue from one
        {0, 0, 8, {60, 35, 10}},
        // blue centre-ish site: full 3 x 3 neighbourhood, green 60.25 truncated
        {1, 1, 8, {60, 60, 60}},
        // green corner of a red-green row: one red, one blue
        {3, 0, 8, {80, 40, 30}},
        {0, 3, 8, {140, 130, 90}},
        // red edge pixel: green from three samples (93.67)
        {0, 2, 8, {100, 93, 90}},
        // at 6 bits the means above 63 store 63, the own sample stays raw
        {0, 2, 6, {63, 63, 90}},
    };
    for (const auto& c : cases) {
        Image<uint8_t> out(4, 4, 3);
        DemosaicBorder(1, kMapBgr, f.raw.data(), out.ptr(), 4, 4, c.depth, 3, 1);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(out.at(c.x, c.y, k), c.bgr[k])
                << "(" << c.x << "," << c.y << ") depth " << int(c.depth) << " k" << k;
        }
    }
}

// Every ring pixel, the sides of the inner rows included, against the mean of the other
// classes in its clipped 3 x 3 neighbourhood counted out here one neighbour at a time.
TEST(DemosaicFrame, BorderRingIsTheTruncatedNeighbourMean)
{
    // The sizes mix odd and even sides; at width 4 no x satisfies both interior bounds, so every
    // pixel is checked.
    for (const auto& [w, h] : {std::pair{9, 8}, std::pair{10, 7}, std::pair{4, 11}}) {
        for (const uint8_t pattern : {0, 1, 2, 3}) {
            // Samples reach 4095 while the depth passed below is 10, so many means exceed 1023 and
            // exercise the clamp.
            const Frame<uint16_t> f = Random<uint16_t>(w, h, 4095, 17 * w + pattern);
            Image<uint16_t> out(w, h, 3, 0);
            DemosaicBorder(pattern, kMapBgr, f.raw.data(), out.ptr(), w, h, 10, 3, 1);
            // The map entry is the output position of the site's colour, so the same number
            // indexes the sums, the counts and sample k of the output.
            const auto cls = [&](int32_t x, int32_t y) {
                return kMapBgr[4 * pattern + 2 * (x & 1) + (y & 1)];
            };
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    if (x >= 2 && x < w - 2 && y >= 2 && y < h - 2) {
                        continue;
                    }
                    uint32_t sum[3] = {}, count[3] = {};
                    for (int32_t yy = y - 1; yy <= y + 1; ++yy) {
                        for (int32_t xx = x - 1; xx <= x + 1; ++xx) {
                            if (xx >= 0 && yy >= 0 && xx < w && yy < h &&
                                cls(xx, yy) != cls(x, y)) {
                                sum[cls(xx, yy)] += f.raw[yy * w + xx];
                                ++count[cls(xx, yy)];
                            }
                        }
                    }
                    for (uint32_t k = 0; k < 3; ++k) {
                        // The own class has a count of zero, so it must be picked before the
                        // division. The other two counts are at least 1 even in a corner: a red
                        // corner sees two greens and one blue. The mean is truncated first, then
                        // limited to 1023.
                        const uint32_t expect =
                            k == cls(x, y) ? f.raw[y * w + x] : std::min(sum[k] / count[k], 1023u);
                        ASSERT_EQ(out.at(x, y, k), expect)
                            << w << "x" << h << " pattern " << int(pattern) << " at " << x << ","
                            << y << " k" << k;
                    }
                }
            }
        }
    }
}

TEST(DemosaicFrame, BorderWritesOnlyTheTwoPixelRing)
{
    const Frame<uint16_t> f = Random<uint16_t>(7, 6, 4095, 3);
    // The fill 0xBEEF is 48879, above the 4095 that any source sample or 12-bit result can reach,
    // so a written sample can't be mistaken for an untouched one.
    Image<uint16_t> out(7, 6, 4, 0xBEEF);
    DemosaicBorder(2, kMapRgb, f.raw.data(), out.ptr(), 7, 6, 12, 4, 1);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            // For 7 x 6 the interior is columns 2 to 4 of rows 2 and 3.
            const bool ring = x < 2 || y < 2 || x >= 5 || y >= 4;
            EXPECT_EQ(out.at(x, y, 0) != 0xBEEF || out.at(x, y, 1) != 0xBEEF, ring)
                << x << "," << y;
            // With four samples per pixel the last one keeps its fill, in the ring as well as
            // inside.
            EXPECT_EQ(out.at(x, y, 3), 0xBEEF);
        }
    }
}

TEST(DemosaicFrame, BorderSkipsFramesWithASideBelow4)
{
    for (const auto& [w, h] : {std::pair{3, 9}, std::pair{9, 3}, std::pair{2, 2}}) {
        const Frame<uint8_t> f = Random<uint8_t>(w, h, 255, 5);
        Image<uint8_t> out(w, h, 3, 7);
        DemosaicBorder(0, kMapBgr, f.raw.data(), out.ptr(), w, h, 8, 3, 1);
        // The loop runs over the whole buffer, including the spare elements after the last row, so
        // a stray write there fails too.
        for (const uint8_t v : out.data) {
            ASSERT_EQ(v, 7) << w << "x" << h;
        }
    }
}

// Only the last argument differs between the calls. With 7 rows, row 0 of one image must match row
// 6 of the other, and row 3 matches itself.
TEST(DemosaicFrame, BorderRowOrderFollowsUpsideDown)
{
    const Frame<uint8_t> f = Random<uint8_t>(9, 7, 255, 11);
    Image<uint8_t> top(9, 7, 3, 0), bottom(9, 7, 3, 0);
    DemosaicBorder(3, kMapBgr, f.raw.data(), top.ptr(), 9, 7, 8, 3, 1);
    DemosaicBorder(3, kMapBgr, f.raw.data(), bottom.ptr(), 9, 7, 8, 3, 0);
    ExpectRowsReversed(top, bottom);
}

TEST(DemosaicFrame, ClampLimitsSamplesToTheBitDepth)
{
    // The limit is 2^depth - 1, so 14 bits turns 16384 into 16383, and 16 bits changes nothing.
    const struct {
        uint8_t depth;
        uint16_t in, out;
    } cases[] = {{12, 4095, 4095}, {12, 4096, 4095},   {12, 65535, 4095}, {10, 1023, 1023},
                 {10, 2000, 1023}, {14, 16384, 16383}, {16, 65535, 65535}};
    for (const auto& c : cases) {
        for (const KernelForm form : {KernelForm::Scalar, KernelForm::Vector128}) {
            // 5 pixels x 4 rows x 2 samples fill the 40 elements exactly; a row of 10 is already
            // even and has no padding.
            uint16_t frame[40];
            std::fill(std::begin(frame), std::end(frame), c.in);
            ClampToBitDepth16With(form, frame, 5, 4, 2, c.depth);
            for (const uint16_t v : frame) {
                ASSERT_EQ(v, c.out) << int(c.depth) << " in " << c.in;
            }
        }
    }
}

// Every vector form equals the scalar rule on odd widths and unaligned starts, and leaves the
// padding sample of odd rows alone.
TEST(DemosaicFrame, ClampVectorFormsEqualScalar)
{
    std::vector<KernelForm> forms{KernelForm::Vector128};
    // The wider form is run only where it is reported as the best one for this machine.
    if (BestKernelForm() == KernelForm::Vector256) {
        forms.push_back(KernelForm::Vector256);
    }
    for (const auto& [w, n] : {std::pair{107, 3}, std::pair{107, 4}, std::pair{33, 3}}) {
        for (const std::size_t offset : {0u, 1u, 3u}) {
            // Rows are rounded up to an even sample count: 107 * 3 = 321 becomes 322, while 107 *
            // 4 = 428 stays.
            const std::size_t stride = (static_cast<std::size_t>(w) * n + 1) & ~std::size_t{1};
            // The source is as wide as the stride, so padding also holds random values, which may
            // exceed the 12-bit limit.
            const Frame<uint16_t> src = Random<uint16_t>(static_cast<int32_t>(stride), 16, 65535,
                                                         static_cast<uint32_t>(w + offset));
            std::vector<uint16_t> expect(src.raw.size() + offset);
            std::copy(src.raw.begin(), src.raw.end(), expect.begin() + offset);
            ClampToBitDepth16With(KernelForm::Scalar, expect.data() + offset, w, 16,
                                  static_cast<uint8_t>(n), 12);
            for (const KernelForm form : forms) {
                std::vector<uint16_t> got(src.raw.size() + offset);
                std::copy(src.raw.begin(), src.raw.end(), got.begin() + offset);
                ClampToBitDepth16With(form, got.data() + offset, w, 16, static_cast<uint8_t>(n),
                                      12);
                // Whole buffers are compared, so the elements before the offset and the padding of
                // all 16 rows must match as well.
                ASSERT_EQ(got, expect) << w << "x16 n" << n << " offset " << offset;
            }
            if (stride != static_cast<std::size_t>(w) * n) {
                // This looks at the padding sample of the first row in the scalar result; the
                // comparison above extends the check to the vector forms.
                EXPECT_EQ(expect[offset + stride - 1], src.raw[stride - 1]) << "padding kept";
            }
        }
    }
}

} // namespace
