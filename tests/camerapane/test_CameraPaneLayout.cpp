// Layout kinds, the groups each layout builder adds, and capabilities from camera flags.
#include "camerapane/CameraPaneLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Plans which groups a camera pane shows and in which order, from a layout number, the edition,
// colour mode, format type and capabilities. Flags reported by a camera, or an OEM name, are first
// turned into these inputs; the planner then returns a list of groups, each with an id, panel name
// and cache slot. The tests compare whole id lists where order matters and look up single groups
// where only presence or the chosen panel does.
std::vector<uint32_t> Ids(const std::vector<PlannedGroup>& groups)
{
    std::vector<uint32_t> ids;
    for (const PlannedGroup& g : groups)
        ids.push_back(g.id);
    return ids;
}

// The pointer refers into the vector passed in. For a temporary, as in Find(Plan(in), 3)->panel,
// it is valid only to the end of that expression. Null means the group is absent.
const PlannedGroup* Find(const std::vector<PlannedGroup>& groups, uint32_t id)
{
    const auto it = std::find_if(groups.begin(), groups.end(),
                                 [id](const PlannedGroup& g) { return g.id == id; });
    return it == groups.end() ? nullptr : &*it;
}

// Answers yes for every panel name, so the fallbacks for missing panels stay out of the plan.
std::vector<PlannedGroup> Plan(LayoutInputs in)
{
    return PlanLayoutGroups(in, [](const QString&) { return true; });
}

CameraCapabilities NoCaps()
{
    return CameraCapabilities::None();
}

} // namespace

TEST(CameraPaneLayout, SdkLayoutFollowsColourAndEdition)
{
    LayoutInputs colour{0, false, 1, 1, NoCaps()};
    EXPECT_EQ(Ids(Plan(colour)), (std::vector<uint32_t>{1, 3, 23, 4, 2, 5, 6, 7, 8, 9, 11, 12, 13,
                                                        14, 25, 26, 18, 19}));

    // A monochrome camera: no white balance, no colour mode, the monochrome black balance.
    LayoutInputs mono = colour;
    mono.colorMode = 0;
    const auto monoGroups = Plan(mono);
    // Group 23 remains without colour but changes panel and cache slot, while groups 3 and 7
    // disappear.
    EXPECT_EQ(Find(monoGroups, 3), nullptr);
    EXPECT_EQ(Find(monoGroups, 7), nullptr);
    ASSERT_NE(Find(monoGroups, 23), nullptr);
    EXPECT_EQ(Find(monoGroups, 23)->panel, QStringLiteral("CCameraAbbMonoDlg"));
    EXPECT_EQ(Find(monoGroups, 23)->slot, GroupCacheSlot::BlackBalanceMono);

    // The astronomy edition puts the format group right after focus and adds live stacking;
    // the microscope edition puts it after colour adjustment.
    LayoutInputs astro = colour;
    astro.astronomy = true;
    astro.formatType = 2;
    astro.caps.supportAF = true;
    const auto astroIds = Ids(Plan(astro));
    // Autofocus support brings in group 27, and format type 2 gives group 24 in place of group 2.
    EXPECT_EQ(std::vector<uint32_t>(astroIds.begin(), astroIds.begin() + 3),
              (std::vector<uint32_t>{1, 27, 24}));
    EXPECT_NE(std::find(astroIds.begin(), astroIds.end(), 16), astroIds.end());
    EXPECT_EQ(Find(Plan(astro), 18)->panel, QStringLiteral("CCameraMiscAstroDlg"));
}

TEST(CameraPaneLayout, CapabilitiesAddTheirGroups)
{
    LayoutInputs in{0, false, 1, 0, NoCaps()};
    in.caps.isSampling = in.caps.isBlackLevel = in.caps.isCool = in.caps.isHeat = true;
    in.caps.supportCG = in.caps.supportNR = in.caps.supportLightSource = true;
    in.caps.precise = true;
    in.caps.supportMotor = true;
    const auto groups = Plan(in);
    for (uint32_t id : {10u, 15u, 17u, 29u, 22u, 28u, 31u})
        EXPECT_NE(Find(groups, id), nullptr) << id;
    // This capability adds no group; it exchanges the panel inside group 6.
    EXPECT_EQ(Find(groups, 6)->panel, QStringLiteral("CCameraPreciseDlg"));
    EXPECT_EQ(Find(groups, 27)->panel, QStringLiteral("CCameraMotorDlg"));
    EXPECT_EQ(Find(groups, 27)->captionKey, QStringLiteral("ids_focus"));
    EXPECT_TRUE(Find(groups, 17)->ownIndex);
    // No format type, no format group.
    EXPECT_EQ(Find(groups, 2), nullptr);
    // Groups 2 and 24 are the two forms of the format group, so both have to be absent.
    EXPECT_EQ(Find(groups, 24), nullptr);
}

TEST(CameraPaneLayout, WhiteBalanceByGainsOnlyWhenThatPanelExists)
{
    const LayoutInputs in{0, false, 1, 1, NoCaps()};
    const auto withGains = PlanLayoutGroups(in, [](const QString&) { return true; });
    EXPECT_EQ(Find(withGains, 3)->panel, QStringLiteral("CCameraWBRgbgainDlg"));
    // Refusing this one name makes the planner fall back to another panel; group 3 itself stays.
    const auto withoutGains = PlanLayoutGroups(
        in, [](const QString& name) { return name != QStringLiteral("CCameraWBRgbgainDlg"); });
    EXPECT_EQ(Find(withoutGains, 3)->panel, QStringLiteral("CCameraWBTemptintDlg"));
}

TEST(CameraPaneLayout, TriggerLayoutsCarryExposureInTheCaptureGroup)
{
    for (int32_t layout : {8, 13}) {
        const auto groups = Plan({layout, false, 1, 1, NoCaps()});
        // There is no separate exposure group here. The capture group takes over the exposure
        // panel and its cache slot, so both functions must name the same panel.
        EXPECT_EQ(Find(groups, 1), nullptr) << layout;
        const PlannedGroup capture = CaptureGroupOf(layout);
        EXPECT_EQ(capture.slot, GroupCacheSlot::Exposure);
        EXPECT_EQ(capture.panel, ExposurePanelOf(layout));
    }
    EXPECT_EQ(CaptureGroupOf(0).panel, QStringLiteral("CCameraPreviewDlg"));
    EXPECT_EQ(ExposurePanelOf(0), QStringLiteral("CCameraExposureDlg"));
}

TEST(CameraPaneLayout, DeviceAndNetworkLayouts)
{
    const auto uvc = Ids(Plan({1, false, 1, 1, NoCaps()}));
    auto withoutWb = Ids(Plan({9, false, 1, 1, NoCaps()}));
    EXPECT_EQ(uvc, (std::vector<uint32_t>{1, 3, 4, 5, 7, 8, 14, 18, 21}));
    // Layout 9 is layout 1 without white balance. Putting id 3 back in second place must make the
    // lists equal, which checks the order as well as the members.
    withoutWb.insert(withoutWb.begin() + 1, 3);
    EXPECT_EQ(withoutWb, uvc);

    CameraCapabilities codec = NoCaps();
    codec.supportCodec = true;
    const auto sam = Plan({12, false, 1, 1, codec});
    EXPECT_NE(Find(sam, 11), nullptr);
    EXPECT_NE(Find(sam, 13), nullptr);
    EXPECT_NE(Find(sam, 30), nullptr);
    // The codec capability is set here too, so it is the layout that keeps groups 11 and 13 out.
    for (int32_t layout : {10, 14}) {
        const auto groups = Plan({layout, false, 1, 1, codec});
        EXPECT_EQ(Find(groups, 11), nullptr) << layout;
        EXPECT_EQ(Find(groups, 13), nullptr) << layout;
    }
    EXPECT_EQ(Find(Plan({3, false, 1, 1, codec}), 3)->panel,
              QStringLiteral("CCameraNetCheckWBDlg"));
    EXPECT_EQ(Find(Plan({7, false, 1, 1, codec}), 3)->panel,
              QStringLiteral("CCameraNetCheckGainWBDlg"));
    // Group 30 likewise depends on the layout: 2 and 12 show it with this capability, 3 and 7 do
    // not.
    EXPECT_EQ(Find(Plan({3, false, 1, 1, codec}), 30), nullptr);
    EXPECT_EQ(Find(Plan({7, false, 1, 1, codec}), 30), nullptr);
    EXPECT_NE(Find(Plan({2, false, 1, 1, codec}), 30), nullptr);
}

TEST(CameraPaneLayout, LayoutChoiceFromOemNamesAndFlags)
{
    EXPECT_EQ(LayoutFromOemName(QStringLiteral("trigger2")), 13);
    // Names are matched with their case, and an unknown or empty name gives layout 0.
    EXPECT_EQ(LayoutFromOemName(QStringLiteral("Trigger2")), 0);
    EXPECT_EQ(LayoutFromOemName(QStringLiteral("uvc")), 1);
    EXPECT_EQ(LayoutFromOemName(QString()), 0);
    // The second argument selects which numbers are allowed: 9 is refused with true, and 14 is the
    // highest accepted with false.
    EXPECT_FALSE(IsValidLayout(9, true));
    EXPECT_TRUE(IsValidLayout(13, true));
    EXPECT_TRUE(IsValidLayout(14, false));
    EXPECT_FALSE(IsValidLayout(15, false));

    // Flags combine and have an order: 0x10 alone gives 3 and 0x40 alone gives 6, but together
    // they give 7. 0x20 wins over 0x10, and 0x800 over 0x40.
    EXPECT_EQ(NetworkLayoutFromFlags(0x10 | 0x40), 7);
    EXPECT_EQ(NetworkLayoutFromFlags(0x20 | 0x10), 4);
    EXPECT_EQ(NetworkLayoutFromFlags(0x10), 3);
    EXPECT_EQ(NetworkLayoutFromFlags(0x800 | 0x40), 11);
    EXPECT_EQ(NetworkLayoutFromFlags(0x40), 6);
    EXPECT_EQ(NetworkLayoutFromFlags(0), 2);

    EXPECT_EQ(SdkLayoutFromFlags(0x80000, 0), 8);
    EXPECT_EQ(SdkLayoutFromFlags(0x100000, 2), 13);
    // Without one of the two flags above, the layout stays 0 whatever the second argument is here.
    EXPECT_EQ(SdkLayoutFromFlags(0x10, 2), 0);
}

TEST(CameraPaneLayout, FormatTypeAndCapabilitiesFromModelFlags)
{
    const auto bits = [](std::initializer_list<int> list) {
        uint64_t f = 0;
        for (int b : list)
            f |= uint64_t(1) << b;
        return f;
    };
    EXPECT_EQ(FormatTypeFromModelFlags(bits({12, 13})), 1);
    EXPECT_EQ(FormatTypeFromModelFlags(bits({12, 13, 14})), 2);
    EXPECT_EQ(FormatTypeFromModelFlags(bits({33})), 1);
    EXPECT_EQ(FormatTypeFromModelFlags(bits({12})), 0);
    // Bit 33 is decisive: 12, 13 and 14 alone give 2, but with 33 the type is 1.
    EXPECT_EQ(FormatTypeFromModelFlags(bits({33, 12, 13, 14})), 1);

    int32_t colour = 1;
    CameraCapabilities caps = CameraCapabilities::None();
    // The colour mode is passed by reference and goes from 1 to 0 here. Bit 37 leads to the motor
    // panel with this pair of options and to autofocus with both options off, as the second call
    // shows.
    ApplySdkModelFlags(0x10 | 0x80 | bits({37, 26}), {true, true}, colour, caps);
    EXPECT_EQ(colour, 0);
    EXPECT_TRUE(caps.isCool);
    EXPECT_TRUE(caps.supportMotor);
    EXPECT_FALSE(caps.supportAF);
    EXPECT_TRUE(caps.supportCG);
    EXPECT_TRUE(caps.supportNR);
    EXPECT_FALSE(caps.isSampling);

    // Reset so that no capability set by the first call can satisfy the checks below.
    caps = CameraCapabilities::None();
    ApplySdkModelFlags(bits({37}), {false, false}, colour, caps);
    EXPECT_TRUE(caps.supportAF);
    EXPECT_FALSE(caps.supportNR);
}
