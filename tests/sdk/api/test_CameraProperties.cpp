// Property operations on an emulated colour camera: ranges and results, the temp/tint and RGB
// white-balance modes, the auto-exposure limits and the auxiliary rectangles.
#include "CameraRig.h"

#include "TempDir.h"

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

// Calls the property setters and getters of emulated cameras and compares result codes, range ends
// and values read back, mostly without starting a stream. Refused values are often followed by a
// read, which shows that the earlier value stayed in force. White balance has two exclusive modes
// fixed when the camera is opened, so that test opens the same camera twice, one after the other.
// Model G supplies the fan and cooler that model A lacks.
TEST(CameraProperties, RangesAndResults)
{
    CameraRig rig("A");
    Camera h(rig.Open(0));
    uint16_t target = 0;
    // 272 is 0x110, whose low byte 0x10 is 16, the lowest target accepted. The check runs on that
    // byte: 15 and 221 are refused just outside the range.
    EXPECT_EQ(Pelmora_put_AutoExpoTarget(h, 272), HrOk) << "only the low byte counts";
    EXPECT_EQ(Pelmora_get_AutoExpoTarget(h, &target), HrOk);
    EXPECT_EQ(target, 16);
    EXPECT_EQ(Pelmora_put_AutoExpoTarget(h, 15), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_AutoExpoTarget(h, 221), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_AutoExpoEnable(h, 3), HrInvalidArg);

    for (int32_t hue : {180, -180})
        EXPECT_EQ(Pelmora_put_Hue(h, hue), HrOk) << hue;
    EXPECT_EQ(Pelmora_put_Hue(h, 181), HrInvalidArg);
    int32_t v = 0;
    EXPECT_EQ(Pelmora_get_Hue(h, &v), HrOk);
    // -180 is the second value of the loop; the refused 181 did not replace it.
    EXPECT_EQ(v, -180);
    EXPECT_EQ(Pelmora_put_Saturation(h, 256), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Brightness(h, 65), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Contrast(h, -101), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Gamma(h, 19), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Gamma(h, 180), HrOk);
    EXPECT_EQ(Pelmora_get_Gamma(h, &v), HrOk);
    EXPECT_EQ(v, 180);
    EXPECT_EQ(Pelmora_get_Chrome(h, &v), HrOk);
    EXPECT_EQ(v, 0);
    // These getters answer through the return value itself: HrFalse means not monochrome, and the
    // next ones return a plain number such as 14, or an error like HrNotImpl where the model has
    // no fan.
    EXPECT_EQ(Pelmora_get_MonoMode(h), HrFalse);
    EXPECT_EQ(Pelmora_get_MaxBitDepth(h), 14);
    EXPECT_EQ(Pelmora_get_ResolutionNumber(h), 2);
    EXPECT_EQ(Pelmora_get_MaxSpeed(h), 2);
    EXPECT_EQ(Pelmora_get_FanMaxSpeed(h), HrNotImpl);

    // Exposure: the range ends are accepted, one beyond refused.
    uint32_t lo = 0, hi = 0, def = 0;
    ASSERT_EQ(Pelmora_get_ExpTimeRange(h, &lo, &hi, &def), HrOk);
    EXPECT_EQ(lo, 244u);
    EXPECT_EQ(hi, 2000000u);
    EXPECT_EQ(def, 94000u);
    EXPECT_EQ(Pelmora_put_ExpoTime(h, lo), HrOk);
    EXPECT_EQ(Pelmora_put_ExpoTime(h, hi), HrOk);
    // One step outside either end, 243 and 2000001, is refused and not clamped.
    EXPECT_EQ(Pelmora_put_ExpoTime(h, lo - 1), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_ExpoTime(h, hi + 1), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_ExpoAGain(h, 99), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_ExpoAGain(h, 5000), HrOk);
    uint16_t gain = 0;
    EXPECT_EQ(Pelmora_get_ExpoAGain(h, &gain), HrOk);
    EXPECT_EQ(gain, 5000);

    // Auto-exposure limits.
    uint32_t t = 0;
    uint16_t g = 0;
    EXPECT_EQ(Pelmora_put_MinAutoExpoTimeAGain(h, 5000, 0), HrInvalidArg);
    // Zero asks for the default, not for a limit of zero: the pair reads back as 10000 and 100.
    // The maximum below works the same way and gives 350000 and 500.
    EXPECT_EQ(Pelmora_put_MinAutoExpoTimeAGain(h, 0, 0), HrOk);
    EXPECT_EQ(Pelmora_get_MinAutoExpoTimeAGain(h, &t, &g), HrOk);
    EXPECT_EQ(t, 10000u);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(Pelmora_put_MaxAutoExpoTimeAGain(h, 5000001, 0), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_MaxAutoExpoTimeAGain(h, 0, 0), HrOk);
    EXPECT_EQ(Pelmora_get_MaxAutoExpoTimeAGain(h, &t, &g), HrOk);
    EXPECT_EQ(t, 350000u);
    EXPECT_EQ(g, 500);
    EXPECT_EQ(Pelmora_get_MaxAutoExpoTimeAGain(h, nullptr, nullptr), HrPointer);

    EXPECT_EQ(Pelmora_put_HZ(h, 3), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_HZ(h, 1), HrOk);
    EXPECT_EQ(Pelmora_get_HZ(h, &v), HrOk);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(Pelmora_put_Mode(h, 1), HrNotImpl) << "no bin/skip choice on model A";
    EXPECT_EQ(Pelmora_put_RealTime(h, 3), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_eSize(h, 0), HrOk) << "the current index";
    EXPECT_EQ(Pelmora_put_eSize(h, 2), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Size(h, 0, 0), HrInvalidArg);
    // With height 0 the width alone picks the size, 1536 being index 1. In the call before, 0 x 0
    // offers nothing to match and is refused.
    EXPECT_EQ(Pelmora_put_Size(h, 1536, 0), HrOk);
    uint32_t index = 0;
    EXPECT_EQ(Pelmora_get_eSize(h, &index), HrOk);
    EXPECT_EQ(index, 1u);
    float px = 0, py = 0;
    EXPECT_EQ(Pelmora_get_PixelSize(h, 1, &px, &py), HrOk);
    // 4.8 has no exact binary form, so the comparison allows for float rounding.
    EXPECT_FLOAT_EQ(px, 4.8f);

    // Black balance: 8-bit limit 256, a value at the limit is accepted.
    const uint16_t ok[3] = {256, 0, 10}, over[3] = {257, 0, 0};
    EXPECT_EQ(Pelmora_put_BlackBalance(h, ok), HrOk);
    EXPECT_EQ(Pelmora_put_BlackBalance(h, over), HrInvalidArg);

    // Level range with a rectangle: left edge and width on the device's alignment of 4.
    const uint16_t low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 255};
    // Each rectangle breaks one rule only. The first has left edge 2, off the alignment, with a
    // width of 10 - 2 = 8, which fits; the second starts at 0 but is 6 wide.
    const PelmoraRect odd{2, 0, 10, 10}, narrow{0, 0, 6, 10};
    EXPECT_EQ(Pelmora_put_LevelRangeV2(h, 0, &odd, low, high), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_LevelRangeV2(h, 0, &narrow, low, high), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_LevelRangeV2(h, 3, nullptr, low, high), HrInvalidArg);
}

TEST(CameraProperties, AuxiliaryRectanglesInFrameCoordinates)
{
    CameraRig rig("A");
    Camera h(rig.Open(0));
    // Right and bottom are exclusive ends: 3072 still fits a frame 3072 wide, 3073 is one too
    // many.
    const PelmoraRect edge{100, 200, 3072, 2048}, beyond{100, 200, 3073, 2048};
    EXPECT_EQ(Pelmora_put_AEAuxRect(h, &edge), HrOk);
    EXPECT_EQ(Pelmora_put_AEAuxRect(h, &beyond), HrInvalidArg);
    // Left and right are both 10, so the rectangle has no width and is refused.
    const PelmoraRect flat{10, 10, 10, 20};
    EXPECT_EQ(Pelmora_put_AWBAuxRect(h, &flat), HrInvalidArg);
    PelmoraRect r{};
    EXPECT_EQ(Pelmora_get_AEAuxRect(h, &r), HrOk);
    // The rectangle beyond the frame was refused after this one was set, so the read must still
    // give the earlier one.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right, 3072);
    // The common setter reports the same bad rectangle as HrUnexpected where the single setter
    // says HrInvalidArg; callers cannot treat the two codes alike.
    EXPECT_EQ(h.get()->vtbl->put_AuxRect(h, &beyond), HrUnexpected);
    const PelmoraRect all{0, 0, 640, 480};
    EXPECT_EQ(h.get()->vtbl->put_AuxRect(h, &all), HrOk);
    // The ABB rectangle was never set by a call of its own, so its 640 must come from put_AuxRect.
    EXPECT_EQ(Pelmora_get_ABBAuxRect(h, &r), HrOk);
    EXPECT_EQ(r.right, 640);
}

TEST(CameraProperties, WhiteBalanceModes)
{
    TempDir dir;
    const std::string ini = dir.file("wb.ini");
    const std::u16string options = u";ini=" + std::u16string(ini.begin(), ini.end());
    CameraRig rig("A");
    {
        // The inner scope ends this camera's lifetime before the same device is opened again in
        // the other mode.
        Camera h(rig.Open(0, u"", options)); // temperature and tint
        EXPECT_EQ(Pelmora_put_TempTint(h, 1999, 1000), HrInvalidArg);
        EXPECT_EQ(Pelmora_put_TempTint(h, 5000, 900), HrOk);
        int32_t temp = 0, tint = 0;
        EXPECT_EQ(Pelmora_get_TempTint(h, &temp, &tint), HrOk);
        EXPECT_EQ(temp, 5000);
        EXPECT_EQ(tint, 900);
        const int32_t gains[3] = {1, 2, 3};
        // The setter of the other mode answers HrNotImpl; after the second open it is put_TempTint
        // that does so.
        EXPECT_EQ(Pelmora_put_WhiteBalanceGain(h, gains), HrNotImpl);
        EXPECT_EQ(Pelmora_AwbInit(h, nullptr, nullptr), HrUnexpected);
        ASSERT_EQ(h.get()->vtbl->DumpSettings(h, ini.c_str()), HrOk);
        const std::string text = dir.read("wb.ini");
        EXPECT_NE(text.find("WhiteBalanceTemp=5000"), std::string::npos) << text;
        EXPECT_NE(text.find("WhiteBalanceTint=900"), std::string::npos) << text;
    }
    // The $ prefix on the id selects the RGB mode at open time, and auto exposure then starts
    // switched off.
    Camera h(rig.Open(0, u"$")); // RGB gains, auto exposure off
    EXPECT_EQ(Pelmora_put_TempTint(h, 5000, 900), HrNotImpl);
    int32_t on = 1;
    EXPECT_EQ(Pelmora_get_AutoExpoEnable(h, &on), HrOk);
    EXPECT_EQ(on, 0);
    const int32_t gains[3] = {200, -5, 7};
    EXPECT_EQ(Pelmora_put_WhiteBalanceGain(h, gains), HrOk);
    int32_t back[3] = {};
    EXPECT_EQ(Pelmora_get_WhiteBalanceGain(h, back), HrOk);
    // Gains outside the range are clamped instead of refused, unlike most setters above: 200
    // becomes 127, while -5 and 7 pass unchanged.
    EXPECT_EQ(back[0], 127) << "clamped";
    EXPECT_EQ(back[1], -5);
    EXPECT_EQ(back[2], 7);
}

TEST(CameraProperties, FanCoolerAndTemperatureOfModelG)
{
    CameraRig rig("G");
    Camera h(rig.Open(0));
    EXPECT_EQ(Pelmora_get_FanMaxSpeed(h), 1);
    int16_t t = 0;
    EXPECT_EQ(Pelmora_get_Temperature(h, &t), HrOk);
    // The reading is checked for plausibility only, as no exact temperature is promised.
    EXPECT_GT(t, -1000);
    EXPECT_LT(t, 1000);
    EXPECT_EQ(Pelmora_put_Temperature(h, -100), HrOk);
    int32_t v = 0;
    EXPECT_EQ(Pelmora_get_Option(h, 15, &v), HrOk);
    // put_Temperature and option 15 share one target, so a value set through the first is read
    // through the second.
    EXPECT_EQ(v, -100);
    EXPECT_EQ(Pelmora_put_Option(h, 15, 500), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Option(h, 7, 2), HrInvalidArg) << "above the highest fan speed";
    // Fan and cooler are coupled both ways, and the order of these calls shows it. The fan is at 0
    // when the cooler goes on, so the 1 read at the end can only come from switching on the
    // cooler.
    EXPECT_EQ(Pelmora_put_Option(h, 7, 0), HrOk);
    EXPECT_EQ(Pelmora_get_Option(h, 8, &v), HrOk);
    EXPECT_EQ(v, 0) << "the fan off switches the cooler off";
    EXPECT_EQ(Pelmora_put_Option(h, 8, 1), HrOk);
    EXPECT_EQ(Pelmora_get_Option(h, 7, &v), HrOk);
    EXPECT_EQ(v, 1) << "the cooler on brings the fan to its highest speed";
}

} // namespace
