// Colour quantisation with the neural-network palette, and palette expansion.
#include "DibTestImages.h"
#include "imageops/ColorQuantize.h"

#include <gtest/gtest.h>

#include <set>

// Runs QuantizeDibColors on small in-memory images and checks the depth, colour table and pixels
// it leaves behind the caller's pointer. A result of 1 means the image now has the target depth; 0
// is a refusal, after which the 8-bit image here still sits in its old block. The last test drives
// NeuQuantNet directly, in the order Learn, Unbias, BuildIndex, SearchIndex.
TEST(ColorQuantize, SameTargetAndUnsupportedInputsAreRefused)
{
    PackedDibPtr d = MakeGrey8(4, 4);
    PackedDib* before = d.get();
    EXPECT_EQ(QuantizeDibColors(d, 8), 0);
    EXPECT_EQ(QuantizeDibColors(d, 2), 0);
    PackedDibPtr wide = MakeDib(4, 4, 32);
    EXPECT_EQ(QuantizeDibColors(wide, 8), 0);
    EXPECT_EQ(d.get(), before);
    PackedDibPtr none;
    EXPECT_EQ(QuantizeDibColors(none, 8), 0);
}

TEST(ColorQuantize, ExpansionKeepsTheColours)
{
    PackedDibPtr d = MakeDib(5, 2, 4);
    RgbQuad* t = DibColors(d.get());
    t[3] = RgbQuad{1, 2, 3, 0};
    t[12] = RgbQuad{200, 100, 50, 0};
    for (int64_t x = 0; x < 5; ++x) {
        SetRowIndex(DibRow(d.get(), 0), x, 4, 3);
        // Entry 12 belongs to one pixel alone, the last of an odd width in row 1, so swapped rows
        // or half bytes would show in the second colour check.
        SetRowIndex(DibRow(d.get(), 1), x, 4, x == 4 ? 12 : 3);
    }
    ASSERT_EQ(QuantizeDibColors(d, 24), 1);
    EXPECT_EQ(d->header.biBitCount, 24);
    EXPECT_EQ(d->header.biClrUsed, 0u);
    EXPECT_EQ(Px24(d.get(), 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(Px24(d.get(), 4, 1), (Bgr{200, 100, 50}));
}

TEST(ColorQuantize, OneColourImageGetsThatExactColour)
{
    for (int target : {1, 4, 8}) {
        PackedDibPtr d = Make24(40, 30, {12, 200, 99});
        ASSERT_EQ(QuantizeDibColors(d, target), 1) << target;
        EXPECT_EQ(d->header.biBitCount, target);
        EXPECT_EQ(d->header.biClrUsed, 1u << target);
        // The entry that receives the colour is left open, so the table is read through a pixel's
        // own index.
        const int index = GetRowIndex(DibRow(d.get(), 17), 23, target);
        const RgbQuad e = DibColors(d.get())[index];
        EXPECT_EQ((Bgr{e.rgbBlue, e.rgbGreen, e.rgbRed}), (Bgr{12, 200, 99})) << target;
    }
}

TEST(ColorQuantize, TwoColoursSeparateIntoTwoEntries)
{
    PackedDibPtr d = Make24(64, 64, {0, 0, 0});
    for (int64_t r = 0; r < 64; ++r)
        for (int64_t x = 32; x < 64; ++x)
            SetPx24(d.get(), x, r, {250, 250, 250});
    ASSERT_EQ(QuantizeDibColors(d, 1), 1);
    const int left = GetRowIndex(DibRow(d.get(), 10), 5, 1);
    const int right = GetRowIndex(DibRow(d.get(), 10), 50, 1);
    EXPECT_NE(left, right);
    // The palette may drift by up to 40 levels from 0 and 250, and either entry may be the dark
    // one.
    EXPECT_LT(DibColors(d.get())[left].rgbGreen, 40);
    EXPECT_GT(DibColors(d.get())[right].rgbGreen, 210);
}

TEST(ColorQuantize, SmallImagesComplete)
{
    // Fewer than 3,000 bytes of pixel data, down to a single pixel.
    for (auto size : {std::pair{1, 1}, std::pair{7, 3}, std::pair{30, 20}}) {
        PackedDibPtr d = Make24(size.first, size.second);
        FillPattern(d.get(), 13);
        ASSERT_EQ(QuantizeDibColors(d, 4), 1) << size.first << "x" << size.second;
        EXPECT_EQ(d->header.biBitCount, 4);
    }
}

TEST(ColorQuantize, SearchFindsTheNearestNeuron)
{
    std::vector<uint8_t> bytes(3 * 1000);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Grey pixels cycle through 0, 80, 160 and 240.
        const uint8_t v = uint8_t((i / 3) % 4 * 80);
        bytes[i] = bytes[i + 1] = bytes[i + 2] = v;
    }
    NeuQuantNet net(bytes.data(), int64_t(bytes.size()), 16);
    net.Learn();
    net.Unbias();
    // Copied before BuildIndex, so the number SearchIndex returns must still refer to this order.
    std::vector<std::array<int32_t, 4>> neurons;
    for (int i = 0; i < net.Size(); ++i)
        neurons.push_back(net.Neuron(i));
    net.BuildIndex();
    for (int g = 0; g < 256; g += 17) {
        const int index = net.SearchIndex(g, g, g);
        ASSERT_GE(index, 0);
        int best = INT32_MAX;
        for (const auto& n : neurons)
            best = std::min(best, std::abs(n[0] - g) + std::abs(n[1] - g) + std::abs(n[2] - g));
        const auto& found = neurons[size_t(index)];
        // Distances are compared, not indices, because two neurons can be equally near.
        EXPECT_EQ(std::abs(found[0] - g) + std::abs(found[1] - g) + std::abs(found[2] - g), best)
            << g;
    }
}
