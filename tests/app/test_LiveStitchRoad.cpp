// Live stitching in the program's windows over an emulated colour camera: the new window shows
// its canvas size and zoom in the status bar at once, and the stitched result carries the
// Capture page's DPI.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "multiimage/wnd/StitchFrame.h"
#include "multiimage/wnd/StitchView.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

#include <memory>

namespace {

const auto* const kLiveStitchRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

TEST(LiveStitchRoad, ANewWindowShowsItsCanvasAndZoom)
{
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "A", PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());

    auto frame = ShowRoadFrame(RoadFrameConfig(devices));
    TheViewServices().setStatusText = [&frame](uint32_t id, const QString& text) {
        frame->SetPaneText(id, text);
    };

    frame->BuildCameraMenu();
    ASSERT_FALSE(frame->cameraMenu()->actions().isEmpty());
    frame->cameraMenu()->actions()[0]->trigger();
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() && LiveFrame()->view()->framesShown() >= 2; }));

    // The Stitch command over the live window opens the live stitching window; its canvas and
    // zoom are in their panes without the window being activated again.
    frame->RouteCommand(Cmd::Stitch);
    // The views declare no meta-object of their own, so a search by type would hand back every
    // widget: each child is asked what it is, and the stitching view is told apart by its kind.
    CStitchView* stitch = nullptr;
    for (QWidget* child : frame->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<CScopeView*>(child); view && view->kind() == ViewLiveStitch)
            stitch = static_cast<CStitchView*>(view);
    ASSERT_NE(stitch, nullptr);
    ASSERT_TRUE(stitch->stitching());
    WaitUntil([] { return false; }, 200);
    frame->UpdateCommandUi(); // as after every command
    const QString mul = i18n_string(QStringLiteral("ids_mul"));
    EXPECT_TRUE(frame->paneText(154).contains(mul)) << frame->paneText(154).toStdString();
    EXPECT_TRUE(frame->paneText(152).endsWith(QLatin1Char('%')))
        << frame->paneText(152).toStdString();

    // Stopped, the stitched canvas is the window's picture: 300 DPI of the Capture page are
    // 11811 pixels per metre in its header (once 300 per metre, 7.6 DPI).
    RegistryStore store(home.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    TheViewServices().profile = &profile;
    profile.writeInt("Settings", "CaptureDPI", 300);
    ASSERT_TRUE(WaitUntil([&] { return stitch->canvasSize().width() > 0; }));
    frame->RouteCommand(Cmd::Stitch); // stops it
    ASSERT_FALSE(stitch->stitching());
    ASSERT_NE(stitch->image(), nullptr);
    EXPECT_EQ(stitch->image()->header.biXPelsPerMeter, 11811);
    EXPECT_EQ(stitch->image()->header.biYPelsPerMeter, 11811);
    TheViewServices().profile = nullptr;
    TheViewServices().setStatusText = nullptr;
    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
