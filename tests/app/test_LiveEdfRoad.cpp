// Live EDF in the program's windows over an emulated colour camera, in both drawing modes:
// without the hidden drawing switch every fused picture becomes the window's image; with it
// the pictures travel through the view's upload ring to its painting and the image stays the
// first frame until the stop, which makes the last fused picture the window's still image.
#include "app/FrameMenus.h"
#include "app/LiveEdfWindow.h"
#include "app/MainFrame.h"
#include "image/PackedDib.h"
#include "multiimage/live/FrameUploadRing.h"
#include "platform/tesvik/Tesvik.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const auto* const kLiveEdfRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

CScopeView* LiveEdfView()
{
    for (CScopeView* view : ImageViews())
        if (view->kind() == ViewLiveEdf)
            return view;
    return nullptr;
}

CLiveEdfController* Controller(QWidget* top)
{
    for (QObject* o : top->findChildren<QObject*>())
        if (auto* c = dynamic_cast<CLiveEdfController*>(o))
            return c;
    return nullptr;
}

std::vector<uint8_t> Pixels(const PackedDib* image)
{
    const auto* bits = DibBits(image);
    return {bits, bits + DibStride(image) * size_t(std::abs(image->header.biHeight))};
}

class LiveEdfRoad : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(LiveEdfRoad, FusesTheCameraAndKeepsTheLastPictureAtTheStop)
{
    const bool ringDrawing = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "A", PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());

    auto frame = ShowRoadFrame(RoadFrameConfig(devices));
    TheViewServices().ringDrawing = ringDrawing;

    frame->BuildCameraMenu();
    ASSERT_FALSE(frame->cameraMenu()->actions().isEmpty());
    frame->cameraMenu()->actions()[0]->trigger();
    ASSERT_TRUE(WaitForLiveFrames(2));

    // The EDF command over the live window opens the live EDF window.
    frame->RouteCommand(Cmd::Edf);
    CScopeView* view = LiveEdfView();
    ASSERT_NE(view, nullptr);
    CLiveEdfController* edf = Controller(frame.get());
    ASSERT_NE(edf, nullptr);
    ASSERT_TRUE(edf->live());
    ASSERT_NE(view->image(), nullptr);
    const std::vector<uint8_t> first = Pixels(view->image());
    EXPECT_EQ(view->hasPictureSource(), ringDrawing);
    EXPECT_EQ(edf->uploadRing() != nullptr, ringDrawing);

    if (ringDrawing) {
        // Pictures reach the ring, and painting takes them: nothing stays written, one is
        // ready to draw. The window's image is still the first frame.
        const FrameUploadRing* ring = edf->uploadRing();
        ASSERT_TRUE(WaitUntil([&] { return ring->uploadCount() >= 3; }));
        EXPECT_EQ(ring->width(), view->imageSize().width());
        EXPECT_EQ(ring->height(), view->imageSize().height());
        // The fusion goes on meanwhile, and may write the next picture right after a paint:
        // painting again takes it.
        EXPECT_TRUE(WaitUntil([&] {
            view->viewport()->repaint();
            return ring->writtenCount() == 0;
        }));
        EXPECT_GE(ring->readyCount(), 1u);
        EXPECT_EQ(Pixels(view->image()), first);
    } else {
        // Every fused picture is read into the window's image.
        ASSERT_TRUE(WaitUntil([&] { return Pixels(view->image()) != first; }));
    }
    uint64_t fed = 0, fused = 0;
    edf->counts(fed, fused);
    EXPECT_GT(fused, 0u);

    // Capture > Freeze (the Pause key) holds the fusion while the window stays live; it shows
    // checked, and a second Freeze lets the frames in again.
    constexpr uint32_t Freeze = 31246;
    EXPECT_TRUE(frame->CommandEnabled(Freeze));
    frame->RouteCommand(Freeze);
    EXPECT_TRUE(edf->frozen());
    frame->UpdateCommandUi();
    EXPECT_TRUE(frame->command(Freeze)->isChecked());
    // A frame that was on its way before the Freeze may still be fed: the count holds once it
    // is in.
    ASSERT_TRUE(WaitUntil([&] { return !edf->frameOnItsWay(); }));
    edf->counts(fed, fused);
    const uint64_t fedWhenFrozen = fed;
    const uint64_t delivered = LiveFrame()->view()->framesShown();
    ASSERT_TRUE(WaitUntil([&] { return LiveFrame()->view()->framesShown() >= delivered + 3; }));
    edf->counts(fed, fused);
    EXPECT_EQ(fed, fedWhenFrozen);
    frame->RouteCommand(Freeze);
    EXPECT_FALSE(edf->frozen());
    frame->UpdateCommandUi();
    EXPECT_FALSE(frame->command(Freeze)->isChecked());
    ASSERT_TRUE(WaitUntil([&] {
        edf->counts(fed, fused);
        return fed > fedWhenFrozen;
    }));

    // The command again stops it: the last fused picture is the window's still image and the
    // painting draws that image again.
    frame->RouteCommand(Cmd::Edf);
    EXPECT_FALSE(edf->live());
    EXPECT_FALSE(view->hasPictureSource());
    EXPECT_EQ(edf->uploadRing(), nullptr);
    ASSERT_NE(view->image(), nullptr);
    EXPECT_NE(Pixels(view->image()), first);
    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

INSTANTIATE_TEST_SUITE_P(DrawingModes, LiveEdfRoad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ring" : "Image"; });
