// The live road in the program's windows with the SDK's emulated camera: the camera menu opens
// the live window, frames arrive and are shown at the fit zoom, a capture opens in an image
// window with its exposure in microseconds, a quick save lands in the quick-save folder,
// captures keep the live calibration, and an unplugged camera closes the live window with a
// message.
#include "app/GlobalHotKeys.h"
#include "app/MainFrame.h"
#include "app/MeasureViewLink.h"
#include "app/MessageIds.h"
#include "browser/wnd/CompareView.h"
#include "measure/layers/MeasureController.h"
#include "platform/imgora/Imgora.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <span>

namespace {

const auto* const kLiveRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

TEST(LiveRoad, CameraMenuLiveVideoStillAndUnplug)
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
    using GetU32 = int32_t (*)(void*, uint32_t*);
    using Replug = int32_t (*)(const char16_t*);
    auto realExpoTime = reinterpret_cast<GetU32>(dlsym(sdk, "Pelmora_get_RealExpoTime"));
    auto replug = reinterpret_cast<Replug>(dlsym(sdk, "Pelmora_Replug"));
    ASSERT_TRUE(realExpoTime && replug);

    ASSERT_TRUE(StartCaptureLibrary(PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());

    QStringList shown;
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    config.devices = [&] { return devices; };
    auto frame = ShowRoadFrame(std::move(config));
    TheLiveServices().cameraReadings = [&](void* camera, const void*, bool) {
        LiveCameraReadings r;
        if (uint32_t us = 0; realExpoTime(camera, &us) >= 0)
            r.exposureMicroseconds = us;
        return r;
    };
    TheLiveServices().metadataEnabled = [](const char*) { return true; };
    TheLiveServices().openCapturedImage = [&](PackedDibPtr image, const CaptureMetadata& md) {
        CScopeFrame* still = frame->OpenImageFrame(ViewStill, true);
        ShowImageInView(still->view(), std::move(image), {}, 0, 0, QString(), &md, true, 0);
    };

    // The camera menu lists the emulated camera; choosing it opens the live window.
    frame->BuildCameraMenu();
    ASSERT_NE(frame->cameraMenu(), nullptr);
    const QList<QAction*> items = frame->cameraMenu()->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items[0]->text(), devices[0].display);
    items[0]->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();
    CScopeView* view = live->view();
    EXPECT_TRUE(live->windowTitle().contains(devices[0].display));
    // Shown at the fit zoom: the whole picture inside the view.
    const QSize image = view->imageSize();
    EXPECT_EQ(image, QSize(view->liveFrame()->width, view->liveFrame()->height));
    EXPECT_LE(view->displayedSize().width(), view->viewport()->width());
    EXPECT_LE(view->displayedSize().height(), view->viewport()->height());
    // ... and not much smaller: one side fills the view to within a percent step.
    EXPECT_TRUE(view->displayedSize().width() * 100 >= view->viewport()->width() * 96 ||
                view->displayedSize().height() * 100 >= view->viewport()->height() * 96)
        << view->displayedSize().width() << "x" << view->displayedSize().height() << " in "
        << view->viewport()->width() << "x" << view->viewport()->height();
    // A second choice while the camera runs only brings the live window forward.
    items[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(LiveFrame(), live);
    EXPECT_EQ(view->framesShown() <= tesvik_frame_counts(live->captureHandle()).delivered, true);

    // Capture: a new image window with the camera's exposure in microseconds.
    const size_t before = ImageViews().size();
    ASSERT_TRUE(live->CanGrabImage());
    live->Capture();
    ASSERT_TRUE(WaitUntil([&] { return ImageViews().size() > before; }));
    const CScopeView* still = ImageViews().back();
    ASSERT_NE(still->image(), nullptr);
    uint32_t us = 0;
    ASSERT_GE(realExpoTime(live->cameraInterface(), &us), 0);
    EXPECT_EQ(still->saveInfo().exposureDen, 1000000u);
    EXPECT_EQ(still->saveInfo().exposureNum, us);
    EXPECT_TRUE(still->captured());

    // The unique image ID is a capture field of both editions: a capture of the astronomy
    // edition with the field enabled writes it into the saved picture (read back by exiv2).
    TheViewServices().astronomy = true;
    const size_t astroBefore = ImageViews().size();
    ASSERT_TRUE(WaitUntil([&] { return live->CanGrabImage(); }));
    live->Capture();
    ASSERT_TRUE(WaitUntil([&] { return ImageViews().size() > astroBefore; }));
    TheViewServices().astronomy = false;
    const CScopeView* astro = ImageViews().back();
    ASSERT_NE(astro->image(), nullptr);
    ImageSaveInfo astroInfo = astro->saveInfo();
    QTemporaryDir saved;
    ASSERT_TRUE(saved.isValid());
    const QString astroPath = saved.filePath(QStringLiteral("astro.jpg"));
    ASSERT_NE(Imgora_Save(astroPath.toStdU16String().c_str(), astro->image(), &astroInfo), 0);
    auto exifImage = Exiv2::ImageFactory::open(astroPath.toStdString());
    ASSERT_NE(exifImage.get(), nullptr);
    exifImage->readMetadata();
    const auto uniqueId = exifImage->exifData().findKey(Exiv2::ExifKey("Exif.Photo.ImageUniqueID"));
    ASSERT_NE(uniqueId, exifImage->exifData().end()) << "no unique image ID in the astronomy capture";
    EXPECT_EQ(uniqueId->toString().size(), 32u) << uniqueId->toString();

    // The keyboard: the still window is the active one; the video window hot key brings the
    // live window forward, and F8 there captures again, as the capture hot key does from
    // wherever the focus is.
    ASSERT_NE(frame->activeScopeFrame(), live);
    frame->OnHotKey(int(HotKey::VideoWindow));
    EXPECT_EQ(frame->activeScopeFrame(), live);
    const size_t stills = ImageViews().size();
    ASSERT_TRUE(WaitUntil([&] { return live->CanGrabImage(); }));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F8);
    ASSERT_TRUE(WaitUntil([&] { return ImageViews().size() > stills; }));
    ASSERT_TRUE(WaitUntil([&] { return live->CanGrabImage(); }));
    frame->OnHotKey(int(HotKey::Capture));
    ASSERT_TRUE(WaitUntil([&] { return ImageViews().size() > stills + 1; }));

    // Compare: a captured still beside the running video. The still window offers the live
    // window, the live pane follows the camera while the still pane stays as it is, and the
    // live window cannot start a second live comparison.
    TheViewServices().liveFrameShown = [](QWidget* liveView) {
        if (CCompareView* compare = LiveCompareWindow())
            compare->OnLiveFrame(dynamic_cast<const CScopeView*>(liveView));
    };
    CScopeView* captured = ImageViews().back();
    frame->OnHotKey(int(HotKey::VideoWindow));
    ASSERT_EQ(frame->activeScopeFrame(), live);
    EXPECT_TRUE(frame->CommandEnabled(31625)) << "the captured stills have the live size";
    CCompareView* compare = frame->OpenCompareWindow({captured, view});
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(LiveCompareWindow(), compare);
    EXPECT_TRUE(CompareHasLivePane());
    const auto paneShot = [&](int index) {
        const PaneRect r = ComparePaneRect(index, 2, compare->viewport()->width(),
                                           compare->viewport()->height(), compare->gap());
        return compare->viewport()->grab(QRect(r.left, r.top, r.width(), r.height())).toImage();
    };
    PumpEvents(200);
    const QImage stillBefore = paneShot(0), liveBefore = paneShot(1);
    const uint64_t shownBefore = view->framesShown();
    ASSERT_TRUE(WaitForFrames([&] { return view->framesShown(); }, shownBefore + 3));
    PumpEvents(200);
    EXPECT_EQ(paneShot(0), stillBefore);
    EXPECT_NE(paneShot(1), liveBefore) << "the emulated scene moves from frame to frame";
    frame->OnHotKey(int(HotKey::VideoWindow));
    ASSERT_EQ(frame->activeScopeFrame(), live);
    EXPECT_FALSE(frame->CommandEnabled(31625)) << "one live comparison at a time";

    // Unplugged: the live window closes and the user is told.
    EXPECT_EQ(replug(devices[0].address.toStdU16String().c_str()), 1);
    ASSERT_TRUE(WaitUntil([&] { return LiveFrame() == nullptr && !shown.isEmpty(); }));
    EXPECT_TRUE(shown.back().startsWith(i18n_string(QStringLiteral("ids_cameralost"))))
        << shown.back().toStdString();
    EXPECT_TRUE(shown.back().contains(devices[0].display));
    EXPECT_FALSE(CompareHasLivePane()) << "the live pane went with the live window";

    frame.reset();
    TheLiveServices() = LiveServices{};
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

// Quick Save on the live window writes into the folder of the quick-save page, and a capture of
// a calibrated live picture carries the calibration: the quick-saved file in its measurement
// blob, the captured still's window in its measurements.
TEST(LiveRoad, QuickSaveIntoItsFolderAndCapturesKeepTheCalibration)
{
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "A", PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());
    QStringList shown;
    MainFrameConfig config = RoadFrameConfig(devices);
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    auto frame = ShowRoadFrame(std::move(config));
    RegistryStore store(home.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    TheViewServices().profile = &profile;
    const QString quickFolder = home.filePath(QStringLiteral("quick"));
    ViewWriteProfileString(QStringLiteral("QuickSave"), QStringLiteral("Path"), quickFolder);
    ViewWriteProfileString(QStringLiteral("Auto"), QStringLiteral("Path"),
                           home.filePath(QStringLiteral("auto")));
    ViewWriteProfileInt(QStringLiteral("QuickSave"), QStringLiteral("ShowRenameDlg"), 0);
    // Files of the format that holds measurements, as the program's namer picks for a
    // calibrated capture.
    ViewWriteProfileString(QStringLiteral("titleext"), QStringLiteral("ext"), QStringLiteral("tft"));
    TheViewServices().viewCreated = [](QWidget* v) {
        AttachMeasureController(dynamic_cast<CScopeView*>(v));
    };
    InstallMeasureViewHooks();
    InstallCalibrationBlobService();
    // 4 000 000 pixels a metre over the whole sensor: 4 pixels a micrometre.
    constexpr double calibration = 4e6;
    TheLiveServices().activeCalibration = [](QString& name, double& resolution) {
        name = QStringLiteral("40x");
        resolution = calibration;
        return true;
    };
    // The program's windows for captures, with and without a calibration.
    const auto openStill = [&](PackedDibPtr image, const CaptureMetadata& md, double scale) {
        CScopeFrame* still = frame->OpenImageFrame(ViewStill, true);
        ShowImageInView(still->view(), std::move(image), {}, 0, 0, QString(), &md, true, scale);
    };
    TheLiveServices().openScaledImage = openStill;
    TheLiveServices().openCapturedImage = [&](PackedDibPtr image, const CaptureMetadata& md) {
        openStill(std::move(image), md, 0);
    };

    frame->BuildCameraMenu();
    ASSERT_NE(frame->cameraMenu(), nullptr);
    ASSERT_FALSE(frame->cameraMenu()->actions().isEmpty());
    frame->cameraMenu()->actions()[0]->trigger();
    ASSERT_TRUE(WaitForLiveFrames(3));
    CScopeFrame* live = LiveFrame();
    live->ApplyLiveCalibration();
    // The emulated camera streams its whole sensor: the live picture has the calibration as
    // it stands.
    const LiveVideoGeometry& g = TheLiveGeometry();
    ASSERT_EQ(g.videoWidth, g.fullWidth);
    ASSERT_EQ(g.bin, 1);

    ASSERT_TRUE(WaitUntil([&] { return live->CanGrabImage(); }));
    ASSERT_TRUE(live->OnCommand(ViewCmd::QuickSave));
    const QDir quick(quickFolder);
    ASSERT_TRUE(WaitUntil([&] { return !quick.entryList(QDir::Files).isEmpty(); }))
        << "nothing in the quick-save folder; messages: " << shown.join('|').toStdString();
    const QStringList files = quick.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join('|').toStdString();
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("auto"))).exists() &&
                 !QDir(home.filePath(QStringLiteral("auto"))).entryList(QDir::Files).isEmpty())
        << "the quick save went into the capture folder";
    ImageSaveInfo opened{};
    opened.measureBlobSize = 1; // asks for the blob
    const std::u16string path = quick.filePath(files[0]).toStdU16String();
    PackedDib* dib = Imgora_Open(path.c_str(), &opened);
    ASSERT_NE(dib, nullptr);
    Imgora_Free(dib);
    ASSERT_NE(opened.measureBlob, nullptr) << "the quick-saved file has no calibration";
    MeasureController read{WindowHandle{}, nullptr};
    const bool readOk = read.ReadBlob(
        std::span(static_cast<const uint8_t*>(opened.measureBlob), opened.measureBlobSize));
    Imgora_Free(opened.measureBlob);
    ASSERT_TRUE(readOk);
    EXPECT_DOUBLE_EQ(read.resolution(), calibration);

    // Capture: the still's window measures in the live calibration.
    const size_t before = ImageViews().size();
    ASSERT_TRUE(WaitUntil([&] { return live->CanGrabImage(); }));
    live->Capture();
    ASSERT_TRUE(WaitUntil([&] { return ImageViews().size() > before; }));
    CScopeView* still = ImageViews().back();
    ASSERT_TRUE(still->measurements().resolution);
    EXPECT_DOUBLE_EQ(still->measurements().resolution(), calibration);

    frame.reset();
    TheLiveServices() = LiveServices{};
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}

// A camera chosen while its last live window is closing (the window accepted its close and
// frees the camera when it goes) opens once that window is gone: from the camera menu or the
// list (the double-click road), and from the open message as the list posts it.
TEST(LiveRoad, ACameraChosenWhileItsLastWindowClosesOpensOnceTheWindowIsGone)
{
    QTemporaryDir home;
    ASSERT_TRUE(StartEmulatedRoad(home, "A", PELMORA_LIBRARY_PATH));
    std::vector<StreamRecord> devices = CaptureDeviceRecords();
    ASSERT_FALSE(devices.empty());
    QStringList shown;
    MainFrameConfig config = RoadFrameConfig(devices);
    config.messages = [&](MessageIcon, const QString& text) { shown << text; };
    auto frame = ShowRoadFrame(std::move(config));
    frame->BuildCameraMenu();
    ASSERT_NE(frame->cameraMenu(), nullptr);
    ASSERT_FALSE(frame->cameraMenu()->actions().isEmpty());
    QAction* camera = frame->cameraMenu()->actions()[0];

    for (const bool byMessage : {false, true}) {
        SCOPED_TRACE(byMessage ? "open message" : "camera menu");
        camera->trigger();
        ASSERT_TRUE(WaitForLiveFrames(3)) << shown.join('|').toStdString();
        QPointer<CScopeFrame> old = LiveFrame();
        // Chosen again while the window closes, before the event loop lets it go: the choice
        // is queued behind the close, as a double-click on the list arrives behind it.
        PostMessage(old->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
        if (byMessage)
            PostMessage(frame->handle(), Msg::OpenStream, 0,
                        MakeMessageBlock<StreamRecord>(devices[0]));
        else
            QMetaObject::invokeMethod(camera, &QAction::trigger, Qt::QueuedConnection);
        ASSERT_TRUE(WaitUntil([&] { return old.isNull(); }));
        ASSERT_TRUE(WaitUntil([] { return LiveFrame() != nullptr; }))
            << "nothing opened; messages: " << shown.join('|').toStdString();
        ASSERT_TRUE(WaitForLiveFrames(3)) << shown.join('|').toStdString();
        PostMessage(LiveFrame()->handle(), ViewMsg::CloseWithoutAsking, 0, 0);
        ASSERT_TRUE(WaitUntil([] { return LiveFrame() == nullptr; }));
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();

    frame.reset();
    TheLiveServices() = LiveServices{};
    TheViewServices() = ViewServices{};
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
