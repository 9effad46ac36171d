// The live colour composite in the program's windows with the SDK's emulated monochrome GigE
// camera: the live window's Color Composite command opens it, a dyed channel shows the grey
// frames tinted in the result window and captures one, and when the live window goes the
// composite goes before the camera, letting its result window go too.
#include "app/MainFrame.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "video/LiveServices.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

const auto* const kLiveCompositeRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

constexpr uint32_t ColorCompositeCommand = 31409;

CScopeView* CompositeResultView()
{
    for (CScopeView* view : ImageViews())
        if (view->kind() == ViewStill && view->compositeChannel())
            return view;
    return nullptr;
}

// Every pixel of a 24-bit image: blue, green and red as the test asks.
bool AllPixels(const PackedDib* image, const std::function<bool(int b, int g, int r)>& test)
{
    const int32_t w = image->header.biWidth, h = std::abs(image->header.biHeight);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = DibStoredRow(image, y);
        for (int32_t x = 0; x < w; ++x)
            if (!test(row[3 * x], row[3 * x + 1], row[3 * x + 2]))
                return false;
    }
    return true;
}

} // namespace

TEST(LiveCompositeRoad, MonochromeCameraChannelAndTheLiveWindowClosing)
{
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "gige-m", PELMORA_LIBRARY_PATH));
    // The GigE camera is listed once discovery has answered.
    std::vector<StreamRecord> devices;
    ASSERT_TRUE(WaitUntil([&] {
        devices = CaptureDeviceRecords();
        return !devices.empty();
    }));
    ASSERT_EQ(devices.size(), 1u);

    auto frame = ShowRoadFrame(RoadFrameConfig(devices));

    frame->BuildCameraMenu();
    ASSERT_NE(frame->cameraMenu(), nullptr);
    ASSERT_FALSE(frame->cameraMenu()->actions().isEmpty());
    frame->cameraMenu()->actions()[0]->trigger();
    ASSERT_TRUE(WaitForLiveFrames(2));
    CScopeFrame* live = LiveFrame();

    // The live window's command opens the live composite; one red channel waits for its frame.
    ASSERT_TRUE(live->view()->OnCommand(ColorCompositeCommand));
    CDialogColorComposite* dlg = CDialogColorComposite::LiveInstance();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->liveCaptureHandle(), live->captureHandle());
    CompositePreset red;
    red.name = u"red";
    red.brightness = red.contrast = red.gamma = 50;
    red.channels = {{0x0000FF, 50, 50, 50, 0, 0, 0, 0, 0, 0, u""}};
    dlg->SetPresets({red});
    dlg->ApplyPreset(0);

    // The result window shows the grey frames in red only.
    ASSERT_TRUE(WaitUntil([] {
        const CScopeView* v = CompositeResultView();
        return v && v->image() && !AllPixels(v->image(), [](int, int, int r) { return r == 0; });
    }));
    EXPECT_TRUE(AllPixels(CompositeResultView()->image(),
                          [](int b, int g, int) { return b == 0 && g == 0; }));

    // Add: the channel keeps a grey frame of the camera's size.
    dlg->OnChannelCommand();
    const PackedDibPtr captured = dlg->FrameForDrag(0);
    ASSERT_TRUE(captured);
    const int32_t width = captured->header.biWidth, height = std::abs(captured->header.biHeight);
    EXPECT_EQ(QSize(width, height), live->view()->imageSize());
    EXPECT_TRUE(AllPixels(captured.get(), [](int b, int g, int r) { return b == g && g == r; }));
    EXPECT_FALSE(AllPixels(captured.get(), [](int b, int, int) { return b == 0; }));

    // The live window goes: the composite is let go first, while frames still arrive, and its
    // result window stays as an ordinary image.
    const QPointer<CDialogColorComposite> composite = dlg;
    QElapsedTimer closing;
    closing.start();
    live->CloseFrame();
    // Closed windows are deleted from the event loop.
    ASSERT_TRUE(WaitUntil(
        [&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return LiveFrame() == nullptr && composite.isNull();
        },
        5000));
    EXPECT_LT(closing.elapsed(), 3000 * RealTimeSlack) << "closing waited";
    EXPECT_FALSE(CDialogColorComposite::AnyOpen());
    EXPECT_EQ(CompositeResultView(), nullptr);
    ASSERT_FALSE(ImageViews().empty());

    // The program closes without a question about the composite's result.
    for (CScopeView* view : ImageViews())
        view->SetModified(false, false);
    frame.reset();
    TheLiveServices() = LiveServices{};
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
