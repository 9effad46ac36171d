// A video file handed to the main frame (as a drop does) opens a playback window that shows
// the file's frames, titled with the file's name; a file that is no video closes the window
// and tells the user why.
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/WindowMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace {

const auto* const QtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Post(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    PostMessage(WindowHandle{window}, message, uintptr_t(wParam), intptr_t(lParam));
}

} // namespace

TEST(PlaybackRoad, DroppedVideoFilePlaysAndDamagedFileIsReported)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    // The fixture: 20 frames of a gradient that moves, written losslessly by OpenCV's writer.
    const QString file = home.filePath(QStringLiteral("run1.avi"));
    {
        cv::VideoWriter writer(file.toStdString(), cv::CAP_FFMPEG,
                               cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 25, cv::Size(40, 30));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 20; ++i) {
            cv::Mat m(30, 40, CV_8UC3);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 6), uchar(y * 8), uchar(i * 12));
            writer.write(m);
        }
    }
    cv::VideoCapture peer(file.toStdString(), cv::CAP_FFMPEG);
    cv::Mat last, m;
    while (peer.read(m))
        last = m.clone();
    ASSERT_FALSE(last.empty());

    TesvikInitParams params{};
    params.msgCameraEvent = Msg::CameraEvent;
    params.msgVideoSize = Msg::VideoSize;
    params.msgCaptureState = Msg::CaptureState;
    params.msgRedraw = Msg::ViewRedraw;
    params.msgCaptureRequest = Msg::CaptureRequest;
    tesvik_put_poster(&Post);
    ASSERT_EQ(tesvik_init(&params), 0);

    QStringList shown;
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    frame->resize(1000, 700);
    frame->show();
    TheViewServices().mainFrame = frame->handle();

    PostMessage(frame->handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(file));
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() && LiveFrame()->view()->framesShown() >= 1; }))
        << (LiveFrame() ? LiveFrame()->captureHandle() : 999) << " "
        << (LiveFrame() ? tesvik_get_state(LiveFrame()->captureHandle()) : 99) << " "
        << shown.join(QStringLiteral("|")).toStdString();
    CScopeFrame* playback = LiveFrame();
    EXPECT_EQ(playback->source().kind, 4);
    EXPECT_TRUE(playback->windowTitle().endsWith(QStringLiteral("[run1.avi]")))
        << playback->windowTitle().toStdString();
    // The whole file plays; the window keeps its last frame, equal to the peer's decode.
    const TesvikHandle h = playback->captureHandle();
    ASSERT_TRUE(WaitUntil([h] { return tesvik_get_state(h) == 3; }));
    EXPECT_EQ(tesvik_frame_counts(h).delivered, 20u);
    QApplication::processEvents();
    const TesvikFramePtr shownFrame = playback->view()->liveFrame();
    ASSERT_NE(shownFrame, nullptr);
    ASSERT_EQ(shownFrame->width, 40);
    ASSERT_EQ(shownFrame->height, 30);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(std::memcmp(shownFrame->row(shownFrame->topDown ? y : 29 - y), last.ptr(y), 120),
                  0)
            << "row " << y;
    // While it is open a second file is refused.
    PostMessage(frame->handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(file));
    QApplication::processEvents();
    EXPECT_EQ(LiveFrame(), playback);
    PostMessage(playback->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));

    // A file that is no video: the window closes and the user is told.
    const QString bad = home.filePath(QStringLiteral("noise.avi"));
    {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(3000, 'z'));
    }
    PostMessage(frame->handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(bad));
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.back().startsWith(i18n_string(QStringLiteral("ids_videofileformat"))))
        << shown.back().toStdString();
    EXPECT_TRUE(shown.back().contains(QStringLiteral("noise.avi")));
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));

    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
