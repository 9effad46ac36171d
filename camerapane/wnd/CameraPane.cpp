// CCameraPane: construction from the profile, attaching cameras, capabilities and layouts.
#include "camerapane/wnd/CameraPane.h"

#include "camerapane/CameraControl.h"
#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/CameraFieldDlgs.h"
#include "camerapane/wnd/CameraHistogramDlg.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "camerapane/wnd/CameraTaskGroup.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/WheelFocusGuard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Keeps a stack of collapsible groups around camera panels that are created once and live in a
// hidden store while no group shows them. Construct reads layout, format and capabilities from the
// profile, and OnCreate turns them into groups. SetCamera snapshots the old state, derives the new
// one from the camera, and lets SaveCapabilities store it and rebuild the groups when something
// differs; the shown panels then refresh. A cache of group index and collapsed state per slot
// links the two halves: AddGroup fills the indexes, and OnGroupVisibilityChanged compares the
// states to decide which region notices go to the main frame.
CCameraPane* ThePane = nullptr;

constexpr const char* PaneSection = "CameraPane";
constexpr uint32_t FirstDeviceCommand = 31201;
constexpr uint32_t AutoExposureCheck = 1129;
constexpr uint32_t RegionMessage = 1152;

QString PaneText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Layouts for which RestoreGroupStates and OnGroupVisibilityChanged track the white-balance,
// exposure, histogram, ROI and black-balance slots; other layouts track fewer or none.
bool IsSdkOrTriggerLayout(int32_t layout)
{
    return layout == CameraPaneLayout::Sdk || layout == CameraPaneLayout::Trigger1 ||
           layout == CameraPaneLayout::Trigger2;
}

} // namespace

CCameraPane* CCameraPane::Instance()
{
    return ThePane;
}

CCameraPane::CCameraPane(CameraPaneConfig config, QWidget* parent)
    : QWidget(parent), m_cfg(std::move(config))
{
    setObjectName(QStringLiteral("CameraPane"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A pane made narrower than its panels scrolls sideways rather than cutting their edges.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    m_groupLayout = new QVBoxLayout(m_content);
    m_groupLayout->setContentsMargins(4, 4, 4, 4);
    m_groupLayout->setSpacing(4);
    // The stretch stays last because groups are inserted by index in front of it; it takes the
    // spare height, so the groups stay packed at the top.
    m_groupLayout->addStretch(1);
    m_scroll->setWidget(m_content);
    // Scrolling the pane over its boxes and sliders never changes the camera.
    WheelFocusGuard::Install(m_scroll);
    outer->addWidget(m_scroll);
    m_panelStore = new QWidget(this);
    m_panelStore->hide();
    m_messages = new MessageWindow(this);
    // Construct has to run before OnCreate, which initialises the registered panels and plans the
    // groups from the layout, colour mode and capabilities read here.
    Construct();
    OnCreate();
}

QSize CCameraPane::sizeHint() const
{
    // As wide as its widest panel, whether its group is open or not, with the scroll bar.
    int widest = m_content->minimumSizeHint().width();
    // The search is recursive, so it finds panels in the hidden store as well as those in groups.
    // With a widest panel of 300, margins of 4 and 4 and a scroll bar of 17, the width is 300 + 8
    // + 17 + 2 = 327.
    for (const CCameraBaseDlg* panel : findChildren<CCameraBaseDlg*>())
        widest = std::max(widest, panel->templateWidth());
    const QMargins m = m_groupLayout->contentsMargins();
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    return QSize(widest + m.left() + m.right() + scrollBar + 2, QWidget::sizeHint().height());
}

CCameraPane::~CCameraPane()
{
    // The pointer is cleared only if it still names this pane, so a pane built later keeps its
    // place when an older one goes.
    if (ThePane == this)
        ThePane = nullptr;
}

int32_t CCameraPane::profileInt(const char* section, const QString& key, int32_t def) const
{
    // Without a profile each read gives its default and writes are dropped, so the callers need no
    // test of their own.
    return m_cfg.profile ? m_cfg.profile->getInt(QString::fromLatin1(section), key, def) : def;
}

void CCameraPane::writeProfileInt(const char* section, const QString& key, int32_t value) const
{
    if (m_cfg.profile)
        m_cfg.profile->writeInt(QString::fromLatin1(section), key, value);
}

void CCameraPane::Construct()
{
    // Set before the panels are created, so code that runs during their creation can already reach
    // the pane through Instance.
    ThePane = this;
    const int32_t oemDefault = LayoutFromOemName(m_cfg.oemCameraSidebar);
    m_layoutKind = profileInt(PaneSection, QStringLiteral("DeviceType"), oemDefault);
    // The fallback is the OEM default as it stands, even where the edition would not
    // accept it as a stored value.
    if (!IsValidLayout(m_layoutKind, m_cfg.astronomy))
        m_layoutKind = oemDefault;
    m_savedLayoutKind = m_layoutKind;
    // The unsigned cast lets one comparison cover both ends: a stored -1 becomes a huge number and
    // is cut to 2, as is a stored 7, while 0, 1 and 2 stay.
    const auto format = uint32_t(profileInt(PaneSection, QStringLiteral("FormatType"), 1));
    m_state.formatType[0] = m_state.formatType[1] = uint8_t(format > 2 ? 2 : format);
    m_state.colorMode = profileInt(PaneSection, QStringLiteral("ColorMode"), 1) != 0 ? 1 : 0;
    m_savedColorMode = m_state.colorMode;
    for (const CapabilityKey& k : CapabilityKeys())
        m_caps.*k.flag =
            profileInt(PaneSection, QString::fromLatin1(k.key), k.defaultValue ? 1 : 0) != 0;
    m_savedCaps = m_caps;
    // Panels handed in by the caller come first: a name registers once, so they stand in for
    // the built-in panel of that name.
    if (m_cfg.extraPanels)
        m_cfg.extraPanels(*this);
    CreateCameraPanels(*this);
    // Done after both sources have registered, so panels handed in by the caller get their owner
    // too, and before OnCreate calls Init on them.
    for (const PanelEntry& e : m_panels)
        e.panel->ownerPane = this;
}

void CCameraPane::RegisterPanel(const QString& className, CCameraBaseDlg* panel,
                                const QString& dialogName)
{
    // A null panel or a name already taken is ignored, and the refused panel keeps the parent it
    // had, since it is not moved to the store.
    if (!panel || Panel(className))
        return;
    panel->setParent(m_panelStore);
    m_panels.push_back({className, dialogName, panel});
}

CCameraBaseDlg* CCameraPane::Panel(const QString& className) const
{
    for (const PanelEntry& e : m_panels)
        if (e.className == className)
            return e.panel;
    return nullptr;
}

void CCameraPane::OnCreate()
{
    // Group 0: the device list.
    m_deviceList = new QListWidget;
    m_deviceList->setObjectName(QStringLiteral("CameraDeviceList"));
    m_deviceList->setFrameShape(QFrame::NoFrame);
    // A long name (a network camera's address) is shortened in its middle and shown whole as
    // its tip: a sideways scroll bar would cover a row of the list.
    m_deviceList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deviceList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deviceList->setTextElideMode(Qt::ElideMiddle);
    connect(m_deviceList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant command = item ? item->data(Qt::UserRole) : QVariant();
        // The "no device" entry carries no command data, so activating it stops here.
        if (command.isValid() && m_cfg.deviceCommand)
            m_cfg.deviceCommand(command.toUInt());
    });
    auto* devices = new CCameraTaskGroup(0, PaneText("ids_cameralist"), m_deviceList, m_content);
    // The device list is entry 0 both in the layout and in m_groups. AddGroup relies on the two
    // orders matching when it uses the size of m_groups as the layout position.
    m_groupLayout->insertWidget(0, devices);
    m_groups.push_back(devices);
    FillDeviceList();

    for (const PanelEntry& e : m_panels)
        e.panel->Init(e.dialogName);

    AddCaptureGroup();
    RunBuilder();
    RestoreGroupStates();
    m_messages->onTimer([this](uint32_t id) {
        // His devices with autofocus report their focus state through property 36.
        if (id == 1 && m_state.kind == CameraKind::DirectShow && (m_state.vendorFlags & 0xC0)) {
            int32_t value = 0;
            // A failed read leaves the last value in place. SetCamera puts the cache back to -1,
            // so a value does not carry over to the next camera.
            if (tesvik_get_his(m_state.captureHandle, 36, &value) >= 0)
                m_hisPropertyCache = value;
        }
    });
    m_messages->SetTimer(1, 1000);
}

void CCameraPane::FillDeviceList()
{
    m_deviceList->clear();
    const QStringList names = m_cfg.deviceNames ? m_cfg.deviceNames() : QStringList();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(names[i], m_deviceList);
        item->setToolTip(names[i]);
        // The command is the base plus the row, so the third name sends 31201 + 2 = 31203. The
        // names therefore have to come in command order.
        item->setData(Qt::UserRole, FirstDeviceCommand + uint32_t(i));
        item->setForeground(palette().link());
    }
    if (names.isEmpty()) {
        auto* none = new QListWidgetItem(PaneText("ids_nodevice"), m_deviceList);
        none->setFlags(Qt::NoItemFlags);
    }
    // The list is as tall as all its entries.
    int height = 0;
    // Both scroll bars are off, so a row beyond this height could not be reached by one. Three
    // rows with a hint of 14 count 16 each, and 48 plus 6 gives a height of 54 with no frame.
    for (int i = 0; i < m_deviceList->count(); ++i)
        height += std::max(16, m_deviceList->sizeHintForRow(i));
    m_deviceList->setFixedHeight(height + 2 * m_deviceList->frameWidth() + 6);
}

bool CCameraPane::IsCameraGroupVisible(uint32_t id) const
{
    // INT32_MIN stands for "nothing stored". A stored choice wins over the OEM list in both
    // directions: a 1 shows a group the OEM hides, and a 0 hides one it does not.
    const int32_t stored = profileInt("CameraSidebar", QString::number(id), INT32_MIN);
    if (stored != INT32_MIN)
        return stored != 0;
    for (int hidden : m_cfg.oemHiddenGroups)
        if (uint32_t(hidden) == id)
            return false;
    return true;
}

int CCameraPane::groupIndexOf(uint32_t id) const
{
    // The search skips the device list, which also has id 0, so asking for id 0 finds the capture
    // group or gives -1 when there is none.
    for (size_t i = 1; i < m_groups.size(); ++i)
        if (m_groups[i]->id() == id)
            return int(i);
    return -1;
}

CCameraBaseDlg* CCameraPane::groupPanel(int index) const
{
    if (index <= 0 || index >= int(m_groups.size()))
        return nullptr;
    return dynamic_cast<CCameraBaseDlg*>(m_groups[size_t(index)]->task());
}

std::vector<CCameraBaseDlg*> CCameraPane::shownPanels() const
{
    std::vector<CCameraBaseDlg*> panels;
    for (int i = 1; i < groupCount(); ++i)
        if (CCameraBaseDlg* p = groupPanel(i))
            panels.push_back(p);
    return panels;
}

int CCameraPane::ownGroupIndex(const QString& className) const
{
    const auto it = m_ownIndex.find(className);
    return it == m_ownIndex.end() ? -1 : it->second;
}

void CCameraPane::AddGroup(const PlannedGroup& planned)
{
    CCameraBaseDlg* panel = Panel(planned.panel);
    if (!panel)
        return;
    // Ids 0 and 1 are added whatever the profile or the OEM list says; hiding applies from id 2
    // on.
    if (planned.id > 1 && !IsCameraGroupVisible(planned.id))
        return;
    // This index is the group's position in m_groups and in the layout, and it is what m_cache and
    // m_ownIndex remember. It holds until the next rebuild, which resets both before adding groups
    // again.
    const int index = int(m_groups.size());
    auto* group =
        new CCameraTaskGroup(planned.id, i18n_string(planned.captionKey), panel, m_content);
    group->onUserToggle = [this] { OnUserToggledGroup(); };
    // The controls sit where the panel's template puts them: narrower, the panel would cut
    // them ("072 x 2048", "50" for 500); the pane scrolls sideways instead.
    group->setMinimumWidth(panel->templateWidth());
    m_groupLayout->insertWidget(index, group);
    m_groups.push_back(group);
    if (planned.slot != GroupCacheSlot::None)
        m_cache[size_t(planned.slot)].index = index;
    if (planned.ownIndex)
        m_ownIndex[planned.panel] = index;
}

void CCameraPane::AddCaptureGroup()
{
    AddGroup(CaptureGroupOf(m_layoutKind));
}

void CCameraPane::RunBuilder()
{
    setUpdatesEnabled(false);
    const LayoutInputs in{m_layoutKind, m_cfg.astronomy, m_state.colorMode, m_state.formatType[0],
                          m_caps};
    // The planner is told which panels are registered, so the plan can depend on the panels that
    // exist. It reads the current state, which has to be complete before this runs.
    for (const PlannedGroup& g :
         PlanLayoutGroups(in, [this](const QString& name) { return Panel(name) != nullptr; }))
        AddGroup(g);
    setUpdatesEnabled(true);
}

void CCameraPane::RemoveGroupsAfterDeviceList()
{
    while (m_groups.size() > 1) {
        CCameraTaskGroup* last = m_groups.back();
        m_groups.pop_back();
        // The panel goes back to the hidden store before its group is deleted, because panels
        // outlive a layout and later layouts show the same objects again.
        last->releaseTask(m_panelStore);
        m_groupLayout->removeWidget(last);
        delete last;
    }
}

void CCameraPane::RebuildLayout()
{
    RemoveGroupsAfterDeviceList();
    // The remembered indexes point at groups that are now gone. A slot the new layout lacks must
    // read -1, or it would name some unrelated group.
    for (CacheEntry& e : m_cache)
        e.index = -1;
    m_ownIndex.clear();
    AddCaptureGroup();
    RunBuilder();
    // With a capture group at index 1, folding starts at 2 and leaves it open; without one, index
    // 1 is already a panel group and is folded too.
    const int firstPanelGroup =
        CaptureGroupOf(m_layoutKind).panel.isEmpty() || groupIndexOf(0) < 0 ? 1 : 2;
    for (int i = firstPanelGroup; i < groupCount(); ++i)
        group(i)->setCollapsed(true);
    for (CacheEntry& e : m_cache)
        e.collapsed = true;
    // The exposure group was just folded, yet its cache entry says open. The
    // OnGroupVisibilityChanged that SaveCapabilities calls next therefore sees a change and posts
    // region 0 as hidden, which it would not do if both said collapsed.
    if (m_layoutKind == CameraPaneLayout::Trigger1 || m_layoutKind == CameraPaneLayout::Trigger2)
        m_cache[size_t(GroupCacheSlot::Exposure)].collapsed = false;
    RepaintPanels();
}

void CCameraPane::RestoreGroupStates()
{
    const int firstPanelGroup = groupIndexOf(0) < 0 ? 1 : 2;
    // Groups start folded unless the profile holds a 0 under their id, such as Collapse7 for id 7.
    // This loop only folds; it does not open a group. The capture group is left out here and in
    // SaveGroupStates.
    for (int i = firstPanelGroup; i < groupCount(); ++i)
        if (groupPanel(i) &&
            profileInt(PaneSection, QStringLiteral("Collapse%1").arg(group(i)->id()), 1) != 0)
            group(i)->setCollapsed(true);
    // Records the restored state without posting a notice, so that OnGroupVisibilityChanged later
    // reports only what has changed since. Without it, the first toggle of one group would also
    // report others that were restored open.
    const auto record = [this](GroupCacheSlot slot) {
        CacheEntry& e = m_cache[size_t(slot)];
        e.collapsed = groupCollapsedOrMissing(e.index);
    };
    if (IsSdkOrTriggerLayout(m_layoutKind)) {
        record(GroupCacheSlot::WhiteBalance);
        record(GroupCacheSlot::Exposure);
        record(GroupCacheSlot::Histogram);
        record(GroupCacheSlot::Roi);
        record(m_state.colorMode ? GroupCacheSlot::BlackBalanceRgb
                                 : GroupCacheSlot::BlackBalanceMono);
    } else if (m_layoutKind == 5 || (m_layoutKind >= 10 && m_layoutKind <= 12) ||
               m_layoutKind == 14) {
        record(GroupCacheSlot::WhiteBalance);
    }
}

void CCameraPane::SaveGroupStates()
{
    const int firstPanelGroup = groupIndexOf(0) < 0 ? 1 : 2;
    for (int i = firstPanelGroup; i < groupCount(); ++i)
        if (groupPanel(i))
            writeProfileInt(PaneSection, QStringLiteral("Collapse%1").arg(group(i)->id()),
                            group(i)->collapsed() ? 1 : 0);
}

bool CCameraPane::groupCollapsedOrMissing(int index) const
{
    // A group that is not shown counts as collapsed, so callers treat "missing" and "closed" alike
    // and an index of -1 needs no separate test.
    return index < 0 || index >= groupCount() || group(index)->collapsed();
}

void CCameraPane::SetCamera(uint64_t handle, std::shared_ptr<CameraControl> iface, int32_t kind,
                            uint32_t vendorFlags, const ModelRecord* model)
{
    // Callbacks registered with the outgoing camera go before its interface is let go.
    for (CCameraBaseDlg* p : shownPanels())
        p->DetachCallbacks();

    m_hisPropertyCache = -1;
    // Cleared for each kind of source, so the record of an earlier network camera does not remain
    // when the new one has none.
    m_state.networkInfo.fill(0);
    if (model)
        std::memcpy(&m_state.modelInfo, model, sizeof(ModelRecord));
    else
        std::memset(&m_state.modelInfo, 0, sizeof(ModelRecord));

    // The snapshot has to be taken before anything below changes these fields, as SaveCapabilities
    // compares against it. In formatType, entry 0 is the current format and entry 1 the one
    // before.
    m_savedLayoutKind = m_layoutKind;
    m_savedColorMode = m_state.colorMode;
    m_state.formatType[1] = m_state.formatType[0];
    m_savedCaps = m_caps;

    // A new source starts as colour with no capabilities, and the branch for its kind fills in
    // what it has. With a zero handle the last camera's values stay as the starting point.
    if (handle != 0) {
        m_state.colorMode = 1;
        m_caps = CameraCapabilities::None();
    }
    // This can release the last reference to the outgoing camera, which is why its callbacks were
    // detached first. The raw pointer in the state does not own the interface, so it has to follow
    // at once.
    m_control = std::move(iface);
    m_state.captureHandle = handle;
    m_state.cameraInterface = m_control.get();
    m_state.kind = kind;
    m_state.vendorFlags = vendorFlags;
    m_state.stateFlags = 0;

    CameraControl* camera = m_control.get();
    const uint64_t flags = m_state.modelInfo.flags;
    if (kind == CameraKind::Sdk) {
        m_state.formatType[0] = FormatTypeFromModelFlags(flags);
        SdkCapabilityAnswers answers;
        if (camera) {
            camera->put_VignetEnable(0);
            int32_t value = 0;
            // Only the answer "not implemented" counts here. Any other failure leaves the flag
            // false, and the option is not asked for at all unless the model has the focus bit.
            if (ModelBit(flags, ModelFlagBit::Focus))
                answers.focusOptionNotImplemented =
                    camera->get_Option(CameraOption::FocusMotor, &value) == CameraResult::NotImpl;
            answers.denoiseOptionOk = Succeeded(camera->get_Option(CameraOption::Denoise, &value));
        }
        ApplySdkModelFlags(flags, answers, m_state.colorMode, m_caps);
    } else if (kind == CameraKind::Network) {
        // The record must be at least as long as networkInfo, because that many bytes are copied.
        // A null record leaves the zeroes set above.
        if (const void* record = camera ? camera->get_Device() : nullptr)
            std::memcpy(m_state.networkInfo.data(), record, m_state.networkInfo.size());
        m_caps.isBlackLevel = m_caps.supportCG = m_caps.isHeat = m_caps.isSampling = m_caps.isCool =
            false;
        ApplyNetworkRecord(m_state.networkInfo, m_caps);
    }

    if (kind >= CameraKind::Sdk && kind <= CameraKind::DirectShow) {
        m_layoutKind = CameraPaneLayout::Sdk;
        if (kind == CameraKind::DirectShow) {
            // The first matching bit wins, so a device with both the Fbs and the Sam bit gets the
            // Fbs layout.
            if (vendorFlags & DirectShowVendorFlags::Fbs)
                m_layoutKind = CameraPaneLayout::Fbs;
            else if (vendorFlags & DirectShowVendorFlags::His10)
                m_layoutKind = CameraPaneLayout::His;
            else if (vendorFlags & DirectShowVendorFlags::His)
                m_layoutKind = CameraPaneLayout::Nxp;
            else if (vendorFlags & DirectShowVendorFlags::Sam)
                m_layoutKind = CameraPaneLayout::Sam;
            else {
                // A plain video device: with a white balance it can set, the UVC layout.
                int32_t mn = 0, mx = 0, step = 0, def = 0, caps = 0;
                const bool ok = camera && Succeeded(camera->getRange_WhiteBalance(&mn, &mx, &step,
                                                                                  &def, &caps));
                // Either of the two low bits is enough: caps of 2 gives the UVC layout, caps of 4
                // the one without white balance. A missing camera or a failed call also gives the
                // latter.
                m_layoutKind =
                    ok && (caps & 0x3) ? CameraPaneLayout::Uvc : CameraPaneLayout::UvcWithoutWb;
            }
        } else if (kind == CameraKind::Network) {
            m_layoutKind = NetworkLayoutFromFlags(NetworkFlagWord(m_state.networkInfo));
        }
        if (m_layoutKind == CameraPaneLayout::Sdk && kind == CameraKind::Sdk) {
            m_layoutKind = SdkLayoutFromFlags(flags, m_state.modelInfo.ioCount);
            if (ModelBit(flags, ModelFlagBit::LightSource))
                m_caps.supportLightSource = true;
        }
        SaveCapabilities();
    }

    // The list is taken again because SaveCapabilities may have rebuilt the groups with other
    // panels. Callbacks of all panels are detached before the first one refreshes, so no refresh
    // runs beside an old registration.
    const std::vector<CCameraBaseDlg*> panels = shownPanels();
    for (CCameraBaseDlg* p : panels)
        p->DetachCallbacks();
    for (CCameraBaseDlg* p : panels)
        p->Refresh();
    // Comes after the refresh because it reads the auto-exposure box, which a panel may just have
    // set for the new camera.
    PostRegionsAfterAttach();
}

void CCameraPane::SaveCapabilities()
{
    // When nothing differs, neither the profile nor the groups are touched, so a similar camera
    // leaves the groups open or closed as they were. Colour modes are compared as yes or no, since
    // that is how they are stored.
    if (m_layoutKind == m_savedLayoutKind && m_state.formatType[0] == m_state.formatType[1] &&
        m_caps == m_savedCaps && (m_state.colorMode != 0) == (m_savedColorMode != 0))
        return;
    writeProfileInt(PaneSection, QStringLiteral("DeviceType"), m_layoutKind);
    writeProfileInt(PaneSection, QStringLiteral("FormatType"), m_state.formatType[0]);
    writeProfileInt(PaneSection, QStringLiteral("ColorMode"), m_state.colorMode != 0 ? 1 : 0);
    for (const CapabilityKey& k : CapabilityKeys())
        writeProfileInt(PaneSection, QString::fromLatin1(k.key), m_caps.*k.flag ? 1 : 0);
    RebuildLayout();
    OnGroupVisibilityChanged();
}

void CCameraPane::ChangeStateFlags(bool set, uint32_t bits)
{
    // The shared state changes before the panels are told, so a panel that reads it during the
    // call sees the new bits.
    m_state.stateFlags = ApplyStateFlags(m_state.stateFlags, set, bits);
    for (CCameraBaseDlg* p : shownPanels())
        p->OnCameraStateChanged(set, bits);
}

void CCameraPane::OnCorrectionProgress(int32_t code)
{
    const QString name = code == 9 ? QStringLiteral("CCameraFfcDlg") : QStringLiteral("CCameraDfcDlg");
    if (auto* panel = PanelAs<CCameraFieldDlg>(name))
        panel->RefreshState();
}

void CCameraPane::OnLevelRangeDone()
{
    constexpr uint64_t hardwareLevelRange = 0x20000000000ull;
    // Needs an attached SDK camera whose model flags have bit 41 set; otherwise the event is
    // dropped.
    if (m_state.kind != CameraKind::Sdk || m_state.captureHandle == 0 ||
        !(m_state.modelInfo.flags & hardwareLevelRange))
        return;
    auto* histogram = PanelAs<CCameraHistogramDlg>(QStringLiteral("CCameraHistogramDlg"));
    if (histogram && histogram->initialised())
        histogram->OnLevelRangeDone();
}

void CCameraPane::PostRegion(bool show, int32_t region) const
{
    // The region numbers used by the callers are 0 for exposure, 1 for white balance, 2 for ROI
    // and 3 for black balance.
    if (m_cfg.mainFrame)
        PostMessage(m_cfg.mainFrame, RegionMessage, show ? 1 : 0, region);
}

bool CCameraPane::StartExposureProgress(uint32_t tenths, int32_t mode) const
{
    return m_cfg.startExposureProgress && m_cfg.startExposureProgress(tenths, mode);
}

bool CCameraPane::checkBoxChecked(const QString& panel, uint32_t id) const
{
    const CCameraBaseDlg* p = Panel(panel);
    // QAbstractButton covers check boxes and radio buttons alike. A missing panel or control reads
    // as unchecked, which hides the region that depends on it.
    const auto* box = p ? p->ControlAs<QAbstractButton>(id) : nullptr;
    return box && box->isChecked();
}

void CCameraPane::PostExposureRegionState()
{
    const int index = m_cache[size_t(GroupCacheSlot::Exposure)].index;
    bool show = !groupCollapsedOrMissing(index);
    if (show) {
        // In the trigger layouts the region also needs trigger mode 0, which is video. With no
        // triggerMode callback the mode counts as 0, so the check box alone decides.
        if (m_layoutKind == CameraPaneLayout::Trigger1 ||
            m_layoutKind == CameraPaneLayout::Trigger2)
            show = (m_cfg.triggerMode ? m_cfg.triggerMode() : 0) == 0 &&
                   checkBoxChecked(ExposurePanelOf(m_layoutKind), AutoExposureCheck);
        else
            show = checkBoxChecked(QStringLiteral("CCameraExposureDlg"), AutoExposureCheck);
    }
    PostRegion(show, 0);
}

void CCameraPane::PostRegionsAfterAttach()
{
    if (m_state.kind == CameraKind::Network) {
        PostWhiteBalanceRegionState();
        return;
    }
    // An SDK camera gets a notice for each of its four regions, whether or not it changed, so that
    // marks left by the previous camera are replaced. Kinds other than SDK and network post
    // nothing here.
    if (m_state.kind != CameraKind::Sdk)
        return;
    const auto expanded = [this](GroupCacheSlot slot) {
        const CacheEntry& e = m_cache[size_t(slot)];
        return e.index >= 0 && !e.collapsed;
    };
    PostRegion(expanded(GroupCacheSlot::WhiteBalance) && m_state.colorMode != 0, 1);
    PostRegion(expanded(GroupCacheSlot::Roi), 2);
    PostRegion(expanded(m_state.colorMode ? GroupCacheSlot::BlackBalanceRgb
                                          : GroupCacheSlot::BlackBalanceMono),
               3);
    bool show = expanded(GroupCacheSlot::Exposure);
    if (show) {
        if (m_layoutKind == CameraPaneLayout::Trigger1 ||
            m_layoutKind == CameraPaneLayout::Trigger2)
            show = (m_cfg.triggerMode ? m_cfg.triggerMode() : 0) == 0 &&
                   checkBoxChecked(ExposurePanelOf(m_layoutKind), AutoExposureCheck);
        else
            show = checkBoxChecked(QStringLiteral("CCameraExposureDlg"), AutoExposureCheck);
    }
    PostRegion(show, 0);
}

void CCameraPane::OnGroupVisibilityChanged()
{
    // Returns whether the slot differs from the cache and updates the cache as it does so. A
    // change is therefore reported once, and a condition placed in front of the call decides
    // whether the cache is updated at all.
    const auto changed = [this](GroupCacheSlot slot, bool& nowCollapsed) {
        CacheEntry& e = m_cache[size_t(slot)];
        nowCollapsed = groupCollapsedOrMissing(e.index);
        if (nowCollapsed == e.collapsed)
            return false;
        e.collapsed = nowCollapsed;
        return true;
    };
    bool collapsed = true;
    if (IsSdkOrTriggerLayout(m_layoutKind)) {
        if (changed(GroupCacheSlot::WhiteBalance, collapsed))
            PostRegion(!collapsed && m_state.colorMode != 0, 1);
        if (changed(GroupCacheSlot::Exposure, collapsed))
            PostExposureRegionState();
        if (changed(GroupCacheSlot::Histogram, collapsed))
            if (CCameraBaseDlg* h = Panel(QStringLiteral("CCameraHistogramDlg")))
                h->OnGroupVisibilityChanged();
        if (changed(GroupCacheSlot::Roi, collapsed))
            PostRegion(!collapsed, 2);
        if (changed(m_state.colorMode ? GroupCacheSlot::BlackBalanceRgb
                                      : GroupCacheSlot::BlackBalanceMono,
                    collapsed))
            PostRegion(!collapsed, 3);
    } else if (m_layoutKind == 5 || (m_layoutKind >= 10 && m_layoutKind <= 12) ||
               m_layoutKind == 14) {
        // The vendor bits are tested first, so without them the ROI entry keeps its old state.
        if ((m_state.vendorFlags & 0xA) && changed(GroupCacheSlot::Roi, collapsed))
            PostRegion(!collapsed, 2);
        if (changed(GroupCacheSlot::WhiteBalance, collapsed)) {
            const QString wb = m_layoutKind == 11   ? QStringLiteral("CCameraNetHisWBDlg")
                               : m_layoutKind == 12 ? QStringLiteral("CCameraWBSamDlg")
                               : (m_state.vendorFlags & 0x10)
                                   ? QStringLiteral("CCameraWBHisDlg")
                                   : QStringLiteral("CCameraWBFbsNxpDlg");
            // An open group is not enough: the panel of this layout must also have control 1463
            // checked. Layouts 11 and 12 have fixed panels, and for the others vendor bit 0x10
            // chooses.
            PostRegion(!collapsed && checkBoxChecked(wb, 1463), 1);
        }
        // The order matters: the exposure entry is brought up to date in each layout of this
        // branch, though only layout 12 posts a notice.
        if (changed(GroupCacheSlot::Exposure, collapsed) && m_layoutKind == 12)
            PostRegion(!collapsed &&
                           checkBoxChecked(QStringLiteral("CCameraExposureFbsHisSamDlg"), 1129),
                       0);
        if (m_layoutKind == 12 && changed(GroupCacheSlot::Histogram, collapsed))
            if (CCameraBaseDlg* h = Panel(QStringLiteral("CCameraHistogramDlg")))
                h->OnGroupVisibilityChanged();
    }
    for (CCameraBaseDlg* p : shownPanels())
        p->OnGroupVisibilityChanged();
}

void CCameraPane::OnUserToggledGroup()
{
    OnGroupVisibilityChanged();
    RepaintPanels();
}

void CCameraPane::OnParametersReloaded(int factory)
{
    // The factory settings bring back the first preview size without ROI, binning or rotation;
    // the live picture follows before the panels read their values again.
    if ((factory & 0xFF) != 0 && m_state.kind == CameraKind::Sdk && m_state.captureHandle != 0 &&
        PaneServices().factoryDefaultsApplied)
        PaneServices().factoryDefaultsApplied();
    for (CCameraBaseDlg* p : shownPanels())
        p->Reload(factory & 0xFF);
}

void CCameraPane::OnVendorPropertyChanged(uint32_t bits)
{
    constexpr uint32_t CaptureImage = 0x10;
    constexpr uint32_t ToggleRecording = 0x400;
    // The panels that show what each bit names, in the order the bits are handled; the
    // capture request comes after the level range and before the flips.
    struct Named {
        uint32_t bit;
        const char* panel;
    };
    // Each panel gets its own bit, not the whole word. Bits of 0x15 reach the white-balance panel
    // as 0x1 and the histogram panel as 0x4, and then 0x10 sends the capture command. A panel that
    // is not initialised is skipped.
    const auto tell = [&](const Named& n) {
        if (!(bits & n.bit))
            return;
        CCameraBaseDlg* p = Panel(QString::fromLatin1(n.panel));
        if (p && p->initialised())
            p->OnVendorPropertyChanged(n.bit);
    };
    for (const Named& n : {Named{0x1, "CCameraWBSamDlg"}, Named{0x2, "CCameraFfcDlg"},
                           Named{0x4, "CCameraHistogramDlg"}})
        tell(n);
    if ((bits & CaptureImage) && PaneServices().sendCommand)
        PaneServices().sendCommand(CmdCaptureImage);
    tell(Named{0x20, "CCameraFlipDlg"});
    if (bits & ToggleRecording)
        if (auto* preview = PanelAs<CCameraPreviewDlg>(QStringLiteral("CCameraPreviewDlg")))
            preview->ToggleRecording();
}

int32_t CCameraPane::GetAutofocusStatus() const
{
    const int index = ownGroupIndex(QStringLiteral("CCameraAfDlg"));
    if (index < 0 || index >= groupCount() || group(index)->collapsed())
        return 0;
    if (m_state.kind != CameraKind::Sdk || !m_control)
        return 0;
    int32_t status = 0;
    // A failed read gives 0, the same as a closed group or no SDK camera, so the caller has one
    // value for "nothing to draw".
    return Succeeded(m_control->get_Option(CameraOption::FocusStatus, &status)) ? status : 0;
}

void CCameraPane::RepaintPanels()
{
    update();
    for (CCameraBaseDlg* p : shownPanels())
        p->update();
}

void CCameraPane::CollapseAll()
{
    for (int i = 1; i < groupCount(); ++i)
        group(i)->setCollapsed(true);
    group(0)->setCollapsed(true);
    // Called once after all groups have been set, so the comparison with the cache sees the final
    // state of each slot.
    OnGroupVisibilityChanged();
}

void CCameraPane::ExpandAll()
{
    for (int i = 0; i < groupCount(); ++i)
        group(i)->setCollapsed(false);
    OnGroupVisibilityChanged();
}
