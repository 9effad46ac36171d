// The trigger panel in video mode: a long exposure starts the live window's countdown, whether
// the camera comes with it, the user slides to it or auto exposure picks it. In trigger mode, a
// Loop or a triggered recording keeps frames coming on every camera: where one software trigger
// gives one frame (the model refuses a count above one, as the SDK does for the single-frame
// trigger flag) the panel triggers once per frame instead of asking for a continuous run.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraTriggerDlg.h"
#include "video/TriggerState.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <functional>

namespace {

class TriggerPanel : public PanelTest {
protected:
    TriggerPanel()
    {
        TheTriggerState() = TriggerState{};
        state.modelInfo.flags = 0x80000; // software trigger
        camera.expMax = 10000000;
        PaneServices().exposureProgress = [this](uint32_t tenths, int32_t kind) {
            progress << QStringLiteral("%1,%2").arg(tenths).arg(kind);
        };
    }
    ~TriggerPanel() override { TheTriggerState() = TriggerState{}; }

    QStringList progress;
};

TEST_F(TriggerPanel, LongVideoExposureCountsDown)
{
    camera.expo = 4000000; // 4 s, as a user set it before
    CCameraTriggerDlg p(refs(), true);
    OpenPanel(p, QStringLiteral("IDD_CAMERATRIGGER"));
    ASSERT_EQ(TheTriggerState().mode, 0);
    EXPECT_EQ(progress.value(progress.size() - 1), QStringLiteral("40,1"));

    // Sliding to another time: the countdown starts again with what the camera now runs.
    progress.clear();
    auto* slider = p.ControlAs<QSlider>(TriggerCtl::Exposure);
    ASSERT_NE(slider, nullptr);
    slider->setValue(slider->maximum());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("%1,1").arg(camera.expo / 100000));
    EXPECT_EQ(camera.expo, 5000000u) << "the slider ends at 5 s";

    // Auto exposure picked 7.5 s: the panel follows it, and so does the countdown.
    progress.clear();
    camera.autoExpo = 1;
    camera.expo = 7500000;
    p.Reload(0);
    EXPECT_EQ(progress, QStringList{QStringLiteral("75,1")});
    // The same time again changes nothing.
    progress.clear();
    p.Reload(0);
    EXPECT_TRUE(progress.isEmpty());
}

// Loop and trigger-mode Record without a plan: every frame the camera delivers is followed by
// the next trigger, and every trigger the panel sends is one the camera takes. Continuous runs
// (0xffff) go only to cameras that take them.
TEST_F(TriggerPanel, LoopAndRecordKeepTriggeringEveryKindOfCamera)
{
    struct Case {
        const char* what;
        uint64_t flags;
        bool record;
        const char* firstTrigger;
        bool perFrame;
    } const cases[] = {
        {"single-frame model, Loop", 0x80000 | 0x200000, false, "Trigger(1)", true},
        {"single-frame model, Record", 0x80000 | 0x200000, true, "Trigger(1)", true},
        {"continuous model, Loop", 0x80000, false, "Trigger(65535)", false},
        {"continuous model, Record", 0x80000, true, "Trigger(65535)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TheTriggerState() = TriggerState{};
        state.modelInfo.flags = c.flags;
        state.stateFlags = 0;
        camera.refused.clear();
        // The SDK refuses continuous runs on single-frame models.
        if (c.flags & 0x200000)
            camera.refused << QStringLiteral("Trigger(65535)");
        CCameraTriggerDlg p(refs(), true);
        OpenPanel(p, QStringLiteral("IDD_CAMERATRIGGER"));
        p.ControlAs<QRadioButton>(TriggerCtl::TriggerMode)->click();
        ASSERT_EQ(TheTriggerState().mode, 1);
        p.exposureField(1)->setText(QStringLiteral("0"));
        p.exposureField(2)->setText(QStringLiteral("100")); // 100 ms
        camera.clear();
        if (c.record) {
            p.OnRecord();
            // The program started the recording the panel asked for.
            state.stateFlags |= CameraStateFlags::Recording;
            p.OnCameraStateChanged(true, CameraStateFlags::Recording);
        } else {
            p.OnLoop();
        }
        QStringList triggers = camera.callsStartingWith(QStringLiteral("Trigger("));
        ASSERT_EQ(triggers.size(), 1);
        EXPECT_EQ(triggers.first().toStdString(), c.firstTrigger);
        for (int frame = 0; frame < 3; ++frame)
            p.OnFrameArrived(true);
        triggers = camera.callsStartingWith(QStringLiteral("Trigger("));
        EXPECT_EQ(triggers.size(), c.perFrame ? 4 : 1) << triggers.join(u' ').toStdString();
        for (const QString& t : triggers)
            EXPECT_FALSE(camera.refused.contains(t)) << t.toStdString() << " was refused";
        // Loop again (or Record again) stops the run.
        camera.clear();
        if (c.record)
            p.OnRecord();
        else
            p.OnLoop();
        EXPECT_EQ(camera.callsStartingWith(QStringLiteral("Trigger(")).join(u' ').toStdString(),
                  "Trigger(0)");
        TheTriggerState() = TriggerState{};
    }
}

// The live resolution and the capture format stay as they are while a recording runs (a
// recording keeps one frame size and one sample format from its first frame to its last), in
// video and in trigger mode.
TEST_F(TriggerPanel, ResolutionAndFormatLockWhileRecording)
{
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger mode" : "video mode");
        TheTriggerState() = TriggerState{};
        state.stateFlags = 0;
        CCameraTriggerDlg p(refs(), true);
        OpenPanel(p, QStringLiteral("IDD_CAMERATRIGGER"));
        if (trigger)
            p.ControlAs<QRadioButton>(TriggerCtl::TriggerMode)->click();
        for (const uint32_t id : {uint32_t(TriggerCtl::Resolution), uint32_t(TriggerCtl::Format)}) {
            SCOPED_TRACE(id);
            auto* box = p.ControlAs<QComboBox>(id);
            ASSERT_GT(box->count(), 0);
            EXPECT_TRUE(box->isEnabled());
            state.stateFlags = CameraStateFlags::Recording;
            p.OnCameraStateChanged(true, CameraStateFlags::Recording);
            EXPECT_FALSE(box->isEnabled());
            // Filling the lists again (a new size, a new camera state) keeps the lock.
            p.Refresh();
            EXPECT_FALSE(box->isEnabled());
            state.stateFlags = 0;
            p.OnCameraStateChanged(false, CameraStateFlags::Recording);
            EXPECT_TRUE(box->isEnabled());
        }
        TheTriggerState() = TriggerState{};
    }
}

// A trigger time typed into the fields stays with the camera even when no action used it yet:
// when the live window closes its source (the camera is opened again later) and when another
// live size restarts the camera, the fields show it again, not the time used last.
TEST_F(TriggerPanel, TypedTriggerTimeIsKeptWhenTheSourceClosesOrTheSizeChanges)
{
    const auto typeAndLeave = [&](const char* ms,
                                  const std::function<void(CCameraTriggerDlg&)>& leave) {
        TheTriggerState() = TriggerState{};
        camera.triggerExpo = 45000; // the time the last Sequence used
        CCameraTriggerDlg p(refs(), true);
        OpenPanel(p, QStringLiteral("IDD_CAMERATRIGGER"));
        p.ControlAs<QRadioButton>(TriggerCtl::TriggerMode)->click();
        p.exposureField(0)->setText(QStringLiteral("0"));
        p.exposureField(1)->setText(QStringLiteral("0"));
        p.exposureField(2)->setText(QString::fromLatin1(ms));
        p.exposureField(3)->setText(QStringLiteral("0"));
        leave(p);
    };
    const auto shownAgain = [&] {
        TheTriggerState() = TriggerState{};
        CCameraTriggerDlg again(refs(), true);
        OpenPanel(again, QStringLiteral("IDD_CAMERATRIGGER"));
        return QStringList{again.exposureField(1)->text(), again.exposureField(2)->text()}.join(
            u',');
    };

    typeAndLeave("70", [&](CCameraTriggerDlg& p) {
        state.stateFlags &= ~CameraStateFlags::SourceClosing;
        p.OnCameraStateChanged(false, CameraStateFlags::SourceClosing);
    });
    EXPECT_EQ(camera.triggerExpo, 70000u) << "source closed";
    EXPECT_EQ(shownAgain().toStdString(), "0,70");

    state.stateFlags = 0;
    typeAndLeave("80", [&](CCameraTriggerDlg& p) {
        p.ControlAs<QComboBox>(TriggerCtl::Resolution)->setCurrentIndex(1);
    });
    EXPECT_EQ(camera.triggerExpo, 80000u) << "another live size";
    EXPECT_EQ(shownAgain().toStdString(), "0,80");
    TheTriggerState() = TriggerState{};
}

} // namespace
