// The multi-image settings' rules: angle slider, clamps, stitch options, source choice, picks.
#include "multiimage/fusion/FusionRules.h"

#include <gtest/gtest.h>

TEST(FusionRules, MaxAngleSliderBothWays)
{
    // position -> tenths of a degree: 0.1° .. 1.0° in fine steps, then 1.0° .. 10.0°.
    const std::pair<int, int> cases[] = {{1, 1},    {101, 10}, {201, 100}, {102, 10},
                                         {111, 19}, {0, 10},   {250, 10},  {-5, 10}};
    for (auto [position, tenths] : cases)
        EXPECT_EQ(MaxAngleFromSlider(position), tenths) << position;
    for (int tenths : {1, 10, 55, 100})
        EXPECT_EQ(MaxAngleFromSlider(SliderFromMaxAngle(tenths)), tenths) << tenths;
    EXPECT_EQ(SliderFromMaxAngle(100), 201);
}

TEST(FusionRules, EdfValueClamps)
{
    EXPECT_EQ(ClampEdfMethod(7), 2);
    EXPECT_EQ(ClampEdfMethod(-1), 0);
    EXPECT_EQ(ClampPyramidValue(5), 10);
    EXPECT_EQ(ClampPyramidValue(300), 240);
    EXPECT_EQ(PyramidDefaults(0), (std::array<int, 3>{107, 125, 93}));
    EXPECT_EQ(PyramidDefaults(1), (std::array<int, 3>{110, 150, 90}));
    EXPECT_EQ(PyramidDefaults(2), (std::array<int, 3>{110, 150, 90}));

    EdfParams stack{{0, 12, 50, 1000, -3, 77}};
    ClampStackValues(stack);
    EXPECT_EQ(stack.value[0], 1);   // at or below 0: lower end
    EXPECT_EQ(stack.value[1], 9);   // above: upper end
    EXPECT_EQ(stack.value[2], 100); // lowpass to the nearer end
    EXPECT_EQ(stack.value[3], 900);
    EXPECT_EQ(stack.value[4], 1);
    EXPECT_EQ(stack.value[5], 77); // not a stack value
}

TEST(FusionRules, StitchOptionsClampAndLeaveInOrder)
{
    StitchOptions raw;
    raw.wrapType = 9;
    raw.matchConf = 0;
    raw.confThresh = -4;
    raw.matchStrength = -1;
    raw.blendStrength = 250;
    raw.seamFinder = 7;
    const StitchOptions o = ClampStitchOptions(raw);
    EXPECT_EQ(o.wrapType, 6);
    EXPECT_EQ(o.matchConf, 1);
    EXPECT_EQ(o.confThresh, 1);
    EXPECT_EQ(o.matchStrength, 0);
    EXPECT_EQ(o.blendStrength, 100);
    EXPECT_EQ(o.seamFinder, 3);

    EXPECT_EQ(DefaultStitchOptions(0).matchConf, 65);
    EXPECT_EQ(DefaultStitchOptions(1).matchConf, 30);
    StitchOptions d = DefaultStitchOptions(0);
    EXPECT_EQ(StitchOptionWords(d), (std::array<int32_t, 10>{0, 65, 100, 25, 5, 1, 0, 2, 2, 0}));
}

TEST(FusionRules, WhichOpenImagesTakePart)
{
    // A 24-bit image first and an 8-bit one: one source each for stitch and HDR.
    EXPECT_EQ(StitchSourceIndices({24, 8}), std::vector<int>{0});
    EXPECT_EQ(StitchSourceIndices({32, 8, 24, 8}), (std::vector<int>{1, 3}));
    EXPECT_EQ(StitchSourceIndices({48, 24, 48}), (std::vector<int>{0, 2}));
    EXPECT_EQ(EdfSourceIndices({8, 24, 48, 24, 0}), (std::vector<int>{1, 3}));
    EXPECT_TRUE(MosaicSourceIndices({48, 36}).empty());
    EXPECT_EQ(MosaicSourceIndices({48, 8, 0, 24}), (std::vector<int>{1, 3}));
    EXPECT_DOUBLE_EQ(CommonPixelScale({0.5, 0.5}), 0.5);
    EXPECT_DOUBLE_EQ(CommonPixelScale({0.5, 0.6}), 0.0);
    EXPECT_DOUBLE_EQ(CommonPixelScale({}), 0.0);
}

TEST(FusionRules, PicksKeepOneOfEachAndStopAtAnotherSize)
{
    int a, b, c, d;
    const PickCandidate big1{&a, 1280, 960}, big2{&b, 1280, 960}, small{&c, 640, 480},
        big3{&d, 1280, 960};
    // The same image twice keeps one entry.
    PickOutcome o = ChoosePicks({big1}, {big1, big2}, true, false);
    EXPECT_EQ(o.added, std::vector<int>{1});
    // Adding stops at the first image of another size; the ones before it stay.
    o = ChoosePicks({}, {big1, big2, small, big3}, true, true);
    EXPECT_EQ(o.added, (std::vector<int>{0, 1}));
    EXPECT_EQ(o.stoppedAt, 2);
    // The first chosen image fixes the size even when it was chosen before.
    o = ChoosePicks({small}, {big1}, true, true);
    EXPECT_TRUE(o.added.empty());
    EXPECT_EQ(o.stoppedAt, 0);
    // The contact sheet takes an image twice.
    o = ChoosePicks({big1}, {big1, small}, false, false);
    EXPECT_EQ(o.added, (std::vector<int>{0, 1}));
}
