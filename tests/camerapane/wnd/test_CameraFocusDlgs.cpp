// The focus panels against a fake SDK camera and a fake network camera: ranges, modes, the
// gates that keep commands from locked cameras, the step buttons at the ends, the motor's
// steps, and the value dialogs' checks.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraFocusDlgs.h"
#include "camerapane/wnd/FocusButtons.h"
#include "camerapane/wnd/FocusValueDlgs.h"
#include "tests/camerapane/FakeNetworkCamera.h"
#include "ui/widgets/DialogMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cstring>

namespace {

const auto* const kCameraFocusDlgsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The two flags are kept apart because a camera can have a focus motor without automatic modes;
// tests that set FocusBit alone cover that case.
constexpr uint64_t FocusBit = 1ull << 37;
constexpr uint64_t FocusModes = 0x800000;

class FocusPanels : public PanelTest {
protected:
    FocusPanels()
    {
        state.modelInfo.flags = FocusBit | FocusModes;
        // The first two numbers are the ends of the position, 1000 and 0; the fourth and fifth are
        // the distances at those ends, 5000 and -3 µm. The millimetre texts are worked out from
        // these.
        camera.afParam = {1000, 0, 500, 5000, -3, 4, 3};
        camera.options[CameraOption::FocusPosition] = 400;
        camera.options[CameraOption::FocusMotor] = 0;
        // Counts how often a panel asks for the focus zone to be shown, in place of the real
        // display.
        showZone = [this] { ++zones; };
        PaneServices().showFocusZone = showZone;
    }
    void Open(CCameraBaseDlg& p, const char* dialog = "IDD_CAMERAAF")
    {
        OpenPanel(p, QString::fromLatin1(dialog));
    }
    template <class T> static T* Get(CCameraBaseDlg& p, uint32_t id) { return p.ControlAs<T>(id); }

    std::function<void()> showZone;
    int zones = 0;
};

} // namespace

TEST_F(FocusPanels, SdkCameraShowsItsRangeAndPosition)
{
    CCameraAfDlg p(refs());
    Open(p);
    EXPECT_EQ(p.position(), 400);
    EXPECT_EQ(p.stepText(), QStringLiteral("400"));
    // 400 of 0..1000 over -3..5000 µm: 1998.2 µm.
    EXPECT_EQ(p.millimetreText(), QStringLiteral("2.00mm"));
    EXPECT_EQ(Get<QLabel>(p, AfCtl::TopMillimetres)->text(), QStringLiteral("5.00mm"));
    EXPECT_EQ(Get<QLabel>(p, AfCtl::BottomSteps)->text(), QStringLiteral("0"));
    EXPECT_TRUE(Get<QRadioButton>(p, AfCtl::Manual)->isChecked());
    EXPECT_TRUE(Get<QPushButton>(p, AfCtl::Once)->isEnabled());
    EXPECT_TRUE(p.slider()->isEnabled());

    camera.clear();
    p.OnPlus();
    // Option 36 is the motor position, and one press moves it by one step from 400.
    EXPECT_EQ(camera.changes(), QStringList({"put_Option(36,401)"}));
    EXPECT_EQ(p.position(), 401);
    // The slider runs upside down: position is maximum plus minimum less the slider's value.
    // Setting it to 1000 + 0 therefore means position 0.
    p.slider()->setValue(p.slider()->maximum() + p.slider()->minimum() - 0); // position 0
    p.OnSliderReleased();
    EXPECT_EQ(camera.options[CameraOption::FocusPosition], 0);
    EXPECT_EQ(p.millimetreText(), QStringLiteral("0.00mm")); // -3 µm shows as 0

    camera.clear();
    p.OnAuto();
    // Option 37 takes the focus command, 1 for automatic. While it runs the panel is busy and the
    // slider locked, until OnManual frees it.
    EXPECT_EQ(camera.changes(), QStringList({"put_Option(37,1)"}));
    EXPECT_TRUE(p.busy());
    EXPECT_FALSE(p.slider()->isEnabled());
    EXPECT_EQ(zones, 1);
    camera.clear();
    p.OnOnce(); // an SDK camera only shows the zone
    EXPECT_TRUE(camera.changes().isEmpty());
    EXPECT_EQ(zones, 2);
    p.OnManual();
    EXPECT_FALSE(p.busy());
    EXPECT_TRUE(p.slider()->isEnabled());
}

TEST_F(FocusPanels, StepButtonsStopAtTheEnds)
{
    camera.options[CameraOption::FocusPosition] = 1000;
    CCameraAfDlg p(refs());
    Open(p);
    camera.clear();
    // At 1000 the button must send nothing at all, not the same position again.
    p.OnPlus(); // already at the top
    EXPECT_TRUE(camera.changes().isEmpty());
    p.OnMinus();
    EXPECT_EQ(camera.changes(), QStringList({"put_Option(36,999)"}));
    camera.options[CameraOption::FocusPosition] = 0;
    // The option was changed behind the panel's back, so Refresh has to fetch it before the lower
    // end can be tried.
    p.Refresh();
    camera.clear();
    p.OnMinus();
    EXPECT_TRUE(camera.changes().isEmpty());
}

TEST_F(FocusPanels, SdkCameraWithoutModesCalibratesWithoutChangingThePanel)
{
    // Leaves out FocusModes: Auto and Once are greyed, while calibration, command 3, is still
    // possible.
    state.modelInfo.flags = FocusBit;
    CCameraAfDlg p(refs());
    Open(p);
    EXPECT_FALSE(Get<QRadioButton>(p, AfCtl::Auto)->isEnabled());
    EXPECT_FALSE(Get<QRadioButton>(p, AfCtl::Auto)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(p, AfCtl::Manual)->isChecked());
    EXPECT_FALSE(Get<QPushButton>(p, AfCtl::Once)->isEnabled());
    EXPECT_TRUE(Get<QPushButton>(p, AfCtl::Calibration)->isEnabled());
    camera.clear();
    p.OnCalibration();
    EXPECT_EQ(camera.changes(), QStringList({"put_Option(37,3)"}));
    EXPECT_FALSE(p.busy());
    p.OnAuto(); // no modes: nothing is sent
    // The record was not cleared, so a size of 1 means that only the calibration was sent.
    EXPECT_EQ(camera.changes().size(), 1);
}

TEST_F(FocusPanels, WithoutAFocusCameraThePanelShowsItsEmptyLayout)
{
    // The range and position set up by the fixture are still there; the model's flags alone decide
    // that they are not shown.
    state.modelInfo.flags = 0;
    CCameraAfDlg p(refs());
    Open(p);
    EXPECT_TRUE(p.stepText().isEmpty());
    EXPECT_TRUE(p.millimetreText().isEmpty());
    EXPECT_EQ(Get<QLabel>(p, AfCtl::TopMillimetres)->text(), QStringLiteral("mm"));
    EXPECT_EQ(Get<QLabel>(p, AfCtl::TopSteps)->text(), QStringLiteral("0"));
    EXPECT_FALSE(p.slider()->isEnabled());
    EXPECT_FALSE(Get<QPushButton>(p, AfCtl::Calibration)->isEnabled());
}

TEST_F(FocusPanels, TheFocusEventMovesTheSlider)
{
    CCameraAfDlg p(refs());
    Open(p);
    // The SDK's event carries no position: the panel asks the camera where the motor went.
    camera.options[36] = 650;
    // Event 132 arrives with 0, yet the position becomes 650, so the value passed along is not
    // taken for a position.
    p.OnNetworkParameter(132, 0);
    EXPECT_EQ(p.position(), 650);
    EXPECT_EQ(p.stepText(), QStringLiteral("650"));
    // 25 is the position parameter of network cameras. An SDK camera's panel must ignore it, or
    // the slider would jump to 10.
    p.OnNetworkParameter(25, 10); // not the SDK's
    EXPECT_EQ(p.position(), 650);
}

TEST_F(FocusPanels, NetworkCameraWithAPositionLock)
{
    FakeNetworkCamera net;
    net.Offer(25, 100, 900, 300).Offer(26, 0, 3, 0);
    net.record.params[25].disabled = 1; // the position cannot be set
    net.para[25] = 350;
    net.record.flags = 0x100;
    // The panel gets its parameter ranges from this copy, so changes to net.record must be made
    // before it. The position of 350 comes from net.para through the interface instead.
    std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
    state.kind = CameraKind::Network;
    state.cameraInterface = &net;
    CCameraAfDlg p(refs());
    Open(p);
    EXPECT_EQ(p.position(), 350);
    EXPECT_EQ(p.slider()->minimum(), 100);
    net.clear();
    p.OnPlus();
    p.OnMinus();
    p.OnSliderReleased();
    // The lock holds back both buttons and the slider's release, though 350 is well inside
    // 100..900.
    EXPECT_TRUE(net.puts().isEmpty());
    p.OnOnce();
    p.OnAuto();
    // The lock covers the position only. Parameter 26 is the mode and still takes 2 for once and 1
    // for automatic.
    EXPECT_EQ(net.puts(), QStringList({"put_Para(26,2)", "put_Para(26,1)"}));
    // Unlike the SDK's event, this one carries the new position itself, and a locked position
    // still follows it.
    p.OnNetworkParameter(25, 700);
    EXPECT_EQ(p.position(), 700);
}

TEST_F(FocusPanels, MotorStepsAndRange)
{
    state.modelInfo.flags = FocusBit;
    camera.options[CameraOption::FocusPosition] = 995;
    CCameraMotorDlg p(refs());
    Open(p, "IDD_CAMERAMOTOR");
    EXPECT_EQ(p.slider()->maximum(), 1000);
    EXPECT_EQ(p.slider()->value(), 995);
    camera.clear();
    // The minus buttons of this panel raise the position. The coarse step from 995 would pass the
    // end, so it is cut to 1000.
    p.ControlAs<QPushButton>(MotorCtl::CoarseMinus)->click();
    EXPECT_EQ(camera.changes(), QStringList({"put_Option(36,1000)"}));
    camera.clear();
    p.ControlAs<QPushButton>(MotorCtl::CoarseMinus)->click(); // already at the end
    EXPECT_TRUE(camera.changes().isEmpty());
    p.ControlAs<QPushButton>(MotorCtl::MediumPlus)->click();
    p.ControlAs<QPushButton>(MotorCtl::FinePlus)->click();
    // The plus buttons lower it: medium by 3 to 997, then fine by 1 to 996. Each step starts from
    // the position the last one left.
    EXPECT_EQ(camera.changes(), QStringList({"put_Option(36,997)", "put_Option(36,996)"}));
}

TEST_F(FocusPanels, ValueDialogsRefuseBadInputAndStayOpen)
{
    QStringList told;
    // Collects the messages for as long as the hook lives. told is declared before it, so the
    // reference it captures stays valid.
    const ScopedDialogMessageHook messageBoxes([&](MsgIcon, const QString& text) {
        told << text;
        return true;
    });
    CAf1Dlg mm(5000, 0, 1000, QStringLiteral("1.00"), nullptr);
    EXPECT_EQ(mm.edit()->text(), QStringLiteral("1.00"));
    mm.edit()->setText(QStringLiteral("2,5"));
    mm.accept();
    // The decimal comma is refused with one message, and the result stays 0 because the dialog has
    // not closed.
    EXPECT_EQ(mm.result(), 0);
    EXPECT_EQ(told.size(), 1);
    mm.edit()->setText(QStringLiteral("2.5"));
    mm.accept();
    EXPECT_EQ(mm.result(), int(QDialog::Accepted));
    // Input is in millimetres but the value is in micrometres: 2.5 becomes 2500, inside the limits
    // of 0 and 5000.
    EXPECT_EQ(mm.value(), 2500);
    EXPECT_EQ(mm.text(), QStringLiteral("2.50mm"));

    CAf2Dlg steps(20000, 0, 12, nullptr);
    EXPECT_EQ(steps.edit()->maxLength(), 4);
    EXPECT_EQ(steps.edit()->text(), QStringLiteral("12"));

    // Zoom is held in tenths, so 25 is shown as 2.5. An entry of 3.04 is 30.4 tenths and comes out
    // as 30.
    CZoomDlg zoom(100, 10, 25, nullptr);
    EXPECT_EQ(zoom.edit()->text(), QStringLiteral("2.5"));
    zoom.edit()->setText(QStringLiteral("3.04"));
    zoom.accept();
    EXPECT_EQ(zoom.value(), 30);
}

TEST(FocusButtons, AValueButtonDrawsOnlyFifteenCharacters)
{
    // Twenty characters are set and the first fifteen come back from shownText, with no ellipsis
    // to mark the cut.
    CAfButton b(Qt::AlignLeft);
    b.setText(QStringLiteral("12345678901234567890"));
    EXPECT_EQ(b.shownText(), QStringLiteral("123456789012345"));
    EXPECT_FALSE(b.hovered());
}
