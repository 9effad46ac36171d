// The miscellaneous switches panels: an SDK camera's options (tone mapping, low noise,
// demosaic, anti-shutter effect, negative), a video device's sharpness and the capture
// library's negative through the fake kernel device, and network cameras' sharpness and
// denoise parameters.
#include "PanelFixture.h"
#include "camerapane/MiscSwitches.h"
#include "camerapane/VideoDeviceControl.h"
#include "camerapane/wnd/CameraMiscDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeNetworkCamera.h"
#include "tests/camerapane/FakeVideoDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>

#include <cstring>
#include <memory>

namespace {

// Checks the small switch panels against fakes that log writes as text, so a test compares the
// order and values of writes as well as the state of the widgets. Each panel test prepares the
// fake and the shared state first and then opens the panel, which takes its ranges and values from
// them; the log is cleared before the test acts, so that only its own writes are compared. SDK and
// network tests build a panel directly on the fixture's references, while video device tests
// attach a fake device to a whole pane and fetch the panel from there.
const auto* const kCameraMiscDlgsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The low-noise box needs this model bit and a readable option together. The monochrome test drops
// the bit while the option still reads 1, another test keeps the bit but makes the option
// unreadable, and the box is disabled in both.
constexpr uint64_t LowNoiseFlag = 1ull << 40;

// Starts from a colour camera with all four options readable. Curve 0 and demosaic method 1 both
// belong to list item 2, so a panel that merely stayed at the first item would fail. Tests that
// need less remove it before calling Open.
class MiscPanels : public PanelTest {
protected:
    MiscPanels()
    {
        // The program's own English texts.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        state.modelInfo.flags = LowNoiseFlag;
        camera.options = {{MiscOption::Curve, 0},
                          {MiscOption::Demosaic, 1},
                          {MiscOption::LowNoise, 1},
                          {MiscOption::AntiShutterEffect, 0}};
    }
    void Open(CCameraBaseDlg& p) { OpenPanel(p, QStringLiteral("IDD_CAMERAMISC")); }
    static QPushButton* Defaults(CCameraBaseDlg& p)
    {
        return p.ControlAs<QPushButton>(MiscCtl::Defaults);
    }
};

} // namespace

TEST(MiscSwitchLists, ToneMappingAndDemosaicItems)
{
    // Item 0 logarithmic (2), 1 polynomial (1), 2 off (0); anything unknown reads as item 0.
    const struct {
        int32_t curve;
        int item;
    } tone[] = {{0, 2}, {1, 1}, {2, 0}, {7, 0}, {-1, 0}};
    // The mapping runs backwards, item = 2 - curve, for curves 0 to 2. The out-of-range 7 and -1
    // must still give a valid index, hence item 0.
    for (const auto& c : tone)
        EXPECT_EQ(ToneMappingItemOfCurve(c.curve), c.item) << c.curve;
    EXPECT_EQ(CurveOfToneMappingItem(0), 2);
    EXPECT_EQ(CurveOfToneMappingItem(1), 1);
    EXPECT_EQ(CurveOfToneMappingItem(2), 0);
    // Methods in list order bilinear 0, edge aware 4, VNG 1, AHD 3.
    const struct {
        int32_t method;
        int item;
    } demosaic[] = {{0, 0}, {4, 1}, {1, 2}, {3, 3}, {2, 0}, {9, 0}};
    // Method numbers are not list positions: method 4 sits at item 1 and method 1 at item 2. The
    // gap at 2 and the unknown 9 both fall back to item 0.
    for (const auto& c : demosaic)
        EXPECT_EQ(DemosaicItemOfMethod(c.method), c.item) << c.method;
}

TEST_F(MiscPanels, MicroPanelReadsTheCamerasSwitches)
{
    camera.negative = 1;
    CCameraMiscMicroDlg p(refs());
    Open(p);
    EXPECT_TRUE(p.negative()->isChecked());
    EXPECT_TRUE(p.lowNoise()->isChecked());
    EXPECT_TRUE(p.lowNoise()->isEnabled());
    EXPECT_TRUE(p.lowNoise()->text().endsWith(QLatin1Char(')')));
    EXPECT_EQ(p.toneMapping()->currentIndex(), 2); // curve 0: off
    EXPECT_TRUE(p.toneMapping()->isEnabled());
    ASSERT_EQ(p.debayer()->count(), 4);
    EXPECT_EQ(p.debayer()->currentIndex(), 2); // VNG
    EXPECT_TRUE(p.antiShutter()->isEnabled());
    EXPECT_FALSE(p.antiShutter()->isChecked());
}

TEST_F(MiscPanels, MicroPanelWritesEachChange)
{
    CCameraMiscMicroDlg p(refs());
    Open(p);
    camera.clear();
    // Each control is moved away from what the camera reported, so each one produces exactly one
    // write. Low noise starts checked and therefore writes 0, while anti-shutter starts unchecked
    // and writes 1. The lists write camera values instead of indexes: tone item 0 becomes curve 2,
    // demosaic item 1 becomes method 4.
    p.negative()->click();
    p.lowNoise()->click();
    p.antiShutter()->click();
    p.toneMapping()->setCurrentIndex(0);
    p.debayer()->setCurrentIndex(1);
    EXPECT_EQ(camera.changes(), QStringList({"put_Negative(1)", "put_Option(56,0)",
                                             "put_Option(75,1)", "put_Option(10,2)",
                                             "put_Option(18,4)"}));
    camera.clear();
    // Defaults leaves low noise and anti-shutter alone. It writes curve 2 although the list
    // already stands at item 0, so the write does not depend on the selection changing.
    Defaults(p)->click();
    EXPECT_EQ(camera.changes(),
              QStringList({"put_Negative(0)", "put_Option(18,0)", "put_Option(10,2)"}));
    EXPECT_FALSE(p.negative()->isChecked());
    EXPECT_EQ(p.debayer()->currentIndex(), 0);
    EXPECT_EQ(p.toneMapping()->currentIndex(), 0);
}

// Without colour there is nothing to demosaic, so the list holds one disabled placeholder.
// Defaults must not write that placeholder's index as a method; here it writes neither demosaic
// nor curve, only the negative.
TEST_F(MiscPanels, MonochromeModelWithoutLowNoiseOrAntiShutter)
{
    state.modelInfo.flags = ModelFlagBit::Mono;
    camera.options.erase(MiscOption::AntiShutterEffect);
    CCameraMiscMicroDlg p(refs());
    Open(p);
    ASSERT_EQ(p.debayer()->count(), 1);
    EXPECT_EQ(p.debayer()->currentText(), QStringLiteral("N/A"));
    EXPECT_FALSE(p.debayer()->isEnabled());
    EXPECT_FALSE(p.lowNoise()->isEnabled());
    EXPECT_FALSE(p.antiShutter()->isEnabled());
    camera.clear();
    Defaults(p)->click();
    EXPECT_EQ(camera.changes(), QStringList({"put_Negative(0)"}));
}

TEST_F(MiscPanels, UnreadableOptionsDisableTheirControls)
{
    // With every option read failing, the lists still need a valid selection: tone mapping shows
    // off, as for curve 0, and demosaic shows its first item instead of the method 1 set by the
    // fixture.
    camera.missing << "get_Option";
    CCameraMiscMicroDlg p(refs());
    Open(p);
    EXPECT_FALSE(p.lowNoise()->isEnabled()); // the model has the bit, the camera no answer
    EXPECT_FALSE(p.toneMapping()->isEnabled());
    EXPECT_EQ(p.toneMapping()->currentIndex(), 2);
    EXPECT_EQ(p.debayer()->currentIndex(), 0);
}

// This panel's accessors return null for the controls it does not have, so shared code has to test
// them before use. Defaults then writes only the negative and the demosaic method.
TEST_F(MiscPanels, AstroPanelHasNoToneMappingOrAntiShutter)
{
    CCameraMiscAstroDlg p(refs());
    Open(p);
    EXPECT_EQ(p.toneMapping(), nullptr);
    EXPECT_EQ(p.antiShutter(), nullptr);
    EXPECT_EQ(p.Control(MiscCtl::ToneMapping), nullptr);
    camera.clear();
    Defaults(p)->click();
    EXPECT_EQ(camera.changes(), QStringList({"put_Negative(0)", "put_Option(18,0)"}));
}

// ---- video devices ----

class DeviceMisc : public MiscPanels {
protected:
    // Anything the device should offer must be set before this call, because attaching is what
    // makes the panel read it. The returned reference belongs to the pane and is valid only as
    // long as the pane is.
    CCameraMiscUvcNetDlg& AttachDevice()
    {
        frame = std::make_unique<MessageWindow>();
        CameraPaneConfig c;
        c.mainFrame = frame->handle();
        pane = std::make_unique<CCameraPane>(std::move(c));
        auto control =
            std::make_shared<VideoDeviceControl>(std::make_unique<FakeVideoDeviceIo>(&device));
        pane->SetCamera(7, control, CameraKind::DirectShow, 0, nullptr);
        return *pane->PanelAs<CCameraMiscUvcNetDlg>(QStringLiteral("CCameraMiscUvcNetDlg"));
    }
    // The order of these members matters. They are destroyed from last to first, so the pane goes
    // before the frame whose handle it was given and before the device that its control points to.
    FakeVideoDevice device = FakeVideoDevice::Webcam();
    std::unique_ptr<MessageWindow> frame;
    std::unique_ptr<CCameraPane> pane;
};

TEST_F(DeviceMisc, SharpnessAndNegativeOfAVideoDevice)
{
    // Sharpness reaches up to 7, has the default 3 and currently stands at 5. Default and current
    // value differ so that the test can tell reading the device (5) from restoring it (3).
    device.controls[V4L2_CID_SHARPNESS] = {{0, 7, 1, 3, 0}, 5, {}};
    CCameraMiscUvcNetDlg& p = AttachDevice();
    const std::vector<CCameraBaseDlg*> shown = pane->shownPanels();
    ASSERT_NE(std::find(shown.begin(), shown.end(), &p), shown.end());
    EXPECT_EQ(pane->groupPanel(pane->groupIndexOf(18)), &p);
    EXPECT_TRUE(p.sharpness()->isEnabled());
    EXPECT_EQ(p.sharpness()->maximum(), 7);
    EXPECT_EQ(p.sharpness()->value(), 5);
    // The device has no denoise control, so the slider is disabled with an empty range and its
    // text reads 0. Defaults below writes nothing for it.
    EXPECT_FALSE(p.denoise()->isEnabled());
    EXPECT_EQ(p.denoise()->maximum(), 0);
    EXPECT_EQ(p.denoiseText(), QStringLiteral("0"));
    EXPECT_TRUE(p.negative()->isEnabled());

    device.writes.clear();
    p.sharpness()->setValue(6);
    p.negative()->click();
    EXPECT_EQ(device.writes, QStringList({"sharpness=6", "negative=1"}));
    EXPECT_EQ(p.sharpnessText(), QStringLiteral("6"));

    device.writes.clear();
    Defaults(p)->click();
    EXPECT_EQ(device.writes, QStringList({"sharpness=3", "negative=0"}));
    EXPECT_FALSE(p.negative()->isChecked());
}

TEST_F(DeviceMisc, ADeviceWithoutSharpnessShowsZero)
{
    CCameraMiscUvcNetDlg& p = AttachDevice();
    EXPECT_FALSE(p.sharpness()->isEnabled());
    EXPECT_EQ(p.sharpness()->minimum(), 0);
    EXPECT_EQ(p.sharpness()->maximum(), 0);
    EXPECT_EQ(p.sharpnessText(), QStringLiteral("0"));
    // The button stays enabled because the negative does not depend on the device's controls.
    // Defaults must then skip sharpness instead of writing the 0 shown.
    EXPECT_TRUE(Defaults(p)->isEnabled());
    device.writes.clear();
    Defaults(p)->click();
    EXPECT_EQ(device.writes, QStringList({"negative=0"}));
}

// ---- network cameras ----

TEST_F(MiscPanels, NetworkSharpnessAndDenoiseFollowTheRecord)
{
    FakeNetworkCamera net;
    net.Offer(18, 0, 10, 4).Offer(22, 0, 8, 2);
    net.para[22] = 6;
    // The panel takes ranges and defaults from this copy of the record, so the offers must be made
    // before it. Current values come from the camera itself: denoise shows 6, not its default 2.
    std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
    state.kind = CameraKind::Network;
    state.cameraInterface = &net;
    CCameraMiscUvcNetDlg p(refs());
    Open(p);
    EXPECT_EQ(p.sharpness()->maximum(), 10);
    EXPECT_EQ(p.denoise()->value(), 6);
    EXPECT_TRUE(p.denoise()->isEnabled());

    net.clear();
    // While the slider is held, a notice must not pull it from under the user: the 1 is ignored
    // and 7 stays. Releasing reads the camera again, which kept the 7 just written. The sharpness
    // slider is not held, so its notice of 9 shows at once.
    p.denoise()->setSliderDown(true);
    p.denoise()->setValue(7);
    p.OnNetworkParameter(22, 1);
    EXPECT_EQ(p.denoise()->value(), 7);
    p.denoise()->setSliderDown(false);
    EXPECT_EQ(p.denoiseText(), QStringLiteral("7")); // read back after the release
    p.OnNetworkParameter(18, 9);
    EXPECT_EQ(p.sharpness()->value(), 9);

    net.clear();
    Defaults(p)->click();
    EXPECT_EQ(net.changes(),
              QStringList({"put_Para(18,4)", "put_Para(22,2)", "put_Negative(0)"}));
}

TEST_F(MiscPanels, DefaultsNeverCoversNegativeInANarrowPane)
{
    CCameraMiscMicroDlg p(refs());
    Open(p);
    // Relayout is called after each resize so that the positions belong to the new width. The base
    // width checks the dialog's own layout, 215 and 400 the fixed sizes around it.
    for (int width : {215, p.baseRect().width(), 400}) {
        p.resize(width, p.height());
        p.Relayout();
        EXPECT_LE(p.negative()->geometry().right(), Defaults(p)->geometry().left()) << width;
        EXPECT_LE(Defaults(p)->geometry().right(), width) << width;
    }
}
