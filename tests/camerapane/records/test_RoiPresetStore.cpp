// ROI preset lists in the profile: per model and resolution, the first default of each.
#include "camerapane/records/RoiPresetStore.h"

#include "platform/win/RegistryProfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(RoiPresetStore, ListsArePerModelAndResolution)
{
    QTemporaryDir dir;
    RegistryStore store(dir.path());
    const RegistryProfile profile(store, "Software\\Test\\Test\\Test");
    const RoiModel a{"X", {{640, 480}, {320, 240}}};
    const RoiModel a1{"X1", {{640, 480}}};
    const std::vector<RoiPreset> big = {{0, 0, 64, 64, 0, u"a"}, {16, 16, 400, 300, 1, u"b"}};
    ASSERT_TRUE(SaveRoiPresets(profile, big, "X", 0));
    // What another model's list at index 0 must not be confused with.
    ASSERT_TRUE(SaveRoiPresets(profile, {{0, 0, 32, 32, 1, u"other"}}, "X1", 0));

    EXPECT_EQ(LoadRoiPresets(profile, a, 0), big);
    EXPECT_TRUE(LoadRoiPresets(profile, a, 1).empty());
    EXPECT_EQ(LoadRoiPresets(profile, a1, 0).size(), 1u);
    // Stored for 640x480 at index 0, read as index 1's list: refused as another resolution.
    ASSERT_TRUE(SaveRoiPresets(profile, big, "X", 1));
    const std::vector<RoiPreset> smaller = LoadRoiPresets(profile, a, 1);
    ASSERT_EQ(smaller.size(), 1u); // the 400x300 preset does not fit 320x240
    EXPECT_EQ(smaller[0].name, u"a");

    const std::vector<RoiPreset> all = LoadAllRoiPresets(profile, a);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (RoiPreset{16, 16, 400, 300, 0, {}}));
    EXPECT_EQ(all[1], RoiPreset{});
}
