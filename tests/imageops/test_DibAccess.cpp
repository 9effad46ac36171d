// Addressing rules, colour test and palette of PackedDib blocks as the image operations see them.
#include "DibTestImages.h"

#include <gtest/gtest.h>

TEST(DibAccess, RowsFollowTheColourTableTheBlockHolds)
{
    // Short tables (biClrUsed below the full count) come only from outside;
    // a table on an image of more than 8 bits is never read.
    struct Case {
        int bits;
        uint32_t clrUsed;
        int64_t offset;
    };
    const Case cases[] = {{1, 0, 40 + 8},    {1, 2, 40 + 8},      {8, 16, 40 + 64},
                          {8, 0, 40 + 1024}, {8, 256, 40 + 1024}, {8, 300, 40 + 1024},
                          {4, 5, 40 + 20},   {24, 0, 40},         {24, 3, 40}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeDib(4, 2, c.bits, c.clrUsed);
        ASSERT_TRUE(d);
        d->header.biClrUsed = c.clrUsed;
        EXPECT_EQ(GetDibBits(d.get()) - reinterpret_cast<uint8_t*>(d.get()), c.offset)
            << c.bits << " bits, biClrUsed " << c.clrUsed;
        EXPECT_EQ(GetDibPaletteSize(d.get()), uint32_t(c.offset - 40));
    }
}

TEST(DibAccess, StrideUsesFortyEightBitsForDeepColour)
{
    EXPECT_EQ(DibRowStride(MakeDib(3, 1, 24).get()), 12);
    EXPECT_EQ(DibRowStride(MakeDib(3, 1, 36).get()), 20);
    EXPECT_EQ(DibRowStride(MakeDib(3, 1, 30).get()), 20);
    EXPECT_EQ(DibRowStride(MakeDib(70000, 1, 8).get()), 70000); // no 16-bit wrap
}

TEST(DibAccess, ColourTestLooksAtTheTable)
{
    PackedDibPtr grey = MakeGrey8(2, 2);
    EXPECT_FALSE(IsColorDib(grey.get()));
    DibColors(grey.get())[77] = RgbQuad{10, 10, 11, 0};
    EXPECT_TRUE(IsColorDib(grey.get()));
    EXPECT_TRUE(IsColorDib(MakeDib(2, 2, 24).get()));
    EXPECT_FALSE(IsColorDib(nullptr));
}

TEST(DibAccess, PaletteHasTheFullSizeButOnlyStoredEntriesAreNearest)
{
    EXPECT_FALSE(CreateDibPalette(MakeDib(2, 2, 24).get()));
    PackedDibPtr four = MakeDib(3, 1, 4, 5);
    RgbQuad* t = DibColors(four.get());
    for (int i = 0; i < 5; ++i)
        t[i] = RgbQuad{uint8_t(50 * i), uint8_t(50 * i), uint8_t(50 * i), 0};
    // The bytes after the table are pixels; none of them may become a colour.
    std::memset(GetDibBits(four.get()), 0xFF, 4);
    auto palette = CreateDibPalette(four.get());
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->Size(), 16);
    EXPECT_EQ(palette->NearestIndex(255, 255, 255), 4);
    EXPECT_EQ(palette->NearestIndex(0, 0, 0), 0);
    EXPECT_EQ(palette->NearestIndex(60, 60, 60), 1);
}

TEST(DibAccess, PackedPixelPositions)
{
    uint8_t row[8] = {};
    SetRowIndex(row, 9, 1, 1);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(GetRowIndex(row, 9, 1), 1);
    uint8_t nib[8] = {};
    SetRowIndex(nib, 9, 4, 0xA);
    SetRowIndex(nib, 8, 4, 0x3);
    EXPECT_EQ(nib[4], 0x3A);
    EXPECT_EQ(GetRowIndex(nib, 9, 4), 0xA);
}
