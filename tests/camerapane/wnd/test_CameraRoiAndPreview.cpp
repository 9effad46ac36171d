// Capture resolution and ROI panels: resolution choice, numeric ROI, ROI presets kept in the
// profile.
#include "PanelFixture.h"
#include "camerapane/NetworkCameraControl.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "camerapane/wnd/CameraRoiDlg.h"
#include "camerapane/wnd/RoimanDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/PackedSize.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/ThemedControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {
const auto* const kCameraRoiAndPreviewApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
using Capture = PanelTest;

// A video device's source as the capture library holds it: its sizes, and stills apart from
// the stream when it lists still sizes.
class SizedSource final : public CaptureSource {
public:
    std::vector<TesvikCapability> video, stills;
    int32_t width = 0, height = 0, stillWidth = 0, stillHeight = 0;

    int32_t Start() override { return 0; }
    void Stop(int32_t) override {}
    int32_t State() const override { return TesvikSourceState::Running; }
    bool VideoSize(int32_t& w, int32_t& h) const override
    {
        w = width, h = height;
        return true;
    }
    bool StillSize(int32_t& w, int32_t& h) const override
    {
        w = stillWidth, h = stillHeight;
        return stillWidth != 0;
    }
    bool RequestStill(int32_t) override { return false; }
    std::vector<TesvikCapability> Capabilities(bool still) const override
    {
        return still ? stills : video;
    }
};

// The network library's size calls over a camera with a list of video sizes, the current one
// and a capture size (0 x 0: captures take the video size).
struct FakeNetworkSizes {
    std::vector<std::pair<int, int>> sizes;
    std::pair<int, int> current, capture;
};
FakeNetworkSizes* g_net = nullptr;

NetworkParameterCalls FakeNetworkCalls()
{
    NetworkParameterCalls c;
    c.get_Para = [](void*, uint32_t, int*) { return -1; };
    c.put_Para = [](void*, uint32_t, int) { return -1; };
    c.get_Size = [](void*, int* w, int* h) {
        *w = g_net->current.first, *h = g_net->current.second;
        return 0;
    };
    c.get_CapSize = [](void*, int* w, int* h) {
        *w = g_net->capture.first, *h = g_net->capture.second;
        return 0;
    };
    c.get_Size_ById = [](void*, uint32_t i, int* w, int* h) {
        if (i >= g_net->sizes.size())
            return -1;
        *w = g_net->sizes[i].first, *h = g_net->sizes[i].second;
        return 0;
    };
    return c;
}

TesvikCapability Cap(int32_t w, int32_t h)
{
    TesvikCapability c;
    c.width = w;
    c.height = h;
    return c;
}
} // namespace

TEST(CaptureFormat, ChoiceAfterTheListIsFilled)
{
    struct Case {
        bool raw, rgb48;
        int32_t current;
        bool prefer48;
        int32_t expected;
    } cases[] = {
        {false, false, 2, true, 0}, // no raw: RGB24 only
        {true, false, 2, true, 0},  // 8-bit raw: a stored RGB48 falls back
        {true, false, 1, true, 1},
        {true, true, 0, true, 2}, // deep raw: RGB24 becomes RGB48 when preferred
        {true, true, 0, false, 0},
        {true, true, 1, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCaptureFormat(c.raw, c.rgb48, c.current, c.prefer48), c.expected)
            << c.raw << c.rgb48 << c.current << c.prefer48;
}

TEST_F(Capture, ResolutionChoiceGoesToTheMainFrame)
{
    camera.rawFourcc = 'R' | 'G' << 8 | 'G' << 16 | 'B' << 24;
    camera.rawDepth = 12;
    CCameraPreviewDlg p(refs());
    p.Init("IDD_CAMERATRIGGER");
    ASSERT_EQ(p.previewList()->count(), 2);
    EXPECT_EQ(p.previewList()->itemText(1), QString("640 %1 480").arg(i18n_string("ids_mul")));
    EXPECT_EQ(p.formatList()->count(), 3);
    EXPECT_EQ(p.captureFormat(), CaptureFormat::Rgb48);
    p.previewList()->setCurrentIndex(0); // already current: nothing posted
    EXPECT_TRUE(mainFrame.isEmpty());
    p.previewList()->setCurrentIndex(1);
    EXPECT_EQ(mainFrame, QStringList{"1153 1"});
    p.formatList()->setCurrentIndex(1);
    EXPECT_EQ(profile["CameraPreview\\eCapture"], 1);
    mainFrame.clear();
    p.ControlAs<QPushButton>(1101)->click();
    p.ControlAs<QPushButton>(1101)->click(); // latched until the recording bit changes
    EXPECT_EQ(mainFrame, QStringList{"command 30823"});
}

// A recording keeps one sample format from its first frame to its last: the format list is
// locked with the preview size while it runs, and stays locked when it is filled again.
TEST_F(Capture, FormatLocksWhileRecording)
{
    camera.rawFourcc = 'R' | 'G' << 8 | 'G' << 16 | 'B' << 24;
    camera.rawDepth = 12;
    CCameraPreviewDlg p(refs());
    p.Init("IDD_CAMERATRIGGER");
    ASSERT_EQ(p.formatList()->count(), 3);
    EXPECT_TRUE(p.formatList()->isEnabled());
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const auto recordText = [&p] { return p.ControlAs<QPushButton>(1101)->text(); };
    EXPECT_EQ(recordText(), QStringLiteral("Record"));
    state.stateFlags = CameraStateFlags::Recording;
    p.OnCameraStateChanged(true, CameraStateFlags::Recording);
    EXPECT_FALSE(p.previewList()->isEnabled());
    EXPECT_FALSE(p.formatList()->isEnabled());
    EXPECT_EQ(recordText(), QStringLiteral("Stop")) << "the button now ends the recording";
    p.Refresh();
    EXPECT_FALSE(p.formatList()->isEnabled());
    EXPECT_EQ(recordText(), QStringLiteral("Stop"));
    state.stateFlags = 0;
    p.OnCameraStateChanged(false, CameraStateFlags::Recording);
    EXPECT_TRUE(p.formatList()->isEnabled());
    EXPECT_EQ(recordText(), QStringLiteral("Record"));
}

TEST_F(Capture, NumericRoiDialogRefusesOddAndOversizedValues)
{
    struct Case {
        std::array<const char*, 4> values;
        bool accepted;
    } cases[] = {
        {{"0", "0", "16", "16"}, true},     {{"0", "0", "17", "16"}, false},
        {{"640", "0", "2", "16"}, false},  // width below 16
        {{"600", "0", "64", "16"}, false}, // beyond the right edge
        {{"624", "464", "16", "16"}, true}, {{"x", "0", "16", "16"}, false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CRoiDlg d(640, 480);
        for (size_t i = 0; i < 4; ++i)
            d.edits[i]->setText(c.values[i]);
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.values[0] << " " << c.values[2];
        EXPECT_EQ(boxes.isEmpty(), c.accepted);
    }
}

TEST_F(Capture, NumericRoiRefusalSaysWhatRangeHoldsAndThatClearComesFirst)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    // A region of 1920 x 304 is in force; the user types the whole picture's height.
    const QString clearFirst = i18n_string("ids_roiclearfirst");
    struct Case {
        bool regionApplied;
        std::array<const char*, 4> values;
        const char* range; // the numbers the refusal names
        bool clearFirst;
    } cases[] = {
        {true, {"0", "0", "1920", "1080"}, "between 16 and 304", true},
        {true, {"0", "100", "1920", "300"}, "= 400 > 304", true},
        {false, {"0", "0", "1920", "1080"}, "between 16 and 304", false},
        {true, {"0", "0", "8", "16"}, "between 16 and 1920", false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CRoiDlg d(1920, 304);
        d.setRegionApplied(c.regionApplied);
        for (size_t i = 0; i < 4; ++i)
            d.edits[i]->setText(c.values[i]);
        d.accept();
        ASSERT_EQ(boxes.size(), 1) << c.values[3];
        const QString text = boxes.value(0);
        EXPECT_TRUE(text.contains(i18n_string("ids_outofrange"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.range))) << text.toStdString();
        EXPECT_EQ(text.contains(clearFirst), c.clearFirst) << text.toStdString();
    }
}

TEST_F(Capture, EvenRounding)
{
    // Binning 2, a rectangle from 10.0 to 101.0 across: 50 - 4 = 46.
    EXPECT_EQ(EvenUp(101.0 / 2) - EvenDown(10.0 / 2), 46);
}

TEST_F(Capture, RoiPresetsSaveLoadAndApply)
{
    QTemporaryDir dir;
    RegistryStore store(dir.path());
    RegistryProfile registry(store, "Software\\Test\\Test\\Test");
    PaneServices().profile = [&registry] { return &registry; };
    CCameraRoiDlg p(refs());
    p.Init("IDD_CAMERAROI");
    // Full frame in force: nothing to save.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            d->findChild<QLineEdit*>()->setText("Centre");
            d->accept();
        }
    });
    p.OnPresetMenu(RoiMenu::Save);
    EXPECT_TRUE(p.presets().empty());

    camera.roi = {64, 32, 320, 240};
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            d->findChild<QLineEdit*>()->setText("Centre & side");
            d->accept();
        }
    });
    p.OnPresetMenu(RoiMenu::Save);
    ASSERT_EQ(p.presets().size(), 1u);
    EXPECT_EQ(p.presets()[0], (RoiPreset{64, 32, 384, 272, 0, u"Centre & side"}));

    QMenu menu;
    p.BuildPresetMenu(menu);
    QMenu* load = menu.actions()[2]->menu();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->actions()[0]->text(),
              QString("Centre && side [320 %1 240]").arg(i18n_string("ids_mul")));
    // Applying and clearing go to the live window, never to the camera directly.
    QStringList live;
    PaneServices().applyLiveRoi = [&live](int32_t l, int32_t t, int32_t r, int32_t b) {
        live << QString("apply %1,%2,%3,%4").arg(l).arg(t).arg(r).arg(b);
        return true;
    };
    PaneServices().setLiveRoi = [&live](bool apply) {
        live << QString("set %1").arg(apply);
        return true;
    };
    camera.clear();
    p.OnPresetMenu(RoiMenu::FirstLoad);
    EXPECT_EQ(live, QStringList{"apply 64,32,384,272"});
    live.clear();
    p.OnPresetMenu(RoiMenu::Defaults); // no default preset: back to the full frame
    EXPECT_EQ(live, QStringList{"set 0"});
    live.clear();
    p.OnApply();
    p.OnClear();
    EXPECT_EQ(live, (QStringList{"set 1", "set 0"}));
    EXPECT_TRUE(camera.changes().isEmpty());

    // The next run finds the preset in the profile for this model and resolution only.
    CCameraRoiDlg next(refs());
    next.Init("IDD_CAMERAROI");
    ASSERT_EQ(next.presets().size(), 1u);
    EXPECT_EQ(next.presets()[0].name, u"Centre & side");
    camera.eSize = 1;
    next.Refresh();
    EXPECT_TRUE(next.presets().empty());
}

TEST_F(Capture, RoiManagerDefaultsAndFiles)
{
    QTemporaryDir dir;
    const RoiModel model{"Zeplo-A", {{1280, 960}, {640, 480}}};
    CRoimanDlg m({{0, 0, 64, 64, 1, u"a"}, {0, 0, 32, 32, 1, u"b"}, {8, 8, 40, 40, 0, u"c"}}, model,
                 0);
    m.ToggleDefault(2); // ticking one clears every other
    EXPECT_EQ(m.presets()[0].def, 0);
    EXPECT_EQ(m.presets()[1].def, 0);
    EXPECT_EQ(m.presets()[2].def, 1);
    const QString path = dir.filePath("a.roi");
    ASSERT_TRUE(m.ExportTo(path));

    // Another resolution of the same model has its own message, another model its own.
    CRoimanDlg other(std::vector<RoiPreset>{{0, 0, 16, 16, 0, u"kept"}}, model, 1);
    EXPECT_EQ(other.ImportFrom(path), -8);
    EXPECT_EQ(boxes.back(), i18n_string("ids_errresolution"));
    EXPECT_EQ(other.presets().size(), 1u);
    CRoimanDlg foreign({}, RoiModel{"Zeplo-B", {{1280, 960}}}, 0);
    EXPECT_EQ(foreign.ImportFrom(path), -6);
    EXPECT_EQ(boxes.back(), i18n_string("ids_errmsgproduct"));
    EXPECT_EQ(foreign.ImportFrom(dir.filePath("missing.roi")), -4);

    CRoimanDlg same({}, model, 0);
    ASSERT_EQ(same.ImportFrom(path), 0);
    ASSERT_EQ(same.presets().size(), 3u);
    EXPECT_EQ(same.presets()[2].def, 1);
    EXPECT_EQ(same.list()->topLevelItemCount(), 3);
}

TEST_F(Capture, StillResolutionsOfTheirOwn)
{
    camera.stills = {{2560, 1920}, {1280, 960}, {640, 480}};
    camera.eStill = 1;
    QStringList posted;
    PaneServices().postToMainFrame = [&](uint32_t m, uintptr_t w, intptr_t l) {
        posted << QString("%1 %2 %3").arg(m).arg(w).arg(l);
    };
    CCameraPreviewDlg p(refs());
    p.Init("IDD_CAMERATRIGGER");
    EXPECT_EQ(p.stillMode(), 0x1u);
    ASSERT_EQ(p.stillList()->count(), 3);
    EXPECT_EQ(p.stillList()->itemText(0), QString("2560 %1 1920").arg(i18n_string("ids_mul")));
    EXPECT_EQ(p.stillList()->currentIndex(), 1);
    EXPECT_TRUE(p.stillList()->isEnabled());
    // A still size goes to the main frame as a still choice; the preview keeps its size.
    p.stillList()->setCurrentIndex(0);
    EXPECT_EQ(posted, QStringList{"1153 0 1"});
    // A new preview size leaves the chosen still size alone.
    p.previewList()->setCurrentIndex(1);
    EXPECT_EQ(posted, (QStringList{"1153 0 1", "1153 1 0"}));
    EXPECT_EQ(p.stillList()->currentIndex(), 0);
}

TEST_F(Capture, OneStillSizeOffersThePreviewSizes)
{
    camera.stills = {{2592, 1944}};
    int32_t video[2] = {1280, 960}, still[2] = {2592, 1944};
    PaneServices().liveSizes = [&](int32_t& vw, int32_t& vh, int32_t& sw, int32_t& sh) {
        vw = video[0], vh = video[1], sw = still[0], sh = still[1];
        return true;
    };
    CCameraPreviewDlg p(refs());
    p.Init("IDD_CAMERATRIGGER");
    EXPECT_EQ(p.stillMode(), 0x3u);
    // The single still size differs from the preview: the list offers the preview sizes.
    ASSERT_EQ(p.stillList()->count(), 2);
    EXPECT_EQ(p.stillList()->itemText(1), QString("640 %1 480").arg(i18n_string("ids_mul")));
    // The first entry: the still comes in the camera's own still size, not the video's.
    EXPECT_TRUE(p.NeedsStillPath());
    // Another entry is only remembered and takes the video road.
    mainFrame.clear();
    p.stillList()->setCurrentIndex(1);
    EXPECT_TRUE(mainFrame.isEmpty());
    EXPECT_FALSE(p.NeedsStillPath());
    // Without still resolutions the still size is the video size: no still road.
    camera.stills.clear();
    still[0] = video[0], still[1] = video[1];
    p.Refresh();
    EXPECT_EQ(p.stillMode(), 0u);
    EXPECT_FALSE(p.stillList()->isEnabled());
    EXPECT_EQ(p.stillList()->count(), 2);
    EXPECT_FALSE(p.NeedsStillPath());
}

TEST_F(Capture, VideoDeviceSizesArePackedAndPosted)
{
    auto source = std::make_shared<SizedSource>();
    source->video = {Cap(1280, 720), Cap(640, 480), Cap(1280, 720), Cap(320, 240)};
    source->width = 640, source->height = 480;
    state.kind = CameraKind::DirectShow;
    state.cameraInterface = nullptr;
    state.captureHandle = TesvikAddSource(source, {});
    QStringList posted;
    PaneServices().postToMainFrame = [&](uint32_t m, uintptr_t w, intptr_t l) {
        posted << QString("%1 %2 %3").arg(m).arg(w).arg(l);
    };
    const QString x = i18n_string("ids_mul");
    {
        CCameraPreviewDlg p(refs());
        p.Init("IDD_CAMERATRIGGER");
        // Each size once, the current one chosen; the still list offers the same sizes.
        ASSERT_EQ(p.previewList()->count(), 3);
        EXPECT_EQ(p.previewList()->itemText(2), QString("320 %1 240").arg(x));
        EXPECT_EQ(p.previewList()->currentIndex(), 1);
        EXPECT_TRUE(p.previewList()->isEnabled());
        EXPECT_EQ(p.stillMode(), 0u);
        EXPECT_EQ(p.stillList()->count(), 3);
        EXPECT_EQ(p.stillList()->currentIndex(), 1);
        EXPECT_FALSE(p.stillList()->isEnabled());
        EXPECT_TRUE(posted.isEmpty());
        // 720 x 65536 + 1280.
        p.previewList()->setCurrentIndex(0);
        EXPECT_EQ(posted, QStringList{"1153 47187200 0"});
        EXPECT_EQ(p.stillList()->currentIndex(), 0);
    }
    // A device with stills of its own: the still list holds those, a choice is a still one.
    source->stills = {Cap(2592, 1944), Cap(1920, 1080)};
    source->stillWidth = 1920, source->stillHeight = 1080;
    posted.clear();
    CCameraPreviewDlg p(refs());
    p.Init("IDD_CAMERATRIGGER");
    EXPECT_EQ(p.stillMode(), 0x1u);
    ASSERT_EQ(p.stillList()->count(), 2);
    EXPECT_EQ(p.stillList()->currentIndex(), 1);
    EXPECT_TRUE(p.stillList()->isEnabled());
    p.stillList()->setCurrentIndex(0);
    EXPECT_EQ(posted, QStringList{QString("1153 %1 1").arg(1944 * 65536 + 2592)});
    tesvik_free(state.captureHandle);
    state.captureHandle = 0;
}

TEST_F(Capture, NetworkCameraSizesAndItsCaptureSize)
{
    FakeNetworkSizes net{{{1920, 1080}, {1280, 720}, {640, 360}}, {1280, 720}, {0, 0}};
    g_net = &net;
    int cameraHandle = 0;
    const std::shared_ptr<NetworkCameraControl> control =
        NetworkCameraControl::Create(FakeNetworkCalls(), &cameraHandle);
    ASSERT_TRUE(control);
    state.kind = CameraKind::Network;
    state.cameraInterface = control.get();
    QStringList posted;
    PaneServices().postToMainFrame = [&](uint32_t m, uintptr_t w, intptr_t l) {
        posted << QString("%1 %2 %3").arg(m).arg(w).arg(l);
    };
    const QString x = i18n_string("ids_mul");
    {
        // No capture size: both lists hold the video sizes, the current one chosen.
        CCameraPreviewDlg p(refs());
        p.Init("IDD_CAMERATRIGGER");
        EXPECT_EQ(p.stillMode(), 0u);
        ASSERT_EQ(p.previewList()->count(), 3);
        EXPECT_EQ(p.previewList()->itemText(2), QString("640 %1 360").arg(x));
        EXPECT_EQ(p.previewList()->currentIndex(), 1);
        EXPECT_EQ(p.stillList()->count(), 3);
        EXPECT_EQ(p.stillList()->currentIndex(), 1);
        EXPECT_FALSE(p.stillList()->isEnabled());
        p.previewList()->setCurrentIndex(2);
        EXPECT_EQ(posted, QStringList{"1153 2 0"});
        EXPECT_EQ(p.stillList()->currentIndex(), 2);
    }
    // A fixed capture size is the only still item; a current size not listed chooses item 0.
    net.capture = {2592, 1944};
    net.current = {800, 600};
    posted.clear();
    CCameraPreviewDlg p(refs());
    p.Init("IDD_CAMERATRIGGER");
    EXPECT_EQ(p.stillMode(), 0x4u);
    ASSERT_EQ(p.stillList()->count(), 1);
    EXPECT_EQ(p.stillList()->itemText(0), QString("2592 %1 1944").arg(x));
    EXPECT_TRUE(p.stillList()->isEnabled());
    EXPECT_EQ(p.previewList()->currentIndex(), 0);
    // The choice of the camera's current size is not posted.
    net.current = {1280, 720};
    p.previewList()->setCurrentIndex(1);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(p.stillList()->currentIndex(), 0);
    state.cameraInterface = nullptr;
    g_net = nullptr;
}
