// Panels of network cameras driven through their controls: exposure and gain, and the five
// white-balance panels, against a fake camera that keeps parameters as the library does.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraExposureDlg.h"
#include "camerapane/wnd/CameraLightSourceDlg.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "platform/i18n/I18n.h"
#include "tests/camerapane/FakeNetworkCamera.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cstring>

namespace {

const auto* const kCameraNetworkPanelsApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class NetworkPanels : public PanelTest {
protected:
    NetworkPanels()
    {
        state.kind = CameraKind::Network;
        state.cameraInterface = &net;
        net.Offer(1, 100, 1000000, 20000).Offer(2, 100, 1600, 100).Offer(11, 0, 1, 0);
    }
    // The record as the pane copies it when the camera is attached.
    void Attach(uint32_t flags = 0)
    {
        net.record.flags = flags;
        std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
        net.clear();
    }
    // The pane builds its panels before any camera is attached, then refreshes them.
    void Open(CCameraBaseDlg& panel, const char* dialog)
    {
        state.kind = CameraKind::None;
        panel.Init(QString::fromLatin1(dialog));
        state.kind = CameraKind::Network;
        panel.Refresh();
    }
    // A user's drag: press, move to each position, release.
    static void Drag(QSlider* slider, std::initializer_list<int> positions, bool release = true)
    {
        slider->setSliderDown(true);
        for (int p : positions)
            slider->setValue(p);
        if (release)
            slider->setSliderDown(false);
    }

    FakeNetworkCamera net;
};

} // namespace

TEST_F(NetworkPanels, ExposureFollowsTheCameraButNotWhileHeld)
{
    net.Offer(3, 10, 200, 120);
    net.para[1] = 125000;
    Attach();
    CCameraExposureDlg p(refs(), false);
    Open(p, "IDD_CAMERAEXPOSURE");
    auto* exposure = p.ControlAs<QSlider>(ExposureCtl::Exposure);
    // Cube-law scale of 100 us .. 1 s: 47..1000, 125 ms at 500.
    EXPECT_EQ(exposure->minimum(), 47);
    EXPECT_EQ(exposure->maximum(), 1000);
    EXPECT_EQ(exposure->value(), 500);
    EXPECT_EQ(p.ControlAs<QSlider>(ExposureCtl::Target)->maximum(), 200);
    // Gains of network cameras are shown as the camera's own number.
    EXPECT_EQ(p.ControlAs<QPushButton>(ExposureCtl::GainButton)->text(), "100");
    EXPECT_TRUE(net.puts().isEmpty());

    net.clear();
    Drag(exposure, {47}, false);
    EXPECT_EQ(net.puts(), QStringList{"put_Para(1,100)"});
    // While the thumb is held the camera's notices do not move it.
    p.OnNetworkParameter(1, 1000000);
    EXPECT_EQ(exposure->value(), 47);
    // On release the camera's own value shows.
    net.para[1] = 125000;
    exposure->setSliderDown(false);
    EXPECT_EQ(exposure->value(), 500);
    p.OnNetworkParameter(1, 1000000);
    EXPECT_EQ(exposure->value(), 1000);

    // Gain and target notices and writes.
    net.clear();
    Drag(p.ControlAs<QSlider>(ExposureCtl::Gain), {400});
    EXPECT_EQ(net.puts(), QStringList{"put_Para(2,400)"});
    p.OnNetworkParameter(3, 77);
    EXPECT_EQ(p.ControlAs<QLabel>(ExposureCtl::TargetValue)->text(), "77");
}

TEST_F(NetworkPanels, AutoExposureAndDefaults)
{
    net.Offer(3, 10, 200, 120);
    net.Offer(11, 0, 1, 1);
    Attach();
    CCameraExposureDlg p(refs(), false);
    Open(p, "IDD_CAMERAEXPOSURE");
    auto* box = p.ControlAs<QCheckBox>(ExposureCtl::AutoExposure);
    ASSERT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());
    // Auto exposure on: the camera sets exposure and gain, the user sets the target.
    EXPECT_FALSE(p.ControlAs<QSlider>(ExposureCtl::Exposure)->isEnabled());
    EXPECT_TRUE(p.ControlAs<QSlider>(ExposureCtl::Target)->isEnabled());
    box->click();
    EXPECT_EQ(net.puts(), QStringList{"put_Para(11,0)"});
    EXPECT_TRUE(p.ControlAs<QSlider>(ExposureCtl::Exposure)->isEnabled());
    EXPECT_FALSE(p.ControlAs<QSlider>(ExposureCtl::Target)->isEnabled());
    // The camera switching auto exposure back on by itself.
    p.OnNetworkParameter(11, 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(p.ControlAs<QSlider>(ExposureCtl::Gain)->isEnabled());

    box->click(); // off, so that Defaults has to switch it on again
    net.para[1] = 5000;
    net.clear();
    p.ControlAs<QPushButton>(ExposureCtl::Defaults)->click();
    EXPECT_EQ(net.puts(), (QStringList{"put_Para(3,120)", "put_Para(1,20000)", "put_Para(2,100)",
                                       "put_Para(11,1)"}));
    EXPECT_TRUE(box->isChecked());
}

TEST_F(NetworkPanels, TargetSliderByTheRecord)
{
    struct Case {
        bool target, compensation;
        const char* caption;
        bool enabled;
        const char* write; // what moving the slider writes, "" nothing
    };
    const Case cases[] = {
        {true, true, "ids_expta", true, "put_Para(3,50)"},
        {false, true, "ids_ec", true, "put_Para(17,50)"},
        {false, false, "ids_expta", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        net = FakeNetworkCamera();
        net.Offer(1, 100, 1000000, 20000).Offer(2, 100, 1600, 100).Offer(11, 0, 1, 1);
        if (c.target)
            net.Offer(3, 10, 200, 120);
        if (c.compensation)
            net.Offer(17, -100, 100, 0);
        Attach();
        CCameraExposureDlg p(refs(), false);
        Open(p, "IDD_CAMERAEXPOSURE");
        auto* target = p.ControlAs<QSlider>(ExposureCtl::Target);
        // Whether or not another test of the program loaded the texts first.
        EXPECT_EQ(p.ControlAs<QLabel>(ExposureCtl::TargetCaption)->text(),
                  i18n_string(QString::fromLatin1(c.caption)) + QLatin1Char(':'));
        EXPECT_EQ(target->isEnabled(), c.enabled);
        net.clear();
        Drag(target, {50});
        EXPECT_EQ(net.puts(), c.write[0] ? QStringList{c.write} : QStringList{});
    }
}

TEST_F(NetworkPanels, WithoutAdjustableAutoExposureNothingIsWritten)
{
    net.record.params[11].disabled = 1;
    Attach();
    CCameraExposureDlg p(refs(), false);
    Open(p, "IDD_CAMERAEXPOSURE");
    EXPECT_FALSE(p.ControlAs<QCheckBox>(ExposureCtl::AutoExposure)->isEnabled());
    EXPECT_FALSE(p.ControlAs<QSlider>(ExposureCtl::Exposure)->isEnabled());
    p.ControlAs<QSlider>(ExposureCtl::Exposure)->setValue(600);
    p.ControlAs<QPushButton>(ExposureCtl::Defaults)->click();
    p.SetExposureTime(50000, 200);
    EXPECT_TRUE(net.puts().isEmpty());
}

TEST_F(NetworkPanels, TemperatureAndTintOnePush)
{
    net.Offer(4, 2000, 15000, 6503).Offer(5, 200, 2500, 1000).Offer(12, 0, 2, 0);
    net.para[4] = 5000;
    net.para[5] = 900;
    Attach();
    CCameraNetOnceWBDlg p(refs());
    Open(p, "IDD_CAMERAWB");
    auto* temperature = p.ControlAs<QSlider>(WbCtl::Temperature);
    EXPECT_EQ(temperature->value(), 5000);
    EXPECT_EQ(p.ControlAs<QLabel>(WbCtl::TintText)->text(), "900");
    EXPECT_TRUE(p.ControlAs<QPushButton>(WbCtl::WhiteBalance)->isEnabled());
    EXPECT_TRUE(net.puts().isEmpty());

    Drag(temperature, {4000}, false);
    EXPECT_EQ(net.puts(), QStringList{"put_Para(4,4000)"});
    p.OnNetworkParameter(4, 7000);
    EXPECT_EQ(temperature->value(), 4000);
    net.para[4] = 4100; // the camera rounds to its own steps
    temperature->setSliderDown(false);
    EXPECT_EQ(temperature->value(), 4100);
    p.OnNetworkParameter(5, 1500);
    EXPECT_EQ(p.ControlAs<QSlider>(WbCtl::Tint)->value(), 1500);

    net.clear();
    p.ControlAs<QPushButton>(WbCtl::WhiteBalance)->click();
    p.ControlAs<QPushButton>(WbCtl::Defaults)->click();
    EXPECT_EQ(net.puts(), (QStringList{"put_Para(12,1)", "put_Para(4,6503)", "put_Para(5,1000)"}));
    EXPECT_EQ(p.ControlAs<QLabel>(WbCtl::TemperatureText)->text(), "6503");
}

TEST_F(NetworkPanels, TemperatureAndTintEnabledByTheRecord)
{
    struct Case {
        const char* what;
        bool temperature, tint;
        int32_t modeDisabled, modeDefault;
        bool enabled;
    };
    const Case cases[] = {
        {"all adjustable", true, true, 0, 0, true},
        {"no tint", true, false, 0, 0, false},
        {"mode fixed to manual", true, true, 1, 0, true},
        {"mode fixed to automatic", true, true, 1, 1, false},
    };
    CCameraNetOnceWBDlg p(refs());
    Open(p, "IDD_CAMERAWB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net = FakeNetworkCamera();
        if (c.temperature)
            net.Offer(4, 2000, 15000, 6503);
        if (c.tint)
            net.Offer(5, 200, 2500, 1000);
        net.record.params[12] = NetworkParamEntry{c.modeDisabled, 0, 2, c.modeDefault};
        Attach();
        p.Refresh(); // the next camera on the same panel
        EXPECT_EQ(p.tempTintEnabled(), c.enabled);
        EXPECT_EQ(p.ControlAs<QSlider>(WbCtl::Temperature)->isEnabled(), c.enabled);
        EXPECT_EQ(p.ControlAs<QPushButton>(WbCtl::Defaults)->isEnabled(), c.enabled);
    }
    // A monochrome camera leaves the panel disabled.
    state.colorMode = 0;
    p.Refresh();
    EXPECT_FALSE(p.ControlAs<QSlider>(WbCtl::Temperature)->isEnabled());
}

TEST_F(NetworkPanels, AutoWhiteBalanceSwitch)
{
    net.Offer(4, 2000, 15000, 6503).Offer(5, 200, 2500, 1000).Offer(12, 0, 1, 0);
    net.para[12] = 1;
    Attach(0x10);
    CCameraNetCheckWBDlg p(refs());
    Open(p, "IDD_CAMERAWB");
    auto* box = p.ControlAs<QCheckBox>(WbCtl::AutoWhiteBalance);
    ASSERT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(p.ControlAs<QSlider>(WbCtl::Temperature)->isEnabled());
    box->click();
    EXPECT_EQ(net.puts(), QStringList{"put_Para(12,0)"});
    EXPECT_TRUE(p.ControlAs<QSlider>(WbCtl::Temperature)->isEnabled());
    // Without flag 0x10 the camera has no switch to offer.
    Attach(0);
    p.Refresh();
    EXPECT_FALSE(box->isEnabled());
}

TEST_F(NetworkPanels, GainsOnePushAndDefaults)
{
    net.Offer(19, 0, 255, 128).Offer(20, 0, 255, 64).Offer(21, 0, 255, 128).Offer(12, 0, 1, 0);
    net.para[19] = 30;
    Attach(0x40);
    CCameraNetOnceGainWBDlg p(refs());
    Open(p, "IDD_CAMERAWB");
    EXPECT_EQ(p.ControlAs<QSlider>(WbCtl::Red)->value(), 30);
    EXPECT_EQ(p.ControlAs<QLabel>(WbCtl::RedText)->text(), "30");
    ASSERT_TRUE(p.ControlAs<QPushButton>(WbCtl::WhiteBalance)->isEnabled());
    Drag(p.ControlAs<QSlider>(WbCtl::Blue), {200});
    p.ControlAs<QPushButton>(WbCtl::WhiteBalance)->click();
    EXPECT_EQ(net.puts(), (QStringList{"put_Para(21,200)", "put_Para(12,1)"}));
    // The one-push result arrives as notices of the gains.
    p.OnNetworkParameter(20, 99);
    EXPECT_EQ(p.ControlAs<QLabel>(WbCtl::GreenText)->text(), "99");
    net.clear();
    p.ControlAs<QPushButton>(WbCtl::Defaults)->click();
    EXPECT_EQ(net.puts(), (QStringList{"put_Para(19,128)", "put_Para(20,64)", "put_Para(21,128)"}));
}

TEST_F(NetworkPanels, ThreeModesKeepADisabledGainDisabled)
{
    // No green gain on this camera.
    net.Offer(19, 0, 255, 128).Offer(21, 0, 255, 128).Offer(12, 0, 2, 1);
    Attach(0x40 | 0x800);
    CCameraNetHisWBDlg p(refs());
    Open(p, "IDD_CAMERAWB");
    auto* red = p.ControlAs<QSlider>(WbCtl::Red);
    auto* green = p.ControlAs<QSlider>(WbCtl::Green);
    EXPECT_TRUE(p.ControlAs<QRadioButton>(WbCtl::GlobalAuto)->isChecked());
    EXPECT_FALSE(red->isEnabled());
    struct Step {
        uint32_t radio;
        const char* write;
        bool gainsEnabled;
    };
    const Step steps[] = {{WbCtl::Manual, "put_Para(12,0)", true},
                          {WbCtl::Region, "put_Para(12,2)", false},
                          {WbCtl::GlobalAuto, "put_Para(12,1)", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.write);
        net.clear();
        p.ControlAs<QRadioButton>(s.radio)->click();
        EXPECT_EQ(net.puts(), QStringList{s.write});
        EXPECT_EQ(red->isEnabled(), s.gainsEnabled);
        EXPECT_FALSE(green->isEnabled());
    }
    // Defaults from manual: the existing gains and the default mode.
    p.ControlAs<QRadioButton>(WbCtl::Manual)->click();
    net.clear();
    p.ControlAs<QPushButton>(WbCtl::Defaults)->click();
    EXPECT_EQ(net.puts(), (QStringList{"put_Para(19,128)", "put_Para(21,128)", "put_Para(12,1)"}));
    EXPECT_TRUE(p.ControlAs<QRadioButton>(WbCtl::GlobalAuto)->isChecked());
    EXPECT_FALSE(red->isEnabled());
}

// A network camera that offers parameter 40: its range from the record, each move sent, notices
// shown unless the user holds the slider, and the camera's level read back when it is let go.
TEST_F(NetworkPanels, LightSourceFollowsTheCameraButNotWhileHeld)
{
    net.Offer(40, 0, 10, 5);
    Attach();
    CCameraLightSourceDlg p(refs());
    Open(p, "IDD_CAMERALIGHTSOURCE");
    ASSERT_TRUE(p.slider()->isEnabled());
    EXPECT_EQ(p.slider()->maximum(), 10);
    EXPECT_EQ(p.slider()->value(), 5);
    net.clear();
    Drag(p.slider(), {7, 8}, false);
    EXPECT_EQ(net.changes(), (QStringList{"put_Para(40,7)", "put_Para(40,8)"}));
    p.OnNetworkParameter(40, 2); // held: not shown
    EXPECT_EQ(p.slider()->value(), 8);
    p.slider()->setSliderDown(false);
    EXPECT_EQ(p.slider()->value(), 8) << "the camera's level after the release";
    p.OnNetworkParameter(40, 2);
    EXPECT_EQ(p.slider()->value(), 2);
    EXPECT_EQ(p.valueText(), QStringLiteral("2"));
}
