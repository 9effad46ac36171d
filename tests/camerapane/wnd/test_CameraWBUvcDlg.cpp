// The temperature white-balance panel: on a video device down to the kernel controls of a fake
// device attached through the pane, and on a temperature-only network camera.
#include "PanelFixture.h"
#include "camerapane/VideoDeviceControl.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraWBUvcDlg.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeNetworkCamera.h"
#include "tests/camerapane/FakeVideoDevice.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const auto* const kCameraWBUvcDlgApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class UvcWhiteBalance : public PanelTest {
protected:
    UvcWhiteBalance() { frame = std::make_unique<MessageWindow>(); }

    // Attaches the device as the live window does; the pane picks the layout by what the
    // device offers.
    CCameraWBUvcDlg& AttachDevice(uint32_t vendorFlags = 0)
    {
        CameraPaneConfig c;
        c.mainFrame = frame->handle();
        pane = std::make_unique<CCameraPane>(std::move(c));
        auto camera =
            std::make_shared<VideoDeviceControl>(std::make_unique<FakeVideoDeviceIo>(&device));
        pane->SetCamera(7, camera, CameraKind::DirectShow, vendorFlags, nullptr);
        return *pane->PanelAs<CCameraWBUvcDlg>(QStringLiteral("CCameraWBUvcDlg"));
    }
    bool Shown(CCameraBaseDlg& p) const
    {
        const std::vector<CCameraBaseDlg*> shown = pane->shownPanels();
        return std::find(shown.begin(), shown.end(), &p) != shown.end();
    }
    static QSlider* Slider(CCameraBaseDlg& p) { return p.ControlAs<QSlider>(WbCtl::Temperature); }
    static QCheckBox* Auto(CCameraBaseDlg& p)
    {
        return p.ControlAs<QCheckBox>(WbCtl::AutoWhiteBalance);
    }
    static QPushButton* Defaults(CCameraBaseDlg& p)
    {
        return p.ControlAs<QPushButton>(WbCtl::Defaults);
    }
    static QString Text(CCameraBaseDlg& p)
    {
        return p.ControlAs<QLabel>(WbCtl::TemperatureText)->text();
    }

    std::unique_ptr<MessageWindow> frame;
    FakeVideoDevice device = FakeVideoDevice::Webcam();
    std::unique_ptr<CCameraPane> pane;
};

} // namespace

TEST_F(UvcWhiteBalance, BeforeAnyCameraTheSliderStandsAtDaylight)
{
    CCameraWBUvcDlg p(refs());
    EXPECT_EQ(Slider(p)->minimum(), 2000);
    EXPECT_EQ(Slider(p)->maximum(), 15000);
    EXPECT_EQ(Slider(p)->value(), 6503);
    EXPECT_EQ(Text(p), QStringLiteral("6503"));
}

TEST_F(UvcWhiteBalance, AttachShowsTheDevicesRangeValueAndMode)
{
    CCameraWBUvcDlg& p = AttachDevice();
    EXPECT_EQ(pane->layoutKind(), CameraPaneLayout::Uvc);
    ASSERT_TRUE(Shown(p));
    EXPECT_EQ(pane->groupPanel(pane->groupIndexOf(3)), &p);
    EXPECT_EQ(p.capabilities(), 3);
    EXPECT_EQ(Slider(p)->minimum(), 2800);
    EXPECT_EQ(Slider(p)->maximum(), 6500);
    EXPECT_EQ(Slider(p)->value(), 4600);
    EXPECT_EQ(Text(p), QStringLiteral("4600"));
    // The device balances itself: the box is checked, the slider left to the device.
    EXPECT_TRUE(Auto(p)->isChecked());
    EXPECT_TRUE(Auto(p)->isEnabled());
    EXPECT_FALSE(Slider(p)->isEnabled());
    EXPECT_TRUE(Defaults(p)->isEnabled());
    EXPECT_TRUE(device.writes.isEmpty());
}

TEST_F(UvcWhiteBalance, ControlsWriteTheDevicesControls)
{
    CCameraWBUvcDlg& p = AttachDevice();
    Auto(p)->click(); // off: manual at the device's default temperature
    EXPECT_TRUE(Slider(p)->isEnabled());
    Slider(p)->setValue(3300);
    EXPECT_EQ(Text(p), QStringLiteral("3300"));
    Auto(p)->click(); // on again
    EXPECT_FALSE(Slider(p)->isEnabled());
    // Every manual write names the mode first, as the device may have switched meanwhile.
    EXPECT_EQ(device.writes, QStringList({"awb=0", "wb_temperature=4600", "awb=0",
                                          "wb_temperature=3300", "awb=1"}));

    // Defaults hands the balance back to the device.
    Auto(p)->click();
    device.writes.clear();
    Defaults(p)->click();
    EXPECT_EQ(device.writes, QStringList({"awb=1"}));
    EXPECT_TRUE(Auto(p)->isChecked());
    EXPECT_FALSE(Slider(p)->isEnabled());
    EXPECT_EQ(Slider(p)->value(), 4600);
}

TEST_F(UvcWhiteBalance, DefaultsOutsideTheRangeFallBackToDaylight)
{
    // Without an automatic balance the default is set by hand and the box stays clear.
    device.controls.erase(V4L2_CID_AUTO_WHITE_BALANCE);
    device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE] = {{2000, 10000, 1, 0, 0}, 4000, {}};
    CCameraWBUvcDlg& p = AttachDevice();
    EXPECT_EQ(p.capabilities(), 2);
    EXPECT_FALSE(Auto(p)->isEnabled());
    EXPECT_FALSE(Auto(p)->isChecked());
    EXPECT_TRUE(Slider(p)->isEnabled());
    Defaults(p)->click();
    EXPECT_EQ(device.writes, QStringList({"wb_temperature=6503"}));
    EXPECT_EQ(Text(p), QStringLiteral("6503"));
    EXPECT_FALSE(Auto(p)->isChecked());
    EXPECT_TRUE(Slider(p)->isEnabled());
}

TEST_F(UvcWhiteBalance, TheTimerFollowsTheDevice)
{
    CCameraWBUvcDlg& p = AttachDevice();
    // Someone else switches the device to manual at 3000 K …
    device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value = 0;
    device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value = 3000;
    p.OnTimer();
    EXPECT_FALSE(Auto(p)->isChecked());
    EXPECT_TRUE(Slider(p)->isEnabled());
    EXPECT_EQ(Slider(p)->value(), 3000);
    EXPECT_EQ(Text(p), QStringLiteral("3000"));
    // … and back to automatic, which a closed property dialog also makes the panel read.
    device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value = 1;
    device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value = 5100;
    pane->ChangeStateFlags(true, CameraStateFlags::PropertyDialogClosed);
    EXPECT_TRUE(Auto(p)->isChecked());
    EXPECT_FALSE(Slider(p)->isEnabled());
    EXPECT_EQ(Slider(p)->value(), 5100);
    EXPECT_TRUE(device.writes.isEmpty());
}

TEST_F(UvcWhiteBalance, DevicesWithoutATemperatureControlDoNotShowThePanel)
{
    device.controls.erase(V4L2_CID_WHITE_BALANCE_TEMPERATURE);
    device.controls.erase(V4L2_CID_AUTO_WHITE_BALANCE);
    CCameraWBUvcDlg& p = AttachDevice();
    EXPECT_EQ(pane->layoutKind(), CameraPaneLayout::UvcWithoutWb);
    EXPECT_FALSE(Shown(p));
    EXPECT_LT(pane->groupIndexOf(3), 0);
    // A device with a vendor property set has that set's panel instead.
    device = FakeVideoDevice::Webcam();
    CCameraWBUvcDlg& q = AttachDevice(DirectShowVendorFlags::Sam);
    EXPECT_EQ(pane->layoutKind(), CameraPaneLayout::Sam);
    EXPECT_FALSE(Shown(q));
}

TEST_F(UvcWhiteBalance, NetworkTemperatureFollowsTheCameraButNotWhileHeld)
{
    FakeNetworkCamera net;
    net.Offer(4, 2500, 10000, 6500).Offer(12, 0, 1, 1);
    net.para[4] = 5200;
    net.record.flags = NetworkFlag::TemperatureOnly;
    state.kind = CameraKind::Network;
    state.cameraInterface = &net;
    std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
    CCameraWBUvcDlg p(refs());
    p.Refresh();
    EXPECT_EQ(Slider(p)->minimum(), 2500);
    EXPECT_EQ(Slider(p)->maximum(), 10000);
    EXPECT_EQ(Slider(p)->value(), 5200);
    EXPECT_TRUE(Auto(p)->isChecked());
    EXPECT_FALSE(Slider(p)->isEnabled());
    EXPECT_TRUE(Defaults(p)->isEnabled());

    net.clear();
    Auto(p)->click();
    EXPECT_TRUE(Slider(p)->isEnabled());
    Slider(p)->setSliderDown(true);
    Slider(p)->setValue(4000);
    p.OnNetworkParameter(4, 7000); // the user holds the slider
    EXPECT_EQ(Slider(p)->value(), 4000);
    Slider(p)->setSliderDown(false);
    p.OnNetworkParameter(4, 7000);
    EXPECT_EQ(Slider(p)->value(), 7000);
    EXPECT_EQ(Text(p), QStringLiteral("7000"));
    p.OnNetworkParameter(5, 1500); // tint is not this panel's
    EXPECT_EQ(Slider(p)->value(), 7000);
    Defaults(p)->click();
    EXPECT_EQ(net.puts(), QStringList({"put_Para(12,0)", "put_Para(4,4000)", "put_Para(12,1)",
                                       "put_Para(4,6500)"}));
    EXPECT_TRUE(Auto(p)->isChecked());
    EXPECT_FALSE(Slider(p)->isEnabled());

    // A camera whose mode is fixed shows the mode's default and offers no switch.
    net.record.params[12] = NetworkParamEntry{1, 0, 1, 0};
    std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
    p.Refresh();
    EXPECT_FALSE(Auto(p)->isEnabled());
    EXPECT_FALSE(Auto(p)->isChecked());
    EXPECT_TRUE(Slider(p)->isEnabled());
    // A monochrome camera leaves the panel alone.
    state.colorMode = 0;
    p.Refresh();
    EXPECT_FALSE(Slider(p)->isEnabled());
    EXPECT_FALSE(Defaults(p)->isEnabled());
}
