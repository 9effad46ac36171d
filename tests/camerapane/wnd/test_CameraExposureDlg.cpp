// The exposure and gain panel driven through its controls against a recording camera.
#include "camerapane/wnd/CameraExposureDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraTaskGroup.h"
#include "camerapane/wnd/ExposureValueDialogs.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeCameraControl.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the exposure panel inside a real camera pane, attached to a fake camera that logs its
// calls. A test prepares the camera, calls Attach to build the pane, then moves controls and
// checks the camera, the captions and the messages posted to the frame window. Values that the
// camera changes by itself arrive as posted messages, so Drain has to run before they can be
// checked. The exposure slider is cubic: position / 1000, cubed, is the time in seconds for the
// fake's 1 s maximum.
class ExposurePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's other test files set up one application for all of them.
        if (!QCoreApplication::instance()) {
            app = std::make_unique<QApplication>(argc, argv);
            // Done after construction because QApplication takes up the system's locale on Unix,
            // which could change how decimal points are read and printed.
            KeepCNumericLocale();
        }
        // The program's own English texts.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        frame = std::make_unique<MessageWindow>();
        // Keeps both parameters of the region message as "w,l", so that "1,0" can be compared as
        // text.
        frame->onMessage(1152, [this](WindowMessage& m) -> intptr_t {
            regions << QStringLiteral("%1,%2").arg(m.wParam).arg(m.lParam);
            return 0;
        });
        SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages << text;
            return true;
        });
    }
    // The hook captures this fixture, so it must be removed before the object goes.
    void TearDown() override { SetDialogMessageHook({}); }

    // Builds a pane around the current camera and returns its exposure panel. The reference
    // belongs to the pane, so it ends with pane.reset() or the next Attach. Anything the camera
    // should report at the start has to be set before the call.
    CCameraExposureDlg& Attach(bool astronomy = false)
    {
        CameraPaneConfig c;
        c.astronomy = astronomy;
        c.mainFrame = frame->handle();
        c.startExposureProgress = [this](uint32_t tenths, int32_t mode) {
            // Logged as tenths of a second and mode, so "1/1" is a countdown of 0.1 s in mode 1.
            countdowns << QStringLiteral("%1/%2").arg(tenths).arg(mode);
            return true;
        };
        c.autoExposureDisabledFor = [](uint32_t) { return true; };
        pane = std::make_unique<CCameraPane>(std::move(c));
        const ModelRecord model{};
        pane->SetCamera(1, camera, 1, 0, &model);
        auto* panel = pane->PanelAs<CCameraExposureDlg>(QStringLiteral("CCameraExposureDlg"));
        // Opens the exposure group, because the region message tested later depends on the group
        // being open.
        pane->group(pane->groupIndexOf(1))->setCollapsed(false);
        Drain();
        // Drops the traffic of attaching, after Drain has delivered what was still posted. The
        // countdowns list is not emptied, so tests look at its last entry.
        camera->calls.clear();
        regions.clear();
        return *panel;
    }

    template <class T> T* Ctl(CCameraExposureDlg& p, uint32_t id) { return p.ControlAs<T>(id); }
    // Delivers what has been posted so far and returns without waiting for anything new.
    void Drain() { QCoreApplication::sendPostedEvents(); }

    // QApplication keeps a reference to argc and uses argv for its whole life, so these are
    // declared before app and outlive it.
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    // Members go in reverse order: the pane first, then the camera, this window and last the
    // application, so no widget outlives what it needs.
    std::unique_ptr<MessageWindow> frame;
    std::shared_ptr<FakeCameraControl> camera = std::make_shared<FakeCameraControl>();
    std::unique_ptr<CCameraPane> pane;
    QStringList regions, messages, countdowns;
};

} // namespace

// 125000 µs is 0.125 s, whose cube root is 0.5, hence slider position 500. Gain maps directly onto
// its slider, in percent.
TEST_F(ExposurePanel, AttachReadsTheCameraAndRegistersForItsChanges)
{
    camera->expo = 125000;
    camera->gain = 250;
    CCameraExposureDlg& p = Attach();
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Exposure)->minimum(), 47);
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Exposure)->maximum(), 1000);
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Exposure)->value(), 500);
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->text(), QStringLiteral("125ms"));
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Gain)->minimum(), 100);
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Gain)->maximum(), 1600);
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::GainButton)->text(), QStringLiteral("250%"));
    EXPECT_EQ(Ctl<QLabel>(p, ExposureCtl::TargetValue)->text(), QStringLiteral("120"));
    EXPECT_NE(camera->expoCallback, nullptr);
    EXPECT_TRUE(Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->isEnabled());

    // Detaching removes the callback from the camera before it goes.
    pane->SetCamera(0, nullptr, 0, 0, nullptr);
    EXPECT_TRUE(camera->calls.contains(QStringLiteral("put_ExpoCallback(null)")));
    EXPECT_EQ(camera->expoCallback, nullptr);
    EXPECT_FALSE(Ctl<QSlider>(p, ExposureCtl::Exposure)->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(p, ExposureCtl::Defaults)->isEnabled());
}

// Setting a slider from code sends the same change signal as dragging it, so each move writes at
// once, without a release. Position 500 gives 0.5 cubed = 0.125 s, and 1000 the full second.
TEST_F(ExposurePanel, SlidersWriteExposureAndGainAsTheyMove)
{
    CCameraExposureDlg& p = Attach();
    Ctl<QSlider>(p, ExposureCtl::Exposure)->setValue(500);
    EXPECT_EQ(camera->callsStartingWith(QStringLiteral("put_ExpoTime")),
              (QStringList{"put_ExpoTime(125000)"}));
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->text(), QStringLiteral("125ms"));
    // A changed exposure restarts the live window's countdown (tenths of a second).
    EXPECT_EQ(countdowns.last(), QStringLiteral("1/1"));
    Ctl<QSlider>(p, ExposureCtl::Exposure)->setValue(1000);
    EXPECT_EQ(camera->expo, 1000000u);

    Ctl<QSlider>(p, ExposureCtl::Gain)->setValue(300);
    EXPECT_EQ(camera->callsStartingWith(QStringLiteral("put_ExpoAGain")),
              (QStringList{"put_ExpoAGain(300)"}));
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::GainButton)->text(), QStringLiteral("300%"));

    Ctl<QSlider>(p, ExposureCtl::Target)->setValue(150);
    EXPECT_EQ(camera->target, 150);
    EXPECT_EQ(Ctl<QLabel>(p, ExposureCtl::TargetValue)->text(), QStringLiteral("150"));
}

// The policy decides what automatic exposure leaves to the user: gain with 0, exposure with 2, and
// neither with 1 or 3. The target can be edited just while automatic exposure is on. The second
// half plays a change made by the camera and then switches back to manual.
TEST_F(ExposurePanel, AutoExposureFollowsThePolicyAndTheCameraFollowsBack)
{
    const struct {
        int32_t policy;
        bool exposure, gain;
    } cases[] = {{0, false, true}, {1, false, false}, {3, false, false}, {2, true, false}};
    for (const auto& c : cases) {
        // A new camera for each row, so the automatic exposure left on by the row before does not
        // carry over.
        camera = std::make_shared<FakeCameraControl>();
        camera->policy = c.policy;
        CCameraExposureDlg& p = Attach();
        Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->click();
        EXPECT_EQ(camera->autoExpo, 1) << c.policy;
        EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Exposure)->isEnabled(), c.exposure) << c.policy;
        EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->isEnabled(), c.exposure)
            << c.policy;
        EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Gain)->isEnabled(), c.gain) << c.policy;
        EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::GainButton)->isEnabled(), c.gain) << c.policy;
        EXPECT_TRUE(Ctl<QSlider>(p, ExposureCtl::Target)->isEnabled());
        Drain();
        // The exposure group is open: the auto-exposure region is shown.
        EXPECT_EQ(regions, (QStringList{"1,0"})) << c.policy;
        // Lets go of the old camera before the next row replaces it.
        pane.reset();
    }

    camera = std::make_shared<FakeCameraControl>();
    CCameraExposureDlg& p = Attach();
    Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->click();
    Drain();
    // The camera's auto exposure moved: the callback (from the camera's thread in life)
    // posts to the panel, which reads the values back.
    camera->AutoExposureMoved(64000, 400);
    Drain();
    // 64000 µs is 0.064 s with cube root 0.4, so the slider stands at 400; that the gain is 400
    // too is chance.
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->text(), QStringLiteral("64ms"));
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Exposure)->value(), 400);
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::GainButton)->text(), QStringLiteral("400%"));
    // Showing the camera's own values moves the sliders, and that movement must not be written
    // back as a new exposure.
    EXPECT_TRUE(camera->callsStartingWith(QStringLiteral("put_")).isEmpty() ||
                !camera->callsStartingWith(QStringLiteral("put_"))
                     .contains(QStringLiteral("put_ExpoTime(64000)")));

    Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->click();
    EXPECT_EQ(camera->autoExpo, 0);
    EXPECT_TRUE(Ctl<QSlider>(p, ExposureCtl::Exposure)->isEnabled());
    EXPECT_TRUE(Ctl<QSlider>(p, ExposureCtl::Gain)->isEnabled());
    EXPECT_FALSE(Ctl<QSlider>(p, ExposureCtl::Target)->isEnabled());
}

// The write order is target, time, gain. The expected list is complete, so it also shows that
// automatic exposure, on from the start, is not written.
TEST_F(ExposurePanel, DefaultsWriteTheCameraDefaultsButLeaveAutoExposure)
{
    camera->expo = 300000;
    camera->gain = 800;
    camera->autoExpo = 1;
    CCameraExposureDlg& p = Attach();
    Ctl<QPushButton>(p, ExposureCtl::Defaults)->click();
    EXPECT_EQ(
        camera->callsStartingWith(QStringLiteral("put_")),
        (QStringList{"put_AutoExpoTarget(120)", "put_ExpoTime(20000)", "put_ExpoAGain(100)"}));
    EXPECT_EQ(camera->autoExpo, 1);
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->text(), QStringLiteral("20ms"));
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Gain)->value(), 100);
}

// runDialog takes the place of the modal loop, which would otherwise wait for a user. It fills in
// the dialog and reports whether it was accepted; the panel then writes the chosen value.
TEST_F(ExposurePanel, ValueButtonsOpenTheirDialogs)
{
    CCameraExposureDlg& p = Attach();
    // The exposure dialog in milliseconds: typing 12.5 chooses 12500 microseconds.
    p.runDialog = [](QDialog& d) {
        // Both value dialogs name their edit field 1039, so the same lookup serves time and gain.
        d.findChild<QLineEdit*>(QStringLiteral("1039"))->setText(QStringLiteral("12.5"));
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->click();
    EXPECT_EQ(camera->expo, 12500u);
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->text(), QStringLiteral("12.5ms"));
    // 0.0125 s has a cube root of about 0.2321, so the slider lands on 232.
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Exposure)->value(), 232);

    p.runDialog = [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("1039"))->setText(QStringLiteral("640"));
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    Ctl<QPushButton>(p, ExposureCtl::GainButton)->click();
    EXPECT_EQ(camera->gain, 640);
    EXPECT_EQ(Ctl<QSlider>(p, ExposureCtl::Gain)->value(), 640);

    // A cancelled dialog writes nothing.
    camera->calls.clear();
    p.runDialog = [](QDialog&) { return false; };
    Ctl<QPushButton>(p, ExposureCtl::ExposureButton)->click();
    EXPECT_TRUE(camera->callsStartingWith(QStringLiteral("put_")).isEmpty());

    // Beyond a minute the dialog takes minutes to microseconds.
    pane.reset();
    camera = std::make_shared<FakeCameraControl>();
    // One hour in microseconds: beyond a signed 32-bit number, though still within an unsigned
    // one.
    camera->expMax = 3600000000u;
    CCameraExposureDlg& q = Attach();
    bool minutesDialog = false;
    q.runDialog = [&minutesDialog](QDialog& d) {
        // The type of the dialog is all that is wanted, so it is noted and the dialog then counts
        // as cancelled.
        minutesDialog = dynamic_cast<CExposureTimeMinDlg*>(&d) != nullptr;
        return false;
    };
    Ctl<QPushButton>(q, ExposureCtl::ExposureButton)->click();
    EXPECT_TRUE(minutesDialog);
}

// Flag 0x400 turns automatic exposure off in the camera and the check box while it is set, and
// clearing it brings back what was on before. Each set is followed by a clear, so no flag is left
// behind for later tests.
TEST_F(ExposurePanel, LiveStitchingSuspendsAutoExposureUntilItEnds)
{
    camera->autoExpo = 1;
    CCameraExposureDlg& p = Attach();
    ASSERT_TRUE(Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->isChecked());
    SetCameraStateFlags(true, 0x400);
    EXPECT_EQ(camera->autoExpo, 0);
    EXPECT_FALSE(Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->isChecked());
    SetCameraStateFlags(false, 0x400);
    EXPECT_EQ(camera->autoExpo, 1);

    // Unchecking by hand in between cancels the restore.
    SetCameraStateFlags(true, 0x400);
    // Automatic exposure is off while the flag is set, so the first click turns it on and the
    // second off. That makes off the user's own choice, which clearing the flag must respect.
    Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->click(); // on by hand
    Ctl<QCheckBox>(p, ExposureCtl::AutoExposure)->click(); // and off again
    SetCameraStateFlags(false, 0x400);
    EXPECT_EQ(camera->autoExpo, 0);
}

// Time and gain are judged separately: the time is dropped without a write and the gain of 500
// still goes out.
TEST_F(ExposurePanel, SetExposureTimeIgnoresWhatIsOutOfRange)
{
    CCameraExposureDlg& p = Attach();
    p.SetExposureTime(5000000, 500); // 5 s is beyond the camera's 1 s
    EXPECT_EQ(camera->callsStartingWith(QStringLiteral("put_")),
              (QStringList{"put_ExpoAGain(500)"}));
}

// With the minimum gain of 100, 250 / 100 is shown as "2.50", where the ordinary mode shows
// "250%".
TEST_F(ExposurePanel, AstronomyGainIsAMultipleOfTheMinimum)
{
    camera->gain = 250;
    CCameraExposureDlg& p = Attach(true);
    EXPECT_EQ(Ctl<QPushButton>(p, ExposureCtl::GainButton)->text(), QStringLiteral("2.50"));
}
