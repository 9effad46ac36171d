// CCameraPane: the camera side pane: the device list, the capture group and the panel groups
// of the attached camera's layout; owner of CameraState and of every panel.
#pragma once

#include "camerapane/CameraCapabilities.h"
#include "camerapane/CameraPaneLayout.h"
#include "camerapane/CameraState.h"
#include "platform/win/WindowMessage.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CCameraBaseDlg;
class CCameraPane;
class CCameraTaskGroup;
class CameraControl;
class MessageWindow;
class QListWidget;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class RegistryProfile;

// What the pane asks of the program around it.
struct CameraPaneConfig {
    RegistryProfile* profile = nullptr; // sections CameraPane and CameraSidebar; may be null
    bool astronomy = false;
    QString oemCameraSidebar;                 // the OEM "camerasidebar" value
    std::vector<int> oemHiddenGroups;         // ids of groups hidden unless the user shows them
    WindowHandle mainFrame;                   // receives the region notices (1152)
    std::function<QStringList()> deviceNames; // the camera list, in command order
    std::function<void(uint32_t command)> deviceCommand; // 31201 + index of the chosen camera
    std::function<int32_t()> triggerMode;                // the live window's; 0 video
    // The live window's exposure countdown (tenths of a second); false when there is no live
    // window.
    std::function<bool(uint32_t tenths, int32_t mode)> startExposureProgress;
    std::function<void(uint32_t command)> showPreferences; // settings (30242)
    int32_t autoExposurePolicy = 1; // the program's setting, when a camera reports none
    // Whether live stitching (0x400) or live EDF (0x800) switch auto exposure off while they
    // run (profile "Stitch"/"Edf" DisableAutoExpo, default 1).
    std::function<bool(uint32_t bit)> autoExposureDisabledFor;
    // Registers further panels after the pane's own (tests); names already taken are ignored.
    std::function<void(CCameraPane& pane)> extraPanels;
};

class CCameraPane : public QWidget {
public:
    explicit CCameraPane(CameraPaneConfig config, QWidget* parent = nullptr);
    ~CCameraPane() override;
    // The width that shows every panel whole (the widest panel, its margins and the scroll
    // bar); the main frame gives the pane at least that much at first.
    QSize sizeHint() const override;

    // The program's one pane (null before it is built and after it is gone).
    static CCameraPane* Instance();

    // Attaches a source (non-zero handle) or detaches (all zero). The pane keeps the camera
    // interface alive while it is attached.
    void SetCamera(uint64_t captureHandle, std::shared_ptr<CameraControl> cameraInterface,
                   int32_t kind, uint32_t vendorFlags, const ModelRecord* model);

    void SaveCapabilities();
    void RebuildLayout();
    void RestoreGroupStates();
    void SaveGroupStates();
    void FillDeviceList();
    bool IsCameraGroupVisible(uint32_t id) const;

    // Routing (region notices and panel notifications).
    void OnGroupVisibilityChanged();
    void PostExposureRegionState();
    // The white-balance region follows the region mode of a network camera's three-mode
    // panel (flag 0x800).
    void PostWhiteBalanceRegionState();
    // A capture-library event of the attached camera: for a network camera code is the id of
    // a parameter that changed to value, sent to the panel that shows it.
    void OnNetworkParameterChanged(int32_t code, int32_t value);
    void OnParametersReloaded(int factory);
    // The capture library saw the device change properties by itself (message 2138); each bit
    // names what to re-read or do: 0x10 capture an image, 0x400 start or stop recording.
    void OnVendorPropertyChanged(uint32_t bits);
    // The autofocus state the live view draws: 1 focused, 2 focusing, 3 out of focus, 4 up,
    // 5 down, anything else nothing. Read from the camera only while its focus group is open.
    int32_t GetAutofocusStatus() const;
    void RepaintPanels();
    void CollapseAll();
    void ExpandAll();
    // Items of the caption's context menu and their commands.
    // Adds the pane's items (settings export for an SDK camera, collapse all, expand all) to
    // the caption's menu; the frame appends its settings command.
    void BuildContextMenu(QMenu* menu);
    bool OnContextCommand(uint32_t command);

    // Sets or clears state bits and tells the shown panels (SetCameraStateFlags).
    void ChangeStateFlags(bool set, uint32_t bits);
    // The camera finished an automatic level range (its event 12): the histogram panel reads
    // the new levels when the camera keeps them itself.
    void OnLevelRangeDone();
    // The camera's flat-field (code 9) or dark-field (10) capture moved on: the panel shows it.
    void OnCorrectionProgress(int32_t code);

    // Registers a panel object under its class name, with the dialog name given to its Init.
    // Called while the pane is built; panels of layouts live as long as the pane.
    void RegisterPanel(const QString& className, CCameraBaseDlg* panel, const QString& dialogName);
    CCameraBaseDlg* Panel(const QString& className) const;
    template <class T> T* PanelAs(const QString& className) const
    {
        return dynamic_cast<T*>(Panel(className));
    }
    CameraStateRefs stateRefs() { return CameraStateRefs::Of(m_state); }

    const CameraState& state() const { return m_state; }
    // The attached camera's interface (null when none is attached).
    std::shared_ptr<CameraControl> camera() const { return m_control; }
    const CameraPaneConfig& config() const { return m_cfg; }
    int32_t layoutKind() const { return m_layoutKind; }
    const CameraCapabilities& capabilities() const { return m_caps; }

    // Groups in order: 0 is the device list, 1 the capture group.
    int groupCount() const { return int(m_groups.size()); }
    QScrollArea* scrollArea() const { return m_scroll; }
    CCameraTaskGroup* group(int index) const { return m_groups[size_t(index)]; }
    int groupIndexOf(uint32_t id) const;
    // The panel shown as the first task of a group (null for the device list).
    CCameraBaseDlg* groupPanel(int index) const;
    // The panels shown in groups from the second on, in group order.
    std::vector<CCameraBaseDlg*> shownPanels() const;
    QListWidget* deviceList() const { return m_deviceList; }
    // Cached group index and collapsed state of a slot.
    int cachedGroupIndex(GroupCacheSlot slot) const { return m_cache[size_t(slot)].index; }
    bool cachedCollapsed(GroupCacheSlot slot) const { return m_cache[size_t(slot)].collapsed; }
    // The group index kept for a panel that keeps its own (-1 when not shown).
    int ownGroupIndex(const QString& className) const;

    // The capture format of the layout's capture panel: 0 RGB24, 1 RAW, 2 RGB48.
    uint32_t GetCaptureFormatIndex() const;

    // Posts a region notice (1152) to the main frame.
    void PostRegion(bool show, int32_t region) const;
    // The live window's exposure countdown, when one exists.
    bool StartExposureProgress(uint32_t tenths, int32_t mode) const;

private:
    struct CacheEntry {
        int index = -1;
        bool collapsed = true;
    };
    void Construct();
    void OnCreate();
    void AddGroup(const PlannedGroup& planned);
    void RemoveGroupsAfterDeviceList();
    void AddCaptureGroup();
    void RunBuilder();
    // Whether the EEPROM export item is offered enabled: later cameras are probed with a
    // one-byte EEPROM read.
    static bool EepromExportPossible(CameraControl* camera);
    void ExportSettingsToFile();
    void ExportSettingsToEeprom();
    bool groupCollapsedOrMissing(int index) const;
    bool checkBoxChecked(const QString& panel, uint32_t id) const;
    void RouteNetworkParameter(int32_t id, int32_t value);
    void SetPanelCheck(const QString& panel, uint32_t id, bool checked) const;
    void PostRegionsAfterAttach();
    void OnUserToggledGroup();
    int32_t profileInt(const char* section, const QString& key, int32_t def) const;
    void writeProfileInt(const char* section, const QString& key, int32_t value) const;

    CameraPaneConfig m_cfg;
    CameraState m_state;
    std::shared_ptr<CameraControl> m_control;
    int32_t m_layoutKind = 0;
    int32_t m_savedLayoutKind = 0;
    CameraCapabilities m_caps;
    CameraCapabilities m_savedCaps;
    int32_t m_savedColorMode = 1;
    std::array<CacheEntry, GroupCacheSlots> m_cache{};
    std::map<QString, int> m_ownIndex;
    int32_t m_hisPropertyCache = -1;

    struct PanelEntry {
        QString className;
        QString dialogName;
        CCameraBaseDlg* panel;
    };
    std::vector<PanelEntry> m_panels;
    std::vector<CCameraTaskGroup*> m_groups;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_groupLayout = nullptr;
    QWidget* m_panelStore = nullptr; // hidden parent of panels no group shows
    QListWidget* m_deviceList = nullptr;
    MessageWindow* m_messages = nullptr;
};

// Creates the pane's panel objects and registers them (each panel kind adds itself here).
void CreateCameraPanels(CCameraPane& pane);
