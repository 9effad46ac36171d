// Tests of the one-shot black balance on raw, single-channel and RGB frames.
#include "sdk/pipeline/BlackBalance.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pel;
using pipeline_test::Camera;

namespace {

// The three levels differ, so swapped channels would show. The colorBgr setting must not move
// them: index 0 holds the level 10 under both byte orders.
TEST(BlackBalance, BayerSitesInBothByteOrders)
{
    for (const bool bgr : {false, true}) {
        Camera cam(4, 4);
        cam.cp.colorBgr = bgr ? 1 : 0;
        auto pl = cam.New<uint8_t>();
        pl->abbRectPx = PlRect{0, 0, 4, 4};
        const auto raw = pipeline_test::Mosaic<uint8_t>(4, 4, 10, 12, 20);
        BlackBalanceInit(pl.get(), raw.data(), nullptr, 1);
        EXPECT_EQ(pl->params.blackLevel[0], 10) << bgr;
        EXPECT_EQ(pl->params.blackLevel[1], 12) << bgr;
        EXPECT_EQ(pl->params.blackLevel[2], 20) << bgr;
    }
}

TEST(BlackBalance, RegionOriginDecidesTheColours)
{
    // A region starting at an odd column sees G R / B G: its first site is green.
    Camera cam(16, 16);
    auto pl = cam.New<uint8_t>();
    // The rectangle is given in frame coordinates, like the region, while the buffer holds only
    // the region's 4 x 4 samples. The two coincide here, so the whole buffer is measured.
    pl->abbRectPx = PlRect{1, 0, 5, 4};
    const PlRect roi{1, 0, 5, 4};
    std::vector<uint8_t> raw(16);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const bool evenRow = (y & 1) == 0, evenCol = (x & 1) == 0;
            raw[y * 4 + x] = evenRow ? (evenCol ? 12 : 10) : (evenCol ? 20 : 12);
        }
    }
    // If the origin's odd column were ignored, green would be taken from the 10 and 20 sites,
    // giving 15, and the other two channels would both read 12.
    BlackBalanceInit(pl.get(), raw.data(), &roi, 1);
    EXPECT_EQ(pl->params.blackLevel[0], 10);
    EXPECT_EQ(pl->params.blackLevel[1], 12);
    EXPECT_EQ(pl->params.blackLevel[2], 20);
}

TEST(BlackBalance, BinnedFrameHalvesTheRectangle)
{
    // Raw 20 x 20 binned by 2 into 10 x 10; the rectangle 3..9 becomes 0..4 (made even).
    Camera cam(20, 20);
    auto pl = cam.New<uint8_t>();
    // The rectangle stays in unbinned pixels and is divided by the factor given to the call: 3 / 2
    // is 1, made even as 0, and 9 / 2 is 4.
    pl->abbRectPx = PlRect{3, 3, 9, 9};
    auto raw = pipeline_test::Mosaic<uint8_t>(10, 10, 10, 12, 20);
    // Sites outside 0..4 (top-down rows 0..3 are storage rows 9..6) read 99.
    for (int32_t s = 0; s < 10; ++s) {
        for (int32_t x = 0; x < 10; ++x) {
            if (x >= 4 || s < 6) {
                // One stray sample is enough to fail the test: four sites of 10 and one of 99
                // would average 27.
                raw[s * 10 + x] = 99;
            }
        }
    }
    BlackBalanceInit(pl.get(), raw.data(), nullptr, 2);
    EXPECT_EQ(pl->params.blackLevel[0], 10);
    EXPECT_EQ(pl->params.blackLevel[1], 12);
    EXPECT_EQ(pl->params.blackLevel[2], 20);
}

TEST(BlackBalance, SingleChannelTruncatesTheMean)
{
    Camera cam(10, 1, false);
    auto pl = cam.New<uint8_t>();
    pl->abbRectPx = PlRect{0, 0, 10, 1};
    std::vector<uint8_t> raw(10, 8);
    raw[0] = 7; // mean 7.9
    BlackBalanceInitMono(pl.get(), raw.data(), nullptr, 1);
    // 79 / 10 is stored as 7, where rounding would give 8. The single mean is written to the other
    // channels' levels as well, as index 2 shows.
    EXPECT_EQ(pl->params.blackLevel[0], 7);
    EXPECT_EQ(pl->params.blackLevel[2], 7);
}

TEST(BlackBalance, CameraSumsAreReadAfterTheFrame)
{
    Camera cam(100, 50);
    cam.cp.ispBlackLevel = 1;
    auto pl = cam.New<uint8_t>();
    pl->abbRectPx = PlRect{0, 0, 10, 10};
    // The pixels are all 0, so non-zero levels can only come from the sums. These start 48 bytes
    // after the 5000 bytes of pixels, and their 24 bytes end exactly at the buffer's end.
    std::vector<uint8_t> frame(100 * 50 + 72, 0);
    // The sums are divided by the rectangle's 100 pixels, giving 3, 5 and 9.
    const int64_t sums[3] = {100 * 3, 100 * 5, 100 * 9};
    std::memcpy(frame.data() + 5048, sums, sizeof sums);
    int16_t sent[3] = {};
    pl->callbacks.context = sent;
    // The lambda captures nothing and reaches the local array through the context pointer, so the
    // context must be set before the call.
    pl->callbacks.onIspBlackLevel = [](const int16_t v[3], void* ctx, void*) {
        std::copy(v, v + 3, static_cast<int16_t*>(ctx));
    };
    BlackBalanceInit(pl.get(), frame.data(), nullptr, 1);
    EXPECT_EQ(pl->params.blackLevel[0], 3);
    EXPECT_EQ(pl->params.blackLevel[1], 5);
    EXPECT_EQ(pl->params.blackLevel[2], 9);
    EXPECT_EQ(sent[2], 9);
}

TEST(BlackBalance, EmptyOrOutsideRectangleKeepsTheLevels)
{
    Camera cam(16, 16);
    auto pl = cam.New<uint8_t>();
    pl->params.blackLevel[0] = 4;
    pl->abbRectPx = PlRect{20, 0, 30, 4}; // right of the frame: empty after clamping
    const auto raw = pipeline_test::Mosaic<uint8_t>(16, 16, 50, 50, 50);
    BlackBalanceInit(pl.get(), raw.data(), nullptr, 1);
    EXPECT_EQ(pl->params.blackLevel[0], 4);
    pl->abbRectPx = PlRect{0, 0, 8, 8};
    // The rectangle overlaps this region but starts left of and above it. It is not cut down to
    // the shared part: the old level stays, where measuring would give 50.
    const PlRect roi{2, 2, 16, 16};
    BlackBalanceInit(pl.get(), raw.data(), &roi, 1);
    EXPECT_EQ(pl->params.blackLevel[0], 4);
}

TEST(BlackBalance, RgbFramesWithoutCameraSumsGiveZero)
{
    Camera cam(16, 16);
    auto pl = cam.New<uint8_t>();
    // A non-zero start value shows that the level is overwritten with 0 here, unlike the empty
    // rectangle, which keeps it.
    pl->params.blackLevel[1] = 9;
    pl->abbRectPx = PlRect{0, 0, 8, 8};
    BlackBalanceInitBmp(pl.get(), nullptr, 1, nullptr);
    EXPECT_EQ(pl->params.blackLevel[1], 0);
}

} // namespace
