// The focus-and-zoom panel against a fake network camera: ranges and modes from the record,
// the counting-down sliders, steps at the ends, a zoom change shown as automatic focus, the mode
// lock, and a reset that holds the panel until the focus is reported back at its default.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraAfdmDlg.h"
#include "tests/camerapane/FakeNetworkCamera.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cstring>

namespace {

// Drives the panel's handlers directly and compares the parameter writes that reach the fake
// network camera with what the controls show. Three parameters carry it all: 25 is the focus
// position, 41 the zoom in tenths, and 26 the mode, where the tests see 0 written for manual, 1
// for automatic, 2 for once and 3 for reset. A test adjusts the fake first, opens the panel,
// clears the log and then acts. This registration runs during static initialization, before the
// tests start, and googletest owns the environment object.
const auto* const kCameraAfdmDlgApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Adds a network camera to PanelTest. The base constructor has already saved the services, so the
// hook set here is undone by the base destructor.
class FocusZoomPanel : public PanelTest {
protected:
    FocusZoomPanel()
    {
        // Focus 100..900 steps (default 300), zoom 1.0X..4.0X (default 2.0X).
        net.Offer(25, 100, 900, 300).Offer(26, 0, 3, 0).Offer(41, 10, 40, 20);
        // The current values differ from the defaults (350 against 300, 25 against 20), so a test
        // can tell a value read from the camera from one taken from the record.
        net.para[25] = 350;
        net.para[41] = 25;
        // This flag is what makes the panel offer focus and zoom at all; the last test replaces
        // it.
        net.record.flags = 0x8000;
        state.kind = CameraKind::Network;
        state.cameraInterface = &net;
        PaneServices().showFocusZone = [this] { ++zones; };
    }
    void Open(CCameraAfdmDlg& p)
    {
        // The state receives a byte copy of the record, so a change to net.record has to be made
        // before Open to have an effect.
        std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
        OpenPanel(p, QStringLiteral("IDD_CAMERAAF"));
    }
    template <class T> static T* Get(CCameraBaseDlg& p, uint32_t id) { return p.ControlAs<T>(id); }
    // isEnabled is also false when a parent widget is disabled, so this is the state a user would
    // meet.
    bool Enabled(CCameraBaseDlg& p, uint32_t id) { return p.ControlAs<QWidget>(id)->isEnabled(); }

    FakeNetworkCamera net;
    // Counts requests to show the focus zone.
    int zones = 0;
};

} // namespace

// Slider positions run against the values, so the numbers checked here are 1000 - 350 = 650 for
// focus and 50 - 25 = 25 for zoom, 25 being the middle of 10..40.
TEST_F(FocusZoomPanel, ShowsTheCamerasFocusAndZoom)
{
    CCameraAfdmDlg p(refs());
    Open(p);
    EXPECT_EQ(p.position(), 350);
    EXPECT_EQ(p.focusText(), QStringLiteral("350"));
    // The largest value sits at the top: the slider holds maximum + minimum - value.
    EXPECT_EQ(p.focusSlider()->value(), 900 + 100 - 350);
    EXPECT_EQ(p.zoom(), 25);
    EXPECT_EQ(p.zoomSlider()->value(), 40 + 10 - 25);
    EXPECT_EQ(p.zoomText(), QStringLiteral("2.5X"));
    EXPECT_TRUE(Get<QRadioButton>(p, AfdmCtl::Manual)->isChecked());
    for (uint32_t id : {AfdmCtl::FocusSlider, AfdmCtl::FocusPlus, AfdmCtl::FocusValue,
                        AfdmCtl::Once, AfdmCtl::Reset, AfdmCtl::ZoomSlider, AfdmCtl::ZoomValue})
        EXPECT_TRUE(Enabled(p, id)) << id;

    // Opening the panel may have talked to the camera; from here the log holds just the steps
    // below.
    net.clear();
    p.OnFocusPlus();
    p.OnFocusMinus();
    p.OnFocusMinus();
    EXPECT_EQ(net.puts(),
              QStringList({"put_Para(25,351)", "put_Para(25,350)", "put_Para(25,349)"}));
    EXPECT_EQ(p.focusText(), QStringLiteral("349"));
    // Position 360 stands for focus 640. The log is cleared after the move so that the write seen
    // next belongs to the release.
    p.focusSlider()->setValue(900 + 100 - 640);
    net.clear();
    p.OnFocusSliderReleased();
    EXPECT_EQ(net.puts(), QStringList({"put_Para(25,640)"}));
}

// Mode 1 is set before Open, so the lock comes from what the camera reports and not from a click.
// Zoom stays usable in automatic mode.
TEST_F(FocusZoomPanel, AutomaticFocusLocksTheFocusControls)
{
    net.para[26] = 1;
    CCameraAfdmDlg p(refs());
    Open(p);
    EXPECT_TRUE(Get<QRadioButton>(p, AfdmCtl::Auto)->isChecked());
    for (uint32_t id : {AfdmCtl::FocusSlider, AfdmCtl::FocusPlus, AfdmCtl::FocusMinus,
                        AfdmCtl::FocusValue, AfdmCtl::Once})
        EXPECT_FALSE(Enabled(p, id)) << id;
    EXPECT_TRUE(Enabled(p, AfdmCtl::ZoomSlider));

    net.clear();
    p.OnManual();
    EXPECT_EQ(net.puts(), QStringList({"put_Para(26,0)"}));
    EXPECT_TRUE(Enabled(p, AfdmCtl::FocusSlider));
    p.OnAuto();
    EXPECT_TRUE(p.busy());
    EXPECT_FALSE(Enabled(p, AfdmCtl::FocusSlider));
    EXPECT_EQ(zones, 1);
    p.OnOnce();
    // The log was cleared once, so it adds up over the three handlers. The once command goes out
    // even though the panel is already busy, and it shows the zone a second time.
    EXPECT_EQ(net.puts(), QStringList({"put_Para(26,0)", "put_Para(26,1)", "put_Para(26,2)"}));
    EXPECT_EQ(zones, 2);
}

// The expected log has parameter 41 alone: the panel changes its own radio buttons and locks focus
// without writing parameter 26.
TEST_F(FocusZoomPanel, AZoomChangeShowsAutomaticFocusWithoutSendingIt)
{
    CCameraAfdmDlg p(refs());
    Open(p);
    net.clear();
    p.OnZoomPlus();
    EXPECT_EQ(net.puts(), QStringList({"put_Para(41,26)"}));
    EXPECT_EQ(p.zoomText(), QStringLiteral("2.6X"));
    EXPECT_TRUE(Get<QRadioButton>(p, AfdmCtl::Auto)->isChecked());
    EXPECT_FALSE(Get<QRadioButton>(p, AfdmCtl::Manual)->isChecked());
    EXPECT_FALSE(Enabled(p, AfdmCtl::FocusSlider));
    EXPECT_EQ(zones, 1);
    p.OnZoomMinus(); // already shown as automatic: no second zone
    EXPECT_EQ(zones, 1);
    EXPECT_EQ(net.puts(), QStringList({"put_Para(41,26)", "put_Para(41,25)"}));
}

// Both values start at a limit, so a step outward must send nothing, while a step inward gives 10
// + 1 = 11 and 900 - 1 = 899.
TEST_F(FocusZoomPanel, StepButtonsStopAtTheEnds)
{
    net.para[25] = 900;
    net.para[41] = 10;
    CCameraAfdmDlg p(refs());
    Open(p);
    net.clear();
    p.OnFocusPlus(); // focus at its top
    p.OnZoomMinus(); // zoom at its bottom
    EXPECT_TRUE(net.puts().isEmpty());
    p.OnZoomPlus();
    // The zoom step has just turned the display to automatic and locked the focus buttons, but the
    // handler called directly still sends its step.
    p.OnFocusMinus();
    EXPECT_EQ(net.puts(), QStringList({"put_Para(41,11)", "put_Para(25,899)"}));
}

// Reset is one write, mode 3. The zoom read-out goes to its default of 20 at once, without waiting
// for a report, while the controls stay locked until parameter 25 reports exactly 300.
TEST_F(FocusZoomPanel, ResetHoldsThePanelUntilTheFocusIsBackAtItsDefault)
{
    CCameraAfdmDlg p(refs());
    Open(p);
    net.clear();
    p.OnReset();
    EXPECT_EQ(net.puts(), QStringList({"put_Para(26,3)"}));
    EXPECT_EQ(p.zoomText(), QStringLiteral("2.0X"));
    EXPECT_EQ(p.zoom(), 20);
    EXPECT_TRUE(p.resetPending());
    for (uint32_t id : {AfdmCtl::Auto, AfdmCtl::Manual, AfdmCtl::FocusSlider, AfdmCtl::ZoomSlider,
                        AfdmCtl::FocusPlus, AfdmCtl::ZoomMinus, AfdmCtl::FocusValue,
                        AfdmCtl::ZoomValue, AfdmCtl::Reset, AfdmCtl::Once})
        EXPECT_FALSE(Enabled(p, id)) << id;

    // A report in between moves the shown position but does not release the panel, since 320 is
    // not the default.
    p.OnNetworkParameter(25, 320); // on its way
    EXPECT_EQ(p.position(), 320);
    EXPECT_TRUE(p.resetPending());
    EXPECT_FALSE(Enabled(p, AfdmCtl::Reset));
    p.OnNetworkParameter(25, 300); // the default: done
    EXPECT_FALSE(p.resetPending());
    EXPECT_FALSE(p.busy());
    EXPECT_TRUE(Get<QRadioButton>(p, AfdmCtl::Manual)->isChecked());
    for (uint32_t id : {AfdmCtl::Auto, AfdmCtl::Manual, AfdmCtl::FocusSlider, AfdmCtl::ZoomSlider,
                        AfdmCtl::FocusPlus, AfdmCtl::ZoomMinus, AfdmCtl::FocusValue,
                        AfdmCtl::ZoomValue, AfdmCtl::Reset, AfdmCtl::Once})
        EXPECT_TRUE(Enabled(p, id)) << id;
    // Reports still reach the panel after the reset is over: 33 tenths reads as 3.3X.
    p.OnNetworkParameter(41, 33);
    EXPECT_EQ(p.zoomText(), QStringLiteral("3.3X"));
}

// The lock sits in the record's entry for parameter 26 and is set before Open copies the record. A
// refused reset must not leave the panel waiting for a report that will not come.
TEST_F(FocusZoomPanel, TheModeLockKeepsManualAndResetFromTheCamera)
{
    net.record.params[26].disabled = 1;
    CCameraAfdmDlg p(refs());
    Open(p);
    net.clear();
    p.OnManual();
    p.OnReset();
    EXPECT_TRUE(net.puts().isEmpty());
    EXPECT_FALSE(p.resetPending());
    p.OnAuto(); // automatic needs only the panel's flag
    EXPECT_EQ(net.puts(), QStringList({"put_Para(26,1)"}));
}

// The fake still offers all three parameters, so the missing flag alone keeps the panel empty. The
// handlers are called directly to show that they check it too, and do not rely on disabled
// buttons.
TEST_F(FocusZoomPanel, ACameraWithoutTheFlagLeavesThePanelEmpty)
{
    net.record.flags = 0x100; // autofocus only: the other panel's camera
    CCameraAfdmDlg p(refs());
    Open(p);
    EXPECT_TRUE(p.focusText().isEmpty());
    EXPECT_TRUE(p.zoomText().isEmpty());
    for (uint32_t id : {AfdmCtl::Auto, AfdmCtl::Manual, AfdmCtl::FocusSlider, AfdmCtl::ZoomSlider,
                        AfdmCtl::Reset, AfdmCtl::Once})
        EXPECT_FALSE(Enabled(p, id)) << id;
    net.clear();
    p.OnAuto();
    p.OnZoomPlus();
    p.OnFocusSliderReleased();
    EXPECT_TRUE(net.puts().isEmpty());
}
