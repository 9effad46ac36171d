// Tests of the binning kernels: worked sums, geometry, in-place layout, and a naive reference.
#include "sdk/pipeline/Binning.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pel;

namespace {

// Straightforward reference of the binning rule, out of place.
template <typename T>
std::vector<T> ReferenceBin(const std::vector<T>& in, uint32_t w, uint32_t h, uint32_t f,
                            uint8_t mode, uint8_t depth, bool bayer)
{
    // BinnedSize gives two outputs for each whole block of 2f samples and drops the rest, so the
    // loops below never read past the frame: w = 17 with f = 3 holds two blocks of 6, giving ow =
    // 4.
    const uint32_t ow = BinnedSize(w, f);
    const uint32_t oh = BinnedSize(h, f);
    std::vector<T> out(static_cast<size_t>(ow) * oh);
    for (uint32_t i = 0; i < oh; ++i) {
        for (uint32_t j = 0; j < ow; ++j) {
            uint64_t s = 0;
            for (uint32_t t = 0; t < f; ++t) {
                for (uint32_t u = 0; u < f; ++u) {
                    uint32_t row, col;
                    if (bayer) {
                        // Bayer outputs come in pairs that share a block of 2f rows and 2f
                        // columns. Stepping by 2 from the output's own parity keeps every source
                        // on one colour: with f = 3, output row 3 reads rows 7, 9 and 11.
                        row = 2 * f * (i / 2) + (i % 2) + 2 * t;
                        col = 2 * f * (j / 2) + (j % 2) + 2 * u;
                    } else {
                        row = f * i + t;
                        col = f * j + u;
                    }
                    s += in[static_cast<size_t>(row) * w + col];
                }
            }
            uint64_t v;
            if (mode == SaturatedSum) {
                // The limit follows the bit depth and not the sample type, so 12-bit data in
                // uint16_t stops at 4095.
                const uint64_t m = (1u << depth) - 1;
                v = s < m ? s : m;
            } else if (mode == WrappedSum) {
                // Wrapping follows the sample type and ignores the depth. With 12-bit samples a
                // sum can first pass 65535 at f = 5, since 16 x 4095 is only 65520.
                v = s % (sizeof(T) == 1 ? 256 : 65536);
            } else {
                v = s / (f * f);
            }
            out[static_cast<size_t>(i) * ow + j] = static_cast<T>(v);
        }
    }
    return out;
}

// outputs: about that many output columns; wide rows run the vector bodies and cross the
// kernels' column chunks.
template <typename T>
void CheckAgainstReference(uint32_t f, uint8_t mode, bool bayer, uint32_t outputs = 16)
{
    // The seed is built from the parameters, so a failing combination sees the same samples on
    // every run.
    std::mt19937 rng(f * 131 + mode + (bayer ? 7 : 0) + outputs);
    const uint8_t depth = sizeof(T) == 1 ? 8 : 12;
    const uint32_t w = outputs * f + 2 * f - 1 + (f % 3); // leftover columns at the right
    // The height holds three whole blocks of 2f rows, hence six output rows, plus 2f - 1 rows that
    // are one short of another block. For f = 3 that is 23 rows, of which 18 are used.
    const uint32_t h = 6 * f + 2 * f - 1;
    std::vector<T> frame(static_cast<size_t>(w) * h);
    for (auto& v : frame) {
        v = static_cast<T>(rng() & ((1u << depth) - 1));
    }
    // The reference reads the untouched frame, while the kernel overwrites its copy. The original
    // is needed again below to check the samples behind the output.
    const auto expected = ReferenceBin(frame, w, h, f, mode, depth, bayer);
    auto work = frame;
    // The branch has to be resolved at compile time, because work.data() has the pointer type of
    // only one of the two kernel signatures.
    if constexpr (sizeof(T) == 1) {
        BinKernel8 k = SelectBinKernel8(f, mode);
        ASSERT_NE(k, nullptr);
        k(work.data(), w, h, depth, bayer);
    } else {
        BinKernel16 k = SelectBinKernel16(f, mode);
        ASSERT_NE(k, nullptr);
        k(work.data(), w, h, depth, bayer);
    }
    // Output rows are packed at the front of the buffer with no gap, ow samples apart and no
    // longer w, so one running index compares both buffers.
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(work[i], expected[i]) << "f=" << f << " mode=" << int(mode) << " i=" << i;
    }
    // Samples after the output keep their input values.
    for (size_t i = expected.size(); i < frame.size(); ++i) {
        ASSERT_EQ(work[i], frame[i]) << "tail i=" << i;
    }
}

} // namespace

TEST(Binning, EveryMemberMatchesTheReferenceInPlace)
{
    for (uint32_t f = 2; f <= 8; ++f) {
        for (uint8_t mode : {uint8_t(SaturatedSum), uint8_t(WrappedSum), uint8_t(Average)}) {
            // The selectors return null for this pair, which would fail the null check in
            // CheckAgainstReference.
            if (f == 2 && mode == WrappedSum) {
                continue;
            }
            for (bool bayer : {false, true}) {
                for (uint32_t outputs : {16u, 600u}) {
                    CheckAgainstReference<uint8_t>(f, mode, bayer, outputs);
                    CheckAgainstReference<uint16_t>(f, mode, bayer, outputs);
                }
            }
        }
    }
}

TEST(Binning, WorkedSums)
{
    struct Case {
        uint32_t f;
        uint8_t mode;
        bool sixteen;
        uint8_t depth;
        uint32_t sample; // every input sample
        uint32_t expected;
    };
    // All samples of a frame are equal, so the first output is f x f x sample put through the
    // mode. Wrapped: 9 x 100 = 900, less 3 x 256, is 132, and 25 x 4095 = 102375, less 65536, is
    // 36839. The average of 64 samples of 65535 needs a sum wider than 16 bits.
    const Case cases[] = {
        {2, SaturatedSum, false, 8, 200, 255},
        {2, SaturatedSum, true, 12, 4000, 4095},
        {2, SaturatedSum, false, 6, 20, 63},
        {2, SaturatedSum, false, 12, 200, 255}, // depth beyond the sample: its maximum
        {2, SaturatedSum, true, 0, 1, 1},       // depth 0 taken as 1
        {3, WrappedSum, false, 8, 100, 132},
        {5, WrappedSum, true, 16, 4095, 36839},
        {8, Average, true, 16, 65535, 65535},
        {4, Average, false, 8, 255, 255},
        {7, 0x10, false, 8, 10, 10}, // any other mode is the average
    };
    for (const Case& c : cases) {
        // 2f by 2f is the smallest frame that is binned at all; it gives a 2 x 2 output.
        const uint32_t w = 2 * c.f, h = 2 * c.f;
        if (c.sixteen) {
            std::vector<uint16_t> frame(w * h, static_cast<uint16_t>(c.sample));
            // The selector's result is called unchecked, so a case may only name a factor and mode
            // that have a kernel; factor 2 with WrappedSum would call a null pointer.
            SelectBinKernel16(c.f, c.mode)(frame.data(), w, h, c.depth, false);
            EXPECT_EQ(frame[0], c.expected) << "f=" << c.f;
        } else {
            std::vector<uint8_t> frame(w * h, static_cast<uint8_t>(c.sample));
            SelectBinKernel8(c.f, c.mode)(frame.data(), w, h, c.depth, false);
            EXPECT_EQ(frame[0], c.expected) << "f=" << c.f;
        }
    }
    // Nine samples summing to 17 average to 1.
    std::vector<uint8_t> nine(36, 0);
    const uint8_t vals[9] = {1, 2, 3, 1, 2, 3, 1, 2, 2};
    for (int t = 0; t < 3; ++t) {
        for (int u = 0; u < 3; ++u) {
            // The rows are 6 samples apart, so the nine values fill only the top left 3 x 3 block,
            // the sources of output 0. 17 / 9 is 1.9, which tells truncation from rounding.
            nine[t * 6 + u] = vals[t * 3 + u];
        }
    }
    BinKernel3_v5(nine.data(), 6, 6, 8, false);
    EXPECT_EQ(nine[0], 1);
}

TEST(Binning, BayerSourcesOfFactorTwo)
{
    // Each input sample holds a distinct bit pattern, so a wrapped 16-bit sum names its sources.
    const uint32_t w = 8, h = 8;
    std::vector<uint16_t> frame(w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            frame[y * w + x] = static_cast<uint16_t>(y * 100 + x);
        }
    }
    const auto in = frame;
    BinKernel2_v6(frame.data(), w, h, 16, true); // average keeps the sum / 4
    auto at = [&](uint32_t y, uint32_t x) -> uint32_t { return in[y * w + x]; };
    struct Out {
        uint32_t i, j;
        uint32_t sum;
    };
    // Output (2, 3) lies in the second block both ways: rows 4 and 6, columns 5 and 7. Its samples
    // 405, 407, 605 and 607 sum to 2024, so 506 is expected.
    const Out outs[] = {
        {0, 0, at(0, 0) + at(0, 2) + at(2, 0) + at(2, 2)},
        {0, 1, at(0, 1) + at(0, 3) + at(2, 1) + at(2, 3)},
        {1, 0, at(1, 0) + at(1, 2) + at(3, 0) + at(3, 2)},
        {1, 1, at(1, 1) + at(1, 3) + at(3, 1) + at(3, 3)},
        {0, 2, at(0, 4) + at(0, 6) + at(2, 4) + at(2, 6)},
        {2, 3, at(4, 5) + at(4, 7) + at(6, 5) + at(6, 7)},
    };
    for (const Out& o : outs) {
        EXPECT_EQ(frame[o.i * 4 + o.j], o.sum / 4) << o.i << "," << o.j;
    }
}

TEST(Binning, OutputGeometry)
{
    struct Case {
        uint32_t size, f, expected;
    };
    // Sizes round down to whole blocks of 2f, and each block yields two outputs: 100 / 6 is 16
    // blocks, so 32. 5 and 15 are one short of a single block and give 0.
    const Case cases[] = {{17, 3, 4}, {12, 3, 4}, {9, 3, 2}, {100, 3, 32}, {5, 3, 0}, {15, 8, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(BinnedSize(c.size, c.f), c.expected) << c.size << "/" << c.f;
    }
    // A frame below 2f in one direction is left alone.
    std::vector<uint8_t> small(5 * 40, 9);
    // The first sample differs from its neighbours, so binning would show: 1 + 8 x 9 is 73 as a
    // sum and 8 as an average.
    small[0] = 1;
    BinKernel3_v1(small.data(), 5, 40, 8, false);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(SelectBinKernel8(1, Average), nullptr);
    EXPECT_EQ(SelectBinKernel8(2, WrappedSum), nullptr); // computed by the camera object
    EXPECT_EQ(SelectBinKernel16(2, WrappedSum), nullptr);
    EXPECT_EQ(SelectBinKernel8(9, Average), nullptr);
}
