// Composite sums, level tables, Best Fit and the channel tests against numpy/OpenCV results.
#include "multiimage/composite/CompositeArithmetic.h"

#include "CompositeExpected.inc"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Rows given top-down become bottom-up stored rows.
PackedDibPtr GreyDib(const uint8_t* topDown, int w, int h)
{
    // The source rows lie one after another, while DIB rows are padded to a four-byte stride, so
    // each row is copied on its own. Source row 0 goes to stored row h - 1.
    PackedDibPtr d = AllocateDib(w, h, 8);
    for (int i = 0; i < h; ++i)
        std::memcpy(DibStoredRow(d.get(), h - 1 - i), topDown + i * w, size_t(w));
    return d;
}

// Takes three bytes a pixel in blue, green, red order, the order in which the stored rows hold
// them.
PackedDibPtr RgbDib(const uint8_t* topDownBgr, int w, int h)
{
    PackedDibPtr d = AllocateDib(w, h, 24);
    for (int i = 0; i < h; ++i)
        std::memcpy(DibStoredRow(d.get(), h - 1 - i), topDownBgr + i * w * 3, size_t(w) * 3);
    return d;
}

// Each component takes a 16-bit word whatever bitCount says, hence 6 bytes a pixel even at 36
// bits. A 12-bit sample can therefore hold a value above 4095.
PackedDibPtr DeepDib(const uint16_t* topDownBgr, int w, int h, int bitCount)
{
    PackedDibPtr d = AllocateDib(w, h, bitCount);
    for (int i = 0; i < h; ++i)
        std::memcpy(DibStoredRow(d.get(), h - 1 - i), topDownBgr + i * w * 3, size_t(w) * 6);
    return d;
}

// Compares only the w * 3 components of each row, so padding bytes may differ. T must match the
// stored component size: uint8_t for 24 bits, uint16_t for 36. A failed ASSERT leaves this helper
// only; the calling test goes on.
template <typename T> void ExpectPixels(const PackedDib* d, const T* expectedTopDown, int w, int h)
{
    for (int i = 0; i < h; ++i) {
        const auto* row = reinterpret_cast<const T*>(DibStoredRow(d, h - 1 - i));
        for (int k = 0; k < w * 3; ++k)
            ASSERT_EQ(int(row[k]), int(expectedTopDown[i * w * 3 + k]))
                << "row " << i << " column " << k / 3 << " component " << k % 3;
    }
}

// The defaults of 50 are the neutral levels and change no sample. Colours hold red in the low
// byte, so 0x0000FF is red. The channel only borrows the image: the caller must keep the owning
// PackedDibPtr alive until Compose has run.
CompositeChannel Channel(const PackedDib* image, uint32_t colour, int b = 50, int c = 50,
                         int g = 50, int x = 0, int y = 0)
{
    CompositeChannel ch;
    ch.image = image;
    ch.inList = true;
    ch.colour = colour;
    ch.brightness = b;
    ch.contrast = c;
    ch.gamma = g;
    ch.xOffset = x;
    ch.yOffset = y;
    return ch;
}

CompositeModel Model(int bits)
{
    CompositeModel m;
    // The last value is 24 for 8-bit samples and 48 for all deeper ones, yet a 12-bit composite
    // still reports 36 bits in its result header.
    m.format = {ExpW, ExpH, bits, bits == 8 ? 24 : 48};
    m.result = AllocateCompositeResult(m.format);
    return m;
}

} // namespace

// Each grey image is tinted with one pure primary, so no two channels add to the same component
// and the sum is a plain merge: Grey0 lands in red, Grey1 in green, Grey2 in blue.
TEST(CompositeCompose, RedGreenBlueGreyChannelsEqualOpenCvMerge)
{
    PackedDibPtr g[3] = {GreyDib(Grey0, ExpW, ExpH), GreyDib(Grey1, ExpW, ExpH),
                         GreyDib(Grey2, ExpW, ExpH)};
    CompositeModel m = Model(8);
    m.channels.push_back(Channel(g[0].get(), 0x0000FF));
    m.channels.push_back(Channel(g[1].get(), 0x00FF00));
    m.channels.push_back(Channel(g[2].get(), 0xFF0000));
    // A disabled channel and a source outside the list add nothing.
    m.channels.push_back(Channel(g[0].get(), 0xFFFFFF));
    m.channels.back().enabled = false;
    m.channels.push_back(Channel(g[1].get(), 0xFFFFFF));
    // Channel() sets inList, so it has to be cleared here. White would raise all three components
    // if this channel were counted.
    m.channels.back().inList = false;
    Compose(m);
    EXPECT_EQ(m.result->header.biBitCount, 24);
    ExpectPixels(m.result.get(), MergedRgb, ExpW, ExpH);
}

TEST(CompositeCompose, AdjustedShiftedTintedChannelsAndGlobalLevelsMatchNumpy)
{
    PackedDibPtr grey = GreyDib(Grey0, ExpW, ExpH);
    PackedDibPtr rgb = RgbDib(Rgb24, ExpW, ExpH);
    // Copied before Compose, padding included. The grey image feeds two channels with different
    // levels, so adjusting it in place would also spoil the second use.
    const std::vector<uint8_t> before(DibBits(grey.get()),
                                      DibBits(grey.get()) + DibStride(grey.get()) * ExpH);
    CompositeModel m = Model(8);
    m.channels.push_back(Channel(grey.get(), 0x00C0FF, 70, 30, 60, 2, -1));
    m.channels.push_back(Channel(rgb.get(), 0x4080FF, 40, 65, 35, -1, 1));
    m.channels.push_back(Channel(grey.get(), 0xFFFFFF));
    m.brightness = 55;
    m.contrast = 60;
    m.gamma = 45;
    Compose(m);
    ExpectPixels(m.result.get(), Mixed8, ExpW, ExpH);
    // The source image itself is never changed.
    EXPECT_EQ(0, std::memcmp(before.data(), DibBits(grey.get()), before.size()));
}

TEST(CompositeCompose, DeepChannelsClampSamplesAboveTheDepthAndMatchNumpy)
{
    PackedDibPtr d0 = DeepDib(Deep0, ExpW, ExpH, 36);
    PackedDibPtr d1 = DeepDib(Deep1, ExpW, ExpH, 36);
    CompositeModel m = Model(12);
    m.channels.push_back(Channel(d0.get(), 0xFF00FF, 60, 70, 40));
    m.channels.push_back(Channel(d1.get(), 0x80FF20, 45, 20, 55, -2, 0));
    // The model's own offset comes on top of the channel offsets, here together with the -2 of the
    // second channel.
    m.xOffset = 1;
    m.yOffset = 1;
    m.brightness = 35;
    m.contrast = 55;
    m.gamma = 65;
    Compose(m);
    EXPECT_EQ(m.result->header.biBitCount, 36);
    ExpectPixels<uint16_t>(m.result.get(), Deep36, ExpW, ExpH);
}

// While the flag is set, neither the channel levels (90, 10, 20) nor the model's brightness of 10
// may show: under a white tint the result must equal the source samples.
TEST(CompositeCompose, BestFitPendingSumsPlainTintedChannels)
{
    PackedDibPtr grey = GreyDib(Grey0, ExpW, ExpH);
    CompositeModel m = Model(8);
    m.channels.push_back(Channel(grey.get(), 0xFFFFFF, 90, 10, 20));
    m.brightness = 10;
    m.bestFitPending = true;
    Compose(m);
    for (int i = 0; i < ExpH; ++i)
        for (int k = 0; k < ExpW; ++k)
            EXPECT_EQ(DibStoredRow(m.result.get(), ExpH - 1 - i)[k * 3], Grey0[i * ExpW + k]);
}

TEST(CompositeCompose, ShiftLeavesUncoveredColumnsAndWhiteSaturates)
{
    uint8_t ramp[ExpW * ExpH];
    // Two equal channels double these values: index 6 holds 124 and gives 248, index 7 holds 128
    // and would give 256, so it stops at 255. Both the sum and the cap are therefore exercised.
    for (int i = 0; i < ExpW * ExpH; ++i)
        ramp[i] = uint8_t(100 + i * 4);
    PackedDibPtr grey = GreyDib(ramp, ExpW, ExpH);
    for (int shift : {+5, -5}) {
        CompositeModel m = Model(8);
        m.channels.push_back(Channel(grey.get(), 0xFFFFFF, 50, 50, 50, shift, 0));
        m.channels.push_back(Channel(grey.get(), 0xFFFFFF, 50, 50, 50, shift, 0));
        Compose(m);
        for (int i = 0; i < ExpH; ++i)
            for (int c = 0; c < ExpW; ++c) {
                // A positive shift moves the picture right. With +5, column 5 shows source column
                // 0 and columns 0 to 4 stay black; with -5, column 0 shows source column 5 and the
                // last five columns stay black.
                const int src = c - shift;
                const uint8_t v = DibStoredRow(m.result.get(), ExpH - 1 - i)[c * 3 + 1];
                if (src < 0 || src >= ExpW)
                    EXPECT_EQ(v, 0) << "shift " << shift << " column " << c;
                else
                    EXPECT_EQ(v, std::min(255, 2 * ramp[i * ExpW + src]));
            }
    }
}

// Both channels have no image of their own and stand for the live frame. Adding it once per
// channel would double the samples, so an exact match with the frame proves a single use.
TEST(CompositeCompose, PendingLiveChannelsShowTheLiveFrameOnce)
{
    PackedDibPtr frame = RgbDib(Rgb24, ExpW, ExpH);
    CompositeModel m = Model(8);
    m.live = true;
    m.liveFrame = CopyDib(frame.get());
    m.channels.push_back(Channel(nullptr, 0xFFFFFF));
    m.channels.push_back(Channel(nullptr, 0xFFFFFF));
    Compose(m);
    ExpectPixels(m.result.get(), Rgb24, ExpW, ExpH);
}

TEST(CompositeLevels, TablesMatchNumpyAndTheWorkedPoints)
{
    const std::vector<uint16_t> c100 = BuildLevelTable(8, 50, 100, 50);
    const std::vector<uint16_t> c0 = BuildLevelTable(8, 50, 0, 50);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(c100[i], Contrast100[i]) << i;
        EXPECT_EQ(c0[i], Contrast0[i]) << i;
    }
    // Contrast 100 stretches inputs 95 to 160 over the whole output range, while contrast 0
    // squeezes the whole input range into 54 to 200.
    EXPECT_EQ(c100[95], 0);
    EXPECT_EQ(c100[160], 255);
    EXPECT_EQ(c0[0], 54);
    EXPECT_EQ(c0[255], 200);
    // A step of 257 spreads 256 probes over the 16-bit table and hits both ends exactly, since 255
    // * 257 = 65535.
    const std::vector<uint16_t> deep = BuildLevelTable(16, 80, 35, 70);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(deep[size_t(i) * 257], Deep16Levels[i]) << i;
    // Neutral levels must give the identity at every depth, or untouched channels would drift.
    // ASSERT stops at the first wrong entry instead of reporting thousands.
    for (int bits : {8, 10, 12, 14, 16}) {
        const std::vector<uint16_t> id = BuildLevelTable(bits, 50, 50, 50);
        for (size_t i = 0; i < id.size(); ++i)
            ASSERT_EQ(id[i], i) << bits;
    }
}

TEST(CompositeLevels, AdjustRefusesOtherDepths)
{
    PackedDibPtr rgba = AllocateDib(4, 4, 32);
    EXPECT_FALSE(AdjustImageLevels({4, 4, 8, 24}, rgba.get(), 60, 50, 50));
    EXPECT_FALSE(AdjustImageLevels({4, 4, 8, 24}, nullptr, 60, 50, 50));
    PackedDibPtr grey = AllocateDib(4, 4, 8);
    DibStoredRow(grey.get(), 0)[0] = 100;
    // An 8-bit image is accepted although the format names 24 bits, and its pixels are changed in
    // place.
    EXPECT_TRUE(AdjustImageLevels({4, 4, 8, 24}, grey.get(), 50, 100, 50));
    EXPECT_EQ(DibStoredRow(grey.get(), 0)[0], Contrast100[100]);
}

TEST(CompositeBestFit, UniformImageAndSpreadImage)
{
    PackedDibPtr flat = AllocateDib(10, 10, 24);
    // With every sample at 77 there is no spread to stretch, so the neutral values must come back.
    std::memset(DibBits(flat.get()), 77, size_t(DibStride(flat.get()) * 10));
    const BestFitValues uniform = ComputeBestFit(flat.get());
    EXPECT_EQ(uniform.brightness, 50);
    EXPECT_EQ(uniform.contrast, 50);
    EXPECT_EQ(uniform.gamma, 50);
    // 100 grey pixels 40..139: 1 % is one pixel, so low = 41 and high = 138.
    PackedDibPtr ramp = AllocateDib(10, 10, 8);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            DibStoredRow(ramp.get(), r)[c] = uint8_t(40 + r * 10 + c);
    const BestFitValues v = ComputeBestFit(ramp.get());
    // q1 = (255 - 41 - 138) / 2 = 38, q2 = (255 + 41 - 138) / 2 = 79.
    EXPECT_EQ(v.brightness, int(38 * 50.0 / 128 + 50));
    EXPECT_EQ(v.contrast, std::min(100, int(79 * 50.0 / 96 + 50)));
}

TEST(CompositeChannelTest, GreyOrRgb)
{
    PackedDibPtr grey = AllocateDib(2, 2, 8);
    PackedDibPtr coloured = AllocateDib(2, 2, 8);
    // One palette entry whose red differs from its green and blue is enough to make an 8-bit image
    // count as coloured.
    DibColorTable(coloured.get())[5].rgbRed = 9;
    const PackedDibPtr rgb = AllocateDib(2, 2, 24), rgba = AllocateDib(2, 2, 32),
                       deep36 = AllocateDib(2, 2, 36), deep48 = AllocateDib(2, 2, 48),
                       nibbles = AllocateDib(2, 2, 4);
    const struct {
        const PackedDib* image;
        bool ok;
    } cases[] = {{nullptr, false},     {grey.get(), true},    {coloured.get(), false},
                 {rgb.get(), true},    {rgba.get(), false},   {deep36.get(), true},
                 {deep48.get(), true}, {nibbles.get(), false}};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsGreyOrRgbDib(cases[i].image), cases[i].ok) << i;
}

TEST(CompositeTint, NarrowAndDeepRows)
{
    // Two 24-bit pixels in a 8-byte row (2 bytes of padding), one row.
    uint8_t narrow[8] = {200, 100, 50, 255, 255, 255, 7, 7};
    // Each component becomes value * tint / 255, cut to a whole number: green 100 * 128 / 255 =
    // 50. The two padding bytes of 7 must survive, so the loop may not run over the full row.
    TintDibPixels(narrow, 2, 1, 8, 0x0080FF); // red 255, green 128, blue 0
    const uint8_t expected[8] = {0, 100 * 128 / 255, 50, 0, 128, 255, 7, 7};
    EXPECT_EQ(0, std::memcmp(narrow, expected, 8));
    // One pixel of three words is padded to eight bytes, hence the fourth word. Green becomes 4095
    // * 128 / 255 = 2055.
    uint16_t deep[4] = {4095, 4095, 4095, 0};
    TintDibPixels(reinterpret_cast<uint8_t*>(deep), 1, 1, 12, 0xFF8000);
    EXPECT_EQ(deep[0], 4095);             // blue 255
    EXPECT_EQ(deep[1], 4095 * 128 / 255); // green 128
    EXPECT_EQ(deep[2], 0);                // red 0
    uint8_t white[4] = {1, 2, 3, 4};
    TintDibPixels(white, 1, 1, 8, 0xFFFFFF);
    EXPECT_EQ(white[2], 3);
}
