// The cooling and heating panels against a fake camera: what each offers for the model's
// flags, what a typed target writes, the power read-out and the heater slider.
#include "PanelFixture.h"
#include "platform/i18n/I18n.h"
#include "camerapane/wnd/CameraCoolDlg.h"
#include "ui/widgets/EditControls.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace {
// Builds the cooling and heating panels for various model flags and compares their controls with
// the option writes that reach the fake camera. The camera keeps its settings in a map of numbered
// options, which tests also edit directly to play a camera that changes by itself; such edits are
// not panel writes. Temperatures travel as tenths of a degree Celsius whatever unit is shown, and
// the unit comes from the profile map of PanelTest. Most tests clear the camera's log after Init
// so that just the step under test remains.
const auto* const kCameraCoolDlgApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

constexpr uint64_t Tec = 0x80, Fan = 0x10000, TecSwitch = 0x20000;
// Bit 39 does not fit in 32 bits, so the literal has to be 64 bits wide before the shift.
constexpr uint64_t Heater = 1ull << 39;

// Gives the camera a running cooler at half power, 30 of 60, and a fan at speed 1 of 2, the state
// most tests start from.
class CoolPanels : public PanelTest {
protected:
    CoolPanels()
    {
        // The program's own English texts.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        camera.options[7] = 1;     // fan speed
        camera.options[8] = 1;     // TEC on
        camera.options[15] = -100; // target -10.0 C
        camera.options[33] = 60;   // highest TEC voltage
        camera.options[32] = 30;   // TEC voltage
        camera.fanMaxSpeed = 2;
    }
    static void Click(QRadioButton* radio)
    {
        // Aims near the left edge, on the button's indicator. The default target is the middle of
        // the widget, which can lie beyond the label of a wide radio button, where a click does
        // not count.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    void Type(CCameraCoolDlg& p, const QString& text)
    {
        // Cleared first, so the keys replace the old target instead of adding to it; with an empty
        // text this leaves the field blank.
        p.targetEdit()->clear();
        QTest::keyClicks(p.targetEdit(), text);
    }
};

} // namespace

// Each row builds a new panel on the same camera. The cooler's radio buttons and target need both
// Tec and TecSwitch, while the fan depends on its own flag. The read-out shows 30 / 60 as "50.0%"
// when the voltage is read, and a plain "100%" when the cooler has no switch. No unit is stored in
// the profile, and the panel then shows Celsius, so -100 tenths reads "-10.0".
TEST_F(CoolPanels, WhatTheModelFlagsOffer)
{
    const struct {
        uint64_t flags;
        bool radios, on, fan, edit;
        const char* target;
        const char* power;
    } cases[] = {
        // A cooler that cannot be switched is always on, has no target and works at full power.
        {Tec, false, true, false, false, "", "100%"},
        {Tec | TecSwitch | Fan, true, true, true, true, "-10.0", "50.0%"},
        {Tec | TecSwitch, true, true, false, true, "-10.0", "50.0%"},
        {Fan, false, false, true, false, "", ""},
        {0, false, false, false, false, "", ""},
    };
    for (const auto& c : cases) {
        state.modelInfo.flags = c.flags;
        CCameraCoolDlg p(refs());
        p.Init("IDD_CAMERACOOL");
        EXPECT_EQ(p.onButton()->isEnabled(), c.radios) << std::hex << c.flags;
        EXPECT_EQ(p.offButton()->isEnabled(), c.radios) << std::hex << c.flags;
        EXPECT_EQ(p.onButton()->isChecked(), c.on) << std::hex << c.flags;
        EXPECT_EQ(p.offButton()->isChecked(), !c.on) << std::hex << c.flags;
        EXPECT_EQ(p.fanSlider()->isEnabled(), c.fan) << std::hex << c.flags;
        EXPECT_EQ(p.targetEdit()->isEnabled(), c.edit) << std::hex << c.flags;
        EXPECT_EQ(p.targetEdit()->text(), QString::fromLatin1(c.target)) << std::hex << c.flags;
        EXPECT_EQ(p.powerText(), QString::fromLatin1(c.power)) << std::hex << c.flags;
        // A target just read from the camera leaves nothing to apply; an edit has to come first.
        EXPECT_FALSE(p.applyButton()->isEnabled());
        if (c.fan) {
            EXPECT_EQ(p.fanSlider()->maximum(), 2);
            EXPECT_EQ(p.fanSlider()->value(), 1);
        }
    }
}

// The flags promise everything, so the camera kind alone must hold the panel back, and building it
// must not write to the camera.
TEST_F(CoolPanels, OtherCameraKindsGetNothing)
{
    state.modelInfo.flags = Tec | TecSwitch | Fan;
    state.kind = CameraKind::DirectShow;
    CCameraCoolDlg p(refs());
    p.Init("IDD_CAMERACOOL");
    EXPECT_FALSE(p.onButton()->isEnabled());
    EXPECT_FALSE(p.fanSlider()->isEnabled());
    EXPECT_TRUE(p.offButton()->isChecked());
    EXPECT_TRUE(camera.changes().isEmpty());
}

// The value is turned into tenths of a degree Celsius, cut toward zero, and then held against
// -300..400. So -22.1 °F is -30.06 °C, cut to -300 and accepted, while -22.2 °F is -30.11 °C, cut
// to -301 and refused. Likewise 104.2 °F gives 401, and 12.34 °C gives 123. Rounding in place of
// cutting would refuse -22.1.
TEST_F(CoolPanels, TypedTargetsWrittenOrRefusedInEitherUnit)
{
    state.modelInfo.flags = Tec | TecSwitch | Fan;
    const struct {
        bool celsius;
        const char* typed;
        const char* written; // null: refused
        const char* message;
    } cases[] = {
        {false, "32", "put_Option(15,0)", nullptr},
        {false, "-22.1", "put_Option(15,-300)", nullptr},
        {false, "-22.2", nullptr, "The target temperature must lie between -22 and 104."},
        {false, "104.2", nullptr, "The target temperature must lie between -22 and 104."},
        {true, "12.34", "put_Option(15,123)", nullptr},
        {true, "-30.05", "put_Option(15,-300)", nullptr},
        {true, "40.1", nullptr, "The target temperature must lie between -30 and 40."},
        {true, "cold", nullptr, "The value is not valid."},
    };
    for (const auto& c : cases) {
        profile["Settings\\Centigrade"] = c.celsius ? 1 : 0;
        CCameraCoolDlg p(refs());
        p.Init("IDD_CAMERACOOL");
        Type(p, QString::fromLatin1(c.typed));
        EXPECT_TRUE(p.applyButton()->isEnabled()) << c.typed;
        // Typing is finished, so whatever is logged from here was caused by the Apply button.
        camera.clear();
        boxes.clear();
        QTest::mouseClick(p.applyButton(), Qt::LeftButton);
        const QStringList expected =
            c.written ? QStringList{QString::fromLatin1(c.written)} : QStringList{};
        EXPECT_EQ(camera.changes(), expected) << c.typed;
        // A refused value shows exactly one message, in the limits of the chosen unit; text that
        // is no number gets a message of its own.
        EXPECT_EQ(boxes, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{})
            << c.typed;
        // Every apply, accepted or not, leaves Apply off until the next edit.
        EXPECT_FALSE(p.applyButton()->isEnabled()) << c.typed;
    }
}

// Return takes the same way as the button: -5 °C is written as -50. A blank field is passed over
// silently, unlike the word "cold" above, which brings up a message.
TEST_F(CoolPanels, ReturnAppliesAndAnEmptyTargetWritesNothing)
{
    state.modelInfo.flags = Tec | TecSwitch;
    CCameraCoolDlg p(refs());
    p.Init("IDD_CAMERACOOL");
    Type(p, "-5");
    camera.clear();
    QTest::keyClick(p.targetEdit(), Qt::Key_Return);
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(15,-50)"});
    Type(p, "");
    camera.clear();
    // Called directly, so the check for an empty text is tested apart from the state of the Apply
    // button.
    p.ApplyTecTarget();
    EXPECT_TRUE(camera.changes().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// Switching the cooler off locks the target and shows no power; switching it on again reads the
// fan and the power back from the camera.
TEST_F(CoolPanels, SwitchingTheCoolerOffAndOn)
{
    state.modelInfo.flags = Tec | TecSwitch | Fan;
    CCameraCoolDlg p(refs());
    p.Init("IDD_CAMERACOOL");
    camera.clear();
    Click(p.offButton());
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(8,0)"});
    EXPECT_FALSE(p.targetEdit()->isEnabled());
    EXPECT_EQ(p.powerText(), "0%");
    // An edit typed while off waits for the cooler to come on before Apply is offered.
    p.targetEdit()->setEnabled(true);
    Type(p, "5");
    EXPECT_FALSE(p.applyButton()->isEnabled());
    camera.options[7] = 2; // the camera raised its fan with the cooler
    camera.clear();
    Click(p.onButton());
    // One write in all: the fan slider goes to 2 by being read back, and that must not send the
    // speed to the camera again.
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(8,1)"});
    EXPECT_TRUE(p.targetEdit()->isEnabled());
    EXPECT_TRUE(p.applyButton()->isEnabled());
    EXPECT_EQ(p.fanSlider()->value(), 2);
    EXPECT_EQ(p.powerText(), "50.0%");
}

// Option 8 is changed behind the panel's back, after Init has shown the cooler as on. Moving the
// fan must make the panel read it again and show off, without writing option 8 itself.
TEST_F(CoolPanels, FanMovesAndTheCoolerStateIsReadBack)
{
    state.modelInfo.flags = Tec | TecSwitch | Fan;
    CCameraCoolDlg p(refs());
    p.Init("IDD_CAMERACOOL");
    camera.clear();
    camera.options[8] = 0; // the camera stops its cooler with its fan
    p.fanSlider()->setValue(0);
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(7,0)"});
    EXPECT_TRUE(p.offButton()->isChecked());
    EXPECT_FALSE(p.targetEdit()->isEnabled());
}

// 90 of 60 would be 150 percent and is held at 100.0%. That text then has to survive two cases
// with no usable answer.
TEST_F(CoolPanels, PowerReadOutKeepsItsTextWhenTheCameraCannotTell)
{
    state.modelInfo.flags = Tec | TecSwitch;
    camera.options[32] = 90; // above the highest voltage
    CCameraCoolDlg p(refs());
    p.Init("IDD_CAMERACOOL");
    EXPECT_EQ(p.powerText(), "100.0%");
    // A highest voltage of 0 gives no ratio, so the division must be skipped and the text kept.
    camera.options[33] = 0;
    camera.options[32] = 10;
    p.ShowTecPower();
    EXPECT_EQ(p.powerText(), "100.0%");
    // The highest voltage is valid again, so the failing read of option 32 is the one thing that
    // can keep the text from changing.
    camera.options[33] = 60;
    camera.options.erase(32); // the voltage cannot be read
    p.ShowTecPower();
    EXPECT_EQ(p.powerText(), "100.0%");
}

// The same stored target is shown in the new unit: -10.0 × 9 / 5 + 32 = 14.0. The panel looks at
// the profile again when told to, so the setting is changed before the call.
TEST_F(CoolPanels, ChangingTheUnitRewritesCaptionAndTarget)
{
    state.modelInfo.flags = Tec | TecSwitch;
    CCameraCoolDlg p(refs());
    p.Init("IDD_CAMERACOOL");
    EXPECT_EQ(p.captionText(), QStringLiteral("Target Temperature(°C):"));
    EXPECT_EQ(p.targetEdit()->text(), "-10.0");
    profile["Settings\\Centigrade"] = 0;
    p.UpdateTemperatureUnit();
    EXPECT_EQ(p.captionText(), QStringLiteral("Target Temperature(°F):"));
    EXPECT_EQ(p.targetEdit()->text(), "14.0");
}

// Option 54 gives the top of the slider and option 55 the current level. Both the Heater flag and
// an SDK camera are needed, so the last two rows each take one of them away.
TEST_F(CoolPanels, HeaterSliderFollowsTheCamerasLevelAndWritesIt)
{
    camera.options[54] = 4;
    camera.options[55] = 3;
    const struct {
        uint64_t flags;
        int32_t kind;
        bool enabled;
    } cases[] = {{Heater, CameraKind::Sdk, true},
                 {Tec, CameraKind::Sdk, false},
                 {Heater, CameraKind::DirectShow, false}};
    for (const auto& c : cases) {
        state.modelInfo.flags = c.flags;
        state.kind = c.kind;
        CCameraHeatDlg p(refs());
        p.Init("IDD_CAMERACOOL");
        EXPECT_EQ(p.slider()->isEnabled(), c.enabled) << std::hex << c.flags;
        // A disabled slider has no level to compare, so the rest is for the one row that offers
        // heating.
        if (!c.enabled)
            continue;
        EXPECT_EQ(p.slider()->maximum(), 4);
        EXPECT_EQ(p.slider()->value(), 3);
        camera.clear();
        p.slider()->setValue(1);
        EXPECT_EQ(camera.changes(), QStringList{"put_Option(55,1)"});
    }
}
