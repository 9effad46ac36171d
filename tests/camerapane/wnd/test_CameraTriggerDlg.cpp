// The trigger panel in video mode: a long exposure starts the live window's countdown, whether
// the camera comes with it, the user slides to it or auto exposure picks it.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraTriggerDlg.h"
#include "video/TriggerState.h"

#include <QSlider>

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

} // namespace
