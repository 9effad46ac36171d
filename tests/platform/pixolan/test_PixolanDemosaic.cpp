// Demosaic of raw frames: every Bayer pattern and method gives each site its colours back.
#include "platform/pixolan/Pixolan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Colour of the site at (x, y) of a FourCC, whose letters list the sites column by column.
char SiteColour(const char* fourcc, int x, int y)
{
    return fourcc[2 * (x % 2) + (y % 2)];
}

// A raw frame whose red sites hold r, green g and blue b.
template <class T> std::vector<T> Mosaic(const char* fourcc, int w, int h, T r, T g, T b)
{
    std::vector<T> raw(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = SiteColour(fourcc, x, y);
            raw[size_t(y) * w + x] = c == 'R' ? r : c == 'G' ? g : b;
        }
    return raw;
}

} // namespace

TEST(PixolanDemosaic, EveryPatternAndMethodRestoresFlatColours)
{
    const int w = 10, h = 8;
    for (const char* fourcc : {"GBRG", "RGGB", "BGGR", "GRBG"}) {
        const int32_t code = PixolanFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
        for (int method : {0, 1, 2}) {
            SCOPED_TRACE(std::string(fourcc) + " method " + std::to_string(method));
            const std::vector<uint8_t> raw = Mosaic<uint8_t>(fourcc, w, h, 200, 100, 50);
            const int stride = 32; // 10 x 3 bytes padded to 32
            std::vector<uint8_t> out(size_t(stride) * h, 0xEE);
            ASSERT_EQ(pixolan_demosaic(raw.data(), out.data(), w, h, 8, code, 0, method), 0);
            // Away from the border every pixel is blue 50, green 100, red 200.
            for (int y = 2; y < h - 2; ++y)
                for (int x = 2; x < w - 2; ++x) {
                    const uint8_t* p = &out[size_t(y) * stride + 3 * x];
                    EXPECT_EQ(p[0], 50) << x << "," << y;
                    EXPECT_EQ(p[1], 100) << x << "," << y;
                    EXPECT_EQ(p[2], 200) << x << "," << y;
                }
            // The row padding is left alone.
            EXPECT_EQ(out[30], 0xEE);
            EXPECT_EQ(out[31], 0xEE);
        }
    }
}

TEST(PixolanDemosaic, SixteenBitFrames)
{
    const int w = 8, h = 6;
    const char* fourcc = "RGGB";
    const int32_t code = PixolanFourCC('R', 'G', 'G', 'B');
    const std::vector<uint16_t> raw = Mosaic<uint16_t>(fourcc, w, h, 4000, 2000, 1000);
    for (int method : {0, 1, 2}) {
        const int stride = 48; // 8 x 6 bytes
        std::vector<uint8_t> out(size_t(stride) * h, 0);
        ASSERT_EQ(pixolan_demosaic(raw.data(), out.data(), w, h, 12, code, 0, method), 0) << method;
        uint16_t p[3];
        std::memcpy(p, &out[size_t(3) * stride + 6 * 4], sizeof p);
        EXPECT_EQ(p[0], 1000) << method;
        EXPECT_EQ(p[1], 2000) << method;
        EXPECT_EQ(p[2], 4000) << method;
    }
}

TEST(PixolanDemosaic, BadArgumentsAreRefused)
{
    std::vector<uint8_t> raw(64, 0), out(256, 0);
    const int32_t rggb = PixolanFourCC('R', 'G', 'G', 'B');
    EXPECT_LT(
        pixolan_demosaic(raw.data(), out.data(), 4, 4, 8, PixolanFourCC('Y', 'Y', 'Y', 'Y'), 0, 0),
        0);
    EXPECT_LT(pixolan_demosaic(raw.data(), out.data(), 1, 4, 8, rggb, 0, 0), 0);
    EXPECT_LT(pixolan_demosaic(raw.data(), out.data(), 4, 4, 17, rggb, 0, 0), 0);
    EXPECT_LT(pixolan_demosaic(nullptr, out.data(), 4, 4, 8, rggb, 0, 0), 0);
    EXPECT_LT(pixolan_demosaic(raw.data(), out.data(), 4, 4, 8, rggb, 1, 0), 0);
}
