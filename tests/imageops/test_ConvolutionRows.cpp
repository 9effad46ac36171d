// The convolution roads' row loops: each form the CPU runs against the plain sums, on lengths
// around the vector widths and the chunk, one and three bytes a pixel, unaligned rows, the
// largest sums the 16-bit lanes hold and biases on both sides.
#include "imageops/ConvolutionRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Compares the convolution row loops with plain integer sums, for the forms the CPU offers. One
// path weights several source rows and divides by a shift; the other keeps 16-bit column sums,
// which AddBoxRow builds and SlideBoxRows moves down a row, and BoxRow turns them into bytes with
// the divider from MakeWordDivider. Lengths count bytes, not pixels, so they need not be multiples
// of three.
constexpr int64_t kConvolutionRowLengths[] = {1,  7,   15,   16,   17,   31,  33,
                                              64, 100, 1023, 1024, 1025, 2500};

// Limits in 64 bits before narrowing: 300 becomes 255 instead of wrapping to 44, and -5 becomes 0.
uint8_t Held(int64_t v)
{
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// Random bytes with a few runs of 255, where the sums reach their largest.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, int64_t n)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (auto& b : v)
        b = uint8_t(rng());
    // The runs start at the same offsets in every row, so a tall kernel meets 255 in all its rows
    // at once. With n = 100 they cover bytes 0 to 19 and 97 to 99, the last one cut short by the
    // end.
    for (int64_t i = 0; i < n; i += 97)
        std::fill_n(v.begin() + i, std::min<int64_t>(20, n - i), uint8_t(255));
    return v;
}

} // namespace

TEST(ConvolutionRows, WordDividerIsExactOrAbsent)
{
    // Every box the 16-bit sums hold: where a divider is given it divides every sum exactly.
    for (int d = 2; d <= 257; ++d) {
        const std::optional<WordDivider> divide = MakeWordDivider(d, 255 * d);
        if (!divide)
            continue;
        // The quotient is the upper half of the product, shifted right. Testing every sum matters
        // because a rounded multiplier may fail at just a few values.
        for (uint32_t v = 0; v <= uint32_t(255 * d); ++v)
            ASSERT_EQ(((v * divide->multiplier) >> 16) >> divide->shift, v / uint32_t(d))
                << "d " << d << " v " << v;
    }
    // The boxes of the kernel library have one.
    for (int d : {4, 8, 9, 16, 25, 49, 256})
        EXPECT_TRUE(MakeWordDivider(d, 255 * d)) << d;
    EXPECT_FALSE(MakeWordDivider(1, 255));
    EXPECT_FALSE(MakeWordDivider(0, 255));
    // A largest sum of 65536 is one more than a 16-bit lane holds, so no divider may be given even
    // though 9 has one for smaller sums.
    EXPECT_FALSE(MakeWordDivider(9, 65536));
}

TEST(ConvolutionRows, ShiftKernelRowFormsMatchTheSums)
{
    // rowWeight has one weight per kernel row, so its size is the height; colWeight's size is the
    // width. The shift is the base-2 logarithm of the total weight: {1, 3, 0, 4} and {0, 2, 2}
    // give 8 * 4 = 32, hence 5. The shifted sum therefore stays within 0 to 255.
    struct Case {
        std::vector<uint16_t> rowWeight, colWeight;
        int shift, bias;
    };
    const Case cases[] = {
        {{1, 2, 1}, {1, 2, 1}, 4, 0},       // the 3x3 Gaussian
        {{1, 2, 1}, {1, 4, 6, 4, 1}, 6, 7}, // wider than tall, raised
        {{1, 3, 0, 4}, {0, 2, 2}, 5, -30},  // zero factors, lowered
        {{1, 14, 1}, {1, 14, 1}, 8, 0},     // sums up to 255 * 256
        {{2}, {1, 1}, 2, 300},              // a bias past white
        {{1, 1}, {1}, 1, -300},             // a bias past black
        {std::vector<uint16_t>(2, 1), std::vector<uint16_t>(32, 1), 6, 1}, // the widest
    };
    std::mt19937 rng(7);
    for (const Case& c : cases)
        for (int ch : {1, 3})
            for (int64_t n : kConvolutionRowLengths) {
                const int height = int(c.rowWeight.size()), width = int(c.colWeight.size());
                // The last output byte reaches (width - 1) * ch bytes further right. One output
                // byte of a three-wide kernel at three bytes a pixel needs 1 + 2 * 3 = 7 readable
                // bytes.
                const int64_t readable = n + int64_t(width - 1) * ch;
                std::vector<std::vector<uint8_t>> rows;
                std::vector<const uint8_t*> rowPointers;
                for (int y = 0; y < height; ++y)
                    rows.push_back(RandomBytes(rng, readable + 1));
                for (int y = 0; y < height; ++y)
                    rowPointers.push_back(rows[size_t(y)].data() + 1); // unaligned
                std::vector<uint8_t> expected(static_cast<size_t>(n));
                for (int64_t i = 0; i < n; ++i) {
                    int64_t sum = 0;
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            sum += c.rowWeight[size_t(y)] * c.colWeight[size_t(x)] *
                                   rowPointers[size_t(y)][i + int64_t(x) * ch];
                    // Limiting the bias to 255 either way loses nothing, since the shifted sum is
                    // at most 255: with -300 or -255 every result is held at 0, and with 300 or
                    // 255 at 255.
                    expected[size_t(i)] = Held((sum >> c.shift) + std::clamp(c.bias, -255, 255));
                }
                const ShiftKernel k{
                    c.rowWeight.data(),           height, c.colWeight.data(), width, c.shift,
                    std::clamp(c.bias, -255, 255)};
                for (RowForm form : kRowForms) {
                    if (!RowFormAvailable(form))
                        continue;
                    // One marker byte on each side of the n output bytes shows a form that writes
                    // a whole vector where only a remainder is left. Starting at offset 1 also
                    // makes the output unaligned.
                    std::vector<uint8_t> out(size_t(n + 2), 0xEE);
                    ShiftKernelRow(form, rowPointers.data(), k, ch, out.data() + 1, n);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 1))
                        << "form " << int(form) << " " << height << "x" << width << " ch " << ch
                        << " n " << n;
                    ASSERT_EQ(out.front(), 0xEE);
                    ASSERT_EQ(out.back(), 0xEE) << "form " << int(form) << " n " << n;
                }
            }
}

TEST(ConvolutionRows, BoxFormsMatchTheSums)
{
    struct Case {
        int width, height, bias;
    };
    const Case cases[] = {{7, 7, 0}, {5, 5, 0},   {3, 3, 12}, {2, 2, -40},
                          {9, 4, 0}, {16, 16, 0}, {4, 8, 255}};
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (int ch : {1, 3})
            for (int64_t n : kConvolutionRowLengths) {
                const int d = c.width * c.height;
                const std::optional<WordDivider> divide = MakeWordDivider(d, 255 * d);
                // The divider is dereferenced below, so a box without one must stop the test here.
                ASSERT_TRUE(divide) << d;
                // Each output byte adds c.width column sums spaced ch apart, so the sums must
                // extend beyond n just as the source rows do above.
                const int64_t wide = n + int64_t(c.width - 1) * ch;
                // Column sums of `height` rows: a row enters, another leaves.
                const std::vector<uint8_t> entering = RandomBytes(rng, wide + 1);
                std::vector<uint8_t> leaving(size_t(wide + 1));
                std::vector<uint16_t> start(size_t(wide + 1)), slid(size_t(wide + 1));
                for (int64_t i = 1; i <= wide; ++i) {
                    // One draw supplies both values: the low eight bits are the leaving byte, the
                    // remaining bits the sum of the other rows.
                    const uint32_t r = uint32_t(rng());
                    leaving[size_t(i)] = uint8_t(r % 256);
                    // Sums of the other rows, with the leaving one in them.
                    start[size_t(i)] =
                        uint16_t(leaving[size_t(i)] + (r >> 8) % (255 * (c.height - 1) + 1));
                    // The leaving byte is part of start, so the result cannot fall below zero or
                    // exceed 255 * height. For height 3, a leaving 200 and others of 510 give 710;
                    // an entering 50 makes it 560.
                    slid[size_t(i)] =
                        uint16_t(start[size_t(i)] + entering[size_t(i)] - leaving[size_t(i)]);
                }
                std::vector<uint8_t> expected(static_cast<size_t>(n));
                for (int64_t i = 0; i < n; ++i) {
                    int64_t sum = 0;
                    for (int x = 0; x < c.width; ++x)
                        sum += slid[size_t(1 + i + int64_t(x) * ch)];
                    // The division drops the remainder before the bias is added: a 2x2 sum of 403
                    // gives 100, and with bias -40 the result is 60.
                    expected[size_t(i)] = Held(sum / d + c.bias);
                }
                for (RowForm form : kRowForms) {
                    if (!RowFormAvailable(form))
                        continue;
                    SCOPED_TRACE(testing::Message()
                                 << "form " << int(form) << " box " << c.width << "x" << c.height
                                 << " ch " << ch << " n " << n);
                    // SlideBoxRows updates the sums in place, so each form starts from a fresh
                    // copy.
                    std::vector<uint16_t> sums = start;
                    SlideBoxRows(form, sums.data() + 1, entering.data() + 1, leaving.data() + 1,
                                 wide);
                    ASSERT_EQ(sums, slid);
                    // Two rows added to zeros can reach 510, which shows that the bytes are
                    // widened before adding.
                    std::vector<uint16_t> added(size_t(wide + 1), 0);
                    AddBoxRow(form, added.data() + 1, entering.data() + 1, wide);
                    AddBoxRow(form, added.data() + 1, leaving.data() + 1, wide);
                    for (int64_t i = 1; i <= wide; ++i)
                        ASSERT_EQ(added[size_t(i)], entering[size_t(i)] + leaving[size_t(i)]);
                    ASSERT_EQ(added[0], 0);
                    std::vector<uint8_t> out(size_t(n + 2), 0xEE);
                    // The sums were just found equal to slid, so a mismatch after this call comes
                    // from BoxRow's own adding, dividing or bias.
                    BoxRow(form, sums.data() + 1, c.width, ch, *divide, c.bias, out.data() + 1, n);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 1));
                    ASSERT_EQ(out.front(), 0xEE);
                    ASSERT_EQ(out.back(), 0xEE);
                }
            }
}
