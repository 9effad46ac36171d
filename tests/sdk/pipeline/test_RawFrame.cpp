// Tests of the raw frame conversion behind the SDK's de-Bayer export.
#include "sdk/pipeline/RawFrame.h"

#include "sdk/pipeline/DemosaicBilinear.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

using namespace pel;
using namespace demosaic_test;

namespace {

// Checks the conversion of raw Bayer frames to 8- or 16-bit colour by running DeBayerRaw and
// comparing its output with the bilinear demosaic called directly, or with values worked out by
// hand. Pattern codes are packed with the first character in the lowest byte, so "RGGB" is
// 0x42474752. Output buffers start with a known filler, which shows what a call wrote and what it
// left alone. The last two tests cover depths, pixel sizes, dimensions and pointers that are
// refused.
constexpr uint32_t Fourcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

TEST(RawFrame, FourccToPattern)
{
    // Zero is both the pattern of GBRG and the answer for an unknown code, so a caller cannot tell
    // the two apart from the result.
    const struct {
        uint32_t fourcc;
        uint8_t pattern;
    } cases[] = {{Fourcc("RGGB"), 1},
                 {Fourcc("BGGR"), 2},
                 {Fourcc("GRBG"), 3},
                 {Fourcc("GBRG"), 0},
                 {Fourcc("ABCD"), 0},
                 {Fourcc("BGRG"), 0},
                 {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DeBayerPattern(c.fourcc), c.pattern) << std::hex << c.fourcc;
    }
}

// The conversion is the bilinear method in blue-green-red order, never flipped.
TEST(RawFrame, EightBitFramesAreBilinearTopDown)
{
    const Frame<uint8_t> f = Random<uint8_t>(13, 9, 255, 71);
    for (const auto& [code, pattern] :
         {std::pair{"RGGB", 1}, std::pair{"GBRG", 0}, std::pair{"XYZW", 0}, std::pair{"GRBG", 3}}) {
        // Packed by hand because `code` is a pointer here, while Fourcc accepts only an array of
        // four characters and a terminator.
        const uint32_t fourcc = uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
                                uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
        for (const uint32_t count : {24u, 32u}) {
            const uint8_t n = static_cast<uint8_t>(count / 8);
            // Both images start with the same filler, so equality also covers the fourth byte of
            // 32-bit pixels, whether it is written or not.
            Image<uint8_t> got(13, 9, n, 0x42), expect(13, 9, n, 0x42);
            EXPECT_EQ(DeBayerRaw(fourcc, 13, 9, f.raw.data(), got.ptr(), 8, count), pelmora::HrOk);
            DemosaicBilinear(static_cast<uint8_t>(pattern), kMapBgr, 13, 9, f.raw.data(),
                             expect.ptr(), 8, n, 1);
            EXPECT_EQ(got.data, expect.data) << code << " " << count;
        }
    }
}

TEST(RawFrame, DeepFramesKeepOrShiftTheirValues)
{
    // 4095 is the largest 12-bit value, which keeps each sample within the depth passed below.
    Frame<uint16_t> f = Random<uint16_t>(11, 8, 4095, 73);
    // The 0x5151 filler shows whether the fourth sample is touched: 16-bit output must leave it as
    // it was.
    Image<uint16_t> wide(11, 8, 3, 0), wide4(11, 8, 4, 0x5151);
    ASSERT_EQ(DeBayerRaw(Fourcc("BGGR"), 11, 8, f.raw.data(), wide.ptr(), 12, 48), pelmora::HrOk);
    ASSERT_EQ(DeBayerRaw(Fourcc("BGGR"), 11, 8, f.raw.data(), wide4.ptr(), 12, 64), pelmora::HrOk);
    Image<uint16_t> expect(11, 8, 3, 0);
    // Pattern 2 is BGGR, and 48 bits a pixel are three 16-bit samples.
    DemosaicBilinear(2, kMapBgr, 11, 8, f.raw.data(), expect.ptr(), 12, 3, 1);
    EXPECT_EQ(wide.data, expect.data);
    ExpectUntouchedBeyondSamples(wide4, uint16_t{0x5151});

    Image<uint8_t> narrow(11, 8, 3, 0), narrow4(11, 8, 4, 0x99);
    ASSERT_EQ(DeBayerRaw(Fourcc("BGGR"), 11, 8, f.raw.data(), narrow.ptr(), 12, 24), pelmora::HrOk);
    ASSERT_EQ(DeBayerRaw(Fourcc("BGGR"), 11, 8, f.raw.data(), narrow4.ptr(), 12, 32),
              pelmora::HrOk);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 11; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                // Going from 12 to 8 bits drops the low four: 4095 becomes 255. The shift comes
                // after the interpolation, so the wide result can serve as the reference.
                ASSERT_EQ(narrow.at(x, y, k), wide.at(x, y, k) >> 4) << x << "," << y;
                ASSERT_EQ(narrow4.at(x, y, k), wide.at(x, y, k) >> 4) << x << "," << y;
            }
            // Unlike the 16-bit case, the fourth byte is written here: it started as 0x99 and must
            // end as 0.
            ASSERT_EQ(narrow4.at(x, y, 3), 0) << "fourth byte from deep input";
        }
    }
}

// Samples above the bit depth shift past 255; they saturate rather than wrap.
TEST(RawFrame, SamplesAboveTheBitDepthSaturateInEightBitOutput)
{
    // 0x8010 shifted down by four is 0x801, or 2049; keeping only its low byte would give 1
    // instead of 255.
    const Frame<uint16_t> f = Uniform<uint16_t>(8, 8, 0x8010);
    Image<uint8_t> out(8, 8, 3, 0);
    ASSERT_EQ(DeBayerRaw(Fourcc("RGGB"), 8, 8, f.raw.data(), out.ptr(), 12, 24), pelmora::HrOk);
    ExpectAll(out, 255);
}

// Unsupported depths and counts write nothing; only the low 8 bits of each count.
TEST(RawFrame, DepthAndCountCombinations)
{
    // Depths 8 to 16 pass, while 7, 17 and 0 do not. A depth of 8 cannot fill 16-bit samples, so
    // 8/48 is refused. Of the wider numbers, 0x108 counts as 8 and 0x130 as 48, but 0x1FF counts
    // as 255 and fails.
    const struct {
        uint32_t depth, count;
        bool writes;
    } cases[] = {
        {8, 24, true},  {8, 32, true},     {8, 48, false},    {8, 16, false},     {12, 48, true},
        {16, 64, true}, {9, 24, true},     {12, 40, false},   {7, 24, false},     {17, 48, false},
        {0, 24, false}, {0x108, 24, true}, {12, 0x130, true}, {0x1FF, 24, false},
    };
    const Frame<uint16_t> f = Random<uint16_t>(6, 6, 255, 79);
    for (const auto& c : cases) {
        // Large enough for the widest case, 36 pixels of 8 bytes, with 16 bytes to spare.
        std::vector<uint8_t> out(6 * 6 * 8 + 16, 0xCD);
        const pelmora::HRESULT hr =
            DeBayerRaw(Fourcc("RGGB"), 6, 6, f.raw.data(), out.data(), c.depth, c.count);
        const bool touched =
            std::any_of(out.begin(), out.end(), [](uint8_t v) { return v != 0xCD; });
        EXPECT_EQ(touched, c.writes) << c.depth << "/" << c.count;
        EXPECT_EQ(hr == pelmora::HrOk, c.writes) << c.depth << "/" << c.count;
    }
}

TEST(RawFrame, SmallAndInvalidFrames)
{
    const Frame<uint8_t> f = Random<uint8_t>(9, 9, 255, 83);
    // four rows: the ring only
    Image<uint8_t> ring(9, 4, 3, 0), got(9, 4, 3, 0);
    // The expected image comes from the border routine alone, so any interior interpolation in a
    // frame this low would show as a difference.
    DemosaicBorder(0, kMapBgr, f.raw.data(), ring.ptr(), 9, 4, 8, 3, 1);
    EXPECT_EQ(DeBayerRaw(Fourcc("GBRG"), 9, 4, f.raw.data(), got.ptr(), 8, 24), pelmora::HrOk);
    EXPECT_EQ(got.data, ring.data);
    // a side below 4: nothing
    Image<uint8_t> none(3, 9, 3, 0x11);
    // A frame too small to convert still reports success, whereas a zero or negative side is an
    // invalid argument.
    EXPECT_EQ(DeBayerRaw(Fourcc("GBRG"), 3, 9, f.raw.data(), none.ptr(), 8, 24), pelmora::HrOk);
    for (const uint8_t v : none.data) {
        ASSERT_EQ(v, 0x11);
    }
    EXPECT_EQ(DeBayerRaw(Fourcc("RGGB"), 0, 9, f.raw.data(), none.ptr(), 8, 24),
              pelmora::HrInvalidArg);
    EXPECT_EQ(DeBayerRaw(Fourcc("RGGB"), 9, -1, f.raw.data(), none.ptr(), 8, 24),
              pelmora::HrInvalidArg);
    EXPECT_EQ(DeBayerRaw(Fourcc("RGGB"), 9, 9, nullptr, none.ptr(), 8, 24), pelmora::HrInvalidArg);
    EXPECT_EQ(DeBayerRaw(Fourcc("RGGB"), 9, 9, f.raw.data(), nullptr, 8, 24),
              pelmora::HrInvalidArg);
}

} // namespace
