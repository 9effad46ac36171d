// Flip, rotate, colour mode, conversion gain, bit depth and pixel format panels through their
// buttons.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraFlipDlg.h"
#include "camerapane/wnd/CameraFormatDlgs.h"
#include "platform/i18n/I18n.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

namespace {
// Drives each panel the way a user does: the test sets up the fake camera and the shared state,
// calls Init with the dialog's name, clicks a button and compares what was recorded. Writes land
// in the camera's change list, messages to the main frame in mainFrame and message boxes in boxes.
// Panels read the state when they are initialised, so a later change to it has to be followed by
// Refresh or OnCameraStateChanged before the buttons are checked again.
const auto* const kCameraOrientationAndFormatApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
using Orientation = PanelTest;

// Clicks near the left edge, on the indicator. Check boxes and radio buttons react only on their
// indicator and label, so a click in the middle of a wide one could miss.
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}
} // namespace

TEST_F(Orientation, FlipsOfAnSdkCameraTellTheMainFrame)
{
    camera.vflip = 1;
    CCameraFlipDlg p(refs());
    p.Init("IDD_CAMERAFLIP");
    EXPECT_TRUE(p.ControlAs<QCheckBox>(1398)->isChecked());
    EXPECT_FALSE(p.ControlAs<QCheckBox>(1396)->isChecked());
    Click(p.Control(1396));
    Click(p.Control(1398));
    EXPECT_EQ(camera.changes(), (QStringList{"put_HFlip(1)", "put_VFlip(0)"}));
    // The second number names the flip, 1 horizontal and 2 vertical, and not its new value: the
    // vertical flip reports 2 although it was switched off.
    EXPECT_EQ(mainFrame, (QStringList{"1154 1", "1154 2"}));
}

TEST_F(Orientation, FlipsOfAVideoDeviceTellNobody)
{
    state.kind = CameraKind::DirectShow;
    CCameraFlipDlg p(refs());
    p.Init("IDD_CAMERAFLIP");
    // The flip is still written to the device; only the message to the main frame is left out for
    // this kind of camera.
    Click(p.Control(1396));
    EXPECT_EQ(camera.changes(), QStringList{"put_HFlip(1)"});
    EXPECT_TRUE(mainFrame.isEmpty());
}

TEST_F(Orientation, RotationLocksWhileBusy)
{
    camera.options[24] = 90;
    CCameraRotateDlg p(refs());
    p.Init("IDD_CAMERAROTATE");
    EXPECT_TRUE(p.ControlAs<QRadioButton>(1207)->isChecked());
    Click(p.Control(1206));
    // Rotation is requested from the main frame instead of being only a local change of the
    // button.
    EXPECT_EQ(mainFrame, QStringList{"rotation 180 0"});

    // One digit per button in the order 0, 90, 180, 270 degrees, so "0101" means that 90 and 270
    // are enabled.
    auto enabled = [&p] {
        QString s;
        for (uint32_t id : {1197u, 1207u, 1206u, 1029u})
            s += p.Control(id)->isEnabled() ? '1' : '0';
        return s;
    };
    state.stateFlags = CameraStateFlags::Recording;
    p.OnCameraStateChanged(true, CameraStateFlags::Recording);
    // The lock counts from the camera's 90 degrees, not from the 180 just clicked. Counting from
    // 180 would have left 0 and 180 enabled instead.
    EXPECT_EQ(enabled(), "0101"); // only 90 and 270 keep the image's shape
    state.stateFlags = 0;
    p.OnCameraStateChanged(false, CameraStateFlags::Recording);
    EXPECT_EQ(enabled(), "1111");
    subMode = 1;
    // With this sub mode and state bit all four buttons lock, even those that keep the shape. The
    // bit is passed only in the call; the shared flags are still 0.
    p.OnCameraStateChanged(true, 0x80);
    EXPECT_EQ(enabled(), "0000");
}

TEST_F(Orientation, ColourModeOfColourAndMonoCameras)
{
    {
        CCameraModeDlg p(refs());
        p.Init("IDD_CAMERAMODE");
        Click(p.Control(1018));
        EXPECT_EQ(camera.changes(), QStringList{"put_Chrome(1)"});
    }
    // A monochrome camera has no choice to make: both buttons are disabled, and the one that
    // writes Chrome 1 on a colour camera is shown as checked.
    state.colorMode = 0;
    camera.clear();
    CCameraModeDlg p(refs());
    p.Init("IDD_CAMERAMODE");
    EXPECT_FALSE(p.Control(1016)->isEnabled());
    EXPECT_FALSE(p.Control(1018)->isEnabled());
    EXPECT_TRUE(p.ControlAs<QRadioButton>(1018)->isChecked());
}

TEST_F(Orientation, ConversionGainFollowsTheModelBits)
{
    state.modelInfo.flags = 1ull << 26; // switchable, no HDR
    camera.options[25] = 0;
    CCameraCGDlg p(refs());
    p.Init("IDD_CAMERACG");
    EXPECT_TRUE(p.ControlAs<QRadioButton>(1564)->isChecked());
    EXPECT_FALSE(p.Control(1594)->isEnabled());
    p.ControlAs<QRadioButton>(1594)->click(); // even a click reaching it writes nothing
    EXPECT_TRUE(camera.changes().isEmpty());
    // The other gain button works as usual, which shows that the empty change list above comes
    // from the disabled HDR button and not from a panel that never writes.
    Click(p.Control(1562));
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(25,1)"});
}

TEST_F(Orientation, BitDepthLabelsAndDependants)
{
    struct Case {
        uint64_t flags;
        int bits;
    } cases[] = {
        {(1ull << 13) | (1ull << 33), 12}, {1ull << 15, 16}, {1ull << 12, 10}, {1ull << 14, 14}};
    for (const Case& c : cases)
        EXPECT_EQ(ModelDeepBitDepth(c.flags), c.bits) << c.flags;

    // The program's own English texts.
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    state.modelInfo.flags = 1ull << 15;
    CCameraBitDepthDlg p(refs());
    int rebuilt = 0;
    // Set before Init, so the count of 1 after the click also proves that building the panel does
    // not rebuild the formats.
    p.dependants.rebuildCaptureFormats = [&rebuilt] { ++rebuilt; };
    p.Init("IDD_CAMERABITDEPTH");
    EXPECT_TRUE(p.Control(1443)->isEnabled());
    Click(p.Control(1443));
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(6,1)"});
    EXPECT_EQ(rebuilt, 1);

    // A camera that streams only its deep samples refuses 8 bits: the panel shows the depth
    // the camera kept, not the one clicked, and the capture formats are not rebuilt.
    camera.refused = {QStringLiteral("put_Option(6,0)")};
    // The refused write leaves option 6 at 1. The click has already moved the radio button by
    // then, so the panel has to put the selection back itself.
    Click(p.Control(1442));
    EXPECT_EQ(camera.options[6], 1);
    EXPECT_FALSE(p.ControlAs<QRadioButton>(1442)->isChecked());
    EXPECT_TRUE(p.ControlAs<QRadioButton>(1443)->isChecked());
    EXPECT_EQ(rebuilt, 1);
    // ... and says so, with the depth it streams (this model's deep samples have 16 bits).
    EXPECT_EQ(boxes, QStringList{QStringLiteral("This camera streams 16-bit samples only.")});
}

// The bit depth stays as it is while a recording runs: a recording keeps one depth from its
// first frame to its last.
TEST_F(Orientation, BitDepthLocksWhileRecording)
{
    state.modelInfo.flags = (1ull << 13) | (1ull << 33);
    state.formatType[0] = 1;
    CCameraBitDepthDlg p(refs());
    p.Init("IDD_CAMERABITDEPTH");
    p.Refresh();
    // Two digits, the 8-bit button first and the deep one second. Unlike the rotation panel, this
    // one leaves no button enabled during a recording.
    const auto enabled = [&p] {
        return QString(p.Control(1442)->isEnabled() ? '1' : '0') +
               (p.Control(1443)->isEnabled() ? '1' : '0');
    };
    ASSERT_EQ(enabled(), "11");
    state.stateFlags = CameraStateFlags::Recording;
    p.OnCameraStateChanged(true, CameraStateFlags::Recording);
    EXPECT_EQ(enabled(), "00");
    state.stateFlags = 0;
    p.OnCameraStateChanged(false, CameraStateFlags::Recording);
    EXPECT_EQ(enabled(), "11");
}

TEST_F(Orientation, PixelFormatOffersTheModelsFormats)
{
    // Entry 1 holds the option value of the model's deep format, or -1 when the model has none.
    // With bits 12 and 14 both set the result is 1.
    EXPECT_EQ(ModelPixelFormatCodes((1ull << 12) | (1ull << 14))[1], 1);
    EXPECT_EQ(ModelPixelFormatCodes(1ull << 33)[1], 10);
    EXPECT_EQ(ModelPixelFormatCodes(0)[1], -1);

    state.formatType = {2, 2};
    state.modelInfo.flags = (1ull << 31) | (1ull << 13) | (1ull << 28);
    camera.options[26] = 0;
    CCameraPixelFormatDlg p(refs());
    p.Init("IDD_CAMERAPIXELFORMAT");
    EXPECT_TRUE(p.Control(1442)->isEnabled());
    EXPECT_TRUE(p.Control(1443)->isEnabled());
    EXPECT_FALSE(p.Control(1384)->isEnabled()); // no YUV411
    EXPECT_TRUE(p.ControlAs<QRadioButton>(1442)->isChecked());
    Click(p.Control(1443));
    Click(p.Control(1151));
    // The buttons write the camera's format codes, not their positions: on this model 1443 stands
    // for 2 and 1151 for 6.
    EXPECT_EQ(camera.changes(), (QStringList{"put_Option(26,2)", "put_Option(26,6)"}));

    // One format only: nothing to choose.
    state.modelInfo.flags = 1ull << 31;
    // The model changes under an open panel, so Refresh must work out the buttons again. Even the
    // one remaining format is disabled.
    p.Refresh();
    EXPECT_FALSE(p.Control(1442)->isEnabled());
}
