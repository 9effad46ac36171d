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
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstring>
#include <functional>
#include <vector>

namespace {

const auto* const kPlaybackRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

TEST(PlaybackRoad, DroppedVideoFilePlaysAndDamagedFileIsReported)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    // The fixture: 20 frames of a gradient that moves, written losslessly by OpenCV's writer.
    const QString file = home.filePath(QStringLiteral("run1.avi"));
    const std::vector<cv::Mat> peerFrames = WriteGradientClip(file, 20, 12);
    ASSERT_EQ(peerFrames.size(), 20u);
    const cv::Mat last = peerFrames.back();

    TesvikInitParams params{};
    params.msgCameraEvent = Msg::CameraEvent;
    params.msgVideoSize = Msg::VideoSize;
    params.msgCaptureState = Msg::CaptureState;
    params.msgRedraw = Msg::ViewRedraw;
    params.msgCaptureRequest = Msg::CaptureRequest;
    tesvik_put_poster(&PostToWindow);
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
    ASSERT_TRUE(WaitForLiveFrames(1))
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
    // The end shows on the controls: the slider at its end, the play button ready to play.
    ASSERT_NE(playback->slider(), nullptr);
    EXPECT_TRUE(playback->slider()->isVisible());
    ASSERT_NE(playback->playbackToolbar(), nullptr);
    EXPECT_TRUE(playback->playbackToolbar()->isVisible());
    // The stop reaches the window as a posted message.
    EXPECT_TRUE(WaitUntil([&] { return playback->slider()->value() == 100; }))
        << playback->slider()->value();
    EXPECT_TRUE(playback->OnUpdateCommand(LiveCmd::Freeze).value_or(false));

    // A page to the left: 90 % of 0.8 s is frame 18 of 20, shown while the file stands.
    const uint64_t shownBefore = playback->view()->framesShown();
    playback->slider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(playback->slider()->sliderPosition(), 90);
    EXPECT_EQ(tesvik_get_state(h), 2);
    ASSERT_TRUE(WaitUntil([&] { return playback->view()->framesShown() > shownBefore; }));
    auto shownEquals = [&](const cv::Mat& expected) {
        const TesvikFramePtr f = playback->view()->liveFrame();
        for (int y = 0; y < 30; ++y)
            if (std::memcmp(f->row(f->topDown ? y : 29 - y), expected.ptr(y), 120) != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(shownEquals(peerFrames[18]));
    // Steps at the slider's end go nowhere.
    playback->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    playback->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(playback->slider()->sliderPosition(), 100);

    // Play from the end starts the file again; pause holds it; play runs it to its end.
    ASSERT_TRUE(playback->OnCommand(LiveCmd::PlayPause));
    ASSERT_TRUE(WaitUntil([h] { return tesvik_get_state(h) == 3; }));
    ASSERT_TRUE(playback->OnCommand(LiveCmd::Freeze));
    EXPECT_EQ(tesvik_get_state(h), 1);
    ASSERT_TRUE(playback->OnCommand(LiveCmd::Freeze));
    EXPECT_EQ(tesvik_get_state(h), 2);
    EXPECT_EQ(playback->OnUpdateCommand(ViewCmd::PlayStep), std::optional<bool>(true));
    ASSERT_TRUE(playback->OnCommand(ViewCmd::PlayFaster));
    int32_t speed = 0;
    tesvik_get_speed(h, &speed);
    EXPECT_EQ(speed, 1);
    ASSERT_TRUE(playback->OnCommand(LiveCmd::Freeze));
    ASSERT_TRUE(WaitUntil([h] { return tesvik_get_state(h) == 3; }));
    QApplication::processEvents();
    EXPECT_TRUE(shownEquals(last));

    // While it is open a second file is refused, and the user learns why.
    shown.clear();
    PostMessage(frame->handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(file));
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{i18n_string(QStringLiteral("ids_liveframeopen")).arg(file)});
    EXPECT_EQ(LiveFrame(), playback);
    shown.clear();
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

// A stream URL handed to the main frame opens a live window that plays it; a URL of a scheme
// the program does not play fails with the missing-file message and closes the window.
TEST(PlaybackRoad, StreamUrlOpensLiveWindow)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const QString file = home.filePath(QStringLiteral("clip.avi"));
    {
        cv::VideoWriter writer(file.toStdString(), cv::CAP_FFMPEG,
                               cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 25, cv::Size(40, 30));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 5; ++i)
            writer.write(cv::Mat(30, 40, CV_8UC3, cv::Scalar(i * 40, 20, 200)));
    }
    TesvikInitParams params{};
    params.msgCameraEvent = Msg::CameraEvent;
    params.msgVideoSize = Msg::VideoSize;
    params.msgCaptureState = Msg::CaptureState;
    params.msgRedraw = Msg::ViewRedraw;
    params.msgCaptureRequest = Msg::CaptureRequest;
    tesvik_put_poster(&PostToWindow);
    ASSERT_EQ(tesvik_init(&params), 0);
    QStringList shown;
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    frame->resize(1000, 700);
    frame->show();
    TheViewServices().mainFrame = frame->handle();

    const QString url = QStringLiteral("file://") + file;
    PostMessage(frame->handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(url));
    ASSERT_TRUE(WaitForLiveFrames(1))
        << shown.join(QStringLiteral("|")).toStdString();
    CScopeFrame* live = LiveFrame();
    EXPECT_EQ(live->kind(), int32_t(ViewLive));
    EXPECT_EQ(live->source().kind, 6);
    EXPECT_TRUE(live->windowTitle().endsWith(QStringLiteral("[%1]").arg(url)));
    EXPECT_EQ(live->slider(), nullptr);
    PostMessage(live->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));

    PostMessage(frame->handle(), Msg::OpenVideo, 1,
                MakeMessageBlock<QString>(QStringLiteral("concat:%1|%1").arg(file)));
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.back().startsWith(i18n_string(QStringLiteral("ids_filenofound"))))
        << shown.back().toStdString();
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));

    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
