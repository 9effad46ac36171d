// The pull copy table: which bit counts each output format gives, the conversions, and the row
// pitch rules, on frames made by hand.
#include "sdk/api/camera/PullCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace pelmora;

namespace {

TEST(PullCopy, BitsEachFormatGives)
{
    // Rows: bits 0, 8, 16, 24, 32, 48, 64, 12; columns: formats 0..5.
    const int32_t bits[] = {0, 8, 16, 24, 32, 48, 64, 12};
    const bool ok[8][6] = {
        {true, true, true, true, true, true},    {true, false, true, true, false, false},
        {false, true, false, false, true, true}, {true, false, true, true, false, false},
        {true, false, true, true, false, false}, {false, true, false, false, true, true},
        {false, true, false, false, true, true}, {false, false, false, false, false, false},
    };
    for (int b = 0; b < 8; ++b) {
        for (uint32_t f = 0; f < 6; ++f)
            EXPECT_EQ(CheckBits(f, bits[b]), ok[b][f] ? HrOk : HrInvalidArg)
                << "bits " << bits[b] << ", format " << f;
    }
    EXPECT_EQ(CheckBits(6, 0), HrInvalidArg);
}

TEST(PullCopy, ConversionsOfOnePixel)
{
    // One pixel per case, in a 1 x 1 frame: the stored bytes, the bits asked for, the bytes
    // expected (untouched bytes of the caller's buffer stay 0xEE).
    struct Case {
        uint32_t format;
        std::vector<uint8_t> stored;
        int32_t bits;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 0}, 8, {1}},
        {2, {1, 2, 3, 4}, 8, {1}},
        {3, {9, 0, 0, 0}, 8, {9}},
        {0, {1, 2, 3, 0}, 24, {1, 2, 3}},
        {2, {1, 2, 3, 4}, 24, {1, 2, 3}},
        {3, {9, 0, 0, 0}, 24, {9, 9, 9}},
        {0, {1, 2, 3, 0}, 32, {1, 2, 3, 0}},
        {2, {1, 2, 3, 4}, 32, {1, 2, 3, 4}},
        {3, {9, 0, 0, 0}, 32, {9, 9, 9, 0xEE}},
        {1, {1, 2, 3, 4, 5, 6, 0, 0}, 16, {1, 2}},
        {4, {7, 8, 0, 0}, 16, {7, 8}},
        {5, {1, 2, 3, 4, 5, 6, 7, 8}, 16, {1, 2}},
        {1, {1, 2, 3, 4, 5, 6, 0, 0}, 48, {1, 2, 3, 4, 5, 6}},
        {4, {7, 8, 0, 0}, 48, {7, 8, 7, 8, 7, 8}},
        {5, {1, 2, 3, 4, 5, 6, 7, 8}, 48, {1, 2, 3, 4, 5, 6}},
        {1, {1, 2, 3, 4, 5, 6, 0, 0}, 64, {1, 2, 3, 4, 5, 6, 0xEE, 0xEE}},
        {4, {7, 8, 0, 0}, 64, {7, 8, 7, 8, 7, 8, 0xEE, 0xEE}},
        {5, {1, 2, 3, 4, 5, 6, 7, 8}, 64, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(16, 0xEE);
        ASSERT_EQ(CopyProcessedFrame(c.stored.data(), c.format, 1, 1, c.bits, 0, out.data()), HrOk);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.expected.size()), c.expected)
            << "format " << c.format << ", bits " << c.bits;
    }
}

TEST(PullCopy, RowPitches)
{
    // A 3 x 2 RGB24 frame: stored rows of 9 bytes padded to 12.
    std::vector<uint8_t> stored(24, 0);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i)
            stored[y * 12 + i] = static_cast<uint8_t>(10 * y + i + 1);
    std::vector<uint8_t> out(64, 0xEE);
    // Pitch 0: the bitmap pitch (12).
    ASSERT_EQ(CopyProcessedFrame(stored.data(), 0, 3, 2, 24, 0, out.data()), HrOk);
    EXPECT_EQ(out[12], 11);
    // Packed: the second row right after the first.
    std::fill(out.begin(), out.end(), 0xEE);
    ASSERT_EQ(CopyProcessedFrame(stored.data(), 0, 3, 2, 24, -1, out.data()), HrOk);
    EXPECT_EQ(out[9], 11);
    // A wider pitch keeps the gap untouched; a too small one is refused.
    std::fill(out.begin(), out.end(), 0xEE);
    ASSERT_EQ(CopyProcessedFrame(stored.data(), 0, 3, 2, 24, 16, out.data()), HrOk);
    EXPECT_EQ(out[16], 11);
    EXPECT_EQ(out[10], 0xEE);
    EXPECT_EQ(CopyProcessedFrame(stored.data(), 0, 3, 2, 24, 1, out.data()), HrOutOfMemory);
    // 32 bits: pitch 0 means width x 4.
    EXPECT_EQ(DestinationPitch(3, 32, 0), 12u);
    EXPECT_EQ(DestinationPitch(3, 64, 0), 24u);
    EXPECT_EQ(DestinationPitch(3, 8, 0), 4u);
    EXPECT_EQ(DestinationPitch(3, 48, 0), 20u);
}

TEST(PullCopy, NegativePitchesAreRefusedWithoutWriting)
{
    // Callers hand the pitch as a signed int; only -1 (packed) of the negative ones means
    // anything, the rest must never become a stride of nearly 4 GiB.
    const uint8_t stored[24] = {1, 2,  3,  4,  5,  6,  7,  8,  9,  0, 0,
                                0, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const int32_t pitches[] = {-2, -9, -12, INT32_MIN, -2147483647};
    for (const int32_t pitch : pitches) {
        std::vector<uint8_t> out(64, 0xEE);
        EXPECT_EQ(DestinationPitch(3, 24, pitch), 0u) << pitch;
        EXPECT_EQ(CopyProcessedFrame(stored, 0, 3, 2, 24, pitch, out.data()), HrOutOfMemory)
            << pitch;
        EXPECT_EQ(CopyRawFrame(stored, 2, 3, 2, pitch, out.data()), HrOutOfMemory) << pitch;
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), 64) << pitch;
    }
}

TEST(PullCopy, RawFrames)
{
    const uint16_t samples[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2, two bytes each
    std::vector<uint8_t> out(32, 0xEE);
    ASSERT_EQ(CopyRawFrame(reinterpret_cast<const uint8_t*>(samples), 2, 3, 2, 0, out.data()),
              HrOk);
    EXPECT_EQ(std::memcmp(out.data(), samples, 12), 0);
    ASSERT_EQ(CopyRawFrame(reinterpret_cast<const uint8_t*>(samples), 2, 3, 2, 8, out.data()),
              HrOk);
    EXPECT_EQ(out[8], 4);
    EXPECT_EQ(CopyRawFrame(reinterpret_cast<const uint8_t*>(samples), 2, 3, 2, 5, out.data()),
              HrOutOfMemory);
}

} // namespace
