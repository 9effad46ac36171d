// PackedDib to QImage for display and back, and the zero-copy row view.
#include "tests/image/DibFixtures.h"
#include "image/DibQImage.h"

#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

struct Pixel {
    int x, y; // QImage coordinates, y from the top
    QRgb rgb;
};

} // namespace

TEST(DibQImage, EveryPlainBitCountShowsTopDown) {
    struct Case {
        int bits;
        // With a height of 2, bottomRow is expected at y 1 and topRow at y 0. At 4 bits the bytes
        // 0x1F, 0x20 hold the indices 1, 15, 2, high half first, so x 1 shows entry 15, (30, 240,
        // 15).
        Bytes bottomRow, topRow;
        std::vector<Pixel> expected;
    };
    // Palette images use the fixture table: entry i = (r i*2, g 255-i, b i).
    const Case cases[] = {
        {1,
         {0b10100000},
         {0b01000000},
         {{0, 1, qRgb(2, 254, 1)},
          {1, 1, qRgb(0, 255, 0)},
          {2, 1, qRgb(2, 254, 1)},
          {1, 0, qRgb(2, 254, 1)}}},
        {4,
         {0x1F, 0x20},
         {0x30, 0x00},
         {{1, 1, qRgb(30, 240, 15)}, {2, 1, qRgb(4, 253, 2)}, {0, 0, qRgb(6, 252, 3)}}},
        {8, {5, 6, 7}, {200, 0, 1}, {{2, 1, qRgb(14, 248, 7)}, {0, 0, qRgb(144, 55, 200)}}},
        {24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {10, 20, 30, 0, 0, 0, 0, 0, 0},
         {{0, 1, qRgb(3, 2, 1)}, {2, 1, qRgb(9, 8, 7)}, {0, 0, qRgb(30, 20, 10)}}},
        {32,
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0},
         {10, 20, 30, 0},
         {{1, 1, qRgb(6, 5, 4)}, {0, 0, qRgb(30, 20, 10)}}},
    };
    for (const Case& c : cases) {
        auto dib = AllocateDib(3, 2, c.bits);
        dib->header.biXPelsPerMeter = 5000;
        if (IsPaletteBitCount(c.bits)) {
            // The entries are written blue, green, red. The doubled index wraps in its byte: entry
            // 200 gets red 400 - 256 = 144.
            RgbQuad* table = DibColorTable(dib.get());
            for (int i = 0; i < DibFullPaletteEntries(c.bits); ++i)
                table[i] = RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 2), 0};
        }
        SetRowBytes(dib.get(), 0, c.bottomRow);
        SetRowBytes(dib.get(), 1, c.topRow);
        const QImage image = DibToQImage(dib.get());
        ASSERT_FALSE(image.isNull()) << c.bits;
        EXPECT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(image.dotsPerMeterX(), 5000);
        for (const Pixel& p : c.expected)
            EXPECT_EQ(image.pixel(p.x, p.y), p.rgb) << c.bits << " at " << p.x << "," << p.y;
    }
}

TEST(DibQImage, DeepColourWidensToSixteenBits) {
    struct Case {
        int bits;
        uint16_t sample;
        uint16_t expected;
    };
    // A sample has a third of the bit count and is widened to the full 16-bit scale, so 1023 at 10
    // bits becomes 0xFFFF. 512 becomes 0x8020, not the 0x8000 of a plain shift by 6.
    const Case cases[] = {
        {30, 1023, 0xFFFF}, {30, 512, 0x8020}, {30, 2000, 0xFFFF}, // above full scale: clamped
        {36, 4095, 0xFFFF}, {42, 1, 0x0004},   {48, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        auto dib = AllocateDib(2, 1, c.bits);
        // Pixel 1: blue = sample, green = 0, red = 0; pixel 0 all zero.
        SetRowBytes(dib.get(), 0, Samples16({0, 0, 0, c.sample, 0, 0}));
        const QImage image = DibToQImage(dib.get());
        ASSERT_EQ(image.format(), QImage::Format_RGBX64) << c.bits;
        // RGBX64 keeps four 16-bit samples per pixel, red first, so + 4 steps over pixel 0. The
        // cast relies on the format asserted above.
        const auto* px = reinterpret_cast<const uint16_t*>(image.constScanLine(0)) + 4;
        EXPECT_EQ(px[0], 0) << c.bits;                             // red
        EXPECT_EQ(px[2], c.expected) << c.bits << " " << c.sample; // blue
    }
}

TEST(DibQImage, RoundTripsThroughEachStoredFormat) {
    QImage source(3, 2, QImage::Format_ARGB32);
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(1, 2, 3), qRgb(250, 128, 7), qRgb(9, 9, 9)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.setPixel(x, y, colours[y][x]);
    // The two resolutions differ so that swapped axes show.
    source.setDotsPerMeterX(2000);
    source.setDotsPerMeterY(4000);

    for (int bits : {24, 32}) {
        auto dib = QImageToDib(source, bits);
        ASSERT_TRUE(dib) << bits;
        EXPECT_EQ(dib->header.biBitCount, bits);
        EXPECT_EQ(dib->header.biXPelsPerMeter, 2000);
        EXPECT_EQ(dib->header.biYPelsPerMeter, 4000);
        // The top image row is the last stored row.
        EXPECT_EQ(Row(dib.get(), 1, 3), (Bytes{0, 0, 255})) << bits;
        if (bits == 32) {
            EXPECT_EQ(Row(dib.get(), 0, 8)[3], 0); // the fourth byte the program writes is 0
        }
        // QImage::pixel returns alpha too, and qRgb sets it to 255, so the 32-bit block must come
        // back opaque although its fourth byte is 0.
        const QImage back = DibToQImage(dib.get());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(back.pixel(x, y), colours[y][x]) << bits << " " << x << "," << y;
    }

    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.scanLine(0)[1] = 200; // top right
    auto dib8 = QImageToDib(grey, 8);
    ASSERT_TRUE(dib8);
    EXPECT_TRUE(IsGreyDib(dib8.get()));
    // The grey level is its own palette index, so 200 is stored as it is and entry 200 turns it
    // back into (200, 200, 200).
    EXPECT_EQ(Row(dib8.get(), 1, 2), (Bytes{0, 200}));
    EXPECT_EQ(DibToQImage(dib8.get()).pixel(1, 0), qRgb(200, 200, 200));

    // An unsupported bit count and an empty image both yield a null block.
    EXPECT_FALSE(QImageToDib(source, 16));
    EXPECT_FALSE(QImageToDib(QImage(), 24));
}

TEST(DibQImage, StoredRowsViewSharesThePixels) {
    for (int bits : {1, 8, 24, 32}) {
        auto dib = AllocateDib(5, 3, bits);
        DibStoredRow(dib.get(), 0)[0] = 0x80;
        const QImage view = DibStoredRowsView(dib.get());
        ASSERT_FALSE(view.isNull()) << bits;
        // Equal addresses show that nothing was copied, so the block has to outlive the view.
        EXPECT_EQ(view.constBits(), DibBits(dib.get())) << bits;
        EXPECT_EQ(view.constScanLine(0), DibStoredRow(dib.get(), 0)) << bits;
        EXPECT_EQ(view.bytesPerLine(), DibStride(dib.get())) << bits;

        // Drawing into a copy never writes the block.
        QImage copy = view;
        // setPixel takes a palette index up to 8 bits and a colour above that. The copy shares its
        // data with view until this write makes it detach.
        copy.setPixel(0, 1, bits <= 8 ? 1 : qRgb(1, 2, 3));
        EXPECT_NE(copy.constBits(), DibBits(dib.get()));
        EXPECT_EQ(Row(dib.get(), 1, 3), Bytes(3, 0)) << bits;
    }
    auto deep = AllocateDib(2, 2, 48);
    EXPECT_TRUE(DibStoredRowsView(deep.get()).isNull());
    EXPECT_TRUE(DibStoredRowsView(nullptr).isNull());
}
