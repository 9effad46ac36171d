// The camera's "level range done" event reaching the pane's histogram panel.
#include "camerapane/wnd/CameraHistogramDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeCameraControl.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

TEST(CameraPaneLevelRange, OnlyCamerasKeepingTheirOwnLevelsEndTheWait)
{
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    // The program's other test files set up one application for all of them.
    std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) {
        app = std::make_unique<QApplication>(argc, argv);
        KeepCNumericLocale();
    }
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    MessageWindow frame;
    const struct {
        int32_t kind;
        uint64_t flags;
        bool ends;
    } cases[] = {
        {CameraKind::Sdk, 0x20000000000ull, true}, // the camera keeps the level range
        {CameraKind::Sdk, 0, false}, // levels kept by the program: nothing to wait for
        {CameraKind::DirectShow, 0x20000000000ull, false},
    };
    for (const auto& c : cases) {
        CameraPaneConfig config;
        config.mainFrame = frame.handle();
        CCameraPane pane(std::move(config));
        ModelRecord model{};
        model.flags = c.flags;
        pane.SetCamera(9, std::make_shared<FakeCameraControl>(), c.kind, 0, &model);
        auto* histogram = pane.PanelAs<CCameraHistogramDlg>(QStringLiteral("CCameraHistogramDlg"));
        ASSERT_NE(histogram, nullptr);
        if (!histogram->initialised())
            histogram->Init(QStringLiteral("IDD_CAMERAHISTOGRAM"));
        histogram->autoOncePending = true;
        pane.OnLevelRangeDone();
        EXPECT_EQ(!histogram->autoOncePending, c.ends) << c.kind << " " << c.flags;
    }
}
