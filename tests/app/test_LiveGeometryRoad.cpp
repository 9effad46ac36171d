// The live picture's geometry in the program's windows with the SDK's emulated camera: an ROI
// set on the camera and a rotation from the camera pane change the live size and the region
// boxes; full screen and back keeps the zoom; a stream address whose server never answers
// does not hold the window.
#include "app/CaptureFailurePosts.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/RoiSelectionRoute.h"
#include "app/TesvikCallbacks.h"
#include "camerapane/CameraControlFactory.h"
#include "camerapane/wnd/CameraBinningDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraRoiDlg.h"
#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"
#include "video/CameraRegions.h"
#include "video/CaptureSaveQueue.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/SequencerPlan.h"
#include "video/TriggerState.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const auto* const kLiveGeometryRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

template <typename T> T Bind(void* sdk, const char* name)
{
    return reinterpret_cast<T>(dlsym(sdk, name));
}

QSize FrameSize(const CScopeView* view)
{
    const TesvikFramePtr& f = view->liveFrame();
    return f ? QSize(f->width, f->height) : QSize();
}

class LiveGeometryRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("cfg")).toUtf8());
        qputenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key");
        qputenv("PELMORA_EMULATE", EmulatedModel());
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
        ASSERT_NE(sdk, nullptr) << dlerror();
        CameraRegionCalls& c = TheLiveServices().cameraCalls;
        c.getRoi = Bind<decltype(c.getRoi)>(sdk, "Pelmora_get_Roi");
        c.getOption = Bind<decltype(c.getOption)>(sdk, "Pelmora_get_Option");
        c.putOption = Bind<decltype(c.putOption)>(sdk, "Pelmora_put_Option");
        c.getHFlip = Bind<decltype(c.getHFlip)>(sdk, "Pelmora_get_HFlip");
        c.getVFlip = Bind<decltype(c.getVFlip)>(sdk, "Pelmora_get_VFlip");
        c.getExposure = Bind<CameraRegionCalls::GetRect>(sdk, "Pelmora_get_AEAuxRect");
        c.putExposure = Bind<CameraRegionCalls::PutRect>(sdk, "Pelmora_put_AEAuxRect");
        c.getWhiteBalance = Bind<CameraRegionCalls::GetRect>(sdk, "Pelmora_get_AWBAuxRect");
        c.putWhiteBalance = Bind<CameraRegionCalls::PutRect>(sdk, "Pelmora_put_AWBAuxRect");
        putRoi = Bind<PutRoi>(sdk, "Pelmora_put_Roi");
        ASSERT_TRUE(c.getRoi && c.getOption && c.putOption && c.getExposure && putRoi);

        ASSERT_TRUE(StartCaptureLibrary(PELMORA_LIBRARY_PATH));
        devices = CaptureDeviceRecords();
        MainFrameConfig config;
        config.watchDevices = false;
        config.messages = [this](MessageIcon, const QString& text) { shown << text; };
        config.devices = [this] { return devices; };
        config.makeCameraControl = [this](uint64_t captureHandle, void* camera, int32_t kind) {
            return MakeCameraControl(sdk, captureHandle, camera, kind);
        };
        frame = std::make_unique<CMainFrame>(std::move(config));
        frame->resize(1200, 800);
        frame->show();
        TheViewServices().mainFrame = frame->handle();
    }

    // The emulated camera model the test opens.
    virtual const char* EmulatedModel() const { return "A"; }

    void TearDown() override
    {
        frame.reset();
        WaitForPendingSourceOpens();
        TheLiveServices() = LiveServices{};
        TheViewServices() = ViewServices{};
        tesvik_fini();
        tesvik_put_poster(nullptr);
    }

    CScopeFrame* OpenCamera()
    {
        frame->BuildCameraMenu();
        if (!frame->cameraMenu() || frame->cameraMenu()->actions().isEmpty())
            return nullptr;
        frame->cameraMenu()->actions()[0]->trigger();
        if (!WaitForLiveFrames(3))
            return nullptr;
        return LiveFrame();
    }

    using PutRoi = int32_t (*)(void*, uint32_t, uint32_t, uint32_t, uint32_t);
    QTemporaryDir home;
    void* sdk = nullptr;
    PutRoi putRoi = nullptr;
    std::vector<StreamRecord> devices;
    QStringList shown;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(LiveGeometryRoad, RoiAndRotationChangeLiveSizeAndRegions)
{
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    const LiveVideoGeometry& g = TheLiveGeometry();
    const QSize full = FrameSize(view);
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), full);
    EXPECT_FALSE(g.roiActive);

    // An ROI set on the camera, as the ROI panel does, then the size notice.
    ASSERT_GE(putRoi(live->cameraInterface(), 64, 32, 320, 240), 0);
    live->OnLiveSizeChanged();
    ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == QSize(320, 240); }))
        << FrameSize(view).width() << "x" << FrameSize(view).height();
    QApplication::processEvents();
    EXPECT_TRUE(g.roiActive);
    EXPECT_EQ(g.roiX, 64);
    EXPECT_EQ(g.roiY, 32);
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), QSize(320, 240));

    // The camera pane shows the ROI and exposure boxes (message 1152).
    PostMessage(frame->handle(), Msg::CameraRegionShown, 1, CameraRegion::Roi);
    PostMessage(frame->handle(), Msg::CameraRegionShown, 1, CameraRegion::Exposure);
    ASSERT_TRUE(WaitUntil([&] { return view->CameraRegionShown(CameraRegion::Exposure); }));
    RegionRect roi, exposure;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, roi));
    EXPECT_EQ(roi, (RegionRect{0, 0, 320, 240}));
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Exposure, exposure));
    EXPECT_TRUE(RegionInside(exposure, roi))
        << exposure.left << "," << exposure.top << "," << exposure.right << "," << exposure.bottom;
    RegionRect black;
    EXPECT_FALSE(view->GetRegionRect(CameraRegion::BlackBalance, black)); // not switched on

    // A quarter turn from the camera pane: the picture and the ROI box stand upright.
    live->SetLiveRotation(90, false);
    ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == QSize(240, 320); }));
    QApplication::processEvents();
    EXPECT_EQ(g.rotation, 90u);
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), QSize(240, 320));
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, roi));
    EXPECT_EQ(roi, (RegionRect{0, 0, 240, 320}));
    int32_t option = 0;
    ASSERT_GE(TheLiveServices().cameraCalls.getOption(live->cameraInterface(), 24, &option), 0);
    EXPECT_EQ(option, 90);

    // The ROI removed: the whole picture again, still turned.
    ASSERT_GE(putRoi(live->cameraInterface(), 0, 0, 0, 0), 0);
    live->SetLiveRotation(0, false);
    live->OnLiveSizeChanged();
    ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == full; }));
    QApplication::processEvents();
    EXPECT_FALSE(g.roiActive);
    EXPECT_EQ(g.rotation, 0u);
}

TEST_F(LiveGeometryRoad, BinningPanelBinsThePictureThroughTheLiveWindow)
{
    TheLiveServices().notifyCameraOpened = [this](uint64_t handle, void* camera, int32_t kind,
                                                  uint32_t vendorFlags, const void* model) {
        if (frame) // gone while the main frame closes
            frame->NotifyCameraOpened(handle, camera, kind, vendorFlags, model);
    };
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    const QSize full = FrameSize(view);
    auto* panel =
        frame->cameraPane()->PanelAs<CCameraBinningDlg>(QStringLiteral("CCameraBinningDlg"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->factorList()->count(), 8);
    EXPECT_EQ(panel->factorList()->itemText(1), QStringLiteral("2x2"));
    const LiveVideoGeometry& g = TheLiveGeometry();
    // What the view's shapes are told: the tools' bounds and the resolution, from a calibration
    // of 1000 pixels per metre on the unbinned picture.
    QSize bounds;
    double resolution = -1;
    view->measurements().setImageBounds = [&](int32_t w, int32_t h) { bounds = QSize(w, h); };
    view->measurements().setResolution = [&](double r) { resolution = r; };
    TheLiveServices().activeCalibration = [](QString& name, double& r) {
        name = QStringLiteral("10x");
        r = 1000;
        return true;
    };

    // The SDK bins a side to floor(side / factor), made even.
    const auto binned = [&](int f) {
        return QSize((full.width() / f) & ~1, (full.height() / f) & ~1);
    };
    const struct {
        int factorItem, methodItem;
        int32_t option; // what the camera is sent
        int factor;
    } cases[] = {
        {1, 1, 0x82, 2}, // 2x2 averaged
        {3, 0, 0x04, 4}, // 4x4 summed
        {0, 1, 0x01, 1}, // 1x1 with average chosen: plain 1
    };
    for (const auto& c : cases) {
        panel->methodList()->setCurrentIndex(c.methodItem);
        panel->factorList()->setCurrentIndex(c.factorItem);
        emit panel->factorList()->activated(c.factorItem);
        ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == binned(c.factor); }))
            << c.option << ": " << FrameSize(view).width() << "x" << FrameSize(view).height();
        QApplication::processEvents();
        int32_t option = 0;
        ASSERT_GE(TheLiveServices().cameraCalls.getOption(live->cameraInterface(), 23, &option), 0);
        EXPECT_EQ(option, c.option);
        EXPECT_EQ(g.bin, c.factor);
        EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), binned(c.factor));
        EXPECT_EQ(view->imageSize(), binned(c.factor));
        EXPECT_EQ(bounds, binned(c.factor)) << "shapes may be drawn over the whole picture";
        EXPECT_DOUBLE_EQ(resolution, 1000.0 / c.factor) << "a binned pixel spans more sensor";
    }
}

// Where the live picture's top-left corner is drawn in the live window, found in the window's
// own pixels: along the middle row and column of the canvas, the first pixel that is not the
// workspace colour.
QPoint DrawnPictureCorner(CScopeFrame* live)
{
    CScopeView* view = live->view();
    const QImage shot = live->grab().toImage();
    const QRgb workspace = view->palette().color(QPalette::Dark).rgb();
    const QRect canvas(view->viewport()->mapTo(live, QPoint(0, 0)), view->viewport()->size());
    QPoint corner(-1, -1);
    for (int x = canvas.left(); x <= canvas.right() && corner.x() < 0; ++x)
        if (shot.pixel(x, canvas.center().y()) != workspace)
            corner.setX(x);
    for (int y = canvas.top(); y <= canvas.bottom() && corner.y() < 0; ++y)
        if (shot.pixel(canvas.center().x(), y) != workspace)
            corner.setY(y);
    return corner;
}

// The rulers count from the picture's edge, not the canvas's, also after the live window was
// closed and opened again and the picture is centred in a larger canvas.
TEST_F(LiveGeometryRoad, RulersStartAtThePictureEdge)
{
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "first opening" : "opened again");
        CScopeFrame* live = OpenCamera();
        ASSERT_NE(live, nullptr);
        CScopeView* view = live->view();
        QApplication::processEvents();
        const QPoint drawn = DrawnPictureCorner(live);
        const QPoint canvas = view->viewport()->mapTo(live, QPoint(0, 0));
        // The fitted picture is narrower or lower than the canvas: one side has a margin.
        ASSERT_TRUE(drawn.x() > canvas.x() + 4 || drawn.y() > canvas.y() + 4)
            << drawn.x() << "," << drawn.y() << " canvas at " << canvas.x() << "," << canvas.y();
        EXPECT_NEAR(live->imageOrigin().x(), drawn.x(), 1);
        EXPECT_NEAR(live->imageOrigin().y(), drawn.y(), 1);

        PostMessage(live->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
        ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));
        QApplication::processEvents();
    }
}

TEST_F(LiveGeometryRoad, FullScreenAndBackKeepsTheZoom)
{
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    view->SetZoomRatio(1, 2, true);
    QApplication::processEvents();
    const ZoomRatio before = view->zoom();
    ASSERT_EQ(before.numerator * 1, before.denominator * 2);

    // The main window's bars go with the picture and come back with it.
    std::vector<bool> sides;
    TheViewServices().showSidePanes = [&](bool fullScreen) {
        sides.push_back(fullScreen);
        frame->ShowSidePanes(fullScreen);
    };
    live->activateWindow();
    ASSERT_EQ(view->OnUpdateCommand(30234), std::optional<bool>(true));
    view->OnCommand(30234);
    QApplication::processEvents();
    EXPECT_EQ(sides, std::vector<bool>{true});
    EXPECT_TRUE(frame->menuBar()->isHidden());
    EXPECT_TRUE(view->IsFullScreen());
    EXPECT_TRUE(LiveFullScreenActive());
    EXPECT_TRUE(view->isWindow());
    EXPECT_FALSE(frame->isVisible());
    // Fitted to the monitor while full screen.
    EXPECT_LE(view->displayedSize().width(), view->viewport()->width());

    view->OnCommand(30234);
    QApplication::processEvents();
    EXPECT_FALSE(view->IsFullScreen());
    EXPECT_FALSE(LiveFullScreenActive());
    EXPECT_EQ(view->parentWidget(), live);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(sides, (std::vector<bool>{true, false}));
    EXPECT_FALSE(frame->menuBar()->isHidden());
    TheViewServices().showSidePanes = nullptr;
    EXPECT_EQ(view->zoom().numerator * before.denominator,
              before.numerator * view->zoom().denominator);
    EXPECT_EQ(TheLiveGeometry().displayNum * 1, TheLiveGeometry().displayDen * 2);
}

// With a camera live, a stream address (Open Stream URL, a dropped address) or a dropped video
// file opens no second live window: the user is told why, and the camera stays live.
TEST_F(LiveGeometryRoad, AStreamOrVideoWhileACameraIsLiveIsRefusedWithTheReason)
{
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    const int windows = int(frame->findChildren<CScopeFrame*>().size());
    // A port nobody listens on: had the address been tried, the window would say so instead.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    struct Case {
        uintptr_t kind; // 1 a stream address, 0 a video file
        QString path;
    };
    const Case cases[] = {
        {1, QStringLiteral("rtsp://127.0.0.1:%1/none").arg(port)},
        {0, home.filePath(QStringLiteral("clip.mp4"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        shown.clear();
        PostMessage(frame->handle(), Msg::OpenVideo, c.kind, MakeMessageBlock<QString>(c.path));
        ASSERT_TRUE(WaitUntil([this] { return !shown.isEmpty(); }));
        EXPECT_EQ(shown, QStringList{QStringLiteral("The live window is open, and only one can be. "
                                                    "Close it to open:\n") +
                                     c.path});
        EXPECT_EQ(LiveFrame(), live);
        EXPECT_EQ(int(frame->findChildren<CScopeFrame*>().size()), windows);
    }
}

TEST_F(LiveGeometryRoad, SilentServerDoesNotHoldTheWindow)
{
    // A server that takes the connection and never answers.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> kept;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection())
            kept.push_back(s);
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/stream").arg(server.serverPort());
    PostMessage(frame->handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(url));

    // The event loop keeps turning while the address is being opened.
    QElapsedTimer total;
    total.start();
    qint64 longest = 0;
    while (total.elapsed() < 1500) {
        QElapsedTimer step;
        step.start();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        longest = std::max(longest, step.elapsed());
    }
    // An open held on the event loop would take one turn of the open's whole 5 s timeout.
    EXPECT_LT(longest, std::min(500 * RealTimeSlack, 2500));
    ASSERT_NE(LiveFrame(), nullptr);
    EXPECT_EQ(LiveFrame()->captureHandle(), 0u);
    EXPECT_FALSE(kept.empty()); // the worker did connect

    // The window closes while the open is pending; the late source is dropped.
    PostMessage(LiveFrame()->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));
    WaitForPendingSourceOpens();
    QApplication::processEvents();
    EXPECT_EQ(LiveFrame(), nullptr);
}

} // namespace

namespace {

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST_F(LiveGeometryRoad, DraggingTheWhiteBalanceBoxMovesItOnTheCamera)
{
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    PostMessage(frame->handle(), Msg::CameraRegionShown, 1, CameraRegion::WhiteBalance);
    ASSERT_TRUE(WaitUntil([&] { return view->CameraRegionShown(CameraRegion::WhiteBalance); }));
    QApplication::processEvents();
    void* camera = live->cameraInterface();
    int32_t before[4] = {};
    ASSERT_GE(TheLiveServices().cameraCalls.getWhiteBalance(camera, before), 0);

    // Grab the middle of the box on the screen and drag it 24 pixels right and 12 down in
    // three steps.
    const LiveVideoGeometry& g = TheLiveGeometry();
    RegionRect shown;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::WhiteBalance, shown));
    const QPoint origin =
        view->GetImageRect().topLeft() -
        QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QPoint grab = RegionRectInView(CameraRegion::WhiteBalance, shown, g).center() + origin;
    QWidget* port = view->viewport();
    SendMouse(port, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    EXPECT_EQ(view->grabbedRegion(), CameraRegion::WhiteBalance);
    for (int step = 1; step <= 3; ++step)
        SendMouse(port, QEvent::MouseMove, grab + QPoint(8, 4) * step, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, grab + QPoint(24, 12), Qt::NoButton);
    EXPECT_EQ(view->grabbedRegion(), -1);

    // Window pixels become video pixels at the live zoom: the box moves, its size stays.
    const double scale = double(g.displayDen) * g.bin / g.displayNum;
    int32_t after[4] = {};
    ASSERT_GE(TheLiveServices().cameraCalls.getWhiteBalance(camera, after), 0);
    EXPECT_NEAR(after[0] - before[0], 24 * scale, 3 + scale);
    EXPECT_NEAR(after[1] - before[1], 12 * scale, 3 + scale);
    EXPECT_NEAR(after[2] - after[0], before[2] - before[0], 2);
    EXPECT_NEAR(after[3] - after[1], before[3] - before[1], 2);
}

TEST_F(LiveGeometryRoad, DraggingTheRoiBoxShowsItOnTheRoiPanel)
{
    // The program's open settings find the ROI through the camera's get_Roi.
    TheLiveServices().applyCameraSettings = [this](void* camera, const void*) {
        CameraOpenCalls calls;
        calls.getRoi = Bind<decltype(calls.getRoi)>(sdk, "Pelmora_get_Roi");
        return ApplyCameraOpenSettings(camera, calls, CameraOpenInput{});
    };
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    InstallRoiSelectionRoute([this] { return frame->cameraPane(); });
    // An ROI in force: the box the user draws lies inside it, so the panel adds its offset.
    ASSERT_GE(putRoi(live->cameraInterface(), 64, 32, 320, 240), 0);
    live->OnLiveSizeChanged();
    ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == QSize(320, 240); }));
    PostMessage(frame->handle(), Msg::CameraRegionShown, 1, CameraRegion::Roi);
    ASSERT_TRUE(WaitUntil([&] { return view->CameraRegionShown(CameraRegion::Roi); }));
    QApplication::processEvents();
    const LiveVideoGeometry& g = TheLiveGeometry();
    ASSERT_TRUE(g.roiSupported);
    RegionRect roi;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, roi));
    ASSERT_EQ(roi, (RegionRect{0, 0, 320, 240}));
    auto* panel = frame->cameraPane()->PanelAs<CCameraRoiDlg>(QStringLiteral("CCameraRoiDlg"));
    ASSERT_NE(panel, nullptr);
    panel->Refresh();
    auto* size = qobject_cast<QPushButton*>(panel->Control(1572));
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->text().isEmpty());

    // The bottom-right handle pulled up and left: the box's new corner in video pixels.
    const QPoint origin =
        view->GetImageRect().topLeft() -
        QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QRect window = RegionRectInView(CameraRegion::Roi, roi, g).translated(origin);
    const QPoint grab = window.bottomRight() + QPoint(1, 1);
    QWidget* port = view->viewport();
    SendMouse(port, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_EQ(view->grabbedRegion(), CameraRegion::Roi);
    SendMouse(port, QEvent::MouseMove, grab - QPoint(20, 10), Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, grab - QPoint(40, 30), Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, grab - QPoint(40, 30), Qt::NoButton);
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, roi));
    const double scale = double(g.displayDen) * g.bin / g.displayNum;
    EXPECT_NEAR(roi.right, 320 - 40 * scale, 0.01);
    EXPECT_NEAR(roi.bottom, 240 - 30 * scale, 0.01);

    // The panel holds it on the camera: ROI offset added, even sides; its size on the button.
    ASSERT_TRUE(panel->selection.has_value());
    const int32_t right = EvenUp(64 + roi.right), bottom = EvenUp(32 + roi.bottom);
    EXPECT_EQ(panel->selection->left, 64);
    EXPECT_EQ(panel->selection->top, 32);
    EXPECT_EQ(panel->selection->right, right);
    EXPECT_EQ(panel->selection->bottom, bottom);
    EXPECT_EQ(size->text(), QStringLiteral("%1 x %2").arg(right - 64).arg(bottom - 32));
}

TEST_F(LiveGeometryRoad, TheRoiPanelAppliesTheDrawnBoxAndClearsIt)
{
    // The program's open settings find the ROI through the camera's get_Roi.
    TheLiveServices().applyCameraSettings = [this](void* camera, const void*) {
        CameraOpenCalls calls;
        calls.getRoi = Bind<decltype(calls.getRoi)>(sdk, "Pelmora_get_Roi");
        return ApplyCameraOpenSettings(camera, calls, CameraOpenInput{});
    };
    TheLiveServices().cameraCalls.putRoi = putRoi;
    QStringList boxes;
    TheViewServices().messageBox = [&boxes](const QString& text, uint32_t, QWidget*) {
        boxes << text;
        return 1;
    };
    // The opened camera reaches the camera pane, as in the program.
    TheLiveServices().notifyCameraOpened = [this](uint64_t handle, void* camera, int32_t kind,
                                                  uint32_t vendorFlags, const void* model) {
        if (frame) // gone while the main frame closes
            frame->NotifyCameraOpened(handle, camera, kind, vendorFlags, model);
    };
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    void* camera = live->cameraInterface();
    InstallRoiSelectionRoute([this] { return frame ? frame->cameraPane() : nullptr; });
    const LiveVideoGeometry& g = TheLiveGeometry();
    const QSize full = FrameSize(view);
    ASSERT_TRUE(g.roiSupported);
    ASSERT_EQ(QSize(g.videoWidth, g.videoHeight), full);
    int32_t hflip = 1, vflip = 1;
    ASSERT_GE(TheLiveServices().cameraCalls.getHFlip(camera, &hflip), 0);
    ASSERT_GE(TheLiveServices().cameraCalls.getVFlip(camera, &vflip), 0);
    ASSERT_EQ(hflip | vflip, 0) << "the mapping below assumes an unmirrored picture";

    PostMessage(frame->handle(), Msg::CameraRegionShown, 1, CameraRegion::Roi);
    ASSERT_TRUE(WaitUntil([&] { return view->CameraRegionShown(CameraRegion::Roi); }));
    QApplication::processEvents();
    auto* panel = frame->cameraPane()->PanelAs<CCameraRoiDlg>(QStringLiteral("CCameraRoiDlg"));
    ASSERT_NE(panel, nullptr);
    panel->Refresh();
    auto* apply = qobject_cast<QPushButton*>(panel->Control(1464));
    auto* clear = qobject_cast<QPushButton*>(panel->Control(1054));
    ASSERT_TRUE(apply && clear);
    ASSERT_TRUE(apply->isEnabled());

    // Draw: the bottom-right handle pulled up and left, then the box moved right and down.
    RegionRect box;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, box));
    auto windowRect = [&] {
        const QPoint origin =
            view->GetImageRect().topLeft() -
            QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
        return RegionRectInView(CameraRegion::Roi, box, g).translated(origin);
    };
    QWidget* port = view->viewport();
    QPoint grab = windowRect().bottomRight() + QPoint(1, 1);
    SendMouse(port, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_EQ(view->grabbedRegion(), CameraRegion::Roi);
    SendMouse(port, QEvent::MouseMove, grab - QPoint(90, 70), Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, grab - QPoint(90, 70), Qt::NoButton);
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, box));
    grab = windowRect().center();
    SendMouse(port, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, grab + QPoint(15, 11), Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, grab + QPoint(15, 11), Qt::NoButton);
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, box));
    ASSERT_GT(box.left, 1.0f);
    ASSERT_GT(box.top, 1.0f);

    // Unturned, unmirrored, no ROI yet: the edges made even outwards are the camera's ROI.
    auto evenDown = [](float v) { return int32_t(v) - (int32_t(v) & 1); };
    const int32_t left = evenDown(box.left), top = evenDown(box.top);
    const int32_t right = left + int32_t(box.right - box.left) + ((left + int32_t(box.right - box.left)) & 1);
    const int32_t bottom = top + int32_t(box.bottom - box.top) + ((top + int32_t(box.bottom - box.top)) & 1);
    // The size button shows it as the binned live image has it (no binning here): each edge
    // made even outwards on its own, which may be two wider than the ROI taken.
    auto* size = qobject_cast<QPushButton*>(panel->Control(1572));
    ASSERT_NE(size, nullptr);
    auto evenUp = [](float v) { return int32_t(v) + (int32_t(v) & 1); };
    EXPECT_EQ(size->text(), QStringLiteral("%1 x %2")
                                .arg(evenUp(box.right) - left)
                                .arg(evenUp(box.bottom) - top));
    apply->click();
    uint32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_GE(TheLiveServices().cameraCalls.getRoi(camera, &x, &y, &w, &h), 0);
    EXPECT_EQ(QRect(int(x), int(y), int(w), int(h)),
              QRect(left, top, right - left, bottom - top));
    EXPECT_TRUE(g.roiActive);
    EXPECT_EQ(QRect(g.roiX, g.roiY, g.roiWidth, g.roiHeight), QRect(left, top, right - left, bottom - top));
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), QSize(right - left, bottom - top));
    ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == QSize(right - left, bottom - top); }));
    // The regions were reloaded: the ROI box covers the new picture.
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::Roi, box));
    EXPECT_EQ(box, (RegionRect{0, 0, float(right - left), float(bottom - top)}));
    EXPECT_EQ(size->text(), QStringLiteral("%1 x %2").arg(right - left).arg(bottom - top));
    EXPECT_TRUE(boxes.isEmpty());

    // Binned by two, a box of (10, 6)-(211, 101) camera pixels is (4, 2)-(106, 50) of the image.
    TheLiveGeometry().bin = 2;
    view->SetLiveRoiBox(RegionRect{10, 6, 211, 101});
    EXPECT_EQ(size->text(), QStringLiteral("102 x 48"));
    TheLiveGeometry().bin = 1;

    // A box too small is refused with a message; the ROI stays.
    view->SetLiveRoiBox(RegionRect{4, 4, 20, 60});
    apply->click();
    EXPECT_EQ(boxes, QStringList{i18n_string("ids_roitosmall")});
    ASSERT_GE(TheLiveServices().cameraCalls.getRoi(camera, &x, &y, &w, &h), 0);
    EXPECT_EQ(QRect(int(x), int(y), int(w), int(h)),
              QRect(left, top, right - left, bottom - top));

    // Clear: the whole picture again.
    clear->click();
    EXPECT_FALSE(g.roiActive);
    EXPECT_EQ(QRect(g.roiX, g.roiY, g.roiWidth, g.roiHeight), QRect(0, 0, 0, 0));
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), full);
    ASSERT_GE(TheLiveServices().cameraCalls.getRoi(camera, &x, &y, &w, &h), 0);
    EXPECT_EQ(QRect(int(x), int(y), int(w), int(h)), QRect(QPoint(0, 0), full));
    ASSERT_TRUE(WaitUntil([&] { return FrameSize(view) == full; }));

    // A preset's rectangle applied, then an all-zero one: that is the whole picture too.
    view->ApplyLiveRoi(SensorRect{100, 60, 420, 300});
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), QSize(320, 240));
    view->ApplyLiveRoi(SensorRect{});
    EXPECT_FALSE(g.roiActive);
    EXPECT_EQ(QSize(GetLiveImageWidth(g), GetLiveImageHeight(g)), full);
    ASSERT_GE(TheLiveServices().cameraCalls.getRoi(camera, &x, &y, &w, &h), 0);
    EXPECT_EQ(QRect(int(x), int(y), int(w), int(h)), QRect(QPoint(0, 0), full));
}

TEST_F(LiveGeometryRoad, TheGreyBoxIsDraggedOnTheLivePicture)
{
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    CScopeView* view = live->view();
    ASSERT_TRUE(view->OnCommand(ViewCmd::GreyCalibration));
    ASSERT_TRUE(view->greyCalibrationOn());
    const LiveVideoGeometry& g = TheLiveGeometry();
    RegionRect box;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, box));
    const RegionRect before = box;
    const QPoint origin =
        view->GetImageRect().topLeft() -
        QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QPoint grab = RegionRectInView(CameraRegion::GreyCalibration, box, g).center() + origin;
    QWidget* port = view->viewport();
    SendMouse(port, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_EQ(view->grabbedRegion(), CameraRegion::GreyCalibration);
    SendMouse(port, QEvent::MouseMove, grab + QPoint(30, 15), Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, grab + QPoint(30, 15), Qt::NoButton);
    // Live-image pixels: the zoom converts the step, the binning does not.
    const double scale = double(g.displayDen) / g.displayNum;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, box));
    EXPECT_NEAR(box.left - before.left, 30 * scale, 0.01);
    EXPECT_NEAR(box.top - before.top, 15 * scale, 0.01);
    EXPECT_NEAR(box.right - box.left, before.right - before.left, 0.01);
    QString text;
    EXPECT_TRUE(view->FormatGreyCalibration(text)) << "the box measures where it now is";
}

// Emulated model G has a software trigger.
class LiveTriggerRoad : public LiveGeometryRoad {
protected:
    const char* EmulatedModel() const override { return "G"; }
};

TEST_F(LiveTriggerRoad, ACameraWithTriggerBringsItsStoredPlan)
{
    RegistryStore store(home.filePath(QStringLiteral("profile")));
    RegistryProfile profile(
        store, RegistryProfile::profileKeyPath(QStringLiteral("Test"), QStringLiteral("Live")));
    TheViewServices().profile = &profile;
    ASSERT_FALSE(devices.empty());
    // The model's display name and flag word, as the SDK describes the emulated camera.
    const auto* record = reinterpret_cast<const uint8_t*>(devices[0].model);
    ASSERT_NE(record, nullptr);
    const char16_t* name = nullptr;
    uint64_t flags = 0;
    std::memcpy(&name, record, sizeof name);
    std::memcpy(&flags, record + 8, sizeof flags);
    ASSERT_NE(name, nullptr);
    // The SDK reads its emulation setting once a process: after another model was loaded here
    // (the whole program run at once rather than a test a process) there is no trigger.
    if (!(flags & 0x180000))
        GTEST_SKIP() << "the emulated camera has no trigger in this process";
    const SequencerPlan plan{u"", {{10000, 100, 0}, {0, 0, 500}, {20000, 0, 0}}};
    const std::vector<uint8_t> blob = WriteSequencerBlob({plan});
    profile.writeBinary(QStringLiteral("Sequencer"), QString::fromUtf16(name),
                        QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size())));

    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->sequencerList(), plan);
    // The windows go before the profile they read.
    frame.reset();
    TheViewServices().profile = nullptr;
}

TEST_F(LiveTriggerRoad, HiddenModeOpensTheCameraInTheModeItWasLeftIn)
{
    RegistryStore store(home.filePath(QStringLiteral("profile")));
    RegistryProfile profile(
        store, RegistryProfile::profileKeyPath(QStringLiteral("Test"), QStringLiteral("Live")));
    TheViewServices().profile = &profile;
    ASSERT_FALSE(devices.empty());
    uint64_t flags = 0;
    std::memcpy(&flags, reinterpret_cast<const uint8_t*>(devices[0].model) + 8, sizeof flags);
    if (!(flags & 0x180000))
        GTEST_SKIP() << "the emulated camera has no trigger in this process";
    profile.writeInt(QStringLiteral("CameraTrigger"), QStringLiteral("Trigger"), 1);
    TheLiveServices().hiddenMode = true;
    TheTriggerState() = TriggerState{};

    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(TheTriggerState().mode, 1) << "software trigger, as the last run left it";
    frame.reset();
    TheViewServices().profile = nullptr;
    TheTriggerState() = TriggerState{};
}

// A triggered run saving into a folder that fills up: the first frame is saved, the second
// finds the disk full. The run stops and the user is told once, with the frames kept; the
// frames queued behind the failed one are not tried. Frames triggered after it (an external
// trigger goes on) are tried again as a run of their own.
TEST_F(LiveTriggerRoad, ATriggeredRunIntoAFullFolderStopsAndSaysSoOnce)
{
    uint64_t flags = 0;
    ASSERT_FALSE(devices.empty());
    std::memcpy(&flags, reinterpret_cast<const uint8_t*>(devices[0].model) + 8, sizeof flags);
    if (!(flags & 0x180000))
        GTEST_SKIP() << "the emulated camera has no trigger in this process";
    CScopeFrame* live = OpenCamera();
    ASSERT_NE(live, nullptr);

    // The save workers as the program has them, over a folder with room for one frame.
    std::atomic<int> tried{0};
    CaptureSaveQueue::Hooks hooks;
    hooks.save = [&tried](CaptureSaveJob& job) {
        if (tried++ == 0)
            return true;
        job.failureReason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return false;
    };
    PostCaptureFailuresTo(hooks, frame->handle());
    CaptureSaveQueue queue(std::move(hooks), 1);
    TriggeredFrameHook& hook = TheTriggeredFrameHook();
    const QString folder = home.filePath(QStringLiteral("full"));
    hook.queue = [&queue, &folder](PackedDibPtr image, const CaptureMetadata& metadata,
                                   int32_t format, uint32_t number, uint32_t series) {
        CaptureSaveJob job;
        job.frame = std::move(image);
        job.metadata = metadata;
        job.formatIndex = format;
        job.series = series;
        job.path = QStringLiteral("%1/seq%2.png").arg(folder).arg(number, 4, 10, QChar('0'));
        queue.Queue(std::move(job));
    };
    hook.canQueue = [] { return true; };
    hook.seqMode = [] { return 2; };
    hook.sequenceEnabled = [] { return true; };
    int stops = 0;
    hook.stopRun = [&stops] { ++stops; };
    QStringList boxes;
    TheImageServices().messageBox = [&boxes](const QString& text, uint32_t, QWidget*) {
        boxes << text;
        return MsgBox::IdOk;
    };
    const auto restore = qScopeGuard([] {
        TheTriggeredFrameHook() = TriggeredFrameHook{};
        TheImageServices().messageBox = nullptr;
        TheTriggerState() = TriggerState{};
    });
    TheTriggerState() = TriggerState{};
    TheTriggerState().mode = 2; // external trigger: every frame is saved

    for (int i = 0; i < 6; ++i)
        SaveTriggeredFrameOf(live);
    ASSERT_TRUE(queue.WaitIdle(15000 * RealTimeSlack));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.isEmpty() || !shown.isEmpty(); }));
    PumpEvents(200);
    EXPECT_TRUE(shown.isEmpty()) << "a box per frame: " << shown.join(u'|').toStdString();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes.front().contains(i18n_string(QStringLiteral("ids_seriesdiskfull"))))
        << boxes.front().toStdString();
    EXPECT_TRUE(boxes.front().contains(
        i18n_string(QStringLiteral("ids_serieskept")).arg(1).arg(folder)))
        << boxes.front().toStdString();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(tried.load(), 2) << "frames behind the failed one are not tried";

    // The next triggered frame is tried again.
    SaveTriggeredFrameOf(live);
    ASSERT_TRUE(queue.WaitIdle(15000 * RealTimeSlack));
    EXPECT_EQ(tried.load(), 3);
    ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 2; }));
    EXPECT_EQ(stops, 2);
    queue.Stop(false);
}
