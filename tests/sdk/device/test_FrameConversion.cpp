// Tests of the frame conversion routines: YUV 4:2:2 converters, ROI cut-out, row correction.
#include "sdk/device/FrameConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

using namespace pelmora;

// Luma entries are (i - 16) x 1.164 and chroma entries (i - 128) times a factor, cut toward zero
// rather than rounded: -18.624 gives -18, where rounding would give -19. The last two factors
// follow from the products: 50.048 / 128 = 0.391 and 103.251 / 127 = 0.813.
TEST(YuvConversion, TablesTruncateSinglePrecisionProducts) {
    const YuvTables& t = GetYuvTables();
    EXPECT_EQ(t.y[16], 0);
    EXPECT_EQ(t.y[255], 278);   // 239 x 1.164 = 278.196
    EXPECT_EQ(t.y[0], -18);     // -16 x 1.164 = -18.624, toward zero
    EXPECT_EQ(t.kr[0], -204);   // -128 x 1.596 = -204.288
    EXPECT_EQ(t.kb[255], 256);  // 127 x 2.018 = 256.286
    EXPECT_EQ(t.kgb[0], -50);   // -50.048
    EXPECT_EQ(t.kgr[255], 103); // 103.251
}

TEST(YuvConversion, GroupsGiveTwoPixelsWithTheirOwnLuma) {
    // One four-byte group in, two three-byte pixels out. Without alt the order is Kr chroma, first
    // luma, Kb chroma, second luma.
    struct Case {
        std::array<uint8_t, 4> in;
        bool alt;
        std::array<uint8_t, 6> out;
    };
    // Luma 128 is worth 112 x 1.164 = 130. With Kr 255, byte 0 is 130 + 202 = 332, clamped to 255,
    // and byte 1 is 130 - 103 = 27. With Kb 255, byte 1 is 130 - 49 = 81.
    const Case cases[] = {
        // Neutral chroma: black and white.
        {{128, 16, 128, 255}, false, {0, 0, 0, 255, 255, 255}},
        // Alt layout: chroma in b1 (Kr) and b0 (Kb), luma b3 then b2.
        {{128, 128, 255, 16}, true, {0, 0, 0, 255, 255, 255}},
        // Strong Kr chroma: byte 0 clamps high, byte 1 drops.
        {{255, 128, 128, 128}, false, {255, 27, 130, 255, 27, 130}},
        {{128, 255, 128, 128}, true, {255, 27, 130, 255, 27, 130}},
        // Strong Kb chroma lands in byte 2.
        {{128, 128, 255, 128}, false, {130, 81, 255, 130, 81, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << ","
                     << int(c.in[3]) << (c.alt ? " alt" : ""));
        std::array<uint8_t, 6> out{};
        if (c.alt)
            ConvertYuv422ToRgb24Alt(c.in.data(), out.data(), 2, 1);
        else
            ConvertYuv422ToRgb24(c.in.data(), out.data(), 2, 1);
        EXPECT_EQ(out, c.out);
    }
}

TEST(YuvConversion, GroupCountIsHalfThePixels) {
    // Two neutral groups with their lumas in opposite order, black-white then white-black, so a
    // repeated or skipped group shows.
    const uint8_t in[8] = {128, 16, 128, 255, 128, 255, 128, 16};
    std::array<uint8_t, 12> out;
    // The fill value marks bytes that must stay untouched; 1 x 1 pixels make 1 / 2 = 0 groups.
    out.fill(0xAB);
    ConvertYuv422ToRgb24(in, out.data(), 1, 1); // nothing to convert
    EXPECT_EQ(out[0], 0xAB);
    ConvertYuv422ToRgb24(in, out.data(), 2, 1); // one group
    EXPECT_EQ(out[5], 255);
    EXPECT_EQ(out[6], 0xAB);
    ConvertYuv422ToRgb24(in, out.data(), 2, 2); // two groups, rows packed
    EXPECT_EQ(out[6], 255);
    EXPECT_EQ(out[9], 0);
}

TEST(CopyImageRows, CutsOutTheRegionAndMovesTheTrailer) {
    struct Case {
        int fullW, fullH, w, h, x0, y0;
        uint8_t bpp;
        uint32_t trailer;
    };
    // The trailer has to end up right behind the packed rows. In the second case the region takes
    // 3 x 2 x 2 = 12 bytes, so the 5 trailer bytes go from offset 96 to offset 12.
    const Case cases[] = {
        {8, 6, 3, 2, 2, 1, 1, 0}, {8, 6, 3, 2, 2, 1, 2, 5},
        {8, 6, 8, 6, 0, 0, 3, 7}, // full width: rows stay, only the trailer moves
        {5, 7, 5, 3, 0, 4, 2, 4}, // the rows move towards the start, overlapping
        {7, 5, 1, 5, 6, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << "+" << c.x0 << "+" << c.y0 << " bpp " << int(c.bpp));
        const size_t frame = size_t(c.fullW) * c.fullH * c.bpp;
        std::vector<uint8_t> buf(frame + c.trailer);
        // The largest buffer here is 144 + 7 = 151 bytes, so no value repeats and a byte taken
        // from the wrong place cannot match by chance.
        std::iota(buf.begin(), buf.end(), uint8_t{1});
        // The cut-out works in place, so the expected bytes need a copy taken beforehand.
        const std::vector<uint8_t> src = buf;
        CopyImageRows(buf.data(), c.fullW, c.fullH, c.w, c.h, c.x0, c.y0, c.bpp, c.trailer);
        const size_t r = size_t(c.w) * c.bpp;
        for (int k = 0; k < c.h; ++k) {
            for (size_t b = 0; b < r; ++b) {
                const size_t from = (size_t(c.y0 + k) * c.fullW + c.x0) * c.bpp + b;
                ASSERT_EQ(buf[k * r + b], src[from]) << "row " << k << " byte " << b;
            }
        }
        for (uint32_t i = 0; i < c.trailer; ++i)
            ASSERT_EQ(buf[c.h * r + i], src[frame + i]) << "trailer " << i;
    }
}

namespace {

// Straight transcription of the correction on one sample, for comparison.
template <typename T> int32_t ReferenceSample(const std::vector<T>& in, int w, int i, int j) {
    // Reads rows i and i + 2 and columns j - 1 to j + 1, so callers must keep i + 2 < h and 1 <= j
    // <= w - 2.
    const T* a = &in[size_t(i) * w];
    const T* b = &in[size_t(i + 2) * w];
    int32_t e = ((a[j - 1] + a[j + 1]) >> 1) - a[j];
    int32_t f = ((b[j - 1] + b[j + 1]) >> 1) - b[j];
    // The two row differences trade places on rows 0, 3, 4, 7, 8 and so on, a pattern that repeats
    // every four rows.
    if (i % 4 == 0 || i % 4 == 3)
        std::swap(e, f);
    int32_t g = (j % 2) ? -f : f;
    int32_t l = (j % 2) ? -e : e;
    const int32_t h = (a[j] + a[j + 1] + b[j] + b[j + 1]) >> 2;
    // In a flat image e and f are 0 and h is the sample value c, so this branch gives 2c while
    // both diagonal branches give c. The result is not clamped here.
    if ((i % 2) != (j % 2))
        return 2 * h + g - l;
    if (i % 2)
        return h - 2 * g - (l >> 1);
    return 2 * l + h + (g >> 1);
}

} // namespace

TEST(BayerRowCorrection, ConstantImageDoublesOffDiagonalSites) {
    struct Case {
        uint8_t c;
        uint8_t doubled;
    };
    // 200 doubles to 400 and checks the clamp at 255.
    for (const Case& k : {Case{100, 200}, Case{200, 255}, Case{0, 0}}) {
        SCOPED_TRACE(int(k.c));
        const int w = 6, h = 8;
        std::vector<uint8_t> in(w * h, k.c), out(w * h, 0);
        CorrectBayerRows8(in.data(), out.data(), w, h);
        // Border pixels are checked too: they are copied from two rows or columns further in,
        // which keeps the parity of i and j.
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                ASSERT_EQ(out[i * w + j], (i % 2) == (j % 2) ? k.c : k.doubled) << i << "," << j;
    }
}

TEST(BayerRowCorrection, MatchesTheSampleFormulaAndCopiesTheBorders) {
    const int w = 9, h = 11; // odd sizes
    std::vector<uint16_t> in16(w * h);
    std::vector<uint8_t> in8(w * h);
    uint32_t seed = 12345;
    for (size_t i = 0; i < in16.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Samples keep 12 bits, matching the upper limit of 4095 that the 16-bit routine is held
        // to below.
        in16[i] = static_cast<uint16_t>((seed >> 8) & 0xFFF);
        in8[i] = static_cast<uint8_t>(seed >> 16);
    }
    std::vector<uint16_t> out16(w * h);
    std::vector<uint8_t> out8(w * h);
    CorrectBayerRows16(in16.data(), out16.data(), w, h);
    CorrectBayerRows8(in8.data(), out8.data(), w, h);

    // Rows 2 .. h - 3 keep their computed values; rows 0, 1, h - 2, h - 1 are copies.
    for (int i = 2; i <= h - 3; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int32_t r16 = std::clamp(ReferenceSample(in16, w, i, j), 0, 4095);
            const int32_t r8 = std::clamp(ReferenceSample(in8, w, i, j), 0, 255);
            ASSERT_EQ(out16[i * w + j], r16) << i << "," << j;
            ASSERT_EQ(out8[i * w + j], r8) << i << "," << j;
        }
        // Edge columns have no neighbour on one side, so they repeat the column two further in,
        // here 0 from 2 and 8 from 6.
        EXPECT_EQ(out16[i * w], out16[i * w + 2]);
        EXPECT_EQ(out16[i * w + w - 1], out16[i * w + w - 3]);
    }
    // With h = 11 the pairs are 0 from 2, 1 from 3, 9 from 7 and 10 from 8; a distance of two
    // keeps the row parity.
    const std::pair<int, int> copies[] = {{0, 2}, {1, 3}, {h - 2, h - 4}, {h - 1, h - 3}};
    for (auto [dst, src] : copies) {
        for (int j = 0; j < w; ++j) {
            ASSERT_EQ(out16[dst * w + j], out16[src * w + j]) << dst;
            ASSERT_EQ(out8[dst * w + j], out8[src * w + j]) << dst;
        }
    }
}
