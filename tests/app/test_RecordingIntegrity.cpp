// Recordings and series in the program's windows with the SDK's emulated camera: a camera
// unplugged during a recording leaves, by the time the user is told, a complete AVI file (its
// index written, read back by FFmpeg's demuxer) that plays as long as the recording took, a
// cleared record status and a camera pane without camera; an every-frame time-lapse takes
// every frame the camera delivered, also while the program is too busy to show them.
#include "app/MainFrame.h"
#include "camerapane/CameraControlFactory.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "video/LiveServices.h"
#include "video/TimeLapseSettings.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include <dlfcn.h>

namespace {

const auto* const kRecordingIntegrityApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Played {
    bool opened = false;
    double seconds = 0;
    int pictures = 0;
};

Played Play(const QString& file)
{
    Played out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    out.opened = true;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVRational tb = format->streams[0]->time_base;
        AVPacket* packet = av_packet_alloc();
        int64_t end = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->size > 0) {
                ++out.pictures;
                const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                end = std::max<int64_t>(end, pts + std::max<int64_t>(packet->duration, 1));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        out.seconds = double(end) * av_q2d(tb);
    }
    avformat_close_input(&format);
    return out;
}

// When each frame came from the camera, stamped on the capture thread as the recorder stamps
// it: the user interface thread sees arrivals late and in bunches on a loaded machine.
struct ArrivalStamps {
    std::mutex mutex;
    std::vector<int64_t> us;
    bool on = false;

    static void Hook(void* context, TesvikFrame*)
    {
        auto* self = static_cast<ArrivalStamps*>(context);
        const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        std::lock_guard lock(self->mutex);
        if (self->on)
            self->us.push_back(now);
    }
    void Start()
    {
        std::lock_guard lock(mutex);
        on = true;
    }
    std::vector<int64_t> Taken()
    {
        std::lock_guard lock(mutex);
        return us;
    }
};

} // namespace

TEST(RecordingIntegrity, UnpluggedRecordingIsCompleteAndStatusClearedBeforeTheUserIsTold)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("cfg")).toUtf8());
    qputenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key");
    qputenv("PELMORA_EMULATE", "A");
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(sdk, nullptr) << dlerror();
    using Replug = int32_t (*)(const char16_t*);
    using PutU32 = int32_t (*)(void*, uint32_t);
    using PutInt = int32_t (*)(void*, int32_t);
    auto replug = reinterpret_cast<Replug>(dlsym(sdk, "Pelmora_Replug"));
    auto putExpoTime = reinterpret_cast<PutU32>(dlsym(sdk, "Pelmora_put_ExpoTime"));
    auto putAutoExpo = reinterpret_cast<PutInt>(dlsym(sdk, "Pelmora_put_AutoExpoEnable"));
    ASSERT_TRUE(replug && putExpoTime && putAutoExpo);
    ASSERT_TRUE(StartCaptureLibrary(PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());

    RegistryStore store(home.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    const QString file = home.filePath(QStringLiteral("unplugged.avi"));
    TheLiveServices().makeRecordFileName = [&](bool) {
        RecordFileChoice c;
        c.path = file;
        return std::optional<RecordFileChoice>(c);
    };
    uint32_t flags = 0;
    TheLiveServices().setCameraStateFlags = [&](uint32_t bits, bool on) {
        flags = on ? (flags | bits) : (flags & ~bits);
    };

    // What holds when the message is shown.
    struct AtMessage {
        bool seen = false;
        Played played;
        bool indexed = false;
        uint32_t flags = ~0u;
        int32_t paneKind = -1;
        bool paneCamera = true;
        bool liveWindowGone = false;
        std::vector<uint32_t> statusPanes;
    } told;
    QElapsedTimer recording;
    std::unique_ptr<CMainFrame> frame;
    MainFrameConfig config;
    config.watchDevices = false;
    config.devices = [&] { return devices; };
    config.makeCameraControl = [sdk](uint64_t captureHandle, void* camera, int32_t kind) {
        return MakeCameraControl(sdk, captureHandle, camera, kind);
    };
    config.messages = [&](MessageIcon, const QString& text) {
        if (!text.startsWith(i18n_string(QStringLiteral("ids_cameralost"))) || told.seen)
            return;
        told.seen = true;
        told.played = Play(file);
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            told.indexed = f.readAll().contains("idx1");
        told.flags = flags;
        told.paneKind = frame->cameraPane()->state().kind;
        told.paneCamera = frame->cameraPane()->camera() != nullptr;
        told.liveWindowGone = LiveFrame() == nullptr;
        told.statusPanes = frame->statusPaneIds();
    };
    frame = std::make_unique<CMainFrame>(std::move(config));
    frame->resize(1200, 800);
    frame->show();
    TheViewServices().mainFrame = frame->handle();
    TheViewServices().astronomy = true;
    TheViewServices().profile = &profile;
    TheLiveServices().notifyCameraOpened = [&](uint64_t handle, void* camera, int32_t kind,
                                               uint32_t vendorFlags, const void* model) {
        if (frame)
            frame->NotifyCameraOpened(handle, camera, kind, vendorFlags, model);
    };
    // Everything the road set up goes, also when a check ends it early, so that the next test
    // starts from a clean capture library.
    ArrivalStamps arrivals;
    TesvikHandle capture = 0;
    const auto unhook = qScopeGuard([&] {
        if (capture)
            tesvik_frame_pre(capture, 0, &ArrivalStamps::Hook, nullptr);
        frame.reset();
        TheLiveServices().notifyCameraOpened = nullptr;
        TheLiveServices().makeRecordFileName = nullptr;
        TheLiveServices().setCameraStateFlags = nullptr;
        TheViewServices() = ViewServices{};
        tesvik_fini();
        tesvik_put_poster(nullptr);
    });

    frame->BuildCameraMenu();
    frame->cameraMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();
    EXPECT_EQ(frame->cameraPane()->state().kind, 1);
    // Ten frames a second: far from the 25 a fixed-rate file would claim.
    ASSERT_GE(putAutoExpo(live->cameraInterface(), 0), 0);
    ASSERT_GE(putExpoTime(live->cameraInterface(), 100000), 0);
    PumpEvents(600);

    ASSERT_TRUE(frame->CommandEnabled(30823));
    capture = live->captureHandle();
    ASSERT_EQ(tesvik_frame_pre(capture, 1, &ArrivalStamps::Hook, &arrivals), 0);
    frame->RouteCommand(30823);
    arrivals.Start();
    recording.start();
    ASSERT_TRUE(tesvik_fcapturing(capture));
    EXPECT_EQ(flags & 1u, 1u);
    // At least three seconds and six frames: the camera's pace, not the clock, says when the
    // recording has enough to be judged.
    ASSERT_TRUE(WaitForFrames([&] { return uint64_t(arrivals.Taken().size()); }, 6));
    ASSERT_TRUE(WaitUntil([&] { return recording.elapsed() >= 3000; }));
    EXPECT_EQ(replug(devices[0].address.toStdU16String().c_str()), 1);
    // Frames already on their way still arrive until the camera is found gone.
    ASSERT_TRUE(WaitUntil([&] { return told.seen && LiveFrame() == nullptr; }));

    EXPECT_TRUE(told.played.opened);
    EXPECT_TRUE(told.indexed);
    // The frames the camera delivered while the file was open, as the capture thread saw them
    // come (the one that may have been on its way as the recording began is the file's too).
    const std::vector<int64_t> came = arrivals.Taken();
    ASSERT_GE(came.size(), 6u);
    EXPECT_GE(told.played.pictures, int(came.size()) - 1);
    EXPECT_LE(told.played.pictures, int(came.size()) + 1);
    const double spanSeconds = double(came.back() - came.front()) / 1e6;
    double longestGap = 0, longestFirstGap = 0;
    for (size_t i = 1; i < came.size(); ++i) {
        const double gap = double(came[i] - came[i - 1]) / 1e6;
        longestGap = std::max(longestGap, gap);
        if (i < 8)
            longestFirstGap = std::max(longestFirstGap, gap);
    }
    const QString frames = QStringLiteral("%1 pictures; %2 frames came over %3 s, the longest gap "
                                          "%4 s, among the first eight %5 s")
                               .arg(told.played.pictures)
                               .arg(came.size())
                               .arg(spanSeconds)
                               .arg(longestGap)
                               .arg(longestFirstGap);
    // A file stamped at a fixed rate plays far too short (0.4 of the time at ten frames a
    // second against 25). Played at the camera's pace it lasts the span of the frames it holds
    // and one frame more, however unevenly a loaded machine let them come: it may never fall
    // short of the span.
    EXPECT_GT(told.played.seconds, 0.95 * spanSeconds) << frames.toStdString();
    // An AVI states one rate, the one its first frames showed (their median gap). Frames that
    // come closer than that later move on by one tick each, so on a loaded machine, where the
    // first frames may come slowly and the rest faster, the file plays longer: at most a tick
    // (no longer than the longest of the first gaps) for every frame, or the span and its
    // last gap where the frames kept their pace.
    const double longest =
        std::max(double(came.size()) * longestFirstGap, spanSeconds + longestGap);
    EXPECT_LT(told.played.seconds, 1.1 * longest) << frames.toStdString();
    EXPECT_EQ(told.flags & 1u, 0u);
    EXPECT_EQ(told.paneKind, 0);
    EXPECT_FALSE(told.paneCamera);
    // The window is gone behind the message, and with it the status bar's recording line: the
    // bar is that of a frame without windows (its title pane alone).
    EXPECT_TRUE(told.liveWindowGone);
    EXPECT_EQ(told.statusPanes, std::vector<uint32_t>{122});
}

TEST(RecordingIntegrity, EveryFrameTimeLapseTakesFramesTheViewNeverShowed)
{
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "A", PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());
    RegistryStore store(home.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    MainFrameConfig config;
    config.watchDevices = false;
    config.devices = [&] { return devices; };
    auto frame = ShowRoadFrame(std::move(config));
    TheViewServices().astronomy = true;
    TheViewServices().profile = &profile;
    TheLiveServices().metadataEnabled = [](const char*) { return true; };
    constexpr int Count = 40;
    TheLiveServices().autoastroSettings = [] {
        AutoastroRun run;
        run.captureAll = true;
        run.count = Count;
        return run;
    };
    // When each frame of the series was queued: how many frames the camera had delivered.
    std::vector<uint64_t> deliveredAt;
    TesvikHandle capture = 0;
    TheLiveServices().queueSeriesCapture = [&](PackedDibPtr, const CaptureMetadata&, int32_t,
                                               uint32_t) {
        deliveredAt.push_back(tesvik_frame_counts(capture).delivered);
    };
    const auto unhook = qScopeGuard([&] {
        frame.reset();
        TheLiveServices() = LiveServices{};
        TheViewServices() = ViewServices{};
        tesvik_fini();
        tesvik_put_poster(nullptr);
    });
    frame->BuildCameraMenu();
    frame->cameraMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();

    capture = live->captureHandle();
    const uint64_t deliveredBefore = tesvik_frame_counts(capture).delivered;
    const uint64_t shownBefore = live->view()->framesShown();
    frame->RouteCommand(30844);
    ASSERT_TRUE(live->timeLapseRunning());
    // The program is busy until the camera has delivered five frames: none is shown meanwhile.
    // It waits as long as the camera keeps delivering, however slowly a loaded machine lets it.
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    uint64_t deliveredWhileBusy = 0;
    while (deliveredWhileBusy < 5 && sinceFrame.elapsed() < 15000 * RealTimeSlack) {
        QThread::msleep(20);
        const uint64_t now = tesvik_frame_counts(capture).delivered - deliveredBefore;
        if (now != deliveredWhileBusy)
            sinceFrame.restart();
        deliveredWhileBusy = now;
    }
    // The series ends with its fortieth frame, whenever the camera delivers it.
    ASSERT_TRUE(WaitForFrames([&] { return uint64_t(deliveredAt.size()); }, Count));
    ASSERT_TRUE(WaitUntil([&] { return !live->timeLapseRunning(); }));
    // The camera delivered several frames while the window was busy, and it showed fewer.
    ASSERT_GE(deliveredWhileBusy, 5u);
    EXPECT_LT(live->view()->framesShown() - shownBefore, uint64_t(Count));

    // As many frames as asked for, and no more frames delivered meanwhile than were taken
    // (one may arrive while the last is queued): the four or more the window never showed
    // while busy were not skipped.
    ASSERT_EQ(deliveredAt.size(), size_t(Count));
    EXPECT_LE(deliveredAt.back() - deliveredBefore, uint64_t(Count) + 1)
        << "delivered " << deliveredAt.back() - deliveredBefore << " for " << Count;
}
