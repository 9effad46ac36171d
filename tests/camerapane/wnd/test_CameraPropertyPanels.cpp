// Small property panels (speed, precise frame rate, sampling, black level, sharpening, noise
// reduction) and the black-balance panels against a fake camera.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraAbbDlgs.h"
#include "camerapane/wnd/CameraLightSourceDlg.h"
#include "camerapane/wnd/CameraPropertyDlgs.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace {
// Drives small camera panels against a fake camera whose options are stored by number. Each panel
// test fills the fake and the shared state, calls Init or OpenPanel so that the panel reads them,
// then moves a control or calls Refresh and compares ranges, texts and the recorded writes. The
// fake must be changed before Refresh, because that is when the panel reads it again. Two plain
// tests check the range calculations alone. This variable exists for its initialiser, which
// registers the Qt application environment before the tests run.
const auto* const kCameraPropertyPanelsApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
using PropertyPanels = PanelTest;

// The id must belong to a label of the panel, since the result is used without a check.
QString Text(const CCameraBaseDlg& p, uint32_t id)
{
    return p.ControlAs<QLabel>(id)->text();
}
} // namespace

TEST(BlackLevelRange, FollowsTheModelsDeepestSampleDepthWhileItIsOn)
{
    // The deep ranges are 31 times a power of four: 31 x 4 = 124 for 0x1000, 31 x 16 = 496 for
    // 0x2000, 31 x 64 = 1984 for 0x4000 and 31 x 256 = 7936 for 0x8000. With deep off, or with no
    // depth bit set, the maximum stays 31.
    struct Case {
        uint64_t flags;
        bool deep;
        int32_t maximum;
    } cases[] = {
        {0x2000, true, 496},
        {0x2000, false, 31},
        {0x1000, true, 124},
        {0x4000, true, 1984},
        {0x8000, true, 7936},
        {0x200000000ull, true, 496},
        {0x1000 | 0x8000, true, 124}, // the first matching bit wins
        {0x0, true, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlackLevelMaximum(c.flags, c.deep), c.maximum) << std::hex << c.flags;
}

TEST_F(PropertyPanels, BlackLevelRangeAndWrites)
{
    // Bit 0x2000 sets the range and bit 0x1 allows writing; the read-only test below leaves 0x1
    // out.
    state.modelInfo.flags = 0x2000 | 0x1;
    camera.options[21] = 40;
    // Option 6 switches deep samples on, which raises the maximum from 31 to 496.
    camera.options[6] = 1;
    CCameraBlackLevelDlg p(refs());
    p.Init("IDD_CAMERABLACKLEVEL");
    EXPECT_EQ(p.slider()->maximum(), 496);
    EXPECT_EQ(Text(p, 1698), "496");
    EXPECT_EQ(p.slider()->value(), 40);
    camera.clear();
    p.slider()->setValue(300);
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(21,300)"});
    EXPECT_EQ(p.valueText(), "300");

    // Deep samples off: back to 0..31.
    camera.options[6] = 0;
    camera.options[21] = 12;
    p.Refresh();
    EXPECT_EQ(p.slider()->maximum(), 31);
    EXPECT_EQ(p.slider()->value(), 12);
}

TEST_F(PropertyPanels, BlackLevelIsReadOnlyOnModelsThatCannotWriteItAndOffWithoutTheOption)
{
    state.modelInfo.flags = 0x2000;
    camera.options[21] = 5;
    CCameraBlackLevelDlg p(refs());
    p.Init("IDD_CAMERABLACKLEVEL");
    camera.clear();
    // 9 differs from the current 5 and fits even the short range, so the slider really moves and
    // the missing write is the panel's doing.
    p.slider()->setValue(9);
    EXPECT_TRUE(camera.changes().isEmpty());

    camera.options.erase(21);
    p.Refresh();
    EXPECT_FALSE(p.slider()->isEnabled());
}

TEST_F(PropertyPanels, SharpeningCarriesItsMethodAndNoiseReductionItsValue)
{
    // Option 30 holds the method in its high part and the strength in the low bits. The slider
    // shows the strength, 120, and a move to 250 must write 0x20000 | 250 = 131322, keeping the
    // method.
    camera.options[30] = 0x20000 | 120;
    camera.options[53] = 30;
    CCameraUsmDlg usm(refs());
    usm.Init("IDD_CAMERAUSM");
    CCameraNrDlg nr(refs());
    nr.Init("IDD_CAMERANR");
    EXPECT_EQ(usm.slider()->value(), 120);
    EXPECT_EQ(usm.valueText(), "120");
    EXPECT_EQ(usm.slider()->maximum(), 500);
    EXPECT_EQ(nr.slider()->value(), 30);
    EXPECT_EQ(nr.slider()->maximum(), 100);
    EXPECT_TRUE(Text(usm, 1141).startsWith("0 ("));
    camera.clear();
    usm.slider()->setValue(250);
    nr.slider()->setValue(0);
    EXPECT_EQ(camera.changes(),
              (QStringList{QString("put_Option(30,%1)").arg(0x20000 | 250), "put_Option(53,0)"}));

    // A camera without the option: emptied and greyed.
    camera.options.erase(53);
    nr.Refresh();
    EXPECT_FALSE(nr.slider()->isEnabled());
    EXPECT_EQ(nr.slider()->value(), 0);
    EXPECT_TRUE(nr.valueText().isEmpty());
}

TEST_F(PropertyPanels, SpeedRangeAndMoves)
{
    camera.maxSpeed = 2;
    camera.speed = 1;
    CCameraSpeedDlg p(refs());
    p.Init("IDD_CAMERASPEED");
    EXPECT_EQ(p.slider()->maximum(), 2);
    EXPECT_EQ(p.slider()->value(), 1);
    camera.clear();
    p.slider()->setValue(2);
    EXPECT_EQ(camera.changes(), QStringList{"put_Speed(2)"});

    // With no camera kind the panel greys its slider, although the fake still has a speed to
    // report.
    state.kind = CameraKind::None;
    p.Refresh();
    EXPECT_FALSE(p.slider()->isEnabled());
}

TEST_F(PropertyPanels, PreciseFrameRateRangeFollowsBandwidthAndSampling)
{
    state.modelInfo.flags = 0x4000000000ull;
    // Options 50, 44 and 45 are the lowest, highest and current rate in tenths of a frame: 5 is
    // 0.5, 300 is 30.0 and 125 is 12.5. Option 46 is the bandwidth in percent.
    camera.options = {{50, 5}, {44, 300}, {45, 125}, {46, 80}};
    CCameraPreciseDlg precise(refs());
    precise.Init("IDD_CAMERASPEED");
    EXPECT_EQ(precise.rangeText(), "[0.5, 30.0]");
    EXPECT_EQ(precise.frameRate()->value(), 125);
    EXPECT_EQ(Text(precise, 1141), "12.5");
    EXPECT_EQ(Text(precise, 1177), "80%");

    camera.clear();
    // The new ceiling is set before the slider moves, because the panel reads the range again once
    // it has written the bandwidth: 150 gives 15.0.
    camera.options[44] = 150; // less bandwidth, lower ceiling
    precise.bandwidth()->setValue(40);
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(46,40)"});
    EXPECT_EQ(precise.rangeText(), "[0.5, 15.0]");
    precise.frameRate()->setValue(100);
    EXPECT_EQ(Text(precise, 1141), "10.0");
    EXPECT_EQ(camera.changes().last(), "put_Option(45,100)");

    // Skip sampling re-reads the range through the panel's message.
    CCameraSampleDlg sample(refs());
    // The sampling panel reaches the frame rate panel through this handle, so it is set before the
    // click.
    sample.frameRatePanel = precise.handle();
    sample.Init("IDD_CAMERASAMPLE");
    EXPECT_TRUE(sample.bin()->isChecked());
    camera.options[44] = 600;
    camera.clear();
    // A radio button reacts only on its indicator and text, so the click goes near the left edge,
    // at half height, and not to the centre, which may be blank.
    QTest::mouseClick(sample.skip(), Qt::LeftButton, {}, QPoint(6, sample.skip()->height() / 2));
    EXPECT_EQ(camera.changes(), QStringList{"put_Mode(1)"});
    // The other panel reads its range when it handles the message, so the test waits for the text.
    EXPECT_TRUE(WaitFor([&] { return precise.rangeText() == "[0.5, 60.0]"; }));
}

TEST_F(PropertyPanels, PreciseFrameRateIsOffForModelsWithoutIt)
{
    // The options are there but the model flag 0x4000000000 is not, and the flag decides.
    camera.options = {{50, 5}, {44, 300}, {45, 125}};
    CCameraPreciseDlg p(refs());
    p.Init("IDD_CAMERASPEED");
    EXPECT_FALSE(p.frameRate()->isEnabled());
    camera.clear();
    p.frameRate()->setValue(50);
    EXPECT_TRUE(camera.changes().isEmpty());
}

TEST(BlackBalanceRange, DeepPixelFormatsUseTheCamerasDepth)
{
    // A deep format gives 2^depth - 1, so depth 12 gives 4095. The calls with formats 0, 3 and 5
    // give 255 despite depths of 12, 11 and 16.
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(2), 12), 4095);
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(0), 12), 255);
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(10), 10), 1023);
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(4), 14), 16383);
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(1), 16), 65535);
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(3), 11), 255);
    EXPECT_EQ(BlackBalanceMaximum(DeepPixelFormat(5), 16), 255);
}

TEST_F(PropertyPanels, ColourBlackBalanceRangeMovesOneShotAndDefaults)
{
    camera.maxBitDepth = 12;
    // Option 26 is the pixel format. Format 2 with a depth of 12 gives 4095, and format 0 further
    // down brings the range back to 255.
    camera.options[26] = 2;
    camera.blackBalance = {10, 20, 30};
    CCameraAbbRgbDlg p(refs());
    p.Init("IDD_CAMERAABB");
    EXPECT_EQ(p.slider(0)->maximum(), 4095);
    EXPECT_EQ(p.slider(2)->value(), 30);
    EXPECT_EQ(p.valueText(1), "20");
    camera.clear();
    p.slider(1)->setValue(200);
    // The camera takes the three channels together, so moving one slider sends the other two at
    // their present values.
    EXPECT_EQ(camera.changes(), QStringList{"put_BlackBalance(10,200,30)"});
    EXPECT_EQ(p.valueText(1), "200");

    // The one-shot answers on a camera thread; the panel re-reads the camera.
    QTest::mouseClick(p.balanceButton(), Qt::LeftButton);
    // The click hands the fake a callback and its context, which the test then calls in the
    // camera's place.
    ASSERT_NE(camera.abb, nullptr);
    camera.blackBalance = {7, 8, 9};
    camera.abb(camera.blackBalance.data(), camera.abbContext);
    EXPECT_TRUE(WaitFor([&] { return p.valueText(0) == "7"; }));
    EXPECT_EQ(p.slider(2)->value(), 9);

    camera.clear();
    QTest::mouseClick(p.defaultsButton(), Qt::LeftButton);
    EXPECT_EQ(camera.changes(), QStringList{"put_BlackBalance(0,0,0)"});
    EXPECT_EQ(p.slider(1)->value(), 0);

    camera.options[26] = 0;
    p.Refresh();
    EXPECT_EQ(p.slider(0)->maximum(), 255);
}

TEST_F(PropertyPanels, MonoBlackBalanceWritesOneValueToAllChannels)
{
    state.colorMode = 0;
    camera.blackBalance = {4, 4, 4};
    CCameraAbbMonoDlg mono(refs());
    mono.Init("IDD_CAMERAABB");
    CCameraAbbRgbDlg rgb(refs());
    rgb.Init("IDD_CAMERAABB");
    // The mono panel has no slider for channel 0; its single value sits at index 1.
    EXPECT_EQ(mono.slider(0), nullptr);
    EXPECT_TRUE(mono.slider(1)->isEnabled());
    EXPECT_FALSE(rgb.slider(0)->isEnabled()); // the colour panel is off for a mono camera
    camera.clear();
    mono.slider(1)->setValue(17);
    EXPECT_EQ(camera.changes(), QStringList{"put_BlackBalance(17,17,17)"});
    EXPECT_EQ(mono.valueText(1), "17");
}

// A camera with its own light source (model flag bit 43): its steps from option 66, its level
// from option 67, each move sent; a camera without one leaves the slider grey.
TEST_F(PropertyPanels, LightSourceOfAnSdkCamera)
{
    // Bit 43 makes the panel usable; clearing it later greys the slider though options 66 and 67
    // are still set.
    state.modelInfo.flags = 1ull << 43;
    camera.options[66] = 4;
    camera.options[67] = 2;
    CCameraLightSourceDlg p(refs());
    OpenPanel(p, QStringLiteral("IDD_CAMERALIGHTSOURCE"));
    ASSERT_TRUE(p.slider()->isEnabled());
    EXPECT_EQ(p.slider()->minimum(), 0);
    EXPECT_EQ(p.slider()->maximum(), 4);
    EXPECT_EQ(p.slider()->value(), 2);
    EXPECT_EQ(p.valueText(), QStringLiteral("2"));
    camera.clear();
    p.slider()->setValue(3);
    EXPECT_EQ(camera.changes(), QStringList{"put_Option(67,3)"});
    EXPECT_EQ(p.valueText(), QStringLiteral("3"));

    state.modelInfo.flags = 0;
    p.Refresh();
    EXPECT_FALSE(p.slider()->isEnabled());
    camera.clear();
    // setValue also works on a greyed slider, so this shows that the panel itself holds the write
    // back.
    p.slider()->setValue(1);
    EXPECT_TRUE(camera.changes().isEmpty());
}
