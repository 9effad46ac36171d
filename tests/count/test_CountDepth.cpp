// Channel depth rules, render parameters, colour-cube boxes, level edits, the counting region
// and the preset machinery, against the worked examples of the counting dialogs.
#include "count/CountDepth.h"
#include "count/CountPresets.h"

#include <gtest/gtest.h>

namespace {

TEST(CountDepth, DepthScaleAndDefaults)
{
    // From 30 bits up, each of three channels has a third of the depth: 36 / 3 = 12 bits, so the
    // maximum is 4095. The scale is (4095 + 1) / 256 = 16, and the tolerance is 10 times the
    // scale, 160. Depths 8, 24 and 32 share the 8-bit figures.
    struct Case {
        int bits, max, tolerance, scale, digits;
    } cases[] = {{8, 255, 10, 1, 3},       {24, 255, 10, 1, 3},    {32, 255, 10, 1, 3},
                 {30, 1023, 40, 4, 4},     {36, 4095, 160, 16, 4}, {42, 16383, 640, 64, 5},
                 {48, 65535, 2560, 256, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(CountChannelMax(c.bits), c.max);
        EXPECT_EQ(CountDefaultTolerance(c.bits), c.tolerance);
        EXPECT_EQ(GetChannelScale(c.bits), c.scale);
        EXPECT_EQ(CountLevelDigits(c.bits), c.digits);
    }
}

TEST(CountDepth, RenderParametersScaleColourAndOrderFilters)
{
    CountOptions o;
    o.labelcolor = 0x123456;
    o.bEnableArea = 1;
    // The area bounds go in reversed, 500 as minimum and 20 as maximum, and must come out in
    // ascending order.
    o.areaMin = 500;
    o.areaMax = 20;
    // Red sits in the low byte of the packed colour, so 0x00332211 gives red 0x11, which the scale
    // of 256 turns into 4352.
    const SegmParams p = BuildSegmParams(0x00332211, o, 256);
    EXPECT_EQ(p.red, 0x11 * 256);
    EXPECT_EQ(p.green, 0x22 * 256);
    EXPECT_EQ(p.blue, 0x33 * 256);
    EXPECT_EQ(p.areaMin, 20);
    EXPECT_EQ(p.areaMax, 500);
    // The test leaves the perimeter options at their defaults, which must give an open range.
    EXPECT_EQ(p.perimeterMin, 0);
    EXPECT_EQ(p.perimeterMax, CountFilterOpenMax);
    // The label colour stays packed and unscaled, unlike the three channels above.
    EXPECT_EQ(p.labelColor, 0x123456u);
}

TEST(CountDepth, ColourCubeSamples)
{
    const int32_t reading[3] = {250, 5, 128};
    const int32_t tolerance[3] = {10, 10, 10};
    const ColorCubeSample s = MakeColorCubeSample(reading, tolerance, 255, false);
    // Each channel becomes reading minus and plus tolerance, held within 0 and the maximum: 250
    // gives 240 to 260, cut to 255, and 5 gives -5 to 15, raised to 0.
    EXPECT_EQ(s.r, (ColorRange{240, 255, 0, 15, 118, 138}));
    EXPECT_EQ(s.invert, 0);
    const int32_t wide[3] = {999, 999, 999};
    EXPECT_EQ(MakeColorCubeSample(reading, wide, 255, true).r,
              (ColorRange{0, 255, 0, 255, 0, 255}));
    const int32_t deep[3] = {65000, 100, 30000};
    // The tolerance is already in 16-bit units and is not scaled again: 30000 gives 27440 to
    // 32560.
    const int32_t t48[3] = {2560, 2560, 2560};
    const ColorCubeSample d = MakeColorCubeSample(deep, t48, 65535, true);
    EXPECT_EQ(d.r, (ColorRange{62440, 65535, 0, 2660, 27440, 32560}));
    EXPECT_EQ(d.invert, 1);
}

TEST(CountDepth, LevelEditsAndTheLibrarysChannelOrder)
{
    uint16_t low[3] = {0, 0, 0}, high[3] = {200, 255, 100};
    // Typing 200 into the low edit while the high is 100: the pair swaps.
    EXPECT_TRUE(ApplyLevelEdit(low, high, 2, true, 200, 255));
    EXPECT_EQ(low[2], 100);
    EXPECT_EQ(high[2], 200);
    // 300 into the high edit of an 8-bit channel clamps to 255; again changes nothing.
    EXPECT_TRUE(ApplyLevelEdit(low, high, 0, false, 300, 255));
    EXPECT_EQ(high[0], 255);
    // The result reports whether a level changed, not whether the input was in range.
    EXPECT_FALSE(ApplyLevelEdit(low, high, 0, false, 300, 255));
    // Channel 2 goes to the library's red bounds, channel 0 to blue.
    const uint16_t l[3] = {10, 20, 30}, h[3] = {11, 21, 31};
    EXPECT_EQ(RangeFromLevels(l, h), (ColorRange{30, 31, 20, 21, 10, 11}));
    // A reversed pair is put in order here too, so the lower bound is 3 although the low level is
    // 9.
    const uint16_t rl[3] = {9, 0, 0}, rh[3] = {3, 0, 0};
    EXPECT_EQ(RangeFromLevels(rl, rh).bmin, 3);
}

TEST(CountDepth, CountingRegion)
{
    const QRectF selection(10, 20, 100, 50);
    // The rows are counted from the bottom edge: the selection spans 20 to 70 from the top, so y0
    // is 640 - 70 = 570 and y1 is 640 - 20 = 620.
    CountRoiCorners r = ComputeCountRoi(true, true, selection, 800, 640);
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 570);
    EXPECT_EQ(r.x1, 110);
    EXPECT_EQ(r.y1, 620);
    EXPECT_FALSE(r.missing);
    // Half rounds up: 10.5 gives 11, 10.49 gives 10.
    r = ComputeCountRoi(true, true, QRectF(QPointF(10.5, 10.49), QPointF(50, 60)), 800, 640);
    EXPECT_EQ(r.x0, 11);
    EXPECT_EQ(r.y1, 630);
    // The whole image, no selection, and the switch off all count everything.
    r = ComputeCountRoi(true, true, QRectF(0, 0, 800, 640), 800, 640);
    // The OR is zero only if all four corners are zero, the form that stands for the whole image.
    EXPECT_EQ(r.x0 | r.y0 | r.x1 | r.y1, 0);
    r = ComputeCountRoi(true, false, QRectF(), 800, 640);
    // A region asked for without a selection is flagged, which tells it apart from a deliberate
    // count of everything.
    EXPECT_TRUE(r.missing);
    r = ComputeCountRoi(false, true, selection, 800, 640);
    EXPECT_EQ(r.x1, 0);
    EXPECT_FALSE(r.missing);
}

TEST(CountPresets, MenuItemsNeverTakeAnotherCommandsId)
{
    std::vector<QString> names;
    std::vector<int32_t> bits;
    for (int i = 0; i < 40; ++i) {
        names.push_back(QStringLiteral("p%1").arg(i));
        bits.push_back(i < 2 ? 48 : 24);
    }
    names[2] = QStringLiteral("a&b");
    // The 24-bit filter drops presets 0 and 1. A command follows the preset's own index, not its
    // menu position: 31529 + 2 = 31531.
    const auto items = CountPresetMenuItems(names, bits, 24, QStringLiteral("%1 more"));
    // Presets 2 .. 31 get 31531 .. 31560; the eight past the range become one note.
    ASSERT_EQ(items.size(), 31u);
    EXPECT_EQ(items.front().command, 31531u);
    // A single ampersand in a menu text would mark a shortcut letter, so it is doubled.
    EXPECT_EQ(items.front().text, QStringLiteral("a&&b"));
    EXPECT_EQ(items[29].command, 31560u);
    EXPECT_EQ(items.back().command, 0u);
    EXPECT_EQ(items.back().text, QStringLiteral("8 more"));
    for (const auto& item : items)
        EXPECT_NE(item.command, CountPresetCmd::Manage);
    EXPECT_EQ(CountPresetIndexOfCommand(31561), -1);
    EXPECT_EQ(CountPresetIndexOfCommand(31529), 0);
    // Without a filter every preset is offered.
    EXPECT_EQ(CountPresetMenuItems({QStringLiteral("x")}, {48}, std::nullopt, {}).size(), 1u);
}

TEST(CountPresets, NamesAndFiles)
{
    const QStringList used = {QStringLiteral("One"), QStringLiteral("Two")};
    EXPECT_TRUE(
        CheckCountPresetName(QStringLiteral(" One "), QStringLiteral("One"), used).accepted);
    EXPECT_FALSE(CheckCountPresetName(QStringLiteral("Two"), QStringLiteral("One"), used).accepted);
    // Names are compared with case, so "two" may stand beside "Two".
    EXPECT_TRUE(CheckCountPresetName(QStringLiteral("two"), QString(), used).accepted);
    EXPECT_EQ(CheckCountPresetName(QString(70, QLatin1Char('x')), QString(), used).name.size(), 63);

    const std::vector<uint8_t> blob(20, 7);
    const std::vector<uint8_t> file = CountPresetFileBytes(QStringLiteral(".capst"), blob);
    // The tag is the extension in little-endian UTF-16 without a terminator: 12 bytes, then the 20
    // of the blob, make 32.
    const uint8_t tag[12] = {'.', 0, 'c', 0, 'a', 0, 'p', 0, 's', 0, 't', 0};
    ASSERT_EQ(file.size(), 32u);
    EXPECT_TRUE(std::equal(tag, tag + 12, file.begin()));
    EXPECT_EQ(CountPresetFileBlob(QStringLiteral(".capst"), file), blob);
    EXPECT_FALSE(CountPresetFileBlob(QStringLiteral(".ccpst"), file));
    // Cut to 28 bytes, the file has 16 left after the tag and is refused, not returned short.
    EXPECT_FALSE(CountPresetFileBlob(QStringLiteral(".capst"),
                                     std::vector<uint8_t>(file.begin(), file.begin() + 28)));
}

} // namespace
