// The colour adjustment panels: an SDK camera's five properties, a video device's picture
// controls through the fake kernel device, and network cameras' parameters with the drag rule.
#include "PanelFixture.h"
#include "camerapane/ColourAdjust.h"
#include "camerapane/VideoDeviceControl.h"
#include "camerapane/wnd/CameraHSBDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeNetworkCamera.h"
#include "tests/camerapane/FakeVideoDevice.h"

#include <QPushButton>
#include <QSlider>

#include <cstring>
#include <memory>

namespace {

// Checks the panels that adjust hue, saturation, brightness, contrast and gamma over three camera
// paths: an SDK camera, a network camera and a video device. The panels read ranges and current
// values while they open, so a test prepares its fake camera or device first and then opens the
// panel. It then moves sliders or clicks Defaults and compares the writes the fake recorded, in
// order. Recorded calls are cleared before such a step, so that the calls made on opening do not
// count.
const auto* const kCameraHSBDlgsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class ColourPanels : public PanelTest {
protected:
    void Open(CCameraBaseDlg& p) { OpenPanel(p, QStringLiteral("IDD_CAMERAHSB")); }
    static QPushButton* Defaults(CCameraBaseDlg& p)
    {
        return p.ControlAs<QPushButton>(HsbCtl::Defaults);
    }
};

} // namespace

TEST(ColourAdjustText, GammaIsAFactorOnlyInTheSdkPanel)
{
    // Gamma is held in hundredths: with the flag set, 20 reads as "0.20", without it as the plain
    // number. Other properties, such as hue here, ignore the flag.
    EXPECT_EQ(ColourAdjust::ValueText(ColourAdjust::Gamma, 100, true), QStringLiteral("1.00"));
    EXPECT_EQ(ColourAdjust::ValueText(ColourAdjust::Gamma, 20, true), QStringLiteral("0.20"));
    EXPECT_EQ(ColourAdjust::ValueText(ColourAdjust::Gamma, 100, false), QStringLiteral("100"));
    EXPECT_EQ(ColourAdjust::ValueText(ColourAdjust::Hue, -180, true), QStringLiteral("-180"));
    // The network numbering differs from the panel's property order: 6 is contrast, 7 hue, 8
    // saturation, 9 brightness and 10 gamma. 5 and 11 lie just outside and must give no property.
    EXPECT_EQ(ColourAdjust::FromNetworkId(6),
              std::optional<ColourAdjust::Property>(ColourAdjust::Contrast));
    EXPECT_EQ(ColourAdjust::FromNetworkId(10),
              std::optional<ColourAdjust::Property>(ColourAdjust::Gamma));
    EXPECT_EQ(ColourAdjust::FromNetworkId(5), std::nullopt);
    EXPECT_EQ(ColourAdjust::FromNetworkId(11), std::nullopt);
}

TEST_F(ColourPanels, SdkColourCameraShowsWritesAndResets)
{
    // All three values differ from the fixed defaults 0, 128 and 100, so a panel that failed to
    // read the camera would be noticed.
    camera.hue = -30, camera.saturation = 200, camera.gamma = 150;
    CCameraHSBDlg p(refs());
    Open(p);
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->minimum(), -180);
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->value(), -30);
    EXPECT_EQ(p.slider(ColourAdjust::Saturation)->value(), 200);
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("1.50"));
    for (ColourAdjust::Property q :
         {ColourAdjust::Hue, ColourAdjust::Saturation, ColourAdjust::Brightness,
          ColourAdjust::Contrast, ColourAdjust::Gamma})
        EXPECT_TRUE(p.slider(q)->isEnabled()) << q;

    camera.clear();
    p.slider(ColourAdjust::Brightness)->setValue(-12);
    p.slider(ColourAdjust::Gamma)->setValue(60);
    EXPECT_EQ(camera.changes(), QStringList({"put_Brightness(-12)", "put_Gamma(60)"}));
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("0.60"));

    camera.clear();
    Defaults(p)->click();
    // The list compare fixes the order and the count: each property is written exactly once,
    // although hue, saturation and the others also have their sliders moved back by the same
    // click.
    EXPECT_EQ(camera.changes(),
              QStringList({"put_Hue(0)", "put_Saturation(128)", "put_Brightness(0)",
                           "put_Contrast(0)", "put_Gamma(100)"}));
    EXPECT_EQ(p.slider(ColourAdjust::Saturation)->value(), 128);
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("1.00"));
}

TEST_F(ColourPanels, SdkMonoCameraLeavesTheColourPropertiesAlone)
{
    // Colour mode 0 makes the panel treat the camera as mono, which leaves only contrast and gamma
    // to adjust.
    state.colorMode = 0;
    camera.hue = 40;
    CCameraHSBDlg p(refs());
    Open(p);
    EXPECT_FALSE(p.slider(ColourAdjust::Hue)->isEnabled());
    EXPECT_FALSE(p.slider(ColourAdjust::Saturation)->isEnabled());
    EXPECT_FALSE(p.slider(ColourAdjust::Brightness)->isEnabled());
    EXPECT_TRUE(p.slider(ColourAdjust::Contrast)->isEnabled());
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->value(), 0); // not the camera's 40
    camera.clear();
    Defaults(p)->click();
    // Defaults must skip the disabled properties too, not just lock their sliders.
    EXPECT_EQ(camera.changes(), QStringList({"put_Contrast(0)", "put_Gamma(100)"}));
}

TEST_F(ColourPanels, FailedReadsShowTheFixedDefaults)
{
    // The named reads fail in the fake. The odd values 3 and 33 are there to show up, as 3 and
    // "0.33", if the panel used a result without looking at the failure.
    camera.missing << "get_Saturation" << "get_Gamma";
    camera.saturation = 3, camera.gamma = 33;
    CCameraHSBDlg p(refs());
    Open(p);
    EXPECT_EQ(p.slider(ColourAdjust::Saturation)->value(), 128);
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("1.00"));
}

TEST_F(ColourPanels, WithoutACameraEverythingIsDisabled)
{
    state.kind = CameraKind::None;
    state.cameraInterface = nullptr;
    CCameraHSBDlg p(refs());
    Open(p);
    EXPECT_FALSE(p.slider(ColourAdjust::Contrast)->isEnabled());
    EXPECT_FALSE(Defaults(p)->isEnabled());
    EXPECT_EQ(p.slider(ColourAdjust::Gamma)->value(), 100);
}

// ---- network cameras ----

class NetworkColour : public ColourPanels {
protected:
    NetworkColour()
    {
        state.kind = CameraKind::Network;
        state.cameraInterface = &net;
    }
    // Call this after the last Offer: it copies the record's bytes into the pane state, so
    // parameters offered later would not be in that copy. Current values in net.para are not part
    // of the copy and may change at any time.
    void Attach()
    {
        std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
        net.clear();
    }
    FakeNetworkCamera net;
};

TEST_F(NetworkColour, RangesFromTheRecordAndADisabledParameterStaysDisabled)
{
    // Offer takes the parameter number, minimum, maximum and default. Contrast (6) thus runs from
    // -50 to 50 with default 5.
    net.Offer(6, -50, 50, 5).Offer(7, -90, 90, 0).Offer(8, 0, 100, 50).Offer(10, 1, 300, 120);
    // The current hue differs from its default 0, so the slider's 45 can only come from reading
    // the camera.
    net.para[7] = 45;
    Attach();
    CCameraHSBDlg p(refs());
    Open(p);
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->minimum(), -90);
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->value(), 45);
    EXPECT_EQ(p.slider(ColourAdjust::Contrast)->maximum(), 50);
    EXPECT_FALSE(p.slider(ColourAdjust::Brightness)->isEnabled()); // parameter 9 not offered
    EXPECT_TRUE(Defaults(p)->isEnabled());

    net.clear();
    Defaults(p)->click();
    // The writes follow the panel's property order, not the parameter numbers: hue 7, saturation
    // 8, contrast 6, gamma 10. Brightness, 9, was not offered and is left out.
    EXPECT_EQ(net.puts(), QStringList({"put_Para(7,0)", "put_Para(8,50)", "put_Para(6,5)",
                                       "put_Para(10,120)"}));
    // The factor form goes with the panel class, not with the camera kind: a network camera's
    // gamma of 120 reads "1.20" in CCameraHSBDlg.
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("1.20"));
}

TEST_F(NetworkColour, AllParametersDisabledDisablesDefaults)
{
    // Nothing was offered, so the copied record holds no usable parameter.
    Attach();
    CCameraHSBDlg p(refs());
    Open(p);
    EXPECT_FALSE(Defaults(p)->isEnabled());
    for (ColourAdjust::Property q :
         {ColourAdjust::Hue, ColourAdjust::Saturation, ColourAdjust::Brightness,
          ColourAdjust::Contrast, ColourAdjust::Gamma})
        EXPECT_FALSE(p.slider(q)->isEnabled()) << q;
}

TEST_F(NetworkColour, ANoticeDoesNotMoveAHeldSliderAndReleaseReadsBack)
{
    net.Offer(8, 0, 255, 128);
    Attach();
    // Both panel classes must keep the same drag rule. They share one fake camera, so the second
    // panel opens on what the first pass left there.
    for (bool uvc : {false, true}) {
        std::unique_ptr<CCameraHSBBase> p;
        if (uvc)
            p = std::make_unique<CCameraHSBUvcDlg>(refs());
        else
            p = std::make_unique<CCameraHSBDlg>(refs());
        p->Init(QStringLiteral("IDD_CAMERAHSB"));
        QSlider* s = p->slider(ColourAdjust::Saturation);
        // Holding the slider down by code stands in for a mouse press; the value set next then
        // counts as a drag step and is still written to the camera at once.
        s->setSliderDown(true);
        s->setValue(90);
        EXPECT_EQ(net.para[8], 90);
        EXPECT_TRUE(p->dragging(ColourAdjust::Saturation));
        p->OnNetworkParameter(8, 10);
        EXPECT_EQ(s->value(), 90) << uvc;
        // The camera settled on its own value; letting go shows it.
        net.para[8] = 92;
        // Release reads the camera again and so shows 92, neither the dragged 90 nor the 10 from
        // the notice that was passed over.
        s->setSliderDown(false);
        EXPECT_FALSE(p->dragging(ColourAdjust::Saturation));
        EXPECT_EQ(s->value(), 92) << uvc;
        p->OnNetworkParameter(8, 11);
        EXPECT_EQ(s->value(), 11) << uvc;
        EXPECT_EQ(p->valueText(ColourAdjust::Saturation), QStringLiteral("11"));
    }
}

// ---- video devices ----

class DeviceColour : public ColourPanels {
protected:
    DeviceColour()
    {
        // The inner braces give minimum, maximum, step, default and flags; the number after them
        // is the current value. Contrast runs from 0 to 95 with default 32 and now stands at 40.
        device.controls[V4L2_CID_BRIGHTNESS] = {{-64, 64, 1, 0, 0}, 10, {}};
        device.controls[V4L2_CID_CONTRAST] = {{0, 95, 1, 32, 0}, 40, {}};
        device.controls[V4L2_CID_SATURATION] = {{0, 100, 1, 64, 0}, 70, {}};
        device.controls[V4L2_CID_GAMMA] = {{100, 300, 1, 150, 0}, 200, {}};
        // A hue the device reports but will not let anyone write.
        device.controls[V4L2_CID_HUE] = {{-40, 40, 1, 0, TesvikControlFlags::ReadOnly}, 5, {}};
        frame = std::make_unique<MessageWindow>();
    }
    // Goes through a real CCameraPane, so the pane's own choice of panel is tested as well. The
    // returned panel belongs to the pane and must not be used once that is gone.
    CCameraHSBUvcDlg& AttachDevice()
    {
        CameraPaneConfig c;
        c.mainFrame = frame->handle();
        pane = std::make_unique<CCameraPane>(std::move(c));
        auto control =
            std::make_shared<VideoDeviceControl>(std::make_unique<FakeVideoDeviceIo>(&device));
        pane->SetCamera(7, control, CameraKind::DirectShow, 0, nullptr);
        return *pane->PanelAs<CCameraHSBUvcDlg>(QStringLiteral("CCameraHSBUvcDlg"));
    }
    // The order of these members matters: they are destroyed in reverse, so the pane goes before
    // the frame window whose handle it was given and before the device that the fake I/O object
    // points to.
    FakeVideoDevice device = FakeVideoDevice::Webcam();
    std::unique_ptr<MessageWindow> frame;
    std::unique_ptr<CCameraPane> pane;
};

TEST_F(DeviceColour, TheDevicesControlsDriveTheSliders)
{
    CCameraHSBUvcDlg& p = AttachDevice();
    const std::vector<CCameraBaseDlg*> shown = pane->shownPanels();
    ASSERT_NE(std::find(shown.begin(), shown.end(), &p), shown.end());
    EXPECT_EQ(pane->groupPanel(pane->groupIndexOf(4)), &p);

    EXPECT_TRUE(p.supported(ColourAdjust::Brightness));
    // A read-only control counts as unsupported. Taking the device's own range would have given a
    // minimum of -40 and a value of 5.
    EXPECT_FALSE(p.supported(ColourAdjust::Hue));
    EXPECT_FALSE(p.slider(ColourAdjust::Hue)->isEnabled());
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->minimum(), -180); // the fixed range, at its default
    EXPECT_EQ(p.slider(ColourAdjust::Hue)->value(), 0);
    EXPECT_EQ(p.slider(ColourAdjust::Gamma)->minimum(), 100);
    EXPECT_EQ(p.slider(ColourAdjust::Gamma)->maximum(), 300);
    // This panel class shows gamma as the plain number; 200 does not become "2.00".
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("200"));
    EXPECT_EQ(p.slider(ColourAdjust::Contrast)->value(), 40);

    device.writes.clear();
    p.slider(ColourAdjust::Saturation)->setValue(80);
    p.slider(ColourAdjust::Contrast)->setValue(12);
    EXPECT_EQ(device.writes, QStringList({"saturation=80", "contrast=12"}));

    device.writes.clear();
    Defaults(p)->click();
    // The values are the defaults from the device's own ranges, and hue is missing because it
    // cannot be written.
    EXPECT_EQ(device.writes,
              QStringList({"saturation=64", "brightness=0", "contrast=32", "gamma=150"}));
    EXPECT_EQ(p.slider(ColourAdjust::Gamma)->value(), 150);
}

TEST_F(DeviceColour, ADeviceWithoutPictureControlsHasNothingToSet)
{
    // The controls must be gone before the device is attached, since the panel takes its ranges
    // from them then.
    for (uint32_t id : {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_SATURATION,
                        V4L2_CID_GAMMA, V4L2_CID_HUE})
        device.controls.erase(id);
    CCameraHSBUvcDlg& p = AttachDevice();
    EXPECT_FALSE(Defaults(p)->isEnabled());
    EXPECT_FALSE(p.slider(ColourAdjust::Contrast)->isEnabled());
    EXPECT_EQ(p.valueText(ColourAdjust::Gamma), QStringLiteral("100"));
}

TEST_F(DeviceColour, SdkCameraPanelIsNotTheDevicesAndTheOtherWayRound)
{
    // The fixture's state describes an SDK camera here. The panel for video devices must stay off
    // and not make a single ProcAmp call on it.
    CCameraHSBUvcDlg p(refs()); // an SDK camera
    Open(p);
    EXPECT_FALSE(Defaults(p)->isEnabled());
    EXPECT_TRUE(camera.calls.filter("ProcAmp").isEmpty());
}
