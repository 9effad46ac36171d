// Tests of the clarity (focus) measure: argument checks, layouts, windows and worked values.
#include "sdk/pipeline/ClarityFactor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pel;

TEST(ClarityFactor, RefusedArguments)
{
    std::vector<uint8_t> img(104 * 10, 0);
    struct Case {
        int32_t bits;
        uint32_t left, top, w, h;
        double expected;
    };
    const Case cases[] = {
        {8, 0, 0, 1, 5, -1.0},  {8, 0, 0, 5, 1, -1.0}, {12, 0, 0, 5, 5, -1.0},
        {40, 0, 0, 5, 5, -1.0}, {8, 96, 0, 5, 5, 0.0}, {8, 97, 0, 5, 5, -1.0},
        {8, 0, 5, 5, 5, 0.0},   {8, 0, 6, 5, 5, -1.0}, {8, 0xFFFFFFFFu, 0, 5, 5, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcClarityFactor(img.data(), c.bits, 101, 10, c.left, c.top, c.w, c.h),
                  c.expected)
            << c.bits << " @" << c.left << "," << c.top << " " << c.w << "x" << c.h;
    }
    EXPECT_EQ(CalcClarityFactor(nullptr, 8, 101, 10, 0, 0, 5, 5), -1.0);
}

TEST(ClarityFactor, HalfBlackHalfWhite)
{
    // 8-bit, 101 wide: rows 104 bytes apart; the window straddles a column edge at 50.
    std::vector<uint8_t> img(104 * 4, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 50; x < 101; ++x) {
            img[y * 104 + x] = 255;
        }
        img[y * 104 + 101] = 77; // padding is never read
    }
    EXPECT_DOUBLE_EQ(CalcClarityFactor(img.data(), 8, 101, 4, 46, 0, 8, 4), 16256.25);
    EXPECT_DOUBLE_EQ(CalcClarityFactor(img.data(), 8, 101, 4, 0, 0, 10, 4), 0.0);
}

TEST(ClarityFactor, LuminanceOfEachLayout)
{
    struct Case {
        int32_t bits;
        uint16_t b, g, r; // samples of the second pixel; the first is black
        double v;         // luminance of the second pixel
    };
    const Case cases[] = {
        {24, 0, 0, 255, 76},    {24, 255, 255, 255, 254}, {32, 255, 255, 255, 254},
        {48, 0, 0, 4095, 1224}, {36, 0, 4095, 0, 2403},   {64, 1000, 1000, 1000, 1000},
    };
    for (const Case& c : cases) {
        const size_t bpp = c.bits == 24 ? 3 : (c.bits == 32 ? 4 : (c.bits == 64 ? 8 : 6));
        const size_t stride = (2 * (c.bits == 36 ? 48 : c.bits) + 31) / 32 * 4;
        std::vector<uint8_t> img(stride * 2, 0);
        for (int y = 0; y < 2; ++y) {
            uint8_t* p = img.data() + y * stride + bpp;
            if (bpp <= 4) {
                p[0] = static_cast<uint8_t>(c.b);
                p[1] = static_cast<uint8_t>(c.g);
                p[2] = static_cast<uint8_t>(c.r);
            } else {
                std::memcpy(p, &c.b, 2);
                std::memcpy(p + 2, &c.g, 2);
                std::memcpy(p + 4, &c.r, 2);
            }
        }
        // Two values 0 and v, each half of the window: variance (v / 2)^2.
        EXPECT_DOUBLE_EQ(CalcClarityFactor(img.data(), c.bits, 2, 2, 0, 0, 2, 2),
                         (c.v / 2) * (c.v / 2))
            << c.bits;
    }
    std::vector<uint16_t> mono = {0, 1000, 0, 1000};
    EXPECT_DOUBLE_EQ(CalcClarityFactor(mono.data(), 16, 2, 2, 0, 0, 2, 2), 250000.0);
}

TEST(ClarityFactor, CentredWindow)
{
    // 100 x 50: window 20 x 10 at (40, 20). Mark its corners' outside neighbours only.
    std::vector<uint8_t> img(100 * 50, 10);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 40 && x < 60 && y >= 20 && y < 30;
            if (!inside) {
                img[y * 100 + x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
            }
        }
    }
    EXPECT_EQ(CalcClarityFactorCentred(img.data(), 8, 100, 50), 0.0);
    img[20 * 100 + 40] = 30; // inside: one pixel differs
    EXPECT_GT(CalcClarityFactorCentred(img.data(), 8, 100, 50), 0.0);
}
