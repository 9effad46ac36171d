// The upload ring: pictures beyond the four slots are dropped, a paint moves every written slot
// to ready and retires only the oldest of two or more, a slot still in use holds the retiring
// queue, rows arrive top row first, and the upload trace follows the log level.
#include "multiimage/live/FrameUploadRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int W = 5, H = 3;

// A bottom-up picture whose stored row r holds the value base + r in every byte.
std::vector<uint8_t> Picture(uint8_t base)
{
    std::vector<uint8_t> rows(size_t(W) * 4 * H);
    for (int r = 0; r < H; ++r)
        std::fill_n(rows.begin() + r * W * 4, W * 4, uint8_t(base + r));
    return rows;
}

// The top-left byte of a drawn picture: the top row is the last stored row.
int TopLeft(const QImage* image)
{
    return image ? image->constBits()[0] : -1;
}

TEST(FrameUploadRing, FifthUploadWithoutPaintIsDropped)
{
    FrameUploadRing ring(W, H);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ring.Upload(Picture(uint8_t(10 * i)).data())) << i;
    EXPECT_FALSE(ring.Upload(Picture(90).data()));
    EXPECT_EQ(ring.freeCount(), 0u);
    EXPECT_EQ(ring.writtenCount(), 4u);
    EXPECT_EQ(ring.Front(), nullptr); // nothing is drawable before a paint
}

TEST(FrameUploadRing, PaintWithThreeWrittenLeavesTwoReadyAndOneRetiring)
{
    FrameUploadRing ring(W, H);
    for (uint8_t base : {10, 20, 30})
        ASSERT_TRUE(ring.Upload(Picture(base).data()));
    ring.Reclaim();
    EXPECT_EQ(ring.writtenCount(), 0u);
    EXPECT_EQ(ring.readyCount(), 2u);
    EXPECT_EQ(ring.retiringCount(), 1u);
    EXPECT_EQ(ring.freeCount(), 1u);
    // The older of the two ready pictures is drawn, top row (stored last) first.
    EXPECT_EQ(TopLeft(ring.Front()), 20 + H - 1);
    EXPECT_EQ(ring.Front()->constScanLine(H - 1)[0], 20);
    // The next paint frees the retired slot and retires the drawn one.
    ring.MarkDrawn();
    ring.Reclaim();
    EXPECT_EQ(ring.freeCount(), 2u);
    EXPECT_EQ(ring.readyCount(), 1u);
    EXPECT_EQ(ring.retiringCount(), 1u);
    EXPECT_EQ(TopLeft(ring.Front()), 30 + H - 1);
}

TEST(FrameUploadRing, OnlyReadySlotStaysAfterItWasDrawn)
{
    FrameUploadRing ring(W, H);
    ASSERT_TRUE(ring.Upload(Picture(40).data()));
    ring.Reclaim();
    ring.MarkDrawn();
    ring.Reclaim();
    EXPECT_EQ(ring.readyCount(), 1u);
    EXPECT_EQ(ring.retiringCount(), 0u);
    EXPECT_EQ(TopLeft(ring.Front()), 40 + H - 1);
}

TEST(FrameUploadRing, SlotStillInUseHoldsTheRetiringQueue)
{
    FrameUploadRing ring(W, H);
    bool busy = true;
    ring.inUse = [&busy](const FrameUploadSlot&) { return busy; };
    ASSERT_TRUE(ring.Upload(Picture(10).data()));
    ring.Reclaim();
    ring.MarkDrawn();
    ASSERT_TRUE(ring.Upload(Picture(20).data()));
    ring.Reclaim(); // the drawn slot retires
    ASSERT_EQ(ring.retiringCount(), 1u);
    ring.Reclaim();
    EXPECT_EQ(ring.retiringCount(), 1u); // still in use: kept
    EXPECT_EQ(ring.freeCount(), 2u);
    busy = false;
    ring.Reclaim();
    EXPECT_EQ(ring.retiringCount(), 0u);
    EXPECT_EQ(ring.freeCount(), 3u);
}

std::vector<std::string> TraceLines(uint32_t level, int uploads)
{
    std::vector<std::string> lines;
    FrameUploadRing ring(W, H, level, [&lines](const char* line) { lines.emplace_back(line); });
    const std::vector<uint8_t> picture = Picture(1);
    for (int i = 0; i < uploads; ++i) {
        EXPECT_TRUE(ring.Upload(picture.data()));
        ring.Reclaim();
        ring.MarkDrawn();
    }
    return lines;
}

TEST(FrameUploadRing, UploadTraceFollowsTheLogLevel)
{
    EXPECT_TRUE(TraceLines(0, 250).empty());
    const std::vector<std::string> level1 = TraceLines(1, 250);
    ASSERT_EQ(level1.size(), 2u);
    EXPECT_EQ(level1[0].rfind("#:upload: ", 0), 0u) << level1[0];
    EXPECT_NE(level1[0].find("total = 100\n"), std::string::npos) << level1[0];
    EXPECT_NE(level1[1].find("total = 200\n"), std::string::npos) << level1[1];
    EXPECT_EQ(TraceLines(2, 7).size(), 7u);
}

TEST(FrameUploadRing, TraceTextLongerThanItsBufferIsCut)
{
    std::string got;
    const std::string longText(3000, 'x');
    DebugTraceTo([&got](const char* line) { got = line; }, "%s", longText.c_str());
    EXPECT_EQ(got.size(), 1023u);
    EXPECT_EQ(got.substr(0, 3), "#:x");
}

} // namespace
