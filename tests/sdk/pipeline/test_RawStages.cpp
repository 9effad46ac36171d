// Tests of the raw Bayer and gray stages: site classes, black level, white balance, mono expand.
#include "sdk/pipeline/RawStages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pel;

// Runs the stages that work on raw samples before or instead of demosaicing, on frames small
// enough to work out by hand: black level, white balance tables, gray expansion and the gray tone
// table. Colour sites are told apart by BayerChannelAt, which gives 0, 1 or 2 from the pattern and
// the parity of column and row. The black level test takes its expected values from that function,
// and the test after it checks the function against a fixed table.
TEST(RawStages, BlackLevelVisitsEverySiteOnceWithItsChannel)
{
    // Odd width and height: the last row and column still take the channel of their parity.
    const int32_t w = 5, h = 3;
    for (uint8_t pattern = 0; pattern < 4; ++pattern) {
        std::vector<uint16_t> raw(w * h, 100);
        const uint16_t level[3] = {10, 20, 30};
        SubtractBlackLevelBayer(pattern, level, w, h, raw.data());
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // The three levels differ, so the result names the channel: 90, 80 or 70. A site
                // visited twice would give 60 for channel 1, and a missed one would stay at 100.
                EXPECT_EQ(raw[y * w + x], 100 - level[BayerChannelAt(pattern, x, y)])
                    << int(pattern) << " " << x << "," << y;
            }
        }
    }
}

TEST(RawStages, ChannelOfEachSiteByPattern)
{
    // (row 0, col 0), (0, 1), (1, 0), (1, 1)
    const int expected[4][4] = {{1, 0, 2, 1}, {0, 1, 1, 2}, {2, 1, 1, 0}, {1, 2, 0, 1}};
    for (uint8_t p = 0; p < 4; ++p) {
        // The arguments are column then row, while the table lists row first; (1, 0) is therefore
        // the second entry.
        EXPECT_EQ(BayerChannelAt(p, 0, 0), expected[p][0]);
        EXPECT_EQ(BayerChannelAt(p, 1, 0), expected[p][1]);
        EXPECT_EQ(BayerChannelAt(p, 0, 1), expected[p][2]);
        EXPECT_EQ(BayerChannelAt(p, 1, 1), expected[p][3]);
    }
}

TEST(RawStages, BlackLevelIsStrictlyGreater)
{
    struct Case {
        uint8_t v, level, expected;
    };
    // A sample at or below the level becomes 0. Without that rule, 10 - 50 would wrap to 216 in 8
    // bits.
    const Case cases[] = {{50, 50, 0}, {51, 50, 1}, {10, 50, 0}, {255, 0, 255}};
    for (const Case& c : cases) {
        uint8_t raw[4] = {c.v, c.v, c.v, c.v};
        const uint8_t level[3] = {c.level, c.level, c.level};
        SubtractBlackLevelBayer(1, level, 2, 2, raw);
        EXPECT_EQ(raw[3], c.expected) << int(c.v) << " - " << int(c.level);
    }
}

TEST(RawStages, WhiteBalanceUsesTheWholeSampleRange)
{
    // One entry for each 16-bit value, because samples index the tables directly with no check
    // against a bit depth. The tables differ, so the output shows which one was used.
    std::vector<uint16_t> r(65536), g(65536), b(65536);
    for (uint32_t i = 0; i < 65536; ++i) {
        r[i] = static_cast<uint16_t>(i / 2);
        g[i] = static_cast<uint16_t>(i);
        b[i] = static_cast<uint16_t>(65535 - i);
    }
    // Pattern 1: red at (0,0), blue at (1,1); samples above any bit depth still index.
    uint16_t raw[9] = {60000, 5, 60000, 7, 65535, 7, 60000, 5, 60000};
    // Red sites halve 60000 to 30000, the blue centre turns 65535 into 0, and the green sites keep
    // their 5 and 7.
    ApplyWhiteBalanceLutBayer(1, r.data(), g.data(), b.data(), 3, 3, raw);
    const uint16_t expected[9] = {30000, 5, 30000, 7, 0, 7, 30000, 5, 30000};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(raw[i], expected[i]) << i;
    }
}

namespace {
struct RawCallbackLog {
    uint32_t fourcc = 0;
    int calls = 0;
};
// Matches the callback type of the pipeline; `ctx` is the log that the test registered as the
// context.
void RecordCallback(uint32_t fourcc, int32_t, int32_t, const void*, void*, uint8_t, void* ctx)
{
    auto* log = static_cast<RawCallbackLog*>(ctx);
    log->fourcc = fourcc;
    ++log->calls;
}
} // namespace

TEST(RawStages, ExpandMonoFrameLayouts)
{
    const uint8_t raw[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    struct Case {
        uint8_t bpp;
        uint8_t upsideDown;
        std::vector<uint8_t> expected;
    };
    // Rows keep their order when upsideDown is 1 and swap when it is 0. Three 1-byte pixels are
    // padded to 4 bytes and three 3-byte pixels to 12, while 4-byte pixels need no padding.
    const Case cases[] = {
        {1, 1, {1, 2, 3, 0, 4, 5, 6, 0}},
        {1, 0, {4, 5, 6, 0, 1, 2, 3, 0}},
        {3, 1, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0}},
        {4, 0, {4, 4, 4, 0, 5, 5, 5, 0, 6, 6, 6, 0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0}},
    };
    for (const Case& c : cases) {
        PL8 pl;
        pl.bytesPerPixel = c.bpp;
        pl.upsideDown = c.upsideDown;
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        // Padding keeps its contents.
        for (size_t i = 0; i < out.size(); ++i) {
            // No raw sample is 0, so with 1 or 3 bytes an expected 0 marks padding and is set
            // beforehand. With 4 bytes the filler stays, which proves that the stage itself writes
            // the 0 in the fourth byte.
            if (c.expected[i] == 0 && c.bpp != 4) {
                out[i] = 0;
            }
        }
        PL_ExpandMonoFrame(&pl, 3, 2, raw, out.data());
        EXPECT_EQ(out, c.expected) << int(c.bpp) << " " << int(c.upsideDown);
    }
    PL8 pl;
    RawCallbackLog log;
    pl.demosaicCallback = RecordCallback;
    pl.demosaicContext = &log;
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    PL_ExpandMonoFrame(&pl, 3, 2, raw, out);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.fourcc, 0x59595959u);
    EXPECT_EQ(out[0], 9); // the callback fills the output, not the stage
}

TEST(RawStages, GrayToneLutKeepsTheFourthSample)
{
    std::vector<uint8_t> lut(256);
    for (int i = 0; i < 256; ++i) {
        lut[i] = static_cast<uint8_t>(255 - i);
    }
    uint8_t image[8] = {10, 99, 99, 77, 20, 0, 0, 66};
    ApplyGrayToneLut(lut.data(), 2, 1, image, 4);
    // The first sample alone is looked up and copied to all three: 10 gives 245, and the 99s are
    // ignored.
    const uint8_t expected[8] = {245, 245, 245, 77, 235, 235, 235, 66};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(image[i], expected[i]) << i;
    }
    uint8_t mono[4] = {0, 1, 2, 200}; // 3 wide + one padding byte
    ApplyGrayToneLut(lut.data(), 3, 1, mono, 1);
    EXPECT_EQ(mono[0], 255);
    EXPECT_EQ(mono[2], 253);
    // The padding byte lies past the width and is left alone; a lookup would have made it 55.
    EXPECT_EQ(mono[3], 200);
}
