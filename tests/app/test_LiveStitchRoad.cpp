// Live stitching in the program's windows over an emulated colour camera: the new window shows
// its canvas size and zoom in the status bar at once, the stitched result carries the Capture
// page's DPI, and over a moving stage the framed current frame shows what the mosaic holds there.
#include "app/FrameMenus.h"
#include "image/DibQImage.h"
#include "multiimage/live/StitchGeometry.h"
#include "multiimage/wnd/StitchServices.h"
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

CStitchView* FindStitchView(CMainFrame& frame)
{
    // The views declare no meta-object of their own, so a search by type would hand back every
    // widget: each child is asked what it is, and the stitching view is told apart by its kind.
    for (QWidget* child : frame.findChildren<QWidget*>())
        if (auto* view = dynamic_cast<CScopeView*>(child); view && view->kind() == ViewLiveStitch)
            return static_cast<CStitchView*>(view);
    return nullptr;
}

} // namespace

TEST(LiveStitchRoad, TheFramedCurrentFrameShowsWhatTheMosaicHoldsThere)
{
    // The emulated stage pans on both axes, so a newer camera frame shows another part of the
    // scene than the frame the stitcher placed last.
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "A,pan", PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());
    auto frame = ShowRoadFrame(RoadFrameConfig(devices));
    frame->BuildCameraMenu();
    ASSERT_FALSE(frame->cameraMenu()->actions().isEmpty());
    frame->cameraMenu()->actions()[0]->trigger();
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() && LiveFrame()->view()->framesShown() >= 2; }));
    frame->RouteCommand(Cmd::Stitch);
    CStitchView* stitch = FindStitchView(*frame);
    ASSERT_NE(stitch, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return stitch->status().state == 1; }));
    WaitUntil([] { return false; }, 1500);

    // Frozen, nothing more is placed while the camera goes on: the frame last placed and the
    // camera's newest frame part.
    stitch->OnCommand(StitchFreezeCommand);
    ASSERT_TRUE(stitch->frozen());
    const uint64_t shown = LiveFrame()->view()->framesShown();
    ASSERT_TRUE(WaitUntil([&] { return LiveFrame()->view()->framesShown() >= shown + 8; }));
    // A frame handed over before the freeze may still be on its way onto the canvas.
    const auto canvasNow = [&] {
        stitch->FillCanvasImage();
        return DibToQImage(stitch->image()).convertToFormat(QImage::Format_RGB32);
    };
    QImage before = canvasNow();
    for (int i = 0; i < 20; ++i) {
        WaitUntil([] { return false; }, 500);
        QImage after = canvasNow();
        if (after == before)
            break;
        before = std::move(after);
    }

    const TesvikFramePtr& live = LiveFrame()->view()->liveFrame();
    ASSERT_TRUE(live);
    const QSize frameSize(live->width, live->height);
    // The frame's middle in the window, pixel for pixel, so that no scaling stands between the
    // two pictures.
    stitch->SetZoom(ZoomRatio{1, 1});
    stitch->CentreOnImagePoint(
        QPoint(stitch->status().x + frameSize.width() / 2,
               stitch->canvasSize().height() - stitch->status().y - frameSize.height() / 2));
    WaitUntil([] { return false; }, 200);
    const StitchZoom z{stitch->zoom().numerator, stitch->zoom().denominator};
    const QRect box =
        StitchFrameRect(QPoint(stitch->status().x, stitch->status().y), frameSize,
                        stitch->canvasSize().height(), z)
            .translated(stitch->GetImageRect().translated(-stitch->scrollPosition()).topLeft());
    const QImage shot = stitch->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // What a save would write: the canvas stitched so far, at the box's place.
    stitch->FillCanvasImage();
    ASSERT_NE(stitch->image(), nullptr);
    const QImage canvas = DibToQImage(stitch->image()).convertToFormat(QImage::Format_RGB32);
    const QRect placed(stitch->status().x, canvas.height() - stitch->status().y - frameSize.height(),
                       frameSize.width(), frameSize.height());
    const QImage expected = canvas.copy(placed).scaled(box.size(), Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation);
    // Inside the outline, on the part of the box the view shows.
    const QRect inner = box.adjusted(4, 4, -4, -4) & shot.rect();
    ASSERT_GT(inner.width(), 20);
    ASSERT_GT(inner.height(), 20);
    double sum = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb a = shot.pixel(x, y);
            const QRgb b = expected.pixel(x - box.left(), y - box.top());
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = sum / (3.0 * inner.width() * inner.height());
    EXPECT_LT(mean, 1.0) << "the framed picture differs from the mosaic there by " << mean;

    frame->RouteCommand(Cmd::Stitch); // stops it
    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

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
    // A busy machine may take a while over the first frame of a large camera.
    ASSERT_TRUE(WaitUntil([&] { return stitch->status().state == 1; }));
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
