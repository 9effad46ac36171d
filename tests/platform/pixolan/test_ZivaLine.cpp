// The split-line trace: the pixels of a segment but its first point turn to the far end of the
// range from what they were (dark to full white, bright to black), rows counted from the top,
// clipped at the border, for 24, 32 and deep-colour images; a polyline turns each of its pixels
// once.
#include "platform/pixolan/ZivaLine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stored row of a top-down row index.
uint8_t* Row(PackedDib* dib, int top)
{
    return DibStoredRow(dib, dib->header.biHeight - 1 - top);
}

TEST(ZivaLine, TurnsEachPixelOfTheLineToTheOppositeEnd)
{
    // 6 x 4, 24-bit: the left three columns black, the right three white.
    PackedDibPtr dib = AllocateDib(6, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            std::memset(Row(dib.get(), y) + 3 * x, x < 3 ? 0 : 255, 3);
    // A polyline of two segments along row 1: every pixel but the very first turns once, the
    // shared point (3, 1) too.
    ASSERT_EQ(ziva_line(dib.get(), 0, 1, 3, 1), 0);
    ASSERT_EQ(ziva_line(dib.get(), 3, 1, 5, 1), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint8_t before = x < 3 ? 0 : 255;
            const uint8_t expected = y == 1 && x > 0 ? uint8_t(255 - before) : before;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Row(dib.get(), y)[3 * x + c], expected) << x << "," << y;
        }
    // A line running far past the border is clipped: the whole bottom row, nothing else.
    ASSERT_EQ(ziva_line(dib.get(), -50, 3, 60, 3), 0);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(Row(dib.get(), 3)[3 * x], x < 3 ? 255 : 0) << x;
    EXPECT_EQ(Row(dib.get(), 2)[0], 0);
    // A diagonal from (0, 0): (1, 1) and (2, 2) turn, its first point does not.
    ASSERT_EQ(ziva_line(dib.get(), 0, 0, 2, 2), 0);
    EXPECT_EQ(Row(dib.get(), 0)[0], 0);
    EXPECT_EQ(Row(dib.get(), 1)[3], 0); // turned white by the first line, now black
    EXPECT_EQ(Row(dib.get(), 2)[6], 255);
    EXPECT_EQ(Row(dib.get(), 0)[3], 0);
}

TEST(ZivaLine, DeepAndThirtyTwoBitImages)
{
    // 12 bits per channel (36-bit): full scale is 4095, not 65535.
    PackedDibPtr deep = AllocateDib(3, 2, 36);
    ASSERT_EQ(ziva_line(deep.get(), 0, 0, 2, 0), 0);
    const auto* s = reinterpret_cast<const uint16_t*>(Row(deep.get(), 0));
    for (int i = 3; i < 9; ++i)
        EXPECT_EQ(s[i], 4095) << i;
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(Row(deep.get(), 1))[0], 0);

    // 32-bit: the colour bytes change, the fourth byte stays.
    PackedDibPtr wide = AllocateDib(2, 1, 32);
    std::memset(DibBits(wide.get()), 200, 8);
    ASSERT_EQ(ziva_line(wide.get(), 1, 0, 0, 0), 0);
    const uint8_t* p = DibBits(wide.get());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 200);
    EXPECT_EQ(p[4], 200); // the first point

    EXPECT_NE(ziva_line(nullptr, 0, 0, 1, 1), 0);
    PackedDibPtr mono = AllocateDib(8, 1, 1);
    EXPECT_NE(ziva_line(mono.get(), 0, 0, 1, 0), 0);
}

} // namespace
