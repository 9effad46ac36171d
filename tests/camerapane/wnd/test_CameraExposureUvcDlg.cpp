// The video-device exposure panel driven through its controls, down to the kernel controls
// of a fake device.
#include "camerapane/VideoDeviceControl.h"
#include "camerapane/wnd/CameraExposureUvcDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeVideoDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class UvcExposurePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's other test files set up one application for all of them.
        if (!QCoreApplication::instance()) {
            // QApplication is built only when no application object exists yet, since Qt allows
            // one per process. In that case this fixture owns it and destroys it with the test.
            app = std::make_unique<QApplication>(argc, argv);
            KeepCNumericLocale();
        }
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        // Each test gets its own main frame, and Attach hands its handle to the pane.
        frame = std::make_unique<MessageWindow>();
    }

    // Builds the pane around the fake device and returns its exposure panel. Settings that the
    // panel should find on opening must be put into device before this call; later changes reach
    // it through OnTimer.
    CCameraExposureUvcDlg& Attach(uint32_t vendorFlags = 0)
    {
        CameraPaneConfig c;
        c.mainFrame = frame->handle();
        // Answers true whatever the argument, so the pane treats automatic exposure as one to be
        // suspended; the live stitching test depends on it.
        c.autoExposureDisabledFor = [](uint32_t) { return true; };
        pane = std::make_unique<CCameraPane>(std::move(c));
        // The control works on the fixture's device by pointer, so a test can alter its controls
        // and read its writes after the pane has taken the camera.
        auto camera =
            std::make_shared<VideoDeviceControl>(std::make_unique<FakeVideoDeviceIo>(&device));
        pane->SetCamera(7, camera, CameraKind::DirectShow, vendorFlags, nullptr);
        // Delivers what SetCamera may have posted, so the tests look at a settled panel without
        // running an event loop.
        QCoreApplication::sendPostedEvents();
        return *pane->PanelAs<CCameraExposureUvcDlg>(QStringLiteral("CCameraExposureUvcDlg"));
    }

    template <class T> T* Ctl(CCameraExposureUvcDlg& p, uint32_t id) { return p.ControlAs<T>(id); }
    QString Text(CCameraExposureUvcDlg& p, uint32_t id) { return Ctl<QLabel>(p, id)->text(); }

    // QApplication keeps references to argc and argv for its whole life. They are therefore
    // members, declared before app so that they are destroyed after it.
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<MessageWindow> frame;
    FakeVideoDevice device = FakeVideoDevice::Webcam();
    // Declared last so that it is destroyed first: the pane holds the frame's handle and, through
    // the camera, a pointer to device, and both must outlive it.
    std::unique_ptr<CCameraPane> pane;
};

} // namespace

TEST_F(UvcExposurePanel, AttachShowsWhatTheDeviceReports)
{
    CCameraExposureUvcDlg& p = Attach();
    const std::vector<CCameraBaseDlg*> shown = pane->shownPanels();
    ASSERT_NE(std::find(shown.begin(), shown.end(), &p), shown.end());
    auto* exposure = Ctl<QSlider>(p, ExposureUvcCtl::Exposure);
    // The slider counts in powers of two of a second: -13 is 2^-13 s and -1 is half a second,
    // while the device itself counts in units of 100 µs.
    EXPECT_EQ(exposure->minimum(), -13);
    EXPECT_EQ(exposure->maximum(), -1);
    EXPECT_EQ(exposure->value(), -6);
    EXPECT_EQ(Text(p, ExposureUvcCtl::ExposureText), QStringLiteral("15.625ms")); // 2^-6 s
    EXPECT_EQ(Ctl<QSlider>(p, ExposureUvcCtl::Gain)->maximum(), 255);
    EXPECT_EQ(Ctl<QSlider>(p, ExposureUvcCtl::Gain)->value(), 64);
    EXPECT_EQ(Text(p, ExposureUvcCtl::GainText), QStringLiteral("64"));
    // Automatic exposure: its box checked, the time left to the device, low light offered.
    EXPECT_TRUE(Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->isEnabled());
    EXPECT_FALSE(exposure->isEnabled());
    EXPECT_TRUE(Ctl<QCheckBox>(p, ExposureUvcCtl::LowLight)->isChecked());
    EXPECT_TRUE(Ctl<QCheckBox>(p, ExposureUvcCtl::LowLight)->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(p, ExposureUvcCtl::Defaults)->isEnabled());
    // Opening the panel only reads; a write here would change a camera merely by showing it.
    EXPECT_TRUE(device.writes.isEmpty());
}

TEST_F(UvcExposurePanel, ManualOnlyExposureCannotBeSwitchedOrSet)
{
    // The mode menu is cut down to entry 1, manual, so there is nothing to switch to. The box and
    // the time slider are greyed together, while gain does not depend on the mode.
    device.controls[V4L2_CID_EXPOSURE_AUTO].menu = {1};
    device.controls[V4L2_CID_EXPOSURE_AUTO].value = 1;
    CCameraExposureUvcDlg& p = Attach();
    EXPECT_FALSE(Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->isEnabled());
    EXPECT_FALSE(Ctl<QSlider>(p, ExposureUvcCtl::Exposure)->isEnabled());
    EXPECT_TRUE(Ctl<QSlider>(p, ExposureUvcCtl::Gain)->isEnabled());
}

TEST_F(UvcExposurePanel, ControlsWriteTheDevice)
{
    CCameraExposureUvcDlg& p = Attach();
    Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->click(); // off: manual at the default time
    EXPECT_TRUE(Ctl<QSlider>(p, ExposureUvcCtl::Exposure)->isEnabled());
    EXPECT_FALSE(Ctl<QCheckBox>(p, ExposureUvcCtl::LowLight)->isEnabled());
    // 2^-3 s is 125 ms, which is 1250 units of 100 µs. The mode is written again before the time,
    // so the list below holds a second "exposure_auto=1".
    Ctl<QSlider>(p, ExposureUvcCtl::Exposure)->setValue(-3);
    EXPECT_EQ(Text(p, ExposureUvcCtl::ExposureText), QStringLiteral("125.000ms"));
    Ctl<QSlider>(p, ExposureUvcCtl::Gain)->setValue(100);
    EXPECT_EQ(Text(p, ExposureUvcCtl::GainText), QStringLiteral("100"));
    Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->click(); // on again
    // This has to follow the return to automatic: the low light box is disabled in manual mode,
    // and click() does nothing on a disabled button.
    Ctl<QCheckBox>(p, ExposureUvcCtl::LowLight)->click();     // off
    // The order counts as well as the values: manual mode goes out before the time. The default
    // 15.625 ms is 156.25 units and is cut to 156. Mode 3 is the automatic one that the box
    // restores.
    EXPECT_EQ(device.writes, QStringList({"exposure_auto=1", "exposure_absolute=156",
                                          "exposure_auto=1", "exposure_absolute=1250", "gain=100",
                                          "exposure_auto=3", "exposure_priority=0"}));

    // Empties the record so that the next comparison holds only what the Defaults button sends.
    device.writes.clear();
    Ctl<QPushButton>(p, ExposureUvcCtl::Defaults)->click();
    EXPECT_EQ(device.writes, QStringList({"exposure_auto=1", "exposure_absolute=156", "gain=32"}));
    // The controls must follow the defaults too: gain falls from 100 to 32, and the time from 125
    // ms to 15.625 ms.
    EXPECT_EQ(Ctl<QSlider>(p, ExposureUvcCtl::Gain)->value(), 32);
    EXPECT_EQ(Text(p, ExposureUvcCtl::ExposureText), QStringLiteral("15.625ms"));
}

TEST_F(UvcExposurePanel, TheTimerFollowsChangesMadeOnTheDevice)
{
    CCameraExposureUvcDlg& p = Attach();
    // Someone else switches the device to manual at 125 ms and turns low light off.
    device.controls[V4L2_CID_EXPOSURE_AUTO].value = 1;
    // These values are set straight in the fake's controls, which leaves device.writes untouched,
    // so the last check can tell whether the panel itself wrote anything.
    device.controls[V4L2_CID_EXPOSURE_ABSOLUTE].value = 1250;
    device.controls[V4L2_CID_EXPOSURE_AUTO_PRIORITY].value = 0;
    // The timer handler is called directly, so the test neither waits nor depends on the timer's
    // interval. 1250 units of 100 µs are 0.125 s, hence slider value -3.
    p.OnTimer();
    EXPECT_FALSE(Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->isChecked());
    EXPECT_TRUE(Ctl<QSlider>(p, ExposureUvcCtl::Exposure)->isEnabled());
    EXPECT_EQ(Ctl<QSlider>(p, ExposureUvcCtl::Exposure)->value(), -3);
    EXPECT_EQ(Text(p, ExposureUvcCtl::ExposureText), QStringLiteral("125.000ms"));
    EXPECT_FALSE(Ctl<QCheckBox>(p, ExposureUvcCtl::LowLight)->isChecked());
    // … and back to automatic.
    device.controls[V4L2_CID_EXPOSURE_AUTO].value = 3;
    p.OnTimer();
    EXPECT_TRUE(Ctl<QCheckBox>(p, ExposureUvcCtl::AutoExposure)->isChecked());
    EXPECT_FALSE(Ctl<QSlider>(p, ExposureUvcCtl::Exposure)->isEnabled());
    // Following the device writes nothing back to it.
    EXPECT_TRUE(device.writes.isEmpty());
}

TEST_F(UvcExposurePanel, LiveStitchingSuspendsAutoExposureUntilItEnds)
{
    Attach();
    // The flag is set by a free function and not on the pane, so the test must also clear it, or
    // it could carry over into later tests.
    SetCameraStateFlags(true, CameraStateFlags::LiveStitch);
    EXPECT_EQ(device.writes, QStringList({"exposure_auto=1", "exposure_absolute=156"}));
    device.writes.clear();
    SetCameraStateFlags(false, CameraStateFlags::LiveStitch);
    // Ending the stitch writes only the mode. The time of 156 is not sent again, because the
    // device chooses its own once it is automatic.
    EXPECT_EQ(device.writes, QStringList({"exposure_auto=3"}));
}
