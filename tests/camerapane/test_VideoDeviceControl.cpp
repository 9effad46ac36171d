// A video device's controls as the panels see them, against a table of kernel controls.
#include "camerapane/VideoDeviceControl.h"
#include "tests/camerapane/FakeVideoDevice.h"

#include <gtest/gtest.h>

namespace {

struct Device {
    explicit Device(FakeVideoDevice d = FakeVideoDevice::Webcam()) : fake(std::move(d))
    {
        control = std::make_unique<VideoDeviceControl>(std::make_unique<FakeVideoDeviceIo>(&fake));
    }
    FakeVideoDevice fake;
    std::unique_ptr<VideoDeviceControl> control;
};

struct Range {
    int32_t mn = 0, mx = 0, step = 0, def = 0, caps = 0;
};

Range ExposureRange(CameraControl& c, int32_t* hr = nullptr)
{
    Range r;
    const int32_t result = c.getRange_Exposure(&r.mn, &r.mx, &r.step, &r.def, &r.caps);
    if (hr)
        *hr = result;
    return r;
}

} // namespace

TEST(VideoDeviceControl, ExposureUnitsAndPowersOfTwo)
{
    // 100 µs units against the base-2 logarithm of seconds, worked by hand.
    const struct {
        int32_t units;
        int32_t log2;
    } toLog[] = {{10000, 0}, {5000, -1}, {20000, 1}, {1250, -3}, {156, -6}, {1, -13}, {0, -13}};
    for (const auto& c : toLog)
        EXPECT_EQ(ExposureLog2FromUnits(c.units), c.log2) << c.units;
    const struct {
        int32_t log2;
        int32_t units;
    } toUnits[] = {{0, 10000}, {-1, 5000}, {3, 80000}, {-6, 156}, {-13, 1}, {-20, 1}};
    for (const auto& c : toUnits)
        EXPECT_EQ(ExposureUnitsFromLog2(c.log2), c.units) << c.log2;
}

TEST(VideoDeviceControl, ExposureRangeAndCapabilities)
{
    Device webcam;
    int32_t hr = 0;
    const Range r = ExposureRange(*webcam.control, &hr);
    ASSERT_EQ(hr, CameraResult::Ok);
    EXPECT_EQ(r.mn, -13); // 0.1 ms lies between 2^-14 and 2^-13 s
    EXPECT_EQ(r.mx, -1);  // 0.5 s
    EXPECT_EQ(r.def, -6);
    EXPECT_EQ(r.step, 1);
    EXPECT_EQ(r.caps, 3);

    // Manual only: no automatic item in the menu, or no menu at all.
    Device manualMenu;
    manualMenu.fake.controls[V4L2_CID_EXPOSURE_AUTO].menu = {1};
    EXPECT_EQ(ExposureRange(*manualMenu.control).caps, 2);
    Device noMenu;
    noMenu.fake.controls.erase(V4L2_CID_EXPOSURE_AUTO);
    EXPECT_EQ(ExposureRange(*noMenu.control).caps, 2);

    // A device range narrower than one power of two still gives one position.
    Device narrow;
    narrow.fake.controls[V4L2_CID_EXPOSURE_ABSOLUTE].range = {300, 400, 1, 333, 0};
    const Range n = ExposureRange(*narrow.control);
    EXPECT_EQ(n.mn, n.mx);
    EXPECT_EQ(n.def, n.mn);

    Device none;
    none.fake.controls.erase(V4L2_CID_EXPOSURE_ABSOLUTE);
    ExposureRange(*none.control, &hr);
    EXPECT_EQ(hr, CameraResult::NotImpl);
}

TEST(VideoDeviceControl, ExposureWritesModeThenTime)
{
    Device d;
    // Manual: the mode first (the kernel refuses a time while the device runs it), then the
    // time, clamped to the device's range.
    EXPECT_EQ(d.control->put_Exposure(-3, VideoDeviceFlags::Manual), CameraResult::Ok);
    EXPECT_EQ(d.control->put_Exposure(4, VideoDeviceFlags::Manual), CameraResult::Ok);
    EXPECT_EQ(d.fake.writes, QStringList({"exposure_auto=1", "exposure_absolute=1250",
                                          "exposure_auto=1", "exposure_absolute=5000"}));
    int32_t v = 0, flags = 0;
    ASSERT_EQ(d.control->get_Exposure(&v, &flags), CameraResult::Ok);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(flags, VideoDeviceFlags::Manual);

    // Automatic: aperture priority where the menu has it, else full auto; no time written.
    d.fake.writes.clear();
    EXPECT_EQ(d.control->put_Exposure(-6, VideoDeviceFlags::Auto), CameraResult::Ok);
    EXPECT_EQ(d.fake.writes, QStringList({"exposure_auto=3"}));
    d.control->get_Exposure(&v, &flags);
    EXPECT_EQ(flags, VideoDeviceFlags::Auto);

    Device fullAuto;
    fullAuto.fake.controls[V4L2_CID_EXPOSURE_AUTO].menu = {0, 1};
    EXPECT_EQ(fullAuto.control->put_Exposure(0, VideoDeviceFlags::Auto), CameraResult::Ok);
    EXPECT_EQ(fullAuto.fake.writes, QStringList({"exposure_auto=0"}));

    Device manualOnly;
    manualOnly.fake.controls[V4L2_CID_EXPOSURE_AUTO].menu = {1};
    EXPECT_FALSE(Succeeded(manualOnly.control->put_Exposure(0, VideoDeviceFlags::Auto)));
    EXPECT_TRUE(manualOnly.fake.writes.isEmpty());
}

TEST(VideoDeviceControl, PropertiesMapToTheirControls)
{
    Device d;
    Range g;
    ASSERT_EQ(d.control->getRange_Gain(&g.mn, &g.mx, &g.step, &g.def, &g.caps), CameraResult::Ok);
    EXPECT_EQ(g.mn, 0);
    EXPECT_EQ(g.mx, 255);
    EXPECT_EQ(g.def, 32);
    EXPECT_EQ(g.caps, VideoDeviceFlags::Manual); // no autogain control
    int32_t v = 0, flags = 0;
    ASSERT_EQ(d.control->get_Gain(&v, &flags), CameraResult::Ok);
    EXPECT_EQ(v, 64);

    Range w;
    ASSERT_EQ(d.control->getRange_WhiteBalance(&w.mn, &w.mx, &w.step, &w.def, &w.caps),
              CameraResult::Ok);
    EXPECT_EQ(w.mn, 2800);
    EXPECT_EQ(w.caps, 3);

    Range low;
    EXPECT_EQ(d.control->getRange_CameraProperty(VideoDeviceProperty::LowLightCompensation, &low.mn,
                                                 &low.mx, &low.step, &low.def, &low.caps),
              CameraResult::Ok);
    EXPECT_EQ(
        d.control->getRange_CameraProperty(7, &low.mn, &low.mx, &low.step, &low.def, &low.caps),
        CameraResult::NotImpl);

    d.control->put_Gain(100, VideoDeviceFlags::Manual);
    d.control->put_CameraProperty(VideoDeviceProperty::LowLightCompensation, 0,
                                  VideoDeviceFlags::Manual);
    d.control->put_WhiteBalance(5000, VideoDeviceFlags::Manual);
    d.control->put_WhiteBalance(0, VideoDeviceFlags::Auto);
    d.control->put_HFlip(1);
    d.control->put_VFlip(5);
    EXPECT_EQ(d.fake.writes, QStringList({"gain=100", "exposure_priority=0", "awb=0",
                                          "wb_temperature=5000", "awb=1", "hflip=1", "vflip=1"}));
    // The device's own refusal comes back as a failure.
    EXPECT_FALSE(Succeeded(d.control->put_Gain(300, VideoDeviceFlags::Manual)));
    // Without an automatic switch there is no automatic gain to set.
    EXPECT_EQ(d.control->put_Gain(0, VideoDeviceFlags::Auto), CameraResult::NotImpl);
}
