// Stride, pixel offset and allocation rules of PackedDib blocks.
#include "image/DibQImage.h"
#include "image/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PackedDibLayout, StrideTable)
{
    struct Case {
        int64_t width;
        int bits;
        int64_t stride;
    };
    const Case cases[] = {
        {1, 1, 4},
        {33, 1, 8},
        {3, 4, 4},
        {9, 4, 8},
        {3, 8, 4},
        {5, 8, 8},
        {3, 24, 12},
        {1, 24, 4},
        {3, 32, 12},
        {3, 36, 20},
        {3, 30, 20},
        {3, 42, 20},
        {3, 48, 20},
        {3, 27, 20},
        {3, 33, 20},
        {3, 45, 20},
        {0, 24, 0},
        {-5, 24, 0},
        {100000, 48, 600000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
    // Deep colour is every multiple of 3 from 27 to 48, nothing else.
    for (int bits : {27, 30, 33, 36, 39, 42, 45, 48})
        EXPECT_TRUE(IsDeepColorBitCount(bits)) << bits;
    for (int bits : {16, 24, 26, 28, 32, 49, 51, 64})
        EXPECT_FALSE(IsDeepColorBitCount(bits)) << bits;
}

TEST(PackedDibLayout, AllocatedBlocks)
{
    auto grey = AllocateDib(5, 3, 8);
    ASSERT_TRUE(grey);
    EXPECT_TRUE(IsGreyDib(grey.get()));
    EXPECT_EQ(DibPixelOffset(grey.get()), 40 + 1024);
    EXPECT_EQ(grey->header.biSizeImage, 8u * 3u);
    EXPECT_EQ(DibTotalSize(grey.get()), 40 + 1024 + 24);

    auto deep = AllocateDib(3, 2, 36);
    ASSERT_TRUE(deep);
    EXPECT_TRUE(IsDeepColorDib(deep.get()));
    EXPECT_EQ(DibPixelOffset(deep.get()), 40);
    EXPECT_EQ(DibStoredRow(deep.get(), 1) - DibBits(deep.get()), 20);

    EXPECT_FALSE(AllocateDib(0, 3, 24));
    EXPECT_FALSE(AllocateDib(3, -1, 24));
    EXPECT_FALSE(AllocateDib(INT32_MAX, INT32_MAX, 48)); // refused, not wrapped
}

TEST(PackedDibLayout, CopyIsIndependent)
{
    auto a = AllocateDib(2, 2, 24);
    ASSERT_TRUE(a);
    DibBits(a.get())[0] = 7;
    auto b = CopyDib(a.get());
    ASSERT_TRUE(b);
    DibBits(a.get())[0] = 9;
    EXPECT_EQ(DibBits(b.get())[0], 7);
    EXPECT_FALSE(CopyDib(nullptr));
}

// A 3 x 2 8-bit block with a two-entry table (biClrUsed 2), laid out as an
// outside library hands it over: 40 + 8 + 2 x 4 bytes, nothing more.
TEST(PackedDibLayout, ShortTableFromOutsideIsReadInsideItsBlock)
{
    // clang-format off
    const uint8_t bytes[56] = {
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, // size, width, height, planes, bits
        0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // compression, image size, resolution
        2, 0, 0, 0, 0, 0, 0, 0,                          // biClrUsed 2, biClrImportant
        255, 0, 0, 0, 0, 0, 255, 0,                      // blue, red
        1, 0, 1, 0,                                      // bottom row: red blue red
        0, 1, 0, 0,                                      // top row: blue red blue
    };
    // clang-format on
    PackedDibPtr block(static_cast<PackedDib*>(std::malloc(sizeof bytes)));
    std::memcpy(block.get(), bytes, sizeof bytes);
    EXPECT_TRUE(DibFitsInBlock(block.get(), sizeof bytes));
    EXPECT_FALSE(DibFitsInBlock(block.get(), sizeof bytes - 1));
    EXPECT_EQ(DibColorTableEntries(block.get()), 2);
    EXPECT_FALSE(DibHasFullColorTable(block.get()));
    EXPECT_EQ(DibTotalSize(block.get()), 56);
    EXPECT_FALSE(IsGreyDib(block.get()));

    const QImage shown = DibToQImage(block.get());
    ASSERT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 255));

    // The copy is the program's form: the full table, the rest of it black.
    PackedDibPtr copy = CopyDib(block.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(DibHasFullColorTable(copy.get()));
    EXPECT_EQ(copy->header.biClrUsed, 256u);
    EXPECT_EQ(DibTotalSize(copy.get()), 40 + 1024 + 8);
    EXPECT_EQ(DibColorTable(copy.get())[1].rgbRed, 255);
    EXPECT_EQ(DibColorTable(copy.get())[2].rgbRed, 0);
    EXPECT_EQ(DibColorTable(copy.get())[255].rgbBlue, 0);
    EXPECT_EQ(std::memcmp(DibBits(copy.get()), bytes + 48, 8), 0);
}
