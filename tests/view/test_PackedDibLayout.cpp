// Stride, pixel offset and allocation rules of PackedDib blocks.
#include "view/PackedDib.h"

#include <gtest/gtest.h>

// Pins the memory layout of packed images: the row stride for each depth in the table, where the
// pixels start, which sizes AllocateDib refuses, and that CopyDib returns a block of its own.
TEST(PackedDibLayout, StrideTable)
{
    struct Case {
        int64_t width;
        int bits;
        int64_t stride;
    };
    // Rows are padded to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8. Depths 30, 36, 42
    // and 48 share 6 bytes a pixel, so 3 pixels need 18 and take 20. A width of zero or less gives
    // 0.
    const Case cases[] = {
        {1, 1, 4},  {33, 1, 8},  {3, 4, 4},    {9, 4, 8},     {3, 8, 4},     {5, 8, 8},
        {3, 24, 12}, {1, 24, 4}, {3, 32, 12},  {3, 36, 20},   {3, 30, 20},   {3, 42, 20},
        {3, 48, 20}, {0, 24, 0}, {-5, 24, 0},  {100000, 48, 600000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
}

TEST(PackedDibLayout, AllocatedBlocks)
{
    auto grey = AllocateDib(5, 3, 8);
    ASSERT_TRUE(grey);
    EXPECT_TRUE(IsGreyDib(grey.get()));
    // The 40-byte header is followed by 256 palette entries of 4 bytes.
    EXPECT_EQ(DibPixelOffset(grey.get()), 40 + 1024);
    EXPECT_EQ(grey->header.biSizeImage, 8u * 3u);
    EXPECT_EQ(DibTotalSize(grey.get()), 40 + 1024 + 24);

    auto deep = AllocateDib(3, 2, 36);
    ASSERT_TRUE(deep);
    EXPECT_TRUE(IsDeepColorDib(deep.get()));
    // Deep colour has no palette, so the pixels follow the header directly.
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
    // Changing the source after the copy shows that the two share no pixels.
    DibBits(a.get())[0] = 9;
    EXPECT_EQ(DibBits(b.get())[0], 7);
    EXPECT_FALSE(CopyDib(nullptr));
}
