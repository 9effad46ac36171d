// Pages of the preferences sheet per edition, start pages, list sizes and the batch values.
#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"
#include "ui/PreferencesPages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Compares the page tables of the two editions, the navigation list's sizes and the batch values
// read from a profile. Start pages are used as indexes into the table, so the tests check which
// page opens and not just a number. ScreenDpi is global: a test that changes it has to put it back
// for the tests that follow.
TEST(PreferencesPages, EditionsAndStartPages)
{
    const auto& astro = PreferencesPageSlots(true);
    const auto& micro = PreferencesPageSlots(false);
    ASSERT_EQ(astro.size(), 9u);
    ASSERT_EQ(micro.size(), 8u);
    EXPECT_STREQ(astro[6].pageClass, "CMarkerTxtPage");
    EXPECT_STREQ(astro[6].captionKey, "ids_video");
    EXPECT_STREQ(micro[5].pageClass, "CCapturePage");
    EXPECT_STREQ(astro[size_t(PreferencesStartPage(PrefCmd::CameraPaneMisc, true))].pageClass,
                 "CMiscPage");
    EXPECT_STREQ(micro[size_t(PreferencesStartPage(PrefCmd::CameraPaneMisc, false))].pageClass,
                 "CMiscPage");
    EXPECT_STREQ(astro[size_t(PreferencesStartPage(PrefCmd::GridSettings, true))].pageClass,
                 "CGridPage");
    EXPECT_STREQ(micro[size_t(PreferencesStartPage(PrefCmd::GridSettings, false))].pageClass,
                 "CGridPage");
    EXPECT_EQ(PreferencesStartPage(PrefCmd::Preferences, true), 0);
    EXPECT_EQ(NavigationWidthCaptionKeys(true).size(), 7u);
}

TEST(PreferencesPages, NavigationSizes)
{
    // 144 dpi is 150 percent scaling, yet the expected sizes below contain 12 and 20 unscaled.
    ScreenDpi = ScreenDpiRecord{144, 144, true};
    // Text narrower than 64 is given 64, so 30 yields 96 in total.
    EXPECT_EQ(PreferencesNavigationWidth(30), 64 + 12 + 20);
    EXPECT_EQ(PreferencesNavigationWidth(100), 100 + 12 + 20);
    EXPECT_EQ(PreferencesNavigationGrowth(9, 16, 300), 0);
    // Nine rows of 30 + 12 need 378, which is 78 more than the 300 available. A list that already
    // fits grows by 0, never by a negative amount.
    EXPECT_EQ(PreferencesNavigationGrowth(9, 30, 300), 9 * 42 - 300);
    ScreenDpi = ScreenDpiRecord{96, 96, true};
}

TEST(PreferencesPages, BatchRecordValuesAreClampedUnsigned)
{
    QTemporaryDir dir;
    RegistryStore store(dir.filePath("profile"));
    RegistryProfile profile(store, RegistryProfile::profileKeyPath("Corvane", "Stellune"));
    // Nothing has been written yet, so these are the defaults.
    EXPECT_EQ(ReadBatchRecordValues(profile).number, 10u);
    EXPECT_EQ(ReadBatchRecordValues(profile).interval, 10u);
    struct Case {
        int32_t number, interval;
        uint32_t expectNumber, expectInterval;
    };
    // Stored -1 is read as unsigned 4294967295 and therefore lands on the upper limits, 10000 and
    // 36000, not the lower ones. The number is at least 2, while an interval of 0 is allowed.
    const Case cases[] = {
        {1, 0, 2, 0}, {20000, 40000, 10000, 36000}, {-1, -1, 10000, 36000}, {500, 60, 500, 60}};
    for (const Case& c : cases) {
        profile.writeInt("BatchRecord", "Number", c.number);
        profile.writeInt("BatchRecord", "Inteval", c.interval);
        const BatchRecordValues v = ReadBatchRecordValues(profile);
        EXPECT_EQ(v.number, c.expectNumber) << c.number;
        EXPECT_EQ(v.interval, c.expectInterval) << c.interval;
    }
}
