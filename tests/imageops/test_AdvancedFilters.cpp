// The advanced filter dialogs' tables: the arguments their slider positions make, and the
// library call each dialog's values run; and the adjust dialogs' slider tables.
#include "DibTestImages.h"
#include "imageops/AdjustOps.h"
#include "imageops/AdvancedFilters.h"
#include "platform/pixolan/ZivaFilters.h"

#include <gtest/gtest.h>

// Checks how the filter and adjust dialogs turn slider positions into values. The first test
// covers the argument rules, the second the dialog tables and start values. The third runs the
// same picture once through RunAdvancedFilter and once through the library call directly, and
// expects identical blocks. The filters work in place, so each run needs its own picture. The last
// test covers the colour and gamma sliders.
TEST(AdvancedFilters, SliderPositionsMakeTheLibrarysArguments)
{
    // Windows come out odd, so that they have a centre pixel: an even position goes up by one, 8
    // to 9 and 84 to 85, while 7 and 21 stay.
    const struct {
        int t, s, templateWindow, searchWindow;
    } nlm[] = {{7, 21, 7, 21}, {8, 84, 9, 85}, {0, 5, 1, 5}, {28, 6, 29, 7}};
    for (const auto& c : nlm) {
        const NlmArguments a = NlmArgumentsOf(5, c.t, c.s);
        EXPECT_EQ(a.templateWindow, c.templateWindow) << c.t;
        EXPECT_EQ(a.searchWindow, c.searchWindow) << c.s;
        EXPECT_EQ(a.strength, 5.0f);
    }
    // The block is twice the position, with position 0 treated as 1. The search window must be
    // larger than the block: position 16 gives block 32, so a search of 16 is raised to 33, while
    // block 8 leaves 16 alone.
    const struct {
        int t, s, block, search;
    } bm3d[] = {{4, 16, 8, 16}, {1, 16, 2, 16}, {16, 16, 32, 33}, {2, 4, 4, 5}, {0, 64, 2, 64}};
    for (const auto& c : bm3d) {
        const Bm3dArguments a = Bm3dArgumentsOf(2, c.t, c.s);
        EXPECT_EQ(a.block, c.block) << c.t;
        EXPECT_EQ(a.search, c.search) << c.t << " " << c.s;
    }
    // The library's scale runs the other way: the argument is 101 minus the strength, so 50 gives
    // 51.
    EXPECT_EQ(LlcArgumentOf(100), 1);
    EXPECT_EQ(LlcArgumentOf(1), 100);
    EXPECT_EQ(LlcArgumentOf(50), 51);
}

TEST(AdvancedFilters, DialogTablesAndDefaults)
{
    const AdvancedFilterSpec& nlm = AdvancedFilterSpecOf(AdvancedFilter::Nlm);
    EXPECT_STREQ(nlm.layoutKey, "IDD_NLM");
    EXPECT_STREQ(AdvancedFilterSpecOf(AdvancedFilter::Bm3d).layoutKey, "IDD_NLM");
    EXPECT_TRUE(nlm.denoiser);
    EXPECT_FALSE(AdvancedFilterSpecOf(AdvancedFilter::Clahe).denoiser);
    EXPECT_TRUE(AdvancedFilterSpecOf(AdvancedFilter::EdgePreservingSmooth).hasModes);
    // The order is strength, template window, search window, the same as the parameters of
    // NlmArgumentsOf.
    EXPECT_EQ(DefaultAdvancedValues(AdvancedFilter::Nlm).sliders, (std::vector<int32_t>{5, 7, 21}));
    // Strength 1 is the value at which a denoiser is skipped, so this dialog's defaults leave the
    // picture unchanged.
    EXPECT_EQ(DefaultAdvancedValues(AdvancedFilter::Bm3d).sliders,
              (std::vector<int32_t>{1, 4, 16}));
    EXPECT_EQ(DefaultAdvancedValues(AdvancedFilter::UnsharpMask).sliders,
              (std::vector<int32_t>{1, 5, 1}));
    EXPECT_EQ(DefaultAdvancedValues(AdvancedFilter::Llc).sliders, (std::vector<int32_t>{50}));
    // The value labels sit beside sliders 1421, 1425, 1426.
    EXPECT_EQ(nlm.sliders[2].id, 1426);
    EXPECT_EQ(nlm.sliders[2].labelId, 1145);
}

TEST(AdvancedFilters, ValuesRunTheirLibraryCall)
{
    // The fixed seed gives the same pixels on every call, so two pictures differ only by what is
    // run on them.
    auto picture = [] {
        PackedDibPtr d = Make24(48, 32);
        FillPattern(d.get(), 17);
        return d;
    };
    // Local colour correction at strength 100 is the library's correction with 1.
    PackedDibPtr byDialog = picture(), byLibrary = picture();
    ASSERT_EQ(RunAdvancedFilter(byDialog.get(), AdvancedFilter::Llc, {{100}, true}), 0);
    ASSERT_EQ(ziva_llc(byLibrary.get(), 1), 0);
    EXPECT_TRUE(SameBlock(byDialog.get(), byLibrary.get()));
    // "Normalized Convolution" is mode 2.
    byDialog = picture();
    byLibrary = picture();
    ASSERT_EQ(
        RunAdvancedFilter(byDialog.get(), AdvancedFilter::EdgePreservingSmooth, {{30, 20}, false}),
        0);
    // The false in the values above selects mode 2; the two sliders follow as 30 and 20 in the
    // same order.
    ASSERT_EQ(ziva_edgepreservingsmooth(byLibrary.get(), 2, 30, 20), 0);
    EXPECT_TRUE(SameBlock(byDialog.get(), byLibrary.get()));

    // A denoiser at strength 1 makes no call at all.
    PackedDibPtr grey = MakeGrey8(32, 32);
    // Overwrites only the rows; the grey table in front of them stays.
    FillPattern(grey.get(), 5);
    const PackedDibPtr before = CloneDibBlock(grey.get());
    EXPECT_TRUE(AdvancedFilterSkips(AdvancedFilter::Bm3d, {{1, 4, 16}, true}));
    EXPECT_EQ(RunAdvancedFilter(grey.get(), AdvancedFilter::Bm3d, {{1, 4, 16}, true}), 0);
    EXPECT_TRUE(SameBlock(grey.get(), before.get()));
    // Skipping at 1 belongs to the denoisers, and CLAHE is not one, so here 1 is an ordinary
    // value.
    EXPECT_FALSE(AdvancedFilterSkips(AdvancedFilter::Clahe, {{1}, true}));
    // Values that do not fit the dialog are refused.
    EXPECT_LT(RunAdvancedFilter(grey.get(), AdvancedFilter::Nlm, {{5, 7}, true}), 0);
}

TEST(AdjustTables, SlidersByColourModelAndGammaPositions)
{
    // Each letter in names is the first letter of one slider's name. Model 9 does not exist and
    // falls back to the RGB sliders.
    const struct {
        int model;
        const char* names;
        int max0, max1, max2, tick0;
    } models[] = {{0, "RGB", 100, 100, 100, 10},
                  {1, "CMY", 100, 100, 100, 10},
                  {2, "HSI", 180, 275, 442, 20},
                  {3, "HLS", 180, 100, 100, 20},
                  {9, "RGB", 100, 100, 100, 10}};
    for (const auto& m : models) {
        const ColorModelSliders s = ColorSlidersOf(m.model);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.names[size_t(i)][0], m.names[i]) << m.model;
            // The range is symmetric around the start value 0, so the start position means no
            // change.
            EXPECT_EQ(s.sliders[size_t(i)].min, -s.sliders[size_t(i)].max) << m.model;
            EXPECT_EQ(s.sliders[size_t(i)].start, 0);
        }
        EXPECT_EQ(s.sliders[0].max, m.max0);
        EXPECT_EQ(s.sliders[1].max, m.max1);
        EXPECT_EQ(s.sliders[2].max, m.max2);
        EXPECT_EQ(s.sliders[0].tick, m.tick0);
    }
    const struct {
        int position;
        const char* text;
        double gamma;
    } gammas[] = {
        {0, "0.0", 0.0}, {1, "0.1", 0.1}, {10, "1.0", 1.0}, {15, "1.5", 1.5}, {30, "3.0", 3.0}};
    // A position counts tenths, so 15 gives the text "1.5" and gamma 1.5.
    for (const auto& g : gammas) {
        EXPECT_EQ(GammaText(g.position), QString::fromLatin1(g.text));
        EXPECT_DOUBLE_EQ(GammaOfPosition(g.position), g.gamma);
    }
}
