// The camera pane with recording panels: attaching cameras, layouts, group states, state
// flags and region notices.
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraTaskGroup.h"
#include "camerapane/wnd/CameraTriggerDlg.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tests/camerapane/FakeCameraControl.h"
#include "tests/camerapane/FakeNetworkCamera.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A panel that records the pane's calls.
class RecordingPanel : public CCameraBaseDlg {
public:
    RecordingPanel(const CameraStateRefs& refs, QStringList& log, QString name)
        : CCameraBaseDlg(refs), m_log(log), m_name(std::move(name))
    {
        SetTemplateSize(180, 40);
        AddControl(new QLineEdit, 1000, 7, 7, 100, 12);
        AddControl(new QCheckBox, 1129, 7, 22, 100, 10);
        AddAnchors({{1000, AnchorCode::Stretch}});
    }
    void DetachCallbacks() override { m_log << m_name + QStringLiteral(".Detach"); }
    void Refresh() override { m_log << m_name + QStringLiteral(".Refresh"); }
    void OnCameraStateChanged(bool set, uint32_t bits) override
    {
        m_log << QStringLiteral("%1.State(%2,%3)").arg(m_name).arg(set).arg(bits, 0, 16);
    }
    void OnGroupVisibilityChanged() override {}
    void OnVendorPropertyChanged(uint32_t bit) override
    {
        m_log << QStringLiteral("%1.Vendor(%2)").arg(m_name).arg(bit, 0, 16);
    }

private:
    QStringList& m_log;
    QString m_name;
};

// Stand-ins registered before the pane's own panels take their place; the exposure panel is the
// real one, whose notices and controls the tests read.
const char* const PanelNames[] = {
    "CCameraPreviewDlg",   "CCameraWBRgbgainDlg", "CCameraAbbRgbDlg",
    "CCameraAbbMonoDlg",   "CCameraFlipDlg",      "CCameraRoiDlg",
    "CCameraHistogramDlg", "CCameraPresetDlg",    "CCameraTriggerDlg#1"};
// The panels whose places in the groups the tests check.
const char* const GroupPanelNames[] = {
    "CCameraPreviewDlg", "CCameraExposureDlg", "CCameraWBRgbgainDlg", "CCameraAbbRgbDlg",
    "CCameraAbbMonoDlg", "CCameraFlipDlg",     "CCameraRoiDlg",       "CCameraHistogramDlg",
    "CCameraPresetDlg",  "CCameraTriggerDlg#1"};

ModelRecord Model(uint64_t flags, uint32_t ioCount = 0)
{
    ModelRecord m{};
    m.flags = flags;
    m.ioCount = ioCount;
    return m;
}

class CameraPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's other test files set up one application for all of them.
        if (!QCoreApplication::instance()) {
            app = std::make_unique<QApplication>(argc, argv);
            KeepCNumericLocale();
        }
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("profile")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\Co\\P\\P"));
        frame = std::make_unique<MessageWindow>();
        frame->onMessage(1152, [this](WindowMessage& m) -> intptr_t {
            regions << QStringLiteral("%1,%2").arg(m.wParam).arg(m.lParam);
            return 0;
        });
    }

    // extra: further stand-ins; without: stand-ins left out, so the pane's own panel is used.
    CCameraPane& MakePane(bool astronomy = false, QStringList extra = {},
                          const QStringList& without = {})
    {
        for (const char* name : PanelNames)
            extra << QString::fromLatin1(name);
        for (const QString& name : without)
            extra.removeAll(name);
        CameraPaneConfig c;
        c.profile = profile.get();
        c.astronomy = astronomy;
        c.mainFrame = frame->handle();
        c.deviceNames = [this] { return deviceNames; };
        c.deviceCommand = [this](uint32_t id) { commands.push_back(id); };
        c.extraPanels = [this, extra](CCameraPane& pane) {
            for (const QString& name : extra)
                pane.RegisterPanel(name, new RecordingPanel(pane.stateRefs(), log, name),
                                   QStringLiteral("IDD_TEST"));
        };
        pane = std::make_unique<CCameraPane>(std::move(c));
        pane->resize(300, 800);
        return *pane;
    }

    QStringList PanelsInGroups() const
    {
        QStringList names;
        for (int i = 1; i < pane->groupCount(); ++i)
            for (const char* name : GroupPanelNames)
                if (pane->groupPanel(i) == pane->Panel(QString::fromLatin1(name)))
                    names << QString::fromLatin1(name);
        return names;
    }

    void Drain() { QCoreApplication::sendPostedEvents(); }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    std::unique_ptr<MessageWindow> frame;
    std::unique_ptr<CCameraPane> pane;
    QStringList deviceNames{QStringLiteral("Cam A"), QStringLiteral("Cam B")};
    QStringList log;
    QStringList regions;
    std::vector<uint32_t> commands;
};

} // namespace

TEST_F(CameraPaneTest, DeviceListAndFirstLayoutFromTheProfile)
{
    profile->writeInt(QStringLiteral("CameraPane"), QStringLiteral("ColorMode"), 0);
    CCameraPane& p = MakePane();
    EXPECT_EQ(p.layoutKind(), 0);
    ASSERT_EQ(p.deviceList()->count(), 2);
    // Activating a camera sends its command.
    emit p.deviceList()->itemActivated(p.deviceList()->item(1));
    EXPECT_EQ(commands, (std::vector<uint32_t>{31202}));
    // Monochrome per the profile: the monochrome black balance, no white balance.
    EXPECT_EQ(PanelsInGroups(), (QStringList{"CCameraPreviewDlg", "CCameraExposureDlg",
                                             "CCameraAbbMonoDlg", "CCameraFlipDlg", "CCameraRoiDlg",
                                             "CCameraHistogramDlg", "CCameraPresetDlg"}));
    // Every panel was measured and refreshed once, at creation.
    EXPECT_EQ(log.count(QStringLiteral("CCameraFlipDlg.Refresh")), 1);
}

TEST_F(CameraPaneTest, AttachingChoosesTheLayoutAndPersistsItOnlyWhenItChanged)
{
    CCameraPane& p = MakePane();
    auto camera = std::make_shared<FakeCameraControl>();
    const ModelRecord trigger = Model(0x80000); // software trigger, no IO lines
    log.clear();
    p.SetCamera(7, camera, 1, 0, &trigger);
    EXPECT_EQ(p.layoutKind(), 8);
    EXPECT_EQ(profile->getInt(QStringLiteral("CameraPane"), QStringLiteral("DeviceType"), -1), 8);
    // The trigger panel is the capture group and carries exposure; no exposure group.
    EXPECT_EQ(p.groupPanel(1), p.Panel(QStringLiteral("CCameraTriggerDlg#1")));
    EXPECT_EQ(p.groupIndexOf(1), -1);
    EXPECT_EQ(p.cachedGroupIndex(GroupCacheSlot::Exposure), 1);
    EXPECT_FALSE(p.cachedCollapsed(GroupCacheSlot::Exposure));
    // The vignetting correction is switched off and the options asked.
    EXPECT_TRUE(camera->calls.contains(QStringLiteral("put_VignetEnable(0)")));
    // Shown panels were detached, then refreshed.
    const int detach = int(log.lastIndexOf(QStringLiteral("CCameraFlipDlg.Detach")));
    const int refresh = int(log.lastIndexOf(QStringLiteral("CCameraFlipDlg.Refresh")));
    EXPECT_GE(detach, 0);
    EXPECT_GT(refresh, detach);
    // After the rebuild every panel group is collapsed.
    for (int i = 2; i < p.groupCount(); ++i)
        EXPECT_TRUE(p.group(i)->collapsed()) << i;

    // The same camera again: nothing is written (a marker value survives), panels still
    // refreshed.
    profile->writeInt(QStringLiteral("CameraPane"), QStringLiteral("DeviceType"), 99);
    log.clear();
    p.SetCamera(7, camera, 1, 0, &trigger);
    EXPECT_EQ(profile->getInt(QStringLiteral("CameraPane"), QStringLiteral("DeviceType"), -1), 99);
    EXPECT_TRUE(log.contains(QStringLiteral("CCameraFlipDlg.Refresh")));

    // Detaching keeps the layout, and the shown panels see the camera go.
    log.clear();
    p.SetCamera(0, nullptr, 0, 0, nullptr);
    EXPECT_EQ(p.layoutKind(), 8);
    EXPECT_EQ(p.state().cameraInterface, nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("CCameraFlipDlg.Detach")));
    EXPECT_TRUE(log.contains(QStringLiteral("CCameraFlipDlg.Refresh")));
}

TEST_F(CameraPaneTest, MonochromeModelAndFormatFlags)
{
    CCameraPane& p = MakePane();
    const ModelRecord mono = Model(0x10 | (uint64_t(1) << 12) | (uint64_t(1) << 13));
    p.SetCamera(3, std::make_shared<FakeCameraControl>(), 1, 0, &mono);
    EXPECT_EQ(p.state().colorMode, 0);
    EXPECT_EQ(p.state().formatType[0], 1);
    EXPECT_EQ(profile->getInt(QStringLiteral("CameraPane"), QStringLiteral("ColorMode"), -1), 0);
    EXPECT_FALSE(PanelsInGroups().contains(QStringLiteral("CCameraWBRgbgainDlg")));
    EXPECT_TRUE(PanelsInGroups().contains(QStringLiteral("CCameraAbbMonoDlg")));
}

TEST_F(CameraPaneTest, VideoDeviceWithoutWhiteBalanceGetsTheLayoutWithoutIt)
{
    CCameraPane& p = MakePane();
    auto device = std::make_shared<FakeCameraControl>();
    p.SetCamera(5, device, 3, 0, nullptr);
    EXPECT_EQ(p.layoutKind(), 9);
}

TEST_F(CameraPaneTest, StateFlagsReachEveryShownPanelOnEveryCall)
{
    CCameraPane& p = MakePane();
    log.clear();
    SetCameraStateFlags(false, 0x20);
    EXPECT_EQ(p.state().stateFlags, 0u);
    EXPECT_TRUE(log.contains(QStringLiteral("CCameraFlipDlg.State(0,20)")));
    // A panel the layout does not show hears nothing.
    EXPECT_FALSE(log.contains(QStringLiteral("CCameraTriggerDlg#1.State(0,20)")));
    SetCameraStateFlags(true, 0x1);
    SetCameraStateFlags(true, 0x4);
    EXPECT_EQ(p.state().stateFlags, 0x5u);
    SetCameraStateFlags(false, 0x1);
    EXPECT_EQ(p.state().stateFlags, 0x4u);
}

TEST_F(CameraPaneTest, GroupStatesComeFromTheProfileAndGoBackToIt)
{
    profile->writeInt(QStringLiteral("CameraPane"), QStringLiteral("Collapse8"), 0);
    CCameraPane& p = MakePane();
    const int flip = p.groupIndexOf(8);
    const int roi = p.groupIndexOf(11);
    ASSERT_GT(flip, 1);
    EXPECT_FALSE(p.group(flip)->collapsed());
    EXPECT_TRUE(p.group(roi)->collapsed());
    p.group(roi)->setCollapsed(false);
    p.SaveGroupStates();
    EXPECT_EQ(profile->getInt(QStringLiteral("CameraPane"), QStringLiteral("Collapse11"), -1), 0);
    EXPECT_EQ(profile->getInt(QStringLiteral("CameraPane"), QStringLiteral("Collapse13"), -1), 1);
}

TEST_F(CameraPaneTest, HiddenSidebarGroupIsNotAdded)
{
    profile->writeInt(QStringLiteral("CameraSidebar"), QStringLiteral("3"), 0);
    CCameraPane& p = MakePane();
    EXPECT_EQ(p.groupIndexOf(3), -1);
    EXPECT_EQ(p.cachedGroupIndex(GroupCacheSlot::WhiteBalance), -1);
    EXPECT_GT(p.groupIndexOf(8), 0);
}

TEST_F(CameraPaneTest, RegionNoticesFollowTheGroupsTheUserOpens)
{
    CCameraPane& p = MakePane();
    const ModelRecord colour = Model(0);
    p.SetCamera(9, std::make_shared<FakeCameraControl>(), 1, 0, &colour);
    Drain();
    // The exposure panel reports its auto exposure as it reads the camera; then the attach
    // posts the current states: everything collapsed.
    EXPECT_EQ(regions, (QStringList{"0,0", "0,1", "0,2", "0,3", "0,0"}));
    regions.clear();

    const int wb = p.groupIndexOf(3);
    ASSERT_GT(wb, 0);
    QTest::mouseClick(p.group(wb)->caption(), Qt::LeftButton);
    Drain();
    EXPECT_EQ(regions, (QStringList{"1,1"}));
    regions.clear();
    QTest::mouseClick(p.group(wb)->caption(), Qt::LeftButton);
    Drain();
    EXPECT_EQ(regions, (QStringList{"0,1"}));
    regions.clear();
    // A click that changes none of the cached groups posts nothing.
    QTest::mouseClick(p.group(p.groupIndexOf(8))->caption(), Qt::LeftButton);
    Drain();
    EXPECT_TRUE(regions.isEmpty());

    // The exposure region follows the auto-exposure box of the exposure panel.
    auto* box = p.Panel(QStringLiteral("CCameraExposureDlg"))->ControlAs<QCheckBox>(1129);
    box->setChecked(true);
    QTest::mouseClick(p.group(p.groupIndexOf(1))->caption(), Qt::LeftButton);
    Drain();
    EXPECT_EQ(regions, (QStringList{"1,0"}));
}

TEST_F(CameraPaneTest, PanelRelayoutFollowsWidthAndHidingDropsFocus)
{
    CCameraPane& p = MakePane();
    p.show();
    const int flip = p.groupIndexOf(8);
    p.group(flip)->setCollapsed(false);
    QCoreApplication::processEvents();
    CCameraBaseDlg* panel = p.groupPanel(flip);
    ASSERT_TRUE(panel->initialised());
    QWidget* edit = panel->Control(1000);
    const int width = edit->width();
    const int panelWidth = panel->width();
    // The pane grows by 40 pixels: the panel follows and its stretched edit with it.
    p.resize(p.width() + 40, p.height());
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->width(), panelWidth + 40);
    EXPECT_EQ(edit->width(), width + 40);
    p.resize(p.width() - 40, p.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->width(), width);

    // Collapsing a group whose panel holds the focus leaves no control focused.
    QApplication::setActiveWindow(&p);
    QWidget* flipEdit = p.groupPanel(flip)->Control(1000);
    flipEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), flipEdit);
    p.group(flip)->setCollapsed(true);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// The panels' requests to the frame, caught for one test and put back after it.
class CaughtServices {
public:
    CaughtServices() : m_saved(PaneServices())
    {
        PaneServices().sendCommand = [this](uint32_t c) { commands.push_back(c); };
        PaneServices().factoryDefaultsApplied = [this] { ++factoryResets; };
    }
    ~CaughtServices() { PaneServices() = m_saved; }
    std::vector<uint32_t> commands;
    int factoryResets = 0;

private:
    CameraPaneServices m_saved;
};

TEST_F(CameraPaneTest, VendorPropertyBitsCaptureAndToggleRecordingOnce)
{
    CaughtServices services;
    CCameraPane& p = MakePane(false, {}, {QStringLiteral("CCameraPreviewDlg")});
    const ModelRecord colour = Model(0);
    p.SetCamera(4, std::make_shared<FakeCameraControl>(), 1, 0, &colour);
    // Capture an image first, then start recording (30835, 30823).
    p.OnVendorPropertyChanged(0x10 | 0x400);
    EXPECT_EQ(services.commands, (std::vector<uint32_t>{30835, 30823}));
    // Until the recording state changes, a further request does nothing.
    services.commands.clear();
    p.OnVendorPropertyChanged(0x400);
    EXPECT_TRUE(services.commands.empty());
    // Bits of property sets this device does not have are ignored.
    p.OnVendorPropertyChanged(0x1 | 0x2 | 0x4 | 0x20);
    EXPECT_TRUE(services.commands.empty());
    // Once the recording bit changed, the next request goes through again.
    p.ChangeStateFlags(true, 0x1);
    p.OnVendorPropertyChanged(0x400);
    EXPECT_EQ(services.commands, (std::vector<uint32_t>{30823}));
}

TEST_F(CameraPaneTest, VendorPropertyBitsReachThePanelsTheyNameInOrder)
{
    CaughtServices services;
    CCameraPane& p =
        MakePane(false, {QStringLiteral("CCameraWBSamDlg"), QStringLiteral("CCameraFfcDlg")});
    PaneServices().sendCommand = [this](uint32_t c) { log << QStringLiteral("command %1").arg(c); };
    p.SetCamera(4, std::make_shared<FakeCameraControl>(), CameraKind::DirectShow,
                DirectShowVendorFlags::Sam, nullptr);
    log.clear();
    p.OnVendorPropertyChanged(0x1 | 0x2 | 0x4 | 0x10 | 0x20);
    EXPECT_EQ(log, QStringList({"CCameraWBSamDlg.Vendor(1)", "CCameraFfcDlg.Vendor(2)",
                                "CCameraHistogramDlg.Vendor(4)", "command 30835",
                                "CCameraFlipDlg.Vendor(20)"}));
    // Each panel hears only its own bit; bits that name no panel reach none.
    log.clear();
    p.OnVendorPropertyChanged(0x2 | 0x8 | 0x100);
    EXPECT_EQ(log, QStringList({"CCameraFfcDlg.Vendor(2)"}));
}

TEST_F(CameraPaneTest, AutofocusStatusIsReadOnlyWhileTheFocusGroupIsOpen)
{
    CCameraPane& p = MakePane(false, {QStringLiteral("CCameraAfDlg")});
    auto camera = std::make_shared<FakeCameraControl>();
    camera->options[37] = 1; // auto focus, no distance motor
    camera->options[39] = 2; // focusing
    const ModelRecord focus = Model(uint64_t(1) << 37);
    p.SetCamera(4, camera, 1, 0, &focus);
    const int af = p.ownGroupIndex(QStringLiteral("CCameraAfDlg"));
    ASSERT_GT(af, 1);
    ASSERT_TRUE(p.group(af)->collapsed());
    camera->clear();
    EXPECT_EQ(p.GetAutofocusStatus(), 0);
    EXPECT_TRUE(camera->calls.isEmpty()) << "nothing is read while the group is collapsed";
    p.group(af)->setCollapsed(false);
    EXPECT_EQ(p.GetAutofocusStatus(), 2);
    // A camera that cannot tell draws nothing.
    camera->options.erase(39);
    EXPECT_EQ(p.GetAutofocusStatus(), 0);

    // A model without focus has no focus group.
    const ModelRecord plain = Model(0);
    p.SetCamera(5, std::make_shared<FakeCameraControl>(), 1, 0, &plain);
    EXPECT_EQ(p.ownGroupIndex(QStringLiteral("CCameraAfDlg")), -1);
    EXPECT_EQ(p.GetAutofocusStatus(), 0);
}

TEST_F(CameraPaneTest, OnlyTheFactorySettingsOfAnSdkCameraResetTheLivePicture)
{
    CaughtServices services;
    CCameraPane& p = MakePane();
    const ModelRecord colour = Model(0);
    p.SetCamera(4, std::make_shared<FakeCameraControl>(), 1, 0, &colour);
    p.OnParametersReloaded(0); // a saved preset
    EXPECT_EQ(services.factoryResets, 0);
    p.OnParametersReloaded(0x100); // only the low byte counts
    EXPECT_EQ(services.factoryResets, 0);
    p.OnParametersReloaded(1);
    EXPECT_EQ(services.factoryResets, 1);
    // A video device keeps its picture.
    p.SetCamera(5, std::make_shared<FakeCameraControl>(), 3, 0, nullptr);
    p.OnParametersReloaded(1);
    EXPECT_EQ(services.factoryResets, 1);
}

namespace {

std::shared_ptr<FakeNetworkCamera> NetworkCamera(uint32_t flags)
{
    auto camera = std::make_shared<FakeNetworkCamera>();
    camera->record.flags = flags;
    camera->Offer(1, 100, 1000000, 20000).Offer(2, 100, 1600, 100).Offer(11, 0, 1, 0);
    camera->Offer(4, 2000, 15000, 6503).Offer(5, 200, 2500, 1000).Offer(12, 0, 2, 0);
    camera->Offer(19, 0, 255, 128).Offer(21, 0, 255, 128);
    return camera;
}

} // namespace

TEST_F(CameraPaneTest, NetworkCameraLayoutsByTheirWhiteBalanceBits)
{
    CCameraPane& p = MakePane();
    struct Case {
        uint32_t flags;
        int32_t layout;
        const char* whiteBalance;
    };
    const Case cases[] = {
        {0x0, 2, "CCameraNetOnceWBDlg"},      {0x10, 3, "CCameraNetCheckWBDlg"},
        {0x40, 6, "CCameraNetOnceGainWBDlg"}, {0x50, 7, "CCameraNetCheckGainWBDlg"},
        {0x800, 11, "CCameraNetHisWBDlg"},    {0x840, 11, "CCameraNetHisWBDlg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        p.SetCamera(9, NetworkCamera(c.flags), CameraKind::Network, 0, nullptr);
        EXPECT_EQ(p.layoutKind(), c.layout);
        const int wb = p.groupIndexOf(3);
        ASSERT_GT(wb, 0);
        EXPECT_EQ(p.groupPanel(wb), p.Panel(QString::fromLatin1(c.whiteBalance)));
        EXPECT_EQ(p.cachedGroupIndex(GroupCacheSlot::WhiteBalance), wb);
        EXPECT_EQ(p.groupPanel(p.groupIndexOf(1)), p.Panel(QStringLiteral("CCameraExposureDlg")));
    }
    // The record's words decide the optional groups: bit rate at byte 888 (the entry of
    // parameter 15) must be zero for the bit-rate group.
    auto camera = NetworkCamera(0);
    camera->Offer(15, 0, 100, 50);
    p.SetCamera(9, camera, CameraKind::Network, 0, nullptr);
    EXPECT_TRUE(p.capabilities().supportBps);
    EXPECT_FALSE(p.capabilities().supportCodec);
}

TEST_F(CameraPaneTest, NetworkParameterNoticesReachTheirPanel)
{
    CCameraPane& p = MakePane();
    auto gains = NetworkCamera(0x40);
    p.SetCamera(9, gains, CameraKind::Network, 0, nullptr);
    auto* red = p.Panel(QStringLiteral("CCameraNetOnceGainWBDlg"))->ControlAs<QSlider>(1451);
    auto* temperature = p.Panel(QStringLiteral("CCameraNetOnceWBDlg"))->ControlAs<QSlider>(1170);
    auto* exposure = p.Panel(QStringLiteral("CCameraExposureDlg"))->ControlAs<QSlider>(1137);
    const int temperatureBefore = temperature->value();
    p.OnNetworkParameterChanged(19, 77);
    EXPECT_EQ(red->value(), 77);
    p.OnNetworkParameterChanged(4, 4000); // gains camera: temperature notices are not for it
    EXPECT_EQ(temperature->value(), temperatureBefore);
    p.OnNetworkParameterChanged(20, 5); // green is not adjustable on this camera
    p.OnNetworkParameterChanged(1, 1000000);
    EXPECT_EQ(exposure->value(), 1000);

    // Without RGB gains, gain notices are ignored; temperature goes to the one-push panel.
    p.SetCamera(9, NetworkCamera(0), CameraKind::Network, 0, nullptr);
    p.OnNetworkParameterChanged(19, 12);
    EXPECT_EQ(red->value(), 77);
    p.OnNetworkParameterChanged(4, 4000);
    EXPECT_EQ(temperature->value(), 4000);

    // A temperature-only camera shows its temperature on the shared temperature panel.
    p.SetCamera(9, NetworkCamera(0x20), CameraKind::Network, 0, nullptr);
    EXPECT_EQ(p.layoutKind(), CameraPaneLayout::NetUvc);
    CCameraBaseDlg* uvc = p.Panel(QStringLiteral("CCameraWBUvcDlg"));
    EXPECT_EQ(p.groupPanel(p.groupIndexOf(3)), uvc);
    p.OnNetworkParameterChanged(4, 5600);
    EXPECT_EQ(uvc->ControlAs<QSlider>(1170)->value(), 5600);
    EXPECT_EQ(temperature->value(), 4000);
}

TEST_F(CameraPaneTest, ThreeModePanelShowsTheWhiteBalanceRegionInRegionMode)
{
    CCameraPane& p = MakePane();
    auto camera = NetworkCamera(0x840);
    camera->para[12] = 2; // region mode
    p.SetCamera(9, camera, CameraKind::Network, 0, nullptr);
    Drain();
    EXPECT_EQ(regions.last(), "0,1"); // the group starts collapsed
    regions.clear();
    p.group(p.groupIndexOf(3))->setCollapsed(false);
    p.OnGroupVisibilityChanged();
    Drain();
    EXPECT_EQ(regions, QStringList{"1,1"});
    regions.clear();
    p.Panel(QStringLiteral("CCameraNetHisWBDlg"))->ControlAs<QRadioButton>(1461)->click();
    Drain();
    EXPECT_EQ(regions, QStringList{"0,1"});
    EXPECT_EQ(camera->puts(), QStringList{"put_Para(12,0)"});
}

namespace {

// The list's items, one text for readable failures.
QString Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; list && i < list->count(); ++i)
        items << list->itemText(i);
    return items.join(QStringLiteral(", "));
}

constexpr uint32_t FourCcRggb = 'R' | 'G' << 8 | 'G' << 16 | uint32_t('B') << 24;

} // namespace

// The trigger layouts keep the capture-format list in their trigger panel: a new bit depth
// rebuilds that list, whichever of the two panels the layout shows.
TEST_F(CameraPaneTest, BitDepthRebuildsTheTriggerPanelsFormatList)
{
    CCameraPane& p = MakePane(false, {}, {QStringLiteral("CCameraTriggerDlg#1")});
    const struct {
        uint64_t flags;
        uint32_t ioCount;
        const char* panel;
    } cases[] = {
        // 12-bit and 8-bit raw formats: a bit-depth camera.
        {0x80000 | 0x80002000, 0, "CCameraTriggerDlg#1"},
        {0x180000 | 0x80002000, 4, "CCameraTriggerDlg#2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        auto camera = std::make_shared<FakeCameraControl>();
        camera->rawFourcc = FourCcRggb;
        camera->rawDepth = 12;
        camera->options[6] = 1; // BITDEPTH: the deep samples
        ModelRecord model = Model(c.flags, c.ioCount);
        model.name = u"Zeplo-G"; // the bit-depth panel acts only for a named model
        p.SetCamera(7, camera, 1, 0, &model);
        auto* trigger = p.PanelAs<CCameraTriggerDlg>(QString::fromLatin1(c.panel));
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(Items(trigger->ControlAs<QComboBox>(1166)), QStringLiteral("RGB24, RAW, RGB48"));
        auto* bitDepth = p.Panel(QStringLiteral("CCameraBitDepthDlg"));
        ASSERT_NE(bitDepth, nullptr);
        // The camera delivers 8-bit samples once it is told to.
        camera->rawDepth = 8;
        bitDepth->ControlAs<QRadioButton>(1442)->click();
        EXPECT_TRUE(camera->calls.contains(QStringLiteral("put_Option(6,0)")));
        EXPECT_EQ(Items(trigger->ControlAs<QComboBox>(1166)), QStringLiteral("RGB24, RAW"));
        camera->rawDepth = 12;
        bitDepth->ControlAs<QRadioButton>(1443)->click();
        EXPECT_EQ(Items(trigger->ControlAs<QComboBox>(1166)), QStringLiteral("RGB24, RAW, RGB48"));
    }
}

// Scrolling the pane with the wheel over its format box leaves the capture format: the box
// takes the wheel only once the user has clicked into it.
TEST_F(CameraPaneTest, WheelOverTheFormatBoxScrollsThePaneWithoutChangingTheCamera)
{
    CCameraPane& p = MakePane(false, {}, {QStringLiteral("CCameraTriggerDlg#1")});
    auto camera = std::make_shared<FakeCameraControl>();
    camera->rawFourcc = FourCcRggb;
    camera->rawDepth = 12;
    camera->options[6] = 1;
    ModelRecord model = Model(0x80000 | 0x80002000);
    model.name = u"Zeplo-G";
    p.SetCamera(7, camera, 1, 0, &model);
    p.show();
    Drain();
    auto* trigger = p.PanelAs<CCameraTriggerDlg>(QStringLiteral("CCameraTriggerDlg#1"));
    ASSERT_NE(trigger, nullptr);
    QComboBox* format = trigger->ControlAs<QComboBox>(1166);
    ASSERT_NE(format, nullptr);
    ASSERT_GT(format->count(), 1);
    format->setCurrentIndex(0);
    camera->calls.clear();
    ASSERT_FALSE(format->hasFocus());
    const QPointF at(format->width() / 2.0, format->height() / 2.0);
    QWheelEvent wheel(at, format->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(format, &wheel);
    Drain();
    EXPECT_EQ(format->currentIndex(), 0);
    EXPECT_TRUE(camera->calls.isEmpty()) << camera->calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(format->focusPolicy(), Qt::StrongFocus);
}

// A GigE camera has no still sizes of its own: its stills come at the live size, which the full
// trigger panel's Snap list shows and follows.
TEST_F(CameraPaneTest, SnapListOfACameraWithoutStillSizesShowsTheLiveSize)
{
    CCameraPane& p = MakePane();
    auto camera = std::make_shared<FakeCameraControl>();
    camera->resolutions = {{3840, 2160}, {1920, 1080}};
    camera->eSize = 1;
    const ModelRecord model = Model(0x180000, 4);
    p.SetCamera(7, camera, 1, 0, &model);
    auto* trigger = p.PanelAs<CCameraTriggerDlg>(QStringLiteral("CCameraTriggerDlg#2"));
    ASSERT_NE(trigger, nullptr);
    QComboBox* snap = trigger->ControlAs<QComboBox>(1047);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->count(), 2);
    EXPECT_EQ(snap->currentIndex(), 1);
    EXPECT_TRUE(snap->currentText().startsWith(QStringLiteral("1920 ")));
    EXPECT_TRUE(snap->currentText().endsWith(QStringLiteral(" 1080")));
    EXPECT_FALSE(snap->isEnabled());
    // Choosing another live size moves the Snap list along, without a still-size request.
    auto* live = trigger->ControlAs<QComboBox>(1147);
    ASSERT_NE(live, nullptr);
    live->setCurrentIndex(0);
    EXPECT_EQ(snap->currentIndex(), 0);
    // The camera gone: no size is left behind in either list.
    p.SetCamera(0, nullptr, 0, 0, nullptr);
    EXPECT_EQ(live->count(), 0);
    EXPECT_EQ(snap->count(), 0);
}

// The astronomy edition builds no black-balance and no anti-flicker panel, so an SDK camera's
// layout has neither group; the microscope edition has both.
TEST_F(CameraPaneTest, BlackBalanceAndPowerFrequencyOnlyInTheMicroscopeEdition)
{
    const QStringList own{QStringLiteral("CCameraAbbRgbDlg"), QStringLiteral("CCameraAbbMonoDlg")};
    const ModelRecord colour = Model(0x0);
    for (const bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy ? "astronomy" : "microscope");
        CCameraPane& p = MakePane(astronomy, {}, own);
        p.SetCamera(3, std::make_shared<FakeCameraControl>(), 1, 0, &colour);
        EXPECT_EQ(p.groupIndexOf(23) >= 0, !astronomy) << "black balance";
        EXPECT_EQ(p.groupIndexOf(5) >= 0, !astronomy) << "power frequency";
        EXPECT_EQ(p.Panel(QStringLiteral("CCameraLsDlg")) != nullptr, !astronomy);
        EXPECT_EQ(p.Panel(QStringLiteral("CCameraAbbRgbDlg")) != nullptr, !astronomy);
    }
}

// A model with its own light source (flag bit 43) gets the light-source group in both editions.
TEST_F(CameraPaneTest, LightSourceGroupForModelsWithALightSource)
{
    for (const bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy ? "astronomy" : "microscope");
        CCameraPane& p = MakePane(astronomy);
        const ModelRecord lit = Model(1ull << 43);
        p.SetCamera(3, std::make_shared<FakeCameraControl>(), 1, 0, &lit);
        const int group = p.groupIndexOf(31);
        ASSERT_GT(group, 0);
        EXPECT_EQ(p.groupPanel(group), p.Panel(QStringLiteral("CCameraLightSourceDlg")));
        const ModelRecord plain = Model(0);
        p.SetCamera(4, std::make_shared<FakeCameraControl>(), 1, 0, &plain);
        EXPECT_EQ(p.groupIndexOf(31), -1);
    }
}

// The pane's own panels are whole at the width the pane asks for: no control of an open group
// reaches past the pane's visible width ("072 x 2048" for 3072 x 2048, "50" for 500). Made
// narrower than its panels, the pane scrolls sideways and its panels keep their width.
TEST_F(CameraPaneTest, PanelsAreWholeAtThePanesWidthAndScrollSidewaysWhenNarrower)
{
    QStringList all;
    for (const char* name : PanelNames)
        all << QString::fromLatin1(name);
    CCameraPane& p = MakePane(false, {}, all);
    const ModelRecord model = Model(0x80000 | 0x100000, 4); // trigger panels, IO lines
    auto camera = std::make_shared<FakeCameraControl>();
    p.SetCamera(7, camera, 1, 0, &model);
    for (int i = 1; i < p.groupCount(); ++i)
        p.group(i)->setCollapsed(false);
    p.resize(p.sizeHint().width(), 3000);
    p.show();
    QCoreApplication::processEvents();
    QWidget* viewport = p.scrollArea()->viewport();
    int panels = 0;
    for (int i = 1; i < p.groupCount(); ++i) {
        CCameraBaseDlg* panel = p.groupPanel(i);
        if (!panel || !panel->isVisible())
            continue;
        ++panels;
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->parentWidget() != panel)
                continue;
            const int right = control->mapTo(viewport, QPoint(control->width(), 0)).x();
            EXPECT_LE(right, viewport->width())
                << panel->metaObject()->className() << " control " << control->objectName().toStdString();
        }
    }
    EXPECT_GT(panels, 5);
    EXPECT_FALSE(p.scrollArea()->horizontalScrollBar()->isVisible());

    p.resize(200, 3000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.scrollArea()->horizontalScrollBar()->isVisible()) << "the pane scrolls sideways";
    for (int i = 1; i < p.groupCount(); ++i) {
        CCameraBaseDlg* panel = p.groupPanel(i);
        if (panel && panel->isVisible()) {
            EXPECT_GE(panel->width(), panel->templateWidth()) << panel->metaObject()->className();
        }
    }
}

// A network camera's long address in the camera list: every entry is shown in a row of its own
// (no sideways scroll bar covers one), the long one shortened in its middle and whole as its tip.
TEST_F(CameraPaneTest, CameraListShowsEveryEntryWithALongNetworkName)
{
    const QString network =
        QStringLiteral("Network camera rtsp://192.168.100.20:8554/stream/telescope-main-camera");
    deviceNames = {QStringLiteral("Zeplo-G"), network, QStringLiteral("Zeplo-A")};
    CCameraPane& p = MakePane();
    p.show();
    QCoreApplication::processEvents();
    QListWidget* list = p.deviceList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    const QRect shown = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        EXPECT_TRUE(shown.contains(QRect(shown.left(), row.top(), 1, row.height())))
            << "row " << i << " at " << row.top() << ".." << row.bottom() << " of "
            << shown.height();
        EXPECT_EQ(list->item(i)->toolTip(), deviceNames[i]);
    }
}
