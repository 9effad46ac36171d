// Tests of the pipeline record helpers: byte order map, pattern shifts, matrix and depth checks.
#include "sdk/pipeline/Pl.h"

#include <gtest/gtest.h>

using namespace pel;

TEST(Pl, ChannelMapForBothByteOrders)
{
    // Four groups of four, each holding 1 twice and 0 and 2 once. Exchanging 0 and 2 turns one
    // table into the other; the 1 entries stay where they are.
    const std::array<uint8_t, 16> bgr = {1, 0, 2, 1, 2, 1, 1, 0, 0, 1, 1, 2, 1, 2, 0, 1};
    const std::array<uint8_t, 16> rgb = {1, 2, 0, 1, 0, 1, 1, 2, 2, 1, 1, 0, 1, 0, 2, 1};
    PL8 pl;
    PL_SetByteOrder(&pl, true);
    EXPECT_EQ(pl.channelMap, bgr);
    EXPECT_EQ(pl.colorBgr, 1);
    PL16 deep;
    PL_SetByteOrder(&deep, false);
    EXPECT_EQ(deep.channelMap, rgb);
    EXPECT_EQ(deep.colorBgr, 0);
}

TEST(Pl, BayerPatternAtShiftsByParity)
{
    struct Case {
        uint8_t p;
        int32_t x, y;
        uint8_t expected;
    };
    // Each expected value equals p ^ ((x & 1) | (y & 1) << 1). For {2, 7, 9} both coordinates are
    // odd, so 2 ^ 3 = 1.
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 2}, {0, 1, 1, 3}, {1, 1, 0, 0},
        {1, 0, 1, 3}, {1, 1, 1, 2}, {2, 1, 0, 3}, {2, 0, 1, 0}, {2, 1, 1, 1},
        {3, 1, 0, 2}, {3, 0, 1, 1}, {3, 1, 1, 0}, {3, 2, 4, 3}, {2, 7, 9, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BayerPatternAt(c.p, c.x, c.y), c.expected)
            << int(c.p) << " " << c.x << "," << c.y;
    }
}

TEST(Pl, IdentityMatrixTolerance)
{
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(IsIdentityMatrix(m));
    m[4] = 1 + 1e-7;
    EXPECT_TRUE(IsIdentityMatrix(m));
    m[4] = 1 + 1e-6;
    EXPECT_FALSE(IsIdentityMatrix(m));
    m[4] = 1;
    // With m[4] restored, this entry alone decides. Being negative, it would pass a check that
    // compared the signed difference.
    m[5] = -2e-6;
    EXPECT_FALSE(IsIdentityMatrix(m));
}

TEST(Pl, MaxBitDepthFromCaps)
{
    struct Case {
        int setByte;
        uint8_t expected;
    };
    // With no byte set (-1) the depth falls back to 8; bytes 2 and 10 both stand for 12 bits.
    const Case cases[] = {{-1, 8}, {1, 10}, {2, 12}, {10, 12}, {3, 14}, {4, 16}};
    for (const Case& c : cases) {
        DepthCaps caps{};
        if (c.setByte >= 0) {
            caps.bytes[c.setByte] = 1;
        }
        EXPECT_EQ(MaxBitDepthFromCaps(caps), c.expected) << c.setByte;
    }
    DepthCaps all{};
    // Several depths at once: the largest wins.
    all.bytes[1] = all.bytes[2] = all.bytes[4] = 1;
    EXPECT_EQ(MaxBitDepthFromCaps(all), 16);
}

TEST(Pl, CurvesAreCopiedWithTheirLength)
{
    PL16 pl;
    std::vector<uint8_t> c8(256, 7);
    std::vector<uint16_t> c16(4096, 9);
    PL_SetCurves(&pl, c8.data(), c8.size(), c16.data(), c16.size());
    // Overwrites one source and frees the other, so the checks below hold only if the record owns
    // its copies.
    c8.assign(256, 0);
    c16.clear();
    c16.shrink_to_fit();
    ASSERT_EQ(pl.curve8.size(), 256u);
    ASSERT_EQ(pl.curve16.size(), 4096u);
    EXPECT_EQ(pl.curve8[255], 7);
    EXPECT_EQ(pl.curve16[4095], 9);
    PL_SetCurves(&pl, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(pl.curve8.empty());
    EXPECT_TRUE(pl.curve16.empty());
}

TEST(Pl, FreshRecordHasIdentityTables)
{
    PL16 pl;
    ASSERT_EQ(pl.wbLut[0].size(), 65536u);
    EXPECT_EQ(pl.wbLut[2][40000], 40000);
    EXPECT_EQ(pl.toneLut[65535], 65535);
    // Both ends of this table lie outside 0..255, so its entries must be signed and wider than a
    // byte.
    EXPECT_EQ(pl.yuvLuma[0], -18);
    EXPECT_EQ(pl.yuvLuma[255], 278);
    EXPECT_DOUBLE_EQ(pl.lumaTables[1][100], 100 * 0.587);
    // The strength must sit above the low 20 bits: 500 reads back whole while 0x1100 below stays
    // intact.
    EXPECT_EQ(UsmStrength(WithUsmStrength(0x1100, 500)), 500u);
    EXPECT_EQ(WithUsmStrength(0x1100, 500) & 0xFFFFF, 0x1100u);
}
