// Pyramid stack steps on hand-made depth states: islands, filling, composition by depth.
#include "multiimage/edf/EdfContext.h"
#include "multiimage/edf/EdfFrames.h"
#include "multiimage/edf/EdfPyramidStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pyramid-stack context of `frames` frames of 40 x 40 (planes 48 x 48), no frames stored.
struct StackContext {
    EdfContext ctx;
    explicit StackContext(int32_t frames)
    {
        EdfContextInit(ctx, true, nullptr, nullptr, 0);
        ctx.frameCount = frames;
        ctx.width = 40;
        ctx.height = 40;
        EXPECT_TRUE(EdfContextSetup(ctx));
        ctx.layerCount = frames;
    }
    uint32_t* state() { return static_cast<uint32_t*>(EdfLockBuffer(ctx, EdfPlaneState)); }
    int32_t wp() const { return ctx.paddedWidth; }
};

uint32_t KnownAt(int32_t frame)
{
    return EdfDepthKnown | uint32_t(frame * 256);
}

TEST(EdfPyramidStack, IslandsSmallerThanTheLimitsLoseTheirDepth)
{
    StackContext s(5);
    ASSERT_EQ(s.wp(), 48);
    uint32_t* st = s.state();
    auto row = [&](int y, int x0, const std::vector<int32_t>& frames) {
        for (size_t i = 0; i < frames.size(); ++i)
            st[y * 48 + x0 + int(i)] = KnownAt(frames[i]);
    };
    // 14 pixels within one frame of their seed: fewer than 3 x 5, gone in the first pass.
    row(2, 2, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
    // 15 pixels of one frame: kept by both passes.
    row(6, 2, std::vector<int32_t>(15, 2));
    // 15 pixels of frames 1 and 2 (kept by the first pass); the second pass splits
    // them by exact frame: 11 of frame 1 stay, 4 of frame 2 go.
    row(10, 2, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1});
    // Frames two apart do not join the seed's region: 8 + 7 pixels, each under 15.
    row(14, 2, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2});
    EdfRemoveIslands(s.ctx, 5);
    auto known = [&](int y, int x) { return (st[y * 48 + x] & EdfDepthKnown) != 0; };
    for (int x = 2; x < 16; ++x)
        EXPECT_FALSE(known(2, x)) << x;
    for (int x = 2; x < 17; ++x)
        EXPECT_TRUE(known(6, x)) << x;
    for (int x = 2; x < 17; ++x)
        EXPECT_EQ(known(10, x), x < 8 || x > 11) << x;
    for (int x = 2; x < 17; ++x)
        EXPECT_FALSE(known(14, x)) << x;
    EXPECT_EQ(st[6 * 48 + 2], KnownAt(2)); // surviving depths are unchanged
    EdfReleaseBuffer(s.ctx, EdfPlaneState);
}

TEST(EdfPyramidStack, FillKeepsKnownDepthsAndFillsGapsBetweenThem)
{
    StackContext s(4);
    uint32_t* st = s.state();
    // Frame 0 on the left third, frame 3 on the right third, unknown between.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            st[y * 48 + x] = x < 16 ? KnownAt(0) : x >= 32 ? KnownAt(3) : EdfDepthUnknown;
    const std::vector<uint32_t> before(st, st + 48 * 48);
    EdfFillDepth(s.ctx);
    for (int y = 0; y < 48; ++y) {
        int32_t previous = -1;
        for (int x = 0; x < 48; ++x) {
            const uint32_t w = st[y * 48 + x];
            ASSERT_TRUE(w & EdfDepthKnown) << x << "," << y;
            const int32_t d = int32_t(w & EdfDepthMask);
            if (before[size_t(y * 48 + x)] & EdfDepthKnown) {
                EXPECT_EQ(w, before[size_t(y * 48 + x)]) << x << "," << y;
            }
            EXPECT_GE(d, 0);
            EXPECT_LE(d, 3 * 256);
            if (y > 2 && y < 45) {
                EXPECT_GE(d, previous) << "depth falls along row " << y << " at " << x;
            }
            previous = d;
        }
    }
    // The middle of the gap lies between the two sides, not at frame 0.
    const int32_t middle = int32_t(st[24 * 48 + 24] & EdfDepthMask);
    EXPECT_GT(middle, 256);
    EXPECT_LT(middle, 2 * 256);
    EdfReleaseBuffer(s.ctx, EdfPlaneState);
}

TEST(EdfPyramidStack, ComposeTakesTheNamedFrameOrBlendsItsNeighbour)
{
    StackContext s(4);
    // Frame f is uniform f x 50 in every channel.
    std::vector<uint8_t> rows(size_t(EdfStride24(40) * 40));
    for (int32_t f = 0; f < 4; ++f) {
        std::fill(rows.begin(), rows.end(), uint8_t(f * 50));
        ASSERT_EQ(EdfStoreFrame(s.ctx, f, rows.data()), 0);
    }
    uint32_t* st = s.state();
    st[0] = EdfDepthKnown | (1 * 256 + 128); // between frames 1 and 2
    st[1] = EdfDepthKnown | (2 * 256);       // frame 2 exactly
    st[2] = EdfDepthKnown | (3 * 256);       // the last frame, as it is
    st[3] = EdfDepthKnown | (0 * 256 + 255); // nearly frame 1
    EdfReleaseBuffer(s.ctx, EdfPlaneState);
    EdfComposeByDepth(s.ctx);
    const auto* out = static_cast<const uint32_t*>(EdfLockBuffer(s.ctx, EdfPlaneResult));
    EXPECT_EQ(out[0] & 0xFFFFFF, EdfPixel(75, 75, 75, 0)); // (50 x 127 + 100 x 128) / 255
    EXPECT_EQ(out[1] & 0xFFFFFF, EdfPixel(100, 100, 100, 0));
    EXPECT_EQ(out[2], EdfPixel(150, 150, 150, EdfFlagOutside)); // border pixel of the last frame
    EXPECT_EQ(out[3] & 0xFFFFFF, EdfPixel(50, 50, 50, 0));      // fraction 255: all of frame 1
    EXPECT_EQ(out[0] >> 24, EdfFlagImage);
    EdfReleaseBuffer(s.ctx, EdfPlaneResult);
}

} // namespace
