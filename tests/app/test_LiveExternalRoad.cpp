// External Application (31478) on a playback window: the frame on screen is captured into the
// quick-save folder first and the program gets that file as its one argument; without a
// program set the command stays disabled.
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <QFile>
#include <QTemporaryDir>

namespace {

const auto* const kLiveExternalRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

TEST(LiveExternalRoad, PlaybackFrameIsSavedAndHandedToTheProgram)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    // Six frames of a gradient that changes from frame to frame, kept losslessly.
    const QString file = home.filePath(QStringLiteral("clip.avi"));
    const std::vector<cv::Mat> frames = WriteGradientClip(file, 6, 40);
    ASSERT_EQ(frames.size(), 6u);
    const cv::Mat last = frames.back();

    // The program writes each of its arguments on a line of its own.
    const QString args = home.filePath(QStringLiteral("args.txt"));
    const QString program = home.filePath(QStringLiteral("show args"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                .arg(args)
                .toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    RegistryStore store(home.filePath(QStringLiteral("profile")));
    RegistryProfile profile(store, QStringLiteral("Software\\Test\\Orbelund"));
    const QString saves = home.filePath(QStringLiteral("quick saves"));
    profile.writeString(QStringLiteral("QuickSave"), QStringLiteral("Path"), saves);
    profile.writeString(QStringLiteral("titleext"), QStringLiteral("ext"), QStringLiteral("png"));
    TheViewServices().profile = &profile;

    TesvikInitParams params{};
    params.msgCameraEvent = Msg::CameraEvent;
    params.msgVideoSize = Msg::VideoSize;
    params.msgCaptureState = Msg::CaptureState;
    params.msgRedraw = Msg::ViewRedraw;
    params.msgCaptureRequest = Msg::CaptureRequest;
    tesvik_put_poster(&PostToWindow);
    ASSERT_EQ(tesvik_init(&params), 0);
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [](MessageIcon, const QString&) {};
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    frame->resize(800, 600);
    frame->show();
    TheViewServices().mainFrame = frame->handle();

    PostMessage(frame->handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(file));
    ASSERT_TRUE(WaitForLiveFrames(1));
    CScopeFrame* playback = LiveFrame();
    const TesvikHandle h = playback->captureHandle();
    ASSERT_TRUE(WaitUntil([h] { return tesvik_get_state(h) == 3; }));
    PumpEvents(50);

    // Something can be captured now, so there is something to hand over; without a program
    // the command is disabled and does nothing.
    EXPECT_TRUE(playback->view()->NeedsSave());
    EXPECT_EQ(playback->OnUpdateCommand(ViewCmd::ExternalApplication), std::optional<bool>(false));
    EXPECT_TRUE(playback->OnCommand(ViewCmd::ExternalApplication));
    PumpEvents(100);
    EXPECT_FALSE(QFile::exists(saves));

    profile.writeString(QStringLiteral("Settings"), QStringLiteral("External"), program);
    EXPECT_EQ(playback->OnUpdateCommand(ViewCmd::ExternalApplication), std::optional<bool>(true));
    ASSERT_TRUE(playback->OnCommand(ViewCmd::ExternalApplication));
    QFile out(args);
    ASSERT_TRUE(WaitUntil([&] { return out.exists() && out.size() > 0; }));
    PumpEvents(100);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(saves)) << lines[0].toStdString();
    // The file handed over holds the frame on screen (the last one, as the peer decodes it);
    // the quick-save format may be lossy, the frame before differs by 40 in blue.
    const cv::Mat saved = cv::imread(lines[0].toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(saved.empty()) << lines[0].toStdString();
    ASSERT_EQ(saved.size(), last.size());
    const auto meanDiff = [&](const cv::Mat& other) {
        return cv::norm(saved, other, cv::NORM_L1) / double(saved.total() * 3);
    };
    EXPECT_LT(meanDiff(last), 4.0);
    EXPECT_GT(meanDiff(frames[4]), 10.0);

    PostMessage(playback->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));
    frame.reset();
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
