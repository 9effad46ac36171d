// The models' exposure, gain, speed and ROI arithmetic against the worked examples of their
// descriptions.
#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelProfile.h"

#include <gtest/gtest.h>

using namespace pelmora;

TEST(ModelFormulas, ExposureTimingOfTheWorkedExamples)
{
    struct Case {
        const char* what;
        ExposureTiming got;
        uint32_t lines, frameLength, shutter;
    };
    // Usually shutter = frameLength - lines, as in 2250 - 696 = 1554. Two rows differ: B's frame
    // is capped at 0x1FFFF = 131071, below its 133333 lines, and keeps a shutter of 10. C's tiny
    // exposure reports 4 lines, but its shutter stays at 3744 - 8 = 3736.
    const Case cases[] = {
        // Model G, mode 0, window 3840 x 2160, line length 500, 10 ms.
        {"G", GExposure(10000, 500, 0, 2160), 696, 2250, 1554},
        // Mode 0, 10 ms: A with line length 1680, B with 2160, C with 1480.
        {"A", AExposure(10000, 1680, 0), 325, 2145, 1820},
        {"B", BExposure(10000, 2160, 0), 111, 3120, 3009},
        {"C", CExposure(10000, 1480, 0), 324, 3728, 3404},
        // Long exposures stretch the frame and keep the margin as shutter.
        {"G long", GExposure(1000000, 500, 0, 2160), 69566, 69572, 6},
        {"A long", AExposure(1000000, 1680, 0), 32500, 32508, 8},
        {"B long, frame capped", BExposure(2000000, 360, 1), 133333, 0x1FFFF, 10},
        // Model C in mode 2 below 8 lines: a fixed frame.
        {"C mode 2 short", CExposure(264, 400, 2), 31, 3744, 3713},
        {"C mode 2 tiny", CExposure(0, 400, 2), 4, 3744, 3736},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.lines, c.lines) << c.what;
        EXPECT_EQ(c.got.frameLength, c.frameLength) << c.what;
        EXPECT_EQ(c.got.shutter, c.shutter) << c.what;
    }
    // Model G's clock register keeps 32 bits: an hour is held at its largest value.
    EXPECT_EQ(GExposure(3600000000u, 500, 0, 2160).clocks, 0xFFFFFFFFu);
    // The line count follows from the clocks: 347830 / 500 = 695.66, which gives the 696 lines
    // above.
    EXPECT_EQ(GExposure(10000, 500, 0, 2160).clocks, 347830u);
}

TEST(ModelFormulas, GainCodes)
{
    // Gains are in percent, so 100 is unity and gives code 0 for B, G and A.
    EXPECT_EQ(BGainCode(100), 0);
    EXPECT_EQ(BGainCode(200), 1024);
    EXPECT_EQ(EGainValue(200), 8208);
    EXPECT_EQ(EGainValue(100), 8192);
    // The values split into an upper part times 128 plus a lower part: 200 gives 64 and 16, 300
    // gives 96 and 16, so the extra factor of 1.5 sits in the upper part.
    EXPECT_EQ(EGainValue(300), 96 * 128 + 16);
    EXPECT_EQ(GGainCode(100), 0);
    EXPECT_EQ(GGainCode(1000), 66); // 20 dB in 0.3 dB steps
    EXPECT_EQ(AGainCode(100), 0);
    // A gain of 50 is 33.98 dB, close to 340 tenths of a dB.
    EXPECT_EQ(AGainCode(5000), 340);
    const DGainCodes d = DGain(100);
    EXPECT_EQ(d.r43, 12 + 256);
    EXPECT_EQ(d.r44, 16 + 256);
    EXPECT_EQ(d.r45, 17 + 256);
    EXPECT_EQ(d.r46, 12 + 256);
    EXPECT_EQ(DGain(300).r43, 36 + 256);
    // The base code 12 times 7 is 84, too large for the plain range, so it becomes 42 with 64
    // added as a flag.
    EXPECT_EQ(DGain(700).r43, 84 / 2 + 64 + 256); // codes 64..126 are halved
    const FGainCode f = FGain(100, 0);            // b = 140: stage 9, divisor 100
    EXPECT_EQ(f.code, 9);
    EXPECT_EQ(f.multiplier, 89);
    EXPECT_EQ(FGain(400, 0).code, 122);
    EXPECT_EQ(FGain(400, 1).code, 10); // halved outside full resolution
}

TEST(ModelFormulas, LineLengths)
{
    // Arguments of A, B, C and G are speed level, USB 3, mode and deep samples. The 1680, 2160,
    // 1480 and 500 found here are the line lengths used for the 10 ms exposures above.
    EXPECT_EQ(ALineLength(0, false, 0, true), 23520u); // USB 2, level 0, deep
    EXPECT_EQ(ALineLength(2, true, 0, false), 1680u);
    EXPECT_EQ(ALineLength(7, true, 0, false), 3750u);
    EXPECT_EQ(BLineLength(0, true, 0, false), 2160u);
    EXPECT_EQ(CLineLength(2, true, 2, true), 260u);
    EXPECT_EQ(CLineLength(0, true, 0, false), 1480u);
    EXPECT_EQ(GLineLength(5, true, 0, false), 500u);
    EXPECT_EQ(GLineLength(2, true, 0, true), 1020u);
    EXPECT_EQ(GLineLength(0, false, 1, true), 12000u);
    EXPECT_EQ(FLineLength(0, 0, true, true, false), 48000u); // new FPGA, USB 3, no half rate
    EXPECT_EQ(FLineLength(0, 0, true, true, true), 24000u);
    EXPECT_EQ(FLineLength(1, 1, false, false, false), 8000u * 26 / 10);
    EXPECT_EQ(ELineLength(0, true, EModeLineLength(0, true, 2592)), 20u * 5880 / 10);
    EXPECT_EQ(DPllMultiplier(2), DPllMultiplier(1));
    EXPECT_EQ(DPllMultiplier(9), 64);
}

TEST(ModelFormulas, ModelDLinesAndModes)
{
    EXPECT_EQ(DExposureLines(10000, 0, 0, true, false), 225u); // round(10000 x 78 / 3460)
    EXPECT_EQ(DMode(1, true, true).reg34, 1);
    // Only the last flag differs from the line above, and it adds 16 to the register value.
    EXPECT_EQ(DMode(1, true, false).reg34, 17);
    EXPECT_EQ(DMode(2, false, true).hblank, 700);
    EXPECT_EQ(DMode(0, false, false).hblank, 2000);
}

TEST(ModelFormulas, CountsAboveSixteenBitsHalveAndStretchTheLine)
{
    // The limit is 65535, so 65076 passes with its line length unchanged.
    const CountAndLine e = EExposure(2000000, 5880); // 65076 fits
    EXPECT_EQ(e.count, 65076u);
    EXPECT_EQ(e.lineLength, 5880u);
    // 0x30000 is halved twice, by way of 0x18000, while the line doubles twice from 1000 to 4000.
    // Count times line length, and with it the exposure, stays the same.
    const CountAndLine h = HalveToFit(0x30000, 1000);
    EXPECT_EQ(h.count, 0xC000u);
    EXPECT_EQ(h.lineLength, 4000u);
}

TEST(ModelFormulas, RoiAlignment)
{
    // Rectangles are left, top, right, bottom. A region that is too small grows to the minimum of
    // 312 x 372, while an empty one stands for the full frame.
    EXPECT_EQ(GAlignRoi({0, 0, 100, 100}, 0), (RoiRect{0, 0, 312, 372}));
    EXPECT_EQ(GAlignRoi({0, 0, 0, 0}, 0), (RoiRect{0, 0, 3840, 2160}));
    // At the far corner there is no room to grow, so the start moves back: 3840 - 312 = 3528 and
    // 2160 - 372 = 1788.
    EXPECT_EQ(GAlignRoi({3700, 2000, 3840, 2160}, 0), (RoiRect{3528, 1788, 3840, 2160}));
    EXPECT_EQ(GAlignRoi({5, 5, 100, 100}, 1), (RoiRect{0, 4, 120, 100}));
    EXPECT_EQ(EAlignRoi({0, 0, 0, 0}, 1296, 972), (RoiRect{0, 0, 1296, 972}));
    // Model E's minimum is 320 x 32, so top 2 gives bottom 34; at the far corner the start becomes
    // 2592 - 320 = 2272 and 1944 - 32 = 1912.
    EXPECT_EQ(EAlignRoi({3, 3, 50, 20}, 2592, 1944), (RoiRect{0, 2, 320, 34}));
    EXPECT_EQ(EAlignRoi({2500, 1930, 2592, 1944}, 2592, 1944), (RoiRect{2272, 1912, 2592, 1944}));
}

TEST(ModelProfiles, ModelDToneTableStaysNearTheIdentity)
{
    const uint8_t* t = FindModelProfile('D')->toneTable;
    ASSERT_NE(t, nullptr);
    const uint8_t head[] = {0, 0, 1, 1, 2, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const uint8_t middle[] = {122, 123, 125, 126, 127, 128, 129, 130};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t[i], head[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[120 + i], middle[i]);
    // The table must never fall and must stay within -3 and +5 of its index; entry 5 holds 2 and
    // so reaches the lower bound. The subtraction is done in int, so negative differences are
    // kept.
    for (int i = 0; i < 256; ++i) {
        if (i > 0) {
            EXPECT_GE(t[i], t[i - 1]) << i;
        }
        EXPECT_GE(t[i] - i, -3) << i;
        EXPECT_LE(t[i] - i, 5) << i;
    }
    EXPECT_EQ(t[255], 255);
    // An unknown letter gives a null pointer, so a caller has to check before it reads the
    // profile.
    EXPECT_EQ(FindModelProfile('Z'), nullptr);
    EXPECT_EQ(ProfileForProductId(0x4001)->letter, 'A'); // the USB 2 twin row too
    EXPECT_EQ(ProfileForProductId(0x3511)->letter, 'D');
}
