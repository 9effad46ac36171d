// Watermark bitmaps from hand-made BMP files: keying by the top-left pixel, transparency as
// premultiplied alpha, 32-bit files passed on, and files whose header or sizes do not hold.
#include "video/WatermarkBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace {

// A BMP file of width x height with bit count bits; pixel(x, y) gives B, G, R (top-down y).
QByteArray Bmp(int w, int h, int bits, const std::function<std::array<uint8_t, 4>(int, int)>& px)
{
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits hold 9 bytes but take (72 +
    // 31) / 32 * 4 = 12.
    const int stride = ((w * bits + 31) / 32) * 4;
    // The zero fill matters, because the reserved words and the compression field are never
    // written below and must read as 0. No room is left for a colour table, even at 8 bits.
    QByteArray f(14 + 40 + stride * h, '\0');
    char* d = f.data();
    // memcpy because the fields sit at unaligned offsets. It stores host byte order, so the file
    // is right only on a little-endian machine.
    auto put16 = [](char* p, uint16_t v) { std::memcpy(p, &v, 2); };
    auto put32 = [](char* p, uint32_t v) { std::memcpy(p, &v, 4); };
    d[0] = 'B';
    d[1] = 'M';
    put32(d + 2, uint32_t(f.size()));
    put32(d + 10, 54);
    put32(d + 14, 40);
    put32(d + 18, uint32_t(w));
    put32(d + 22, uint32_t(h));
    put16(d + 26, 1);
    put16(d + 28, uint16_t(bits));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = px(x, y);
            // Stored bottom-up.
            char* o = d + 54 + (h - 1 - y) * stride + x * bits / 8;
            // The bit count decides how many of the four values are stored: three at 24 bits, only
            // the first at 8.
            for (int c = 0; c < bits / 8; ++c)
                o[c] = char(p[size_t(c)]);
        }
    return f;
}

// Pixel (x, y) (top-down) of the prepared block: B, G, R, A.
std::array<uint8_t, 4> At(const WatermarkBitmap& b, int w, int h, int x, int y)
{
    // The block starts at the 40-byte header, without the 14-byte file header. Four-byte pixels
    // need no row padding, so in a 3 x 2 image pixel (2, 1) is at 40 + 2 * 4 = 48.
    const uint8_t* p = b.block.data() + 40 + size_t((h - 1 - y) * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(WatermarkBitmap, TransparencyZeroKeysOutTheTopLeftColour)
{
    // Top-left white; a white pixel elsewhere, and one off by one level.
    const QByteArray f = Bmp(3, 2, 24, [](int x, int y) -> std::array<uint8_t, 4> {
        if ((x == 0 && y == 0) || (x == 2 && y == 1))
            return {255, 255, 255, 0};
        if (x == 1 && y == 1)
            return {255, 255, 254, 0};
        return {10, 20, 30, 0};
    });
    const WatermarkBitmap b = PrepareWatermark(f, 0);
    ASSERT_EQ(b.error, WatermarkError::None);
    uint16_t bits;
    // The bit count is at 28 in the file, so at 14 here. The 24-bit input has become 32-bit to
    // hold alpha.
    std::memcpy(&bits, b.block.data() + 14, 2);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(At(b, 3, 2, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // Keying reaches every pixel of the corner's colour, not just the corner.
    EXPECT_EQ(At(b, 3, 2, 2, 1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // The match is exact: red 254 instead of 255 stays fully opaque.
    EXPECT_EQ(At(b, 3, 2, 1, 1), (std::array<uint8_t, 4>{255, 255, 254, 255}));
    EXPECT_EQ(At(b, 3, 2, 1, 0), (std::array<uint8_t, 4>{10, 20, 30, 255}));
}

TEST(WatermarkBitmap, TransparencyGivesPremultipliedAlpha)
{
    // Every pixel has the top-left colour, so the results below also show that a transparency
    // other than 0 does not key it out.
    const QByteArray f = Bmp(2, 1, 24, [](int, int) -> std::array<uint8_t, 4> {
        return {200, 100, 1, 0};
    });
    // 50 %: alpha 255 - 127 = 128; 200 x 128 / 255 = 100, 100 -> 50, 1 -> 0.
    WatermarkBitmap b = PrepareWatermark(f, 50);
    ASSERT_EQ(b.error, WatermarkError::None);
    // 1 x 128 / 255 is just above a half and still gives 0, so the division truncates.
    EXPECT_EQ(At(b, 2, 1, 1, 0), (std::array<uint8_t, 4>{100, 50, 0, 128}));
    // 99 %: alpha 255 - 252 = 3.
    b = PrepareWatermark(f, 99);
    EXPECT_EQ(At(b, 2, 1, 0, 0), (std::array<uint8_t, 4>{2, 1, 0, 3}));
}

TEST(WatermarkBitmap, ThirtyTwoBitKeepsItsAlphaAndOthersAreRefused)
{
    const QByteArray f32 = Bmp(1, 1, 32, [](int, int) -> std::array<uint8_t, 4> {
        return {1, 2, 3, 77};
    });
    // At 50 a 24-bit pixel would get alpha 128. Here the file's own 77 must survive and the
    // colours must not be scaled.
    const WatermarkBitmap b = PrepareWatermark(f32, 50);
    ASSERT_EQ(b.error, WatermarkError::None);
    EXPECT_EQ(At(b, 1, 1, 0, 0), (std::array<uint8_t, 4>{1, 2, 3, 77}));

    const QByteArray f8 = Bmp(4, 1, 8, [](int, int) -> std::array<uint8_t, 4> { return {}; });
    EXPECT_EQ(PrepareWatermark(f8, 50).error, WatermarkError::NotTrueColor);

    // 4 pixels at 24 bits fill 12 bytes without padding, so the file has exactly 54 + 36 bytes and
    // losing one byte cuts into a pixel.
    const QByteArray good = Bmp(4, 3, 24, [](int, int) -> std::array<uint8_t, 4> { return {}; });
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    // Each entry breaks one thing. Height 100, for example, would need 1200 bytes of rows where 36
    // are present.
    const std::vector<Case> cases = {
        {"no BM", [](QByteArray& f) { f[0] = 'X'; }},
        {"reserved word", [](QByteArray& f) { f[6] = 1; }},
        {"short header", [](QByteArray& f) { f.truncate(14); }},
        {"rows cut", [](QByteArray& f) { f.chop(1); }},
        {"taller than the file", [](QByteArray& f) { f[22] = 100; }},
        {"compressed", [](QByteArray& f) { f[30] = 1; }},
        {"header size", [](QByteArray& f) { f[14] = 12; }},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one damage from hiding another.
        QByteArray f = good;
        c.damage(f);
        const WatermarkBitmap r = PrepareWatermark(f, 0);
        EXPECT_EQ(r.error, WatermarkError::Unreadable) << c.name;
        EXPECT_TRUE(r.block.empty()) << c.name;
    }
}
