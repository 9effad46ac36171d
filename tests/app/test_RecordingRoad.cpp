// Recording, batch recording and time-lapse in the program's windows with the SDK's emulated
// camera: the menu commands start and stop a SER recording that the SER reader steps through,
// an MP4 recording with a frame limit reads back with OpenCV, a batch of two recordings ends
// by itself, a three-shot time-lapse queues three stills and a broadcast greys the recording
// commands; time-lapses in the camera pane's RGB48 and RAW capture formats queue deep-colour
// and raw frames; a recording that got no frame says so.
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "camerapane/CameraControlFactory.h"
#include "image/ImageServices.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/ThemedControls.h"
#include "video/LiveServices.h"
#include "video/SerFile.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <opencv2/videoio.hpp>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

const auto* const kRecordingRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

TEST(RecordingRoad, RecordBatchAndTimeLapseFromTheLiveWindow)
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
    QStringList panes;
    TheViewServices().setStatusText = [&](uint32_t pane, const QString& text) {
        if (pane == 140)
            panes << text;
    };

    // Recordings land in the temporary folder, numbered, in the container asked for.
    const QDir out(home.filePath(QStringLiteral("rec")));
    ASSERT_TRUE(QDir().mkpath(out.path()));
    QString extension = QStringLiteral("ser");
    uint32_t frameLimit = 0, number = 0;
    QStringList recorded;
    TheLiveServices().makeRecordFileName = [&](bool) {
        RecordFileChoice c;
        c.path = out.filePath(
            QStringLiteral("%1.%2").arg(++number, 4, 10, QLatin1Char('0')).arg(extension));
        c.frames = frameLimit;
        recorded << c.path;
        return std::optional<RecordFileChoice>(c);
    };
    TheLiveServices().recordFolder = [&] { return out.path(); };
    uint32_t recordingFlag = 0;
    TheLiveServices().setCameraStateFlags = [&](uint32_t bits, bool on) {
        recordingFlag = on ? (recordingFlag | bits) : (recordingFlag & ~bits);
    };

    frame->BuildCameraMenu();
    frame->cameraMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();
    const TesvikHandle handle = live->captureHandle();
    const int width = live->view()->liveFrame()->width, height = live->view()->liveFrame()->height;

    // SER by the menu command, given twice; the status pane shows the recording meanwhile.
    ASSERT_TRUE(frame->CommandEnabled(30823));
    frame->RouteCommand(30823);
    ASSERT_TRUE(tesvik_fcapturing(handle));
    EXPECT_EQ(recordingFlag & 1u, 1u);
    // The menu says what the command does now.
    const auto menuText = [&](uint32_t id) {
        frame->UpdateCommandUi();
        return frame->command(id) ? frame->command(id)->text() : QString();
    };
    EXPECT_EQ(menuText(30823), QStringLiteral("Stop Record"));
    // Two and a half seconds, and six frames where the camera's frames come slower than that.
    const uint64_t deliveredBefore = tesvik_frame_counts(handle).delivered;
    const auto delivered = [&] { return tesvik_frame_counts(handle).delivered - deliveredBefore; };
    PumpEvents(2500);
    ASSERT_TRUE(WaitForFrames(delivered, 6));
    frame->RouteCommand(30823);
    EXPECT_FALSE(tesvik_fcapturing(handle));
    ASSERT_TRUE(WaitUntil([&] { return (recordingFlag & 1u) == 0; }));
    EXPECT_EQ(menuText(30823), QStringLiteral("Start Record"));
    ASSERT_FALSE(panes.filter(QStringLiteral("Record: Time=")).isEmpty())
        << panes.join('|').toStdString();
    SerFile ser;
    ASSERT_EQ(SerOpen(recorded.back().toStdU16String(), ser), 0);
    EXPECT_EQ(int32_t{ser.header.imageWidth}, width);
    EXPECT_EQ(int32_t{ser.header.imageHeight}, height);
    EXPECT_GE(int32_t{ser.header.frameCount}, 5);
    PackedDibPtr first = SerReadFrame(ser, SerMoveFirst);
    ASSERT_TRUE(first);
    for (int i = 1; i < ser.header.frameCount; ++i)
        ASSERT_TRUE(SerReadFrame(ser, SerMoveNext)) << i;
    EXPECT_EQ(ser.currentFrame, ser.header.frameCount - 1);
    ser = SerFile{};

    // MP4 with a frame limit: the recording ends by itself with that many frames.
    extension = QStringLiteral("mp4");
    frameLimit = 12;
    const uint64_t atMp4 = delivered();
    live->ToggleVideoRecording(false);
    ASSERT_TRUE(WaitForFrames(delivered, atMp4 + 12));
    ASSERT_TRUE(WaitUntil([&] { return !tesvik_fcapturing(handle); }));
    ASSERT_TRUE(WaitUntil([&] { return (recordingFlag & 1u) == 0; }));
    PumpEvents(300); // the writer completes the file
    {
        cv::VideoCapture in(recorded.back().toStdString());
        ASSERT_TRUE(in.isOpened());
        cv::Mat picture;
        int frames = 0;
        while (in.read(picture)) {
            EXPECT_EQ(picture.cols, width);
            ++frames;
        }
        EXPECT_EQ(frames, 12);
    }

    // A batch of two SER recordings of eight frames, no pause: it ends by itself.
    extension = QStringLiteral("ser");
    frameLimit = 8;
    profile.writeInt(QStringLiteral("BatchRecord"), QStringLiteral("Number"), 1); // read as 2
    profile.writeInt(QStringLiteral("BatchRecord"), QStringLiteral("Inteval"), 0);
    const int before = recorded.size();
    const uint64_t atBatch = delivered();
    frame->RouteCommand(31452);
    ASSERT_TRUE(live->batchActive());
    ASSERT_TRUE(WaitForFrames(delivered, atBatch + 16));
    ASSERT_TRUE(WaitUntil([&] { return !live->batchActive(); }));
    ASSERT_EQ(recorded.size(), before + 2);
    for (int i = before; i < recorded.size(); ++i) {
        PumpEvents(200);
        SerFile part;
        ASSERT_EQ(SerOpen(recorded[i].toStdU16String(), part), 0) << recorded[i].toStdString();
        EXPECT_EQ(int32_t{part.header.frameCount}, 8);
    }

    // A time-lapse of three stills, one a second (the astronomy edition's settings).
    int queued = 0;
    TheLiveServices().autoastroSettings = [] {
        AutoastroRun run;
        run.count = 3;
        run.intervalSeconds = 1;
        return run;
    };
    TheLiveServices().queueSeriesCapture = [&](PackedDibPtr image, const CaptureMetadata&, int32_t,
                                               uint32_t) {
        EXPECT_EQ(image->header.biWidth, width);
        ++queued;
    };
    frame->RouteCommand(30844);
    ASSERT_TRUE(live->timeLapseRunning());
    EXPECT_EQ(menuText(30844), QStringLiteral("Stop Time-lapse"));
    ASSERT_TRUE(WaitForFrames([&] { return uint64_t(queued); }, 3));
    ASSERT_TRUE(WaitUntil([&] { return !live->timeLapseRunning(); }));
    EXPECT_EQ(menuText(30844), QStringLiteral("Start Time-lapse..."));
    EXPECT_EQ(queued, 3);

    // While the picture is broadcast, Start Record and Batch Record are grey (a recording would
    // not start), Broadcast stays at hand to stop it; afterwards they come back.
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &length), 0);
        ::close(probe);
        tesvik_put_broadcast_address(u"127.0.0.1", ntohs(a.sin_port));
    }
    ASSERT_TRUE(frame->CommandEnabled(30823));
    ASSERT_GE(tesvik_start_broadcast(handle), 0);
    ASSERT_TRUE(tesvik_fbroadcasting(handle));
    EXPECT_FALSE(frame->CommandEnabled(30823)) << "Start Record";
    EXPECT_FALSE(frame->CommandEnabled(31452)) << "Batch Record";
    tesvik_stop_broadcast(handle);
    EXPECT_TRUE(frame->CommandEnabled(30823));
    EXPECT_TRUE(frame->CommandEnabled(31452));

    frame.reset();
    TheLiveServices() = LiveServices{};
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

TEST(RecordingRoad, TimeLapseInRgb48AndRawQueuesDeepAndRawFrames)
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
    using PutOption = int32_t (*)(void*, uint32_t, int32_t);
    const auto putOption = reinterpret_cast<PutOption>(dlsym(sdk, "Pelmora_put_Option"));
    ASSERT_NE(putOption, nullptr);
    ASSERT_TRUE(StartCaptureLibrary(PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());
    RegistryStore store(home.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    MainFrameConfig config;
    config.watchDevices = false;
    config.devices = [&] { return devices; };
    config.makeCameraControl = [sdk](uint64_t captureHandle, void* camera, int32_t kind) {
        return MakeCameraControl(sdk, captureHandle, camera, kind);
    };
    auto frame = ShowRoadFrame(std::move(config));
    TheViewServices().astronomy = true;
    TheViewServices().profile = &profile;
    // The opened camera reaches the camera pane and the capture format is the pane's, as in
    // the program.
    TheLiveServices().notifyCameraOpened = [&](uint64_t handle, void* camera, int32_t kind,
                                               uint32_t vendorFlags, const void* model) {
        frame->NotifyCameraOpened(handle, camera, kind, vendorFlags, model);
    };
    TheLiveServices().captureFormatIndex = [&] {
        return frame->cameraPane() ? frame->cameraPane()->GetCaptureFormatIndex() : 0u;
    };
    // The hooks reach into the frame: they go before it, also when an assertion ends the test
    // early (the live window announces its camera's closing while the frame is taken apart).
    const auto unhook = qScopeGuard([] {
        TheLiveServices().notifyCameraOpened = nullptr;
        TheLiveServices().captureFormatIndex = nullptr;
    });
    frame->BuildCameraMenu();
    frame->cameraMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();
    auto* preview =
        frame->cameraPane()->PanelAs<CCameraPreviewDlg>(QStringLiteral("CCameraPreviewDlg"));
    ASSERT_NE(preview, nullptr);
    // The user picks the camera's deepest bit depth: the pane offers RAW and RGB48 and takes
    // RGB48 (Settings\CaptureRGB48 is on by default).
    ASSERT_GE(putOption(live->cameraInterface(), 6, 1), 0);
    preview->FillCaptureFormats();
    ASSERT_EQ(frame->cameraPane()->GetCaptureFormatIndex(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return tesvik_can_grab(live->captureHandle(), 2) != 0; }));

    struct Queued {
        int32_t format;
        int bitCount;
        uint32_t compression;
        uint16_t most;
    };
    std::vector<Queued> queued;
    TheLiveServices().queueSeriesCapture = [&](PackedDibPtr image, const CaptureMetadata&,
                                               int32_t format, uint32_t) {
        const BitmapInfoHeader& h = image->header;
        // The deepest sample of the picture, 16-bit samples for both kinds.
        uint16_t most = 0;
        const size_t samples = format == 1
                                   ? size_t(h.biWidth) * size_t(h.biHeight)
                                   : size_t(DibStride(image.get()) / 2) * size_t(h.biHeight);
        for (size_t i = 0; i < samples; i += 11) {
            uint16_t v;
            std::memcpy(&v, DibBits(image.get()) + 2 * i, 2);
            most = std::max(most, v);
        }
        queued.push_back(Queued{format, h.biBitCount, h.biCompression, most});
    };
    TheLiveServices().autoastroSettings = [] {
        AutoastroRun run;
        run.count = 2;
        run.intervalSeconds = 1;
        return run;
    };
    frame->RouteCommand(30844);
    ASSERT_TRUE(live->timeLapseRunning());
    ASSERT_TRUE(WaitForFrames([&] { return uint64_t(queued.size()); }, 2));
    ASSERT_TRUE(WaitUntil([&] { return !live->timeLapseRunning(); }));
    ASSERT_EQ(queued.size(), 2u);
    for (const Queued& q : queued) {
        EXPECT_EQ(q.format, 2);
        EXPECT_EQ(q.bitCount, 42); // 14-bit samples
        EXPECT_GT(q.most, 255);
        EXPECT_LT(q.most, 1u << 14);
    }

    // RAW from the pane's list: the mosaic with the camera's code.
    queued.clear();
    QComboBox* formats = preview->formatList();
    ASSERT_NE(formats, nullptr);
    formats->setCurrentIndex(formats->findData(1));
    ASSERT_EQ(frame->cameraPane()->GetCaptureFormatIndex(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return tesvik_can_grab(live->captureHandle(), 1) != 0; }));
    frame->RouteCommand(30844);
    ASSERT_TRUE(WaitForFrames([&] { return uint64_t(queued.size()); }, 2));
    ASSERT_TRUE(WaitUntil([&] { return !live->timeLapseRunning(); }));
    ASSERT_EQ(queued.size(), 2u);
    for (const Queued& q : queued) {
        EXPECT_EQ(q.format, 1);
        EXPECT_EQ(q.bitCount, 14);
        EXPECT_NE(q.compression, 0u);
        EXPECT_GT(q.most, 255);
    }
    EXPECT_TRUE(live->view()->framesShown() > 3) << "the picture goes on meanwhile";

    TheLiveServices().notifyCameraOpened = nullptr;
    frame.reset();
    TheLiveServices() = LiveServices{};
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

// A recording that gets no frame (the camera waits for triggers nobody sends) says so when it
// ends, and leaves no file; a recording that got frames says nothing of the kind.
TEST(RecordingRoad, ARecordingWithoutAFrameSaysSo)
{
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "G", PELMORA_LIBRARY_PATH));
    void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(sdk, nullptr) << dlerror();
    using PutOption = int32_t (*)(void*, uint32_t, int32_t);
    const auto putOption = reinterpret_cast<PutOption>(dlsym(sdk, "Pelmora_put_Option"));
    ASSERT_NE(putOption, nullptr);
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
    QStringList told;
    TheImageServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        told << text;
        return int(MsgBox::IdOk);
    };
    const QDir out(home.filePath(QStringLiteral("rec")));
    ASSERT_TRUE(QDir().mkpath(out.path()));
    QStringList recorded;
    TheLiveServices().makeRecordFileName = [&](bool) {
        RecordFileChoice c;
        c.path = out.filePath(QStringLiteral("%1.ser").arg(recorded.size() + 1));
        recorded << c.path;
        return std::optional<RecordFileChoice>(c);
    };
    const auto unhook = qScopeGuard([&] {
        frame.reset();
        TheImageServices().messageBox = nullptr;
        TheLiveServices() = LiveServices{};
        TheViewServices() = ViewServices{};
        tesvik_fini();
        tesvik_put_poster(nullptr);
    });
    frame->BuildCameraMenu();
    frame->cameraMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();
    const TesvikHandle handle = live->captureHandle();
    const auto delivered = [&] { return tesvik_frame_counts(handle).delivered; };

    // With frames: every frame the window was given while recording is in the file, and
    // nothing is said at the end.
    frame->RouteCommand(30823);
    ASSERT_TRUE(tesvik_fcapturing(handle));
    const uint64_t before = delivered();
    ASSERT_TRUE(WaitForFrames(delivered, before + 3));
    const uint64_t shown = delivered() - before;
    frame->RouteCommand(30823);
    EXPECT_GE(tesvik_record_stats(handle).written, shown);
    ASSERT_TRUE(WaitUntil([&] { return !live->recordingEndPending(); }));
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(recorded.back()));

    // In trigger mode without a trigger: the camera sends nothing, and the end says so.
    ASSERT_GE(putOption(live->cameraInterface(), 11, 1), 0);
    PumpEvents(500);
    frame->RouteCommand(30823);
    ASSERT_TRUE(tesvik_fcapturing(handle));
    PumpEvents(1000);
    frame->RouteCommand(30823);
    ASSERT_TRUE(WaitUntil([&] { return !told.isEmpty(); }, 3000));
    EXPECT_EQ(told, QStringList{i18n_string(QStringLiteral("ids_recordnothing"))});
    EXPECT_FALSE(QFile::exists(recorded.back()));
    // Later state changes of the live picture do not tell it again.
    PumpEvents(500);
    EXPECT_EQ(told.size(), 1);
}
