// Live stitching in the program's windows over an emulated colour camera: the new window shows
// its canvas size and zoom in the status bar at once.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "multiimage/wnd/StitchFrame.h"
#include "multiimage/wnd/StitchView.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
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

    frame->RouteCommand(Cmd::Stitch); // stops it
    TheViewServices().setStatusText = nullptr;
    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
