// Bit-exact checks of the PackedDib conversions, flips and crops.
#include "tests/image/DibFixtures.h"
#include "image/DibConvert.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Palette entry i of the fixtures: every channel differs, so a swapped
// channel or a wrong index shows.
RgbQuad Entry(int i) {
    // The fields run blue, green, red, reserved. Entry 3 is therefore 3, 252, 86, since 3 ^ 0x55
    // is 0x56; the 8-bit palette case in AnyDisplayableDibTo24 expects exactly these bytes.
    return RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), 0};
}

// Takes the entry count from biBitCount, so the header must be filled in first. The block must
// have room for the full table, 256 entries at 8 bits.
void FillPalette(PackedDib* dib) {
    RgbQuad* table = DibColorTable(dib);
    for (int i = 0; i < DibFullPaletteEntries(dib->header.biBitCount); ++i)
        table[i] = Entry(i);
}

// Builds the 32-bit pixels expected for a run of palette indices, in memory order with a zero
// fourth byte.
Bytes Bgr0(std::initializer_list<int> indices) {
    Bytes out;
    for (int i : indices) {
        const RgbQuad e = Entry(i);
        out.insert(out.end(), {e.rgbBlue, e.rgbGreen, e.rgbRed, 0});
    }
    return out;
}

// A block laid out by hand: header, masks when given, full colour table,
// rows; sized exactly.
PackedDibPtr MakeRawDib(int bits, uint32_t compression, int32_t width, int32_t height,
                        const std::vector<uint32_t>& masks, const std::vector<Bytes>& rows) {
    const int64_t stride = DibStride(width, bits);
    const size_t table = size_t(4 * DibFullPaletteEntries(bits));
    // Room for rows comes from the number of rows passed, not from height, so the two must agree.
    // A 2x1 1-bit image takes 40 + 0 + 8 + 4 = 52 bytes.
    const size_t size = 40 + masks.size() * 4 + table + size_t(stride) * rows.size();
    // Zeroed memory supplies the header fields not set below and the tail of any row given shorter
    // than the stride. A row longer than the stride would run into the next one, or past the
    // block.
    PackedDibPtr dib(static_cast<PackedDib*>(std::calloc(1, size)));
    auto& h = dib->header;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bits);
    h.biCompression = compression;
    // Masks sit directly behind the 40-byte header and push the colour table and pixels back by 4
    // bytes each.
    if (!masks.empty())
        std::memcpy(reinterpret_cast<uint8_t*>(dib.get()) + 40, masks.data(), masks.size() * 4);
    // Runs only after biBitCount and biCompression are set, because the table is sized and located
    // from the header.
    if (table)
        FillPalette(dib.get());
    for (size_t r = 0; r < rows.size(); ++r)
        SetRowBytes(dib.get(), int(r), rows[r]);
    return dib;
}

} // namespace

// A deep sample has bits / 3 significant bits and loses all but the top 8. At 48 bits 0x01FF >> 8
// is 1, where rounding would give 2; at 30 bits 4 >> 2 is 1 and 3 >> 2 is 0. Beyond the range the
// result is clamped: at 36 bits 0x1000 >> 4 is 256, which would wrap to black in a byte.
TEST(DibConvert, DeepTo24ShiftsWithoutRounding) {
    struct Case {
        int bits;
        uint16_t sample;
        uint8_t expected;
    };
    const Case cases[] = {
        {36, 4095, 255},   {48, 0x01FF, 1},    {30, 1023, 255}, {30, 4, 1}, {30, 3, 0},
        {42, 0x3FFF, 255}, {48, 0xABCD, 0xAB},
        // Samples above the significant range are white, as the view draws them.
        {36, 0x1000, 255}, {36, 0xC0C0, 255}, {30, 0xFFFF, 255},
    };
    for (const Case& c : cases) {
        auto dib = AllocateDib(1, 1, c.bits);
        SetRowBytes(dib.get(), 0, Samples16({c.sample, c.sample, c.sample}));
        auto out = ConvertDib48To24(dib.get());
        ASSERT_TRUE(out) << c.bits;
        EXPECT_EQ(Row(out.get(), 0, 3), Bytes(3, c.expected)) << c.bits << " " << c.sample;
    }
}

TEST(DibConvert, DeepTo24KeepsOrderRowsAndHeader) {
    // 36 bits, width 3: rows are 20 bytes (the 48-bit stride), not 16.
    auto dib = AllocateDib(3, 2, 36);
    dib->header.biXPelsPerMeter = 3780;
    for (int r = 0; r < 2; ++r) {
        Bytes row;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                // Shifting left by 4 puts the wanted byte at the top of a 12-bit sample. Row 1,
                // pixel 2, channel 2 holds 73 << 4 = 1168 and must come back as 73. Every sample
                // in the image differs, so swapped channels, pixels or rows would show.
                const Bytes s = Samples16({uint16_t((r * 50 + j * 10 + k + 1) << 4)});
                row.insert(row.end(), s.begin(), s.end());
            }
        }
        SetRowBytes(dib.get(), r, row);
    }
    auto out = ConvertDib48To24(dib.get());
    ASSERT_TRUE(out);
    for (int r = 0; r < 2; ++r) {
        Bytes expected;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                expected.push_back(uint8_t(r * 50 + j * 10 + k + 1));
        EXPECT_EQ(Row(out.get(), r, 9), expected) << "row " << r;
    }
    EXPECT_EQ(out->header.biBitCount, 24);
    // Three 24-bit pixels take 9 bytes, padded to 12, times two rows.
    EXPECT_EQ(out->header.biSizeImage, 24u);
    EXPECT_EQ(out->header.biXPelsPerMeter, 3780);
    EXPECT_EQ(DibPixelOffset(out.get()), 40);

    EXPECT_FALSE(ConvertDib48To24(nullptr));
    auto plain = AllocateDib(3, 2, 24);
    EXPECT_FALSE(ConvertDib48To24(plain.get()));
}

// Going to 24 bits drops every fourth byte and keeps the row order, while FlipDib32 swaps whole
// rows and keeps the fourth byte. ConvertDib24To32Flipped does both jobs at once, adding a zero
// byte per pixel and reversing the rows.
TEST(DibConvert, ThirtyTwoAndTwentyFourBitRows) {
    auto dib32 = AllocateDib(2, 2, 32);
    SetRow(dib32.get(), 0, {1, 2, 3, 4, 5, 6, 7, 8});
    SetRow(dib32.get(), 1, {9, 10, 11, 12, 13, 14, 15, 16});

    auto to24 = ConvertDib32To24(dib32.get());
    ASSERT_TRUE(to24);
    EXPECT_EQ(Row(to24.get(), 0, 6), (Bytes{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(Row(to24.get(), 1, 6), (Bytes{9, 10, 11, 13, 14, 15}));
    // Six pixel bytes are padded to 8 in each of the two rows.
    EXPECT_EQ(to24->header.biSizeImage, 16u);

    auto flipped = FlipDib32(dib32.get());
    ASSERT_TRUE(flipped);
    EXPECT_EQ(Row(flipped.get(), 0, 8), (Bytes{9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(Row(flipped.get(), 1, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    auto dib24 = AllocateDib(2, 3, 24);
    for (int r = 0; r < 3; ++r) {
        const uint8_t b = uint8_t(r * 10);
        // Two pixels fill 6 of the 8 bytes in a row. The 0xEE padding would appear in the output
        // if the converter read the row as one unbroken run of pixels.
        SetRow(dib24.get(), r,
               {uint8_t(b + 1), uint8_t(b + 2), uint8_t(b + 3), uint8_t(b + 4), uint8_t(b + 5),
                uint8_t(b + 6), 0xEE, 0xEE});
    }
    auto to32 = ConvertDib24To32Flipped(dib24.get());
    ASSERT_TRUE(to32);
    for (int r = 0; r < 3; ++r) {
        const uint8_t b = uint8_t(r * 10);
        // Stored row r lands in row 2 - r, so the middle row stays where it is.
        EXPECT_EQ(Row(to32.get(), 2 - r, 8),
                  (Bytes{uint8_t(b + 1), uint8_t(b + 2), uint8_t(b + 3), 0, uint8_t(b + 4),
                         uint8_t(b + 5), uint8_t(b + 6), 0}))
            << "source row " << r;
    }
    EXPECT_EQ(to32->header.biBitCount, 32);
    EXPECT_EQ(to32->header.biSizeImage, 24u);

    // Each routine takes only its own bit count.
    EXPECT_FALSE(ConvertDib32To24(dib24.get()));
    EXPECT_FALSE(FlipDib32(dib24.get()));
    EXPECT_FALSE(ConvertDib24To32Flipped(dib32.get()));
}

TEST(DibConvert, PaletteTo32ReadsPixelsInDisplayOrder) {
    struct Case {
        int bits;
        int32_t width;
        Bytes row0, row1;
        std::initializer_list<int> indices0, indices1;
    };
    // Packed pixels are read from the high end of each byte. In the 1-bit case 0b10110000 gives 1,
    // 0, 1, 1, 0, 0, 0, 0 and the next byte supplies only its top two bits, 0 and 1. In the 4-bit
    // case 0x1F, 0x20 gives 1, 15, 2 and the last nibble is padding. Widths of 10 and 3 make rows
    // end inside a byte.
    const Case cases[] = {
        {1,
         10,
         {0b10110000, 0b01000000},
         {0b01111111, 0b11000000},
         {1, 0, 1, 1, 0, 0, 0, 0, 0, 1},
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {4, 3, {0x1F, 0x20}, {0xA3, 0xC0}, {1, 15, 2}, {10, 3, 12}},
        {8, 3, {0, 200, 255}, {7, 8, 9}, {0, 200, 255}, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        auto dib = AllocateDib(c.width, 2, c.bits);
        FillPalette(dib.get());
        SetRowBytes(dib.get(), 0, c.row0);
        SetRowBytes(dib.get(), 1, c.row1);
        const size_t n = size_t(c.width) * 4;
        // The same source is converted both ways, so flip may change only which output row a line
        // lands in, not its pixels.
        for (bool flip : {false, true}) {
            auto out = ConvertPaletteDibTo32(dib.get(), flip);
            ASSERT_TRUE(out) << c.bits;
            EXPECT_EQ(Row(out.get(), flip ? 1 : 0, n), Bgr0(c.indices0)) << c.bits << flip;
            EXPECT_EQ(Row(out.get(), flip ? 0 : 1, n), Bgr0(c.indices1)) << c.bits << flip;
            // The output has no colour table, so no palette count may be carried over from the
            // source.
            EXPECT_EQ(out->header.biClrUsed, 0u);
        }
    }
    auto dib24 = AllocateDib(2, 2, 24);
    EXPECT_FALSE(ConvertPaletteDibTo32(dib24.get(), false));
}

TEST(DibConvert, GreyTo32OnAnOddWidth) {
    // Grey images take their own loop; 7 pixels leave a tail after any vector step.
    auto grey = AllocateDib(7, 2, 8);
    SetRow(grey.get(), 0, {0, 1, 2, 127, 128, 254, 255});
    SetRow(grey.get(), 1, {9, 8, 7, 6, 5, 4, 3});
    auto out = ConvertPaletteDibTo32(grey.get(), true);
    ASSERT_TRUE(out);
    Bytes expected;
    for (int v : {0, 1, 2, 127, 128, 254, 255})
        expected.insert(expected.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 0});
    // With flip set, stored row 0 comes out as row 1; 7 pixels of 4 bytes make 28.
    EXPECT_EQ(Row(out.get(), 1, 28), expected);
    EXPECT_EQ(Row(out.get(), 0, 4), (Bytes{9, 9, 9, 0}));
}

// The source is stored bottom row first, but the crop's first row is the top of the picture. A
// crop of the whole image therefore still reverses the rows.
TEST(DibConvert, CropOfWholePaletteImageIsTopDown) {
    auto dib = AllocateDib(2, 2, 8);
    FillPalette(dib.get());
    SetRow(dib.get(), 0, {1, 2});   // bottom image row
    SetRow(dib.get(), 1, {30, 40}); // top image row
    auto out = CropDibTo32(dib.get(), DibRect{0, 0, 2, 2});
    ASSERT_TRUE(out);
    EXPECT_EQ(Row(out.get(), 0, 8), Bgr0({30, 40}));
    EXPECT_EQ(Row(out.get(), 1, 8), Bgr0({1, 2}));
    EXPECT_EQ(out->header.biSizeImage, 16u);
}

TEST(DibConvert, CropTakesTheRectangleFromTheTop) {
    // 3x3, pixel value = 10 * image row from the top + column + 1 in every byte.
    auto dib24 = AllocateDib(3, 3, 24);
    auto dib32 = AllocateDib(3, 3, 32);
    dib24->header.biXPelsPerMeter = 1000;
    for (int top = 0; top < 3; ++top) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t v = uint8_t(10 * top + x + 1);
            // The pattern is numbered from the top while storage starts at the bottom, hence row 2
            // - top. The top left pixel is 1 and the bottom right one is 23.
            std::memset(DibStoredRow(dib24.get(), 2 - top) + 3 * x, v, 3);
            std::memset(DibStoredRow(dib32.get(), 2 - top) + 4 * x, v, 4);
        }
    }
    // Right and bottom are exclusive, so {1, 0, 3, 2} is two columns by two rows: values 2, 3 from
    // the top row, then 12, 13.
    auto crop24 = CropDibTo32(dib24.get(), DibRect{1, 0, 3, 2});
    ASSERT_TRUE(crop24);
    EXPECT_EQ(crop24->header.biWidth, 2);
    EXPECT_EQ(crop24->header.biHeight, 2);
    // Unlike ConvertDib48To24, the crop does not carry the resolution over; the source had 1000.
    EXPECT_EQ(crop24->header.biXPelsPerMeter, 0);
    EXPECT_EQ(Row(crop24.get(), 0, 8), (Bytes{2, 2, 2, 0, 3, 3, 3, 0}));
    EXPECT_EQ(Row(crop24.get(), 1, 8), (Bytes{12, 12, 12, 0, 13, 13, 13, 0}));

    auto crop32 = CropDibTo32(dib32.get(), DibRect{0, 2, 1, 3});
    ASSERT_TRUE(crop32);
    // A 32-bit source keeps its fourth byte, where the 24-bit source above got zero.
    EXPECT_EQ(Row(crop32.get(), 0, 4), (Bytes{21, 21, 21, 21}));

    // In turn: negative left, negative top, no width, no height, right past the edge, bottom past
    // the edge, and left greater than right. Such rectangles are refused rather than clipped to
    // the image.
    const DibRect bad[] = {{-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0},
                           {0, 0, 4, 1},  {0, 0, 1, 4},  {2, 0, 1, 1}};
    for (const DibRect& r : bad)
        EXPECT_FALSE(CropDibTo32(dib24.get(), r))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

// An odd row count leaves the middle row in place while the outer two trade places.
TEST(DibConvert, FlipRowsInPlace) {
    auto dib24 = AllocateDib(1, 3, 24);
    SetRow(dib24.get(), 0, {1, 2, 3});
    SetRow(dib24.get(), 1, {4, 5, 6});
    SetRow(dib24.get(), 2, {7, 8, 9});
    ASSERT_TRUE(FlipDibRowsInPlace(dib24.get()));
    EXPECT_EQ(Row(dib24.get(), 0, 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(Row(dib24.get(), 1, 3), (Bytes{4, 5, 6}));
    EXPECT_EQ(Row(dib24.get(), 2, 3), (Bytes{1, 2, 3}));

    // A palette image keeps its table; only the rows behind it move.
    auto grey = AllocateDib(1, 2, 8);
    SetRow(grey.get(), 0, {11});
    SetRow(grey.get(), 1, {22});
    ASSERT_TRUE(FlipDibRowsInPlace(grey.get()));
    EXPECT_TRUE(IsGreyDib(grey.get()));
    EXPECT_EQ(Row(grey.get(), 0, 1), Bytes{22});
    EXPECT_EQ(Row(grey.get(), 1, 1), Bytes{11});

    // 36 bits move whole 20-byte rows (the last sample sits at bytes 16-17).
    auto deep = AllocateDib(3, 2, 36);
    // Bytes 16 and 17 hold the ninth sample, the last channel of pixel 2. Moving only the 16 bytes
    // that 36 bits per pixel would suggest would leave it behind in row 0, which must end up all
    // zero.
    DibStoredRow(deep.get(), 0)[16] = 0xAB;
    DibStoredRow(deep.get(), 0)[17] = 0x0C;
    ASSERT_TRUE(FlipDibRowsInPlace(deep.get()));
    EXPECT_EQ(Row(deep.get(), 1, 18)[16], 0xAB);
    EXPECT_EQ(Row(deep.get(), 1, 18)[17], 0x0C);
    EXPECT_EQ(Row(deep.get(), 0, 18), Bytes(18, 0));

    EXPECT_FALSE(FlipDibRowsInPlace(nullptr));
}

TEST(DibConvert, AnyDisplayableDibTo24) {
    struct Case {
        const char* name;
        int bits;
        uint32_t compression;
        std::vector<uint32_t> masks;
        Bytes pixels; // one row of two pixels
        Bytes expected;
    };
    // Every result is blue, green, red. With 5-5-5, 0x7FFF is white and 0x0421 has 1 of 31 in each
    // channel, which scales to 8. With 5-6-5, 0x0841 has 1, 2 and 1, and green's 2 of 63 also
    // scales to 8. The 10-10-10 pixel is 0x3FF80004: red 1023, green 512 and blue 4 become 255,
    // 128 and 1. The 1-bit byte 0x40 selects entry 0, then entry 1.
    const Case cases[] = {
        {"16-bit 5-5-5", 16, BI_RGB, {}, {0xFF, 0x7F, 0x21, 0x04}, {255, 255, 255, 8, 8, 8}},
        {"16-bit red", 16, BI_RGB, {}, {0x00, 0x7C, 0x1F, 0x00}, {0, 0, 255, 255, 0, 0}},
        {"16-bit 5-6-5 masks",
         16,
         BI_BITFIELDS,
         {0xF800, 0x07E0, 0x001F},
         {0x00, 0xF8, 0x41, 0x08},
         {0, 0, 255, 8, 8, 8}},
        {"32-bit", 32, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
        {"32-bit 10-10-10 masks",
         32,
         BI_BITFIELDS,
         {0x3FF00000, 0x000FFC00, 0x000003FF},
         {0x04, 0x00, 0xF8, 0x3F, 0, 0, 0, 0},
         {1, 128, 255, 0, 0, 0}},
        {"24-bit", 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"8-bit palette", 8, BI_RGB, {}, {3, 250}, {3, 252, 86, 250, 5, 175}},
        {"1-bit palette", 1, BI_RGB, {}, {0x40}, {0, 255, 0x55, 1, 254, 0x54}},
    };
    for (const Case& c : cases) {
        auto dib = MakeRawDib(c.bits, c.compression, 2, 1, c.masks, {c.pixels});
        auto out = ConvertDibTo24(dib.get());
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(Row(out.get(), 0, 6), c.expected) << c.name;
        EXPECT_EQ(out->header.biBitCount, 24) << c.name;
        EXPECT_EQ(out->header.biCompression, BI_RGB) << c.name;
        // The output starts its pixels right behind the header even when the source had masks or a
        // colour table.
        EXPECT_EQ(DibPixelOffset(out.get()), 40) << c.name;
    }
}

TEST(DibConvert, AnyDibTo24StepsRowsByStride) {
    // 16 bits, width 3: 6 bytes of pixels in an 8-byte row.
    auto dib = MakeRawDib(16, BI_RGB, 3, 2, {},
                          {{0, 0, 0, 0, 0xFF, 0x7F, 0xEE, 0xEE}, {0x1F, 0, 0, 0, 0, 0}});
    auto out = ConvertDibTo24(dib.get());
    ASSERT_TRUE(out);
    EXPECT_EQ(Row(out.get(), 0, 9), (Bytes{0, 0, 0, 0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(Row(out.get(), 1, 9), (Bytes{255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DibConvert, AnyDibTo24RefusesWhatItCannotRead) {
    EXPECT_FALSE(ConvertDibTo24(nullptr));
    // Compression 1 is run-length coding, whose bytes are not plain pixel rows.
    auto rle = MakeRawDib(8, 1, 2, 1, {}, {{0, 0}});
    EXPECT_FALSE(ConvertDibTo24(rle.get()));
    auto masked24 = MakeRawDib(24, BI_BITFIELDS, 2, 1, {0xFF, 0xFF00, 0xFF0000}, {Bytes(6)});
    EXPECT_FALSE(ConvertDibTo24(masked24.get()));
    auto deep = MakeRawDib(48, BI_RGB, 2, 1, {}, {Bytes(12)});
    EXPECT_FALSE(ConvertDibTo24(deep.get()));
    auto topDown = MakeRawDib(24, BI_RGB, 2, 1, {}, {Bytes(6)});
    // Only the sign of the height differs from a readable 24-bit image, so the refusal is due to
    // the top-down order. DibFitsInBlock, by contrast, accepts such a header.
    topDown->header.biHeight = -1;
    EXPECT_FALSE(ConvertDibTo24(topDown.get()));
}

TEST(DibConvert, BlockFitsItsHeader) {
    struct Case {
        const char* name;
        int bits;
        uint32_t compression;
        int32_t width, height;
        int64_t sizeDelta; // block size relative to the display-rule size
        bool fits;
    };
    // Exact 24-bit needs 40 + 2 * 12 = 64 bytes. The 8-bit image needs 40 + 1024 + 2 * 4 = 1072
    // and the masked 16-bit one 40 + 12 + 2 * 8 = 68, so one byte less must fail in each case.
    const Case cases[] = {
        {"exact 24-bit", 24, BI_RGB, 3, 2, 0, true},
        {"one byte short", 24, BI_RGB, 3, 2, -1, false},
        {"palette needs its full table", 8, BI_RGB, 3, 2, -1, false},
        {"masks count", 16, BI_BITFIELDS, 3, 2, -1, false},
        {"top-down", 24, BI_RGB, 3, -2, 0, true},
        {"zero width", 24, BI_RGB, 0, 2, 0, false},
        {"unknown bit count", 7, BI_RGB, 3, 2, 0, false},
        {"huge", 48, BI_RGB, INT32_MAX, INT32_MAX, 0, false},
    };
    for (const Case& c : cases) {
        // Only a header exists here; the block size is passed as a plain number and no pixels are
        // allocated.
        PackedDib header{};
        header.header = BitmapInfoHeader{
            40, c.width, c.height, 1, uint16_t(c.bits), c.compression, 0, 0, 0, 0, 0};
        // For the huge case the product of stride and height would exceed int64_t, so rows counts
        // as 0 and the claimed size is just the header part. The absolute height lets the top-down
        // case need the same 24 bytes of rows as its bottom-up twin.
        const int64_t rows = c.width > 65536
                                 ? 0 // far too large for any block this test could name
                                 : DibStride(c.width, c.bits) * std::abs(int64_t(c.height));
        const int64_t size = DibPixelOffset(&header) + rows + c.sizeDelta;
        // The claimed size is kept at 40 or more, so the header itself is covered and a refusal
        // comes from what the header describes.
        EXPECT_EQ(DibFitsInBlock(&header, size_t(std::max<int64_t>(size, 40))), c.fits) << c.name;
    }
    EXPECT_FALSE(DibFitsInBlock(nullptr, 1000));
}
