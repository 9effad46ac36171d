// White-balance panels of SDK cameras: sliders, defaults and one-shot results posted back.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraWhiteBalanceDlgs.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <thread>

namespace {
// Registered during static initialization, so googletest sets the environment up before the first
// test builds a panel; googletest also owns and deletes it.
const auto* const kCameraWhiteBalanceDlgsApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
using WhiteBalance = PanelTest;
} // namespace

TEST_F(WhiteBalance, TemperatureAndTint)
{
    CCameraWBTemptintDlg p(refs());
    p.Init("IDD_CAMERAWB");
    EXPECT_EQ(p.ControlAs<QSlider>(1170)->value(), 5000);
    EXPECT_EQ(p.ControlAs<QLabel>(1188)->text(), "900");
    EXPECT_TRUE(camera.changes().isEmpty()); // reading writes nothing back
    // Only the tint moves, yet the call carries both values: the unchanged 5000 goes along with
    // 1200.
    p.ControlAs<QSlider>(1183)->setValue(1200);
    EXPECT_EQ(camera.changes(), QStringList{"put_TempTint(5000,1200)"});
    camera.clear();
    // Both values change, but one write is expected; a write per slider would add an intermediate
    // pair such as (6503,1200) and fail.
    p.ControlAs<QPushButton>(1164)->click();
    EXPECT_EQ(camera.changes(), QStringList{"put_TempTint(6503,1000)"});
    EXPECT_EQ(p.ControlAs<QSlider>(1170)->value(), 6503);

    // One-shot balance: the result arrives on another thread and moves the sliders.
    camera.clear();
    p.ControlAs<QPushButton>(1158)->click();
    ASSERT_EQ(camera.changes(), QStringList{"AwbOnce()"});
    // The join ends the callback before the wait starts, so the wait covers only the hand-over to
    // the panel's thread.
    std::thread([&] { camera.awb(4100, 1100, camera.awbContext); }).join();
    EXPECT_TRUE(WaitFor([&] { return p.ControlAs<QSlider>(1170)->value() == 4100; }));
    EXPECT_EQ(p.ControlAs<QLabel>(1180)->text(), "4100");
    EXPECT_EQ(camera.changes(), QStringList{"AwbOnce()"}); // showing the result writes nothing
}

TEST_F(WhiteBalance, RgbGains)
{
    CCameraWBRgbgainDlg p(refs());
    p.Init("IDD_CAMERAWB");
    EXPECT_EQ(p.ControlAs<QSlider>(1452)->value(), -20);
    EXPECT_EQ(p.ControlAs<QLabel>(1455)->text(), "-20");
    p.ControlAs<QSlider>(1453)->setValue(-127);
    EXPECT_EQ(camera.changes(), QStringList{"put_WhiteBalanceGain(10,-20,-127)"});
    camera.clear();
    p.ControlAs<QPushButton>(1164)->click();
    EXPECT_EQ(camera.changes(), QStringList{"put_WhiteBalanceGain(0,0,0)"});
    camera.clear();
    p.ControlAs<QPushButton>(1158)->click();
    // The camera's stored gains match the callback's, so the check holds whether the panel uses
    // the arguments or reads the camera again.
    camera.wbGain = {7, 8, 9};
    const int32_t g[3] = {7, 8, 9};
    std::thread([&] { camera.awbGains(g, camera.awbContext); }).join();
    EXPECT_TRUE(WaitFor([&] { return p.ControlAs<QSlider>(1451)->value() == 7; }));
}

TEST_F(WhiteBalance, MonoCameraLeavesItAlone)
{
    state.colorMode = 0;
    CCameraWBTemptintDlg p(refs());
    p.Init("IDD_CAMERAWB");
    EXPECT_FALSE(p.Control(1170)->isEnabled());
    // Qt ignores click() on a disabled button, so this passes whether the button is disabled or
    // its handler declines to write.
    p.ControlAs<QPushButton>(1164)->click();
    EXPECT_TRUE(camera.changes().isEmpty());
}
