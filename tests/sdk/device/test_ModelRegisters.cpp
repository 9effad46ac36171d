// What each model writes into its camera, as the emulated camera decodes the masked requests.
#include "EmulatedRig.h"

#include "sdk/device/models/CModelDEF.h"
#include "sdk/device/models/CModelG.h"
#include "sdk/platform/emulator/EmulatedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pelmora;
using namespace pelmora::testing_rig;

namespace {

uint32_t Sensor17(emu::EmulatedCamera& c, uint16_t low)
{
    return (c.SensorRegister(low) & 0xFF) | (c.SensorRegister(low + 1) & 0xFF) << 8 |
           (c.SensorRegister(low + 2) & 1) << 16;
}

uint32_t FrameLength(emu::EmulatedCamera& c)
{
    return uint32_t{c.CameraRegister(0x4000)} << 16 | c.CameraRegister(0x5000);
}

} // namespace

TEST(ModelRegisters, SonyModelsExposureOfTheWorkedExamples)
{
    EmulatedRig rig("ABCG");
    // Level 2 gives A its line length 1680 in full resolution; B and C take
    // level 0 (2160, 1480); G's 500 is the length of levels above 4.
    const struct {
        size_t camera;
        uint16_t level;
    } setups[] = {{0, 2}, {1, 0}, {2, 0}, {3, 5}};
    for (const auto& s : setups) {
        auto m = rig.Open(s.camera);
        ASSERT_TRUE(m);
        ASSERT_EQ(StartLikeTheCameraObject(*m, 0), HrOk);
        ASSERT_EQ(m->Device().WriteSpeed(s.level), HrOk);
        ASSERT_EQ(m->Device().WriteExposure(10000), HrOk);
    }
    emu::EmulatedCamera& a = rig.Camera(0);
    EXPECT_EQ(Sensor17(a, 0x302C), 2145u);
    EXPECT_EQ(Sensor17(a, 0x3034), 1820u);
    emu::EmulatedCamera& b = rig.Camera(1);
    EXPECT_EQ(b.SensorRegister(11) | b.SensorRegister(12) << 8, 3009);
    EXPECT_EQ(FrameLength(b), 3120u);
    emu::EmulatedCamera& c = rig.Camera(2);
    EXPECT_EQ(c.SensorRegister(0x0B) | c.SensorRegister(0x0C) << 8, 3404);
    EXPECT_EQ(FrameLength(c), 3728u);
    emu::EmulatedCamera& g = rig.Camera(3);
    EXPECT_EQ((g.SensorRegister(0x3050) & 0xFF) | (g.SensorRegister(0x3051) & 0xFF) << 8 |
                  (g.SensorRegister(0x3052) & 0xF) << 16,
              1554);
    EXPECT_EQ(FrameLength(g), 2250u);
    EXPECT_EQ(g.CameraRegister(0x8000), 500);
}

TEST(ModelRegisters, GainCodesReachTheCamera)
{
    EmulatedRig rig("BDE");
    auto b = rig.Open(0);
    auto d = rig.Open(1);
    auto e = rig.Open(2);
    ASSERT_TRUE(b && d && e);
    ASSERT_EQ(b->Device().WriteGain(200), HrOk);
    EXPECT_EQ(rig.Camera(0).SensorRegister(9), 0);
    EXPECT_EQ(rig.Camera(0).SensorRegister(10), 4); // 1024
    ASSERT_EQ(d->Device().WriteGain(100), HrOk);
    EXPECT_EQ(rig.Camera(1).CameraRegister(43), 268);
    EXPECT_EQ(rig.Camera(1).CameraRegister(44), 272);
    EXPECT_EQ(rig.Camera(1).CameraRegister(45), 273);
    EXPECT_EQ(rig.Camera(1).CameraRegister(46), 268);
    ASSERT_EQ(e->Device().WriteGain(200), HrOk);
    EXPECT_EQ(rig.Camera(2).CameraRegister(0x305E), 8208);
    ASSERT_EQ(e->Device().WriteGain(100), HrOk);
    EXPECT_EQ(rig.Camera(2).CameraRegister(0x305E), 8192);
}

TEST(ModelRegisters, ModelDAtLevelZeroAndItsVariantWithoutTheSwitch)
{
    EmulatedRig rig("D");
    auto d = rig.Open(0);
    ASSERT_TRUE(d);
    ASSERT_EQ(StartLikeTheCameraObject(*d, 0), HrOk);
    EXPECT_EQ(rig.Camera(0).CameraRegister(10), 0x8000);
    ASSERT_EQ(d->Device().WriteSpeed(0), HrOk);
    ASSERT_EQ(d->Device().WriteExposure(10000), HrOk);
    EXPECT_EQ(rig.Camera(0).CameraRegister(8), 0);
    EXPECT_EQ(rig.Camera(0).CameraRegister(9), 225);
    d.reset();

    // The third product id is the sensor variant that never gets register 10.
    auto variant = std::make_shared<emu::EmulatedCamera>(*FindModelProfile('D'), 0x3511, 9);
    CModelD device(Models().GetModel(kCameraVendorId, 0x3511), u"0-3511", nullptr);
    device.SetTransportOpener(
        [&](std::u16string_view, HRESULT* hr) -> std::unique_ptr<DeviceTransport> {
            *hr = variant->TryOpen() ? HrOk : HrFail;
            return Succeeded(*hr) ? std::make_unique<emu::EmulatedDevice>(variant) : nullptr;
        });
    emu::EmulatorOptions o;
    o.timeScale = 0;
    variant->SetOptions(o);
    ASSERT_EQ(device.InitDevice(), HrOk);
    ASSERT_EQ(device.StartCamera(0), HrOk);
    EXPECT_EQ(variant->CameraRegister(10), 0);
}

TEST(ModelRegisters, ModelFNewFpgaLineLengthAndTemperature)
{
    EmulatedRig rig("F");
    auto f = rig.Open(0);
    ASSERT_TRUE(f);
    ASSERT_EQ(StartLikeTheCameraObject(*f, 0), HrOk);
    ASSERT_EQ(f->Device().WriteSpeed(0), HrOk);
    EXPECT_EQ(rig.Camera(0).CameraRegister(0x0342), 48000);
    int16_t t = 0;
    ASSERT_EQ(f->Device().ReadTemperature(&t), HrOk);
    EXPECT_NEAR(t, 250, 10);
    uint16_t fpga = 0;
    EXPECT_EQ(f->Device().ReadCameraRevision(&fpga), HrOk);
    EXPECT_EQ(fpga, 0x0510);
}

TEST(ModelRegisters, ModelGWindowTriggerCoolerAndVersions)
{
    EmulatedRig rig("G");
    auto m = rig.Open(0);
    ASSERT_TRUE(m);
    ICam& cam = m->Device();
    ASSERT_EQ(StartLikeTheCameraObject(*m, 0), HrOk);

    // A small ROI: the camera sends only the window, the trailer behind it.
    cam.RequestRoi({100, 200, 500, 600});
    ASSERT_EQ(cam.ApplyRoi(3840, 2160), HrOk);
    const RoiRect aligned = cam.AlignedRoi();
    EXPECT_EQ(aligned, (RoiRect{96, 200, 504, 600}));
    std::vector<uint8_t> buffer(m->Profile().largestFrameBuffer);
    GrabbedFrame f;
    ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1);
    EXPECT_EQ(f.width, 408u);
    EXPECT_EQ(f.height, 400u);
    EXPECT_EQ(f.bytes, 408u * 400 + 68);
    // The picture in the window is that part of the scene (the sensor reads
    // mirrored; the camera's registers say where the window starts).
    const emu::FrameLayout layout = rig.Camera(0).Layout();
    EXPECT_EQ(layout.left, 96u);
    EXPECT_EQ(layout.top, 200u);

    // Deep pixels double the samples.
    ASSERT_EQ(cam.SetPixelDepth(true), HrOk);
    ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1);
    EXPECT_EQ(f.bytes, 408u * 400 * 2 + 68);

    // Trigger mode: two armed frames come, then none within the wait.
    cam.triggerMode = 1;
    ASSERT_EQ(cam.WriteTrigger(2), HrOk);
    ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1);
    ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1);
    Event stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.Set();
    });
    EXPECT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), &stop, 0, &f), 0);
    stopper.join();

    // Cooler on holds the target the camera reports.
    ASSERT_EQ(cam.WriteTecTarget(-50), HrOk);
    ASSERT_EQ(cam.WriteTecOnOff(true), HrOk);
    int16_t t = 0;
    ASSERT_EQ(cam.ReadTemperature(&t), HrOk);
    EXPECT_EQ(t, -50);
    char fw[16] = {}, hw[16] = {};
    EXPECT_EQ(cam.get_FwVersion(fw), HrOk);
    EXPECT_STREQ(fw, "3.4.21522");
    EXPECT_EQ(cam.get_HwVersion(hw), HrOk);
    EXPECT_STREQ(hw, "2.1");
    EXPECT_TRUE(cam.HasIspRegions());
    ASSERT_EQ(m->EnableIsp(), HrOk);
    EXPECT_EQ(rig.Camera(0).CameraRegister(0xFC00), 1);
    EXPECT_EQ(rig.Camera(0).CameraRegister(0xF800), 1);
}

TEST(ModelRegisters, ModelGCoolerPullsTheSensorTowardItsTargetOverTime)
{
    EmulatedRig rig("G");
    auto m = rig.Open(0);
    ASSERT_TRUE(m);
    ICam& cam = m->Device();
    // A clock that runs: the sensor closes most of the gap to the target in about a second.
    emu::EmulatorOptions o = rig.Camera(0).Options();
    o.timeScale = 0.05;
    rig.Camera(0).SetOptions(o);
    auto temperature = [&] {
        int16_t t = 0;
        EXPECT_EQ(cam.ReadTemperature(&t), HrOk);
        return int(t);
    };
    EXPECT_EQ(temperature(), 250) << "a sensor without cooling sits at room temperature";
    EXPECT_EQ(cam.ReadStatusRegister(), 0) << "a cooler that is off draws nothing";

    ASSERT_EQ(cam.WriteTecTarget(-100), HrOk);
    ASSERT_EQ(cam.WriteTecOnOff(true), HrOk);
    const int start = temperature();
    // It closes two thirds of the gap in 0.2 s on this clock, so even a first reading that a
    // loaded machine delays by a quarter second is still far above the target.
    EXPECT_GT(start, 0) << "the sensor cannot jump to its target";
    EXPECT_EQ(cam.ReadStatusRegister(), 61) << "pulling down far from the target takes all power";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int midway = temperature();
    EXPECT_LT(midway, start);
    EXPECT_GT(midway, -100);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_NEAR(temperature(), -100, 2);
    // Holding 35 degrees below the room takes 70% of the highest voltage (61).
    EXPECT_NEAR(cam.ReadStatusRegister(), 43, 1);

    ASSERT_EQ(cam.WriteTecOnOff(false), HrOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int warming = temperature();
    EXPECT_GT(warming, -100) << "without the cooler the sensor warms back toward the room";
    EXPECT_LT(warming, 250);
}

TEST(ModelRegisters, ReducedModesBinTheWholeSensor)
{
    EmulatedRig rig("EF");
    for (size_t i = 0; i < 2; ++i) {
        auto m = rig.Open(i);
        ASSERT_TRUE(m);
        ASSERT_EQ(StartLikeTheCameraObject(*m, 1), HrOk);
        const emu::FrameLayout l = rig.Camera(i).Layout();
        EXPECT_EQ(l.bin, 2u) << i;
        EXPECT_EQ(l.width, m->Profile().resolutions[1].width) << i;
        EXPECT_EQ(l.left, 0u) << i;
        EXPECT_EQ(l.top, 0u) << i;
    }
}
