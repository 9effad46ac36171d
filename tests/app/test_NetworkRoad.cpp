// Network streams in the program: a stream URL handed to the main frame (as Open URL does)
// opens a live window that shows the stream served over loopback HTTP; a network camera from
// the camera list delivers its stills through the network library's callback, corrected by
// the camera's still switches, into a new image window.
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/VarnestApi.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/varnest/VarnestDeviceRecord.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"
#include "camerapane/CameraState.h"
#include "video/LiveServices.h"
#include "video/NetworkStill.h"
#include "video/StreamRecord.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "../platform/StreamFixture.h"
#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace {

const auto* const kNetworkRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// A frame of the capture library as a top-down BGR picture.
cv::Mat AsMat(const TesvikFrame& f)
{
    cv::Mat m(f.height, f.width, CV_8UC3);
    for (int y = 0; y < f.height; ++y)
        std::memcpy(m.ptr(y), f.row(f.topDown ? y : f.height - 1 - y), size_t(f.width) * 3);
    return m;
}

// The capture library started over the network library at its path (bound by name as the
// program binds it) with the program's message numbers.
::testing::AssertionResult StartNetworkLibraries(VarnestApi& varnest)
{
    QString fatal;
    if (!BindVarnest(QStringLiteral(VARNEST_LIBRARY_PATH), QString(), varnest, fatal))
        return ::testing::AssertionFailure() << fatal.toStdString();
    const std::u16string netPath = QStringLiteral(VARNEST_LIBRARY_PATH).toStdU16String();
    TesvikInitParams params{};
    params.msgCameraEvent = Msg::CameraEvent;
    params.msgVideoSize = Msg::VideoSize;
    params.msgCaptureState = Msg::CaptureState;
    params.msgRedraw = Msg::ViewRedraw;
    params.msgCaptureRequest = Msg::CaptureRequest;
    params.networkLibrary = netPath.c_str();
    params.networkCameras = 1;
    tesvik_put_poster(&PostToWindow);
    if (tesvik_init(&params) != 0)
        return ::testing::AssertionFailure() << "the capture library did not start";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(NetworkRoad, StreamUrlShowsLiveAndNetworkCameraStillArrivesCorrected)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    constexpr int W = 48, H = 36, N = 40;
    const std::filesystem::path file = home.filePath(QStringLiteral("stream.avi")).toStdString();
    ASSERT_TRUE(WriteRawVideo(file, W, H, N, 25));
    const std::vector<cv::Mat> peer = PeerFrames(file);
    ASSERT_EQ(peer.size(), size_t(N));
    LoopbackHttpServer server(file);
    ASSERT_TRUE(server.ok());

    VarnestApi varnest;
    ASSERT_TRUE(StartNetworkLibraries(varnest));

    LiveServices& live = TheLiveServices();
    live.network.getDevice = varnest.get_Device;
    live.network.getPara = varnest.get_Para;
    live.network.putPara = varnest.put_Para;
    live.network.capture = varnest.Capture;
    live.network.dfc = varnest.Dfc;
    std::vector<PackedDibPtr> opened;
    live.openScaledImage = [&](PackedDibPtr image, const CaptureMetadata&, double) {
        opened.push_back(std::move(image));
    };

    QStringList shown;
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    frame->resize(1000, 700);
    frame->show();
    TheViewServices().mainFrame = frame->handle();

    // The URL road: message 1428 with the URL flag opens a live window on the stream.
    const QString url = QString::fromStdString(server.url());
    PostMessage(frame->handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(url));
    ASSERT_TRUE(WaitForLiveFrames(1))
        << shown.join(QStringLiteral("|")).toStdString();
    CScopeFrame* window = LiveFrame();
    EXPECT_EQ(window->source().kind, 6);
    EXPECT_EQ(window->cameraInterface(), nullptr); // a URL has no camera behind it
    EXPECT_TRUE(window->windowTitle().contains(url)) << window->windowTitle().toStdString();
    // The stream plays to its end; the window keeps the last picture, as the file holds it.
    const TesvikHandle h = window->captureHandle();
    ASSERT_TRUE(WaitUntil([h] { return tesvik_get_state(h) == 3; }));
    QApplication::processEvents();
    ASSERT_NE(window->view()->liveFrame(), nullptr);
    cv::Mat diff;
    cv::absdiff(AsMat(*window->view()->liveFrame()), peer.back(), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    PostMessage(window->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));

    // A network camera from the camera list: its record says stills come by callback.
    PostMessage(frame->handle(), Msg::OpenStream, 0,
                MakeMessageBlock<StreamRecord>(StreamRecord{QString::fromStdString(file.string()),
                                                            QStringLiteral("Net"), 2, 0, 0}));
    ASSERT_TRUE(WaitForLiveFrames(1));
    window = LiveFrame();
    ASSERT_NE(window->cameraInterface(), nullptr);
    EXPECT_TRUE(window->stillByCallback());
    EXPECT_NE(window->networkDevice().flags & NetworkFlagStillByCallback, 0u);
    // The grey and mirror switches of the still.
    ASSERT_EQ(varnest.put_Para(window->cameraInterface(), NetworkParam::StillGrey, 1), 0);
    ASSERT_EQ(varnest.put_Para(window->cameraInterface(), NetworkParam::StillHFlip, 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return tesvik_get_state(window->captureHandle()) == 3; }));
    QApplication::processEvents();
    window->Capture();
    EXPECT_TRUE(window->stillPending());
    ASSERT_TRUE(WaitUntil([&] { return !opened.empty(); }));
    EXPECT_FALSE(window->stillPending());
    const PackedDib* still = opened.front().get();
    ASSERT_EQ(still->header.biBitCount, 24);
    ASSERT_EQ(still->header.biWidth, W);
    ASSERT_EQ(still->header.biHeight, H);
    // Expected: the last picture mirrored and grey (JPEG within a few levels).
    cv::Mat expected, grey;
    cv::flip(peer.back(), expected, 1);
    cv::cvtColor(expected, grey, cv::COLOR_BGR2GRAY);
    const int64_t stride = DibStride(W, 24);
    double total = 0;
    for (int y = 0; y < H; ++y) {
        const uint8_t* row = DibBits(still) + (H - 1 - y) * stride;
        for (int x = 0; x < W; ++x) {
            EXPECT_EQ(row[3 * x], row[3 * x + 1]);
            EXPECT_EQ(row[3 * x], row[3 * x + 2]);
            total += std::abs(int(row[3 * x]) - int(grey.at<uint8_t>(y, x)));
        }
    }
    EXPECT_LT(total / (W * H), 6.0);
    PostMessage(window->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));

    frame.reset();
    TheViewServices() = ViewServices{};
    TheLiveServices() = LiveServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

namespace {

// What the scripted network library's capture does with a request: refuse it, keep it for ever,
// or hand over a block that is no picture.
enum class NetCapture { Refuse, Keep, Garbage };
NetCapture TheNetCapture = NetCapture::Keep;
NetworkStillCallback KeptCallback = nullptr;
void* KeptContext = nullptr;

int ScriptedNetCapture(void*, int, NetworkStillCallback callback, void* context)
{
    KeptCallback = callback;
    KeptContext = context;
    if (TheNetCapture == NetCapture::Refuse)
        return -1;
    if (TheNetCapture == NetCapture::Garbage) {
        BitmapInfoHeader header{};
        header.biSize = sizeof header;
        header.biCompression = NetworkStillJpeg;
        const uint8_t junk[] = {1, 2, 3, 4};
        callback(junk, int32_t(sizeof junk), &header, context);
    }
    return 0;
}

} // namespace

// Every still request of a network camera ends: refused, never answered (the wait runs out) or
// answered with a block that is no picture, the window waits no more, the camera pane's 0x4 bit
// goes, the capture commands come back and the user reads why; a still that comes after its
// request was given up opens nothing. A still that does come carries the Capture page's DPI as
// pixels per metre. Before, a refused or unreadable still ended without a word and one never
// answered kept the window waiting for good.
TEST(NetworkRoad, EveryStillRequestEndsAndSaysWhatFailed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    constexpr int W = 48, H = 36, N = 40;
    const std::filesystem::path file = home.filePath(QStringLiteral("stream.avi")).toStdString();
    ASSERT_TRUE(WriteRawVideo(file, W, H, N, 25));
    VarnestApi varnest;
    ASSERT_TRUE(StartNetworkLibraries(varnest));

    RegistryStore store(home.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    QStringList shown;
    std::vector<std::pair<uint32_t, bool>> stateBits;
    std::vector<PackedDibPtr> opened;
    LiveServices& live = TheLiveServices();
    live.network.getDevice = varnest.get_Device;
    live.network.getPara = varnest.get_Para;
    live.network.putPara = varnest.put_Para;
    live.network.capture = &ScriptedNetCapture;
    live.openScaledImage = [&](PackedDibPtr image, const CaptureMetadata&, double) {
        opened.push_back(std::move(image));
    };
    live.setCameraStateFlags = [&](uint32_t bits, bool on) {
        if (bits & CameraStateFlags::StillPending)
            stateBits.emplace_back(bits, on);
    };
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    frame->show();
    ViewServices& view = TheViewServices();
    view.mainFrame = frame->handle();
    view.profile = &profile;
    view.messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return int(MsgBox::IdOk);
    };

    PostMessage(frame->handle(), Msg::OpenStream, 0,
                MakeMessageBlock<StreamRecord>(StreamRecord{QString::fromStdString(file.string()),
                                                            QStringLiteral("Net"), 2, 0, 0}));
    ASSERT_TRUE(WaitForLiveFrames(1));
    CScopeFrame* window = LiveFrame();
    ASSERT_TRUE(window->stillByCallback());
    ASSERT_TRUE(WaitUntil([&] { return tesvik_get_state(window->captureHandle()) == 3; }));
    QApplication::processEvents();

    const struct {
        const char* what;
        NetCapture capture;
        QString message;
        int waitMs;
    } cases[] = {
        {"refused", NetCapture::Refuse, i18n_string(QStringLiteral("ids_stillrefused")), 2000},
        {"no picture", NetCapture::Garbage, i18n_string(QStringLiteral("ids_stillundecodable")),
         2000},
        {"never answered", NetCapture::Keep,
         i18n_string(QStringLiteral("ids_stilltimeout")).arg(10), 15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TheNetCapture = c.capture;
        shown.clear();
        stateBits.clear();
        ASSERT_TRUE(window->CanGrabImage());
        window->Capture();
        ASSERT_TRUE(WaitUntil([&] { return !window->stillPending(); }, c.waitMs));
        ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
        EXPECT_EQ(shown[0], c.message);
        EXPECT_TRUE(window->CanGrabImage());
        ASSERT_EQ(stateBits.size(), 2u);
        EXPECT_TRUE(stateBits[0].second);
        EXPECT_FALSE(stateBits[1].second);
    }
    // The request given up is answered after all: nothing opens.
    ASSERT_NE(KeptCallback, nullptr);
    live.network.capture = varnest.Capture;
    {
        BitmapInfoHeader header{};
        header.biSize = sizeof header;
        header.biCompression = NetworkStillJpeg;
        KeptCallback(nullptr, 0, &header, KeptContext);
    }
    PumpEvents(300);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(shown.size(), 1);

    // A still that comes: 300 DPI are 11811 pixels per metre.
    profile.writeInt("Settings", "CaptureDPI", 300);
    shown.clear();
    window->Capture();
    ASSERT_TRUE(WaitUntil([&] { return !opened.empty(); }));
    EXPECT_FALSE(window->stillPending());
    EXPECT_EQ(opened.front()->header.biXPelsPerMeter, 11811);
    EXPECT_EQ(opened.front()->header.biYPelsPerMeter, 11811);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();

    PostMessage(window->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));
    frame.reset();
    TheViewServices() = ViewServices{};
    TheLiveServices() = LiveServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
