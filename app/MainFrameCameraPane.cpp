// CMainFrame: the camera pane in its dock, the live window's hand-over of its camera, and the
// pane's messages.
#include "app/MainFrame.h"

#include "app/MessageIds.h"
#include "app/OemConfig.h"
#include "camerapane/CameraControl.h"
#include "camerapane/CameraModelRecord.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "video/LiveVideoGeometry.h"
#include "video/TriggerState.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

// Builds the camera pane and gives it its ways out to the frame and the live window: callbacks in
// the pane's config and further ones in the shared PaneServices(). The callbacks that act on the
// live window look it up at each call, so they follow whichever one is current and do nothing, or
// return false, when there is none. NotifyCameraOpened later hands the pane its camera and needs
// the pane built first, as it otherwise drops the camera. Two hub messages pass on group changes
// and property changes made by the device.
QWidget* CMainFrame::buildCameraPane()
{
    CameraPaneConfig c;
    c.profile = m_cfg.profile;
    c.astronomy = m_cfg.astronomy;
    if (m_cfg.oem) {
        c.oemCameraSidebar = m_cfg.oem->cameraSidebar;
        c.oemHiddenGroups = m_cfg.oem->hiddenCameraGroups;
    }
    c.mainFrame = handle();
    c.deviceNames = [this] { return m_cfg.deviceNames ? m_cfg.deviceNames() : QStringList(); };
    // Choosing a camera in the list does what its camera-menu item does.
    c.deviceCommand = [this](uint32_t command) { OnSelectDevice(command); };
    c.triggerMode = [] { return int32_t(TheTriggerState().mode); };
    c.startExposureProgress = [](uint32_t tenths, int32_t mode) {
        CScopeFrame* live = LiveFrame();
        if (!live)
            return false;
        live->StartExposureProgress(tenths, mode);
        return true;
    };
    c.showPreferences = [this](uint32_t command) {
        if (m_cfg.showPreferences)
            m_cfg.showPreferences(command);
    };
    // The panels' requests that the frame carries out.
    PaneServices().sendCommand = [this](uint32_t command) { PostCommand(command); };
    PaneServices().setLiveRotation = [](int32_t angle, bool force) {
        if (CScopeFrame* live = LiveFrame())
            live->SetLiveRotation(angle, force);
    };
    PaneServices().showFocusZone = [] {
        // Gives the zone the value it already has: the call is made for the effect of SetAfZone,
        // not for a new position.
        if (CScopeFrame* live = LiveFrame())
            live->view()->SetAfZone(live->view()->afZone());
    };
    PaneServices().setLiveBinning = [](int32_t value, bool force) {
        if (CScopeFrame* live = LiveFrame())
            live->SetLiveBinning(value, force);
    };
    // The ROI panel's apply, clear, presets and numeric box go through the live window.
    PaneServices().setLiveRoi = [](bool apply) {
        CScopeFrame* live = LiveFrame();
        if (!live)
            return false;
        live->SetLiveRoi(apply);
        return true;
    };
    PaneServices().applyLiveRoi = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        CScopeFrame* live = LiveFrame();
        if (!live)
            return false;
        live->view()->ApplyLiveRoi(SensorRect{left, top, right, bottom});
        return true;
    };
    PaneServices().liveRoiBox = [](CameraPaneServices::LiveRoiBox& box) {
        CScopeFrame* live = LiveFrame();
        if (!live)
            return false;
        const LiveVideoGeometry& g = TheLiveGeometry();
        RegionRect r;
        // GetRegionRect has to stay on the left. It supplies r for the four edges below, and with
        // roiSupported tested first a false there would skip the call.
        box.drawn = live->view()->GetRegionRect(CameraRegion::Roi, r) && g.roiSupported;
        box.left = r.left;
        box.top = r.top;
        box.right = r.right;
        box.bottom = r.bottom;
        box.bin = g.bin;
        box.imageWidth = GetLiveImageWidth(g);
        box.imageHeight = GetLiveImageHeight(g);
        box.regionApplied = g.roiActive;
        // The limits are the applied region's size while one is active, otherwise the whole video
        // size.
        const int32_t w = g.roiActive ? g.roiWidth : g.videoWidth;
        const int32_t h = g.roiActive ? g.roiHeight : g.videoHeight;
        // A quarter turn exchanges the sides: 1920 x 1080 at 90 degrees gives a limit of 1080 wide
        // and 1920 high, while at 180 it stays 1920 x 1080.
        const bool swapped = g.rotation == 90 || g.rotation == 270;
        box.limitWidth = swapped ? h : w;
        box.limitHeight = swapped ? w : h;
        return true;
    };
    PaneServices().setLiveRoiBox = [](double left, double top, double right, double bottom) {
        if (CScopeFrame* live = LiveFrame())
            live->view()->SetLiveRoiBox(
                RegionRect{float(left), float(top), float(right), float(bottom)});
    };
    // On false the four outputs are left untouched, so the caller must check the result before
    // using them.
    PaneServices().liveSizes = [](int32_t& vw, int32_t& vh, int32_t& sw, int32_t& sh) {
        if (!LiveFrame())
            return false;
        const LiveVideoGeometry& g = TheLiveGeometry();
        vw = g.videoWidth;
        vh = g.videoHeight;
        sw = g.stillWidth;
        sh = g.stillHeight;
        return true;
    };
    PaneServices().factoryDefaultsApplied = [] {
        CScopeFrame* live = LiveFrame();
        if (!live)
            return;
        // The selection is cancelled before the reset, while the geometry it was drawn on still
        // holds.
        live->view()->CancelLiveSelection();
        LiveVideoGeometry& g = TheLiveGeometry();
        // Written to the shared geometry record itself, so the live window's update below starts
        // from no region, binning 1 and no rotation.
        g.roiActive = false;
        g.roiX = g.roiY = g.roiWidth = g.roiHeight = 0;
        g.bin = 1;
        g.rotation = 0;
        // Size, ratio, ROI, binning and rotation as the camera now has them; then the regions.
        live->OnLiveSizeChanged();
        // Comes after OnLiveSizeChanged, so that the layout is made for the new size.
        live->view()->RelayoutLiveView();
        live->UpdateScaleOverlay();
    };
    if (RegistryProfile* profile = m_cfg.profile) {
        // The cast to unsigned lets one comparison catch both ends: -1 turns into 4294967295 and 4
        // is above 3, so both become 1, while 0 to 3 pass unchanged.
        const auto policy = uint32_t(
            profile->getInt(QStringLiteral("Settings"), QStringLiteral("AutoExpoPolicy"), 1));
        c.autoExposurePolicy = int32_t(policy > 3 ? 1 : policy);
        // Keeps the raw profile pointer, so the profile must outlive the pane's use of this
        // callback. The setting is read again at each call.
        c.autoExposureDisabledFor = [profile](uint32_t bit) {
            // Only bit 0x400 reads the Stitch section; any other bit reads Edf. With the fallback
            // 1, auto exposure counts as disabled.
            const QString section = bit == 0x400 ? QStringLiteral("Stitch") : QStringLiteral("Edf");
            return profile->getInt(section, QStringLiteral("DisableAutoExpo"), 1) != 0;
        };
    }
    m_cameraPane = new CCameraPane(std::move(c));
    return m_cameraPane;
}

// model must be null or point to a ModelRecord, since the cast from void cannot check it.
void CMainFrame::NotifyCameraOpened(uint64_t captureHandle, void* camera, int32_t kind,
                                    uint32_t vendorFlags, const void* model)
{
    if (!m_cameraPane)
        return;
    // Stays empty for a zero handle or without a factory; SetCamera is called all the same, so the
    // pane still learns the new state.
    std::shared_ptr<CameraControl> control;
    if (captureHandle != 0 && m_cfg.makeCameraControl)
        control = m_cfg.makeCameraControl(captureHandle, camera, kind);
    m_cameraPane->SetCamera(captureHandle, std::move(control), kind, vendorFlags,
                            static_cast<const ModelRecord*>(model));
}

// The handlers test the pane at each message, so they may be registered before it is built.
void CMainFrame::registerCameraPaneMessages()
{
    // The user changed which groups the pane shows.
    m_hub->onMessage(Msg::CameraPaneRebuild, [this](WindowMessage&) -> intptr_t {
        if (m_cameraPane) {
            m_cameraPane->RebuildLayout();
            // Called after the rebuild, so it meets the new layout.
            m_cameraPane->OnGroupVisibilityChanged();
        }
        return 0;
    });
    // The capture library saw the device change properties by itself.
    m_hub->onMessage(Msg::VendorProperty, [this](WindowMessage& m) -> intptr_t {
        if (m_cameraPane)
            m_cameraPane->OnVendorPropertyChanged(uint32_t(m.wParam));
        return 0;
    });
}
