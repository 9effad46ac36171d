// The Misc preferences page as the application object serves it: the values it holds in memory
// go in, and applied values reach the settings, the windows and the live camera.
#include "app/ScopeApp.h"

#include "app/MessageIds.h"
#include "camerapane/CameraControl.h"
#include "camerapane/CameraState.h"
#include "camerapane/wnd/CameraCoolDlg.h"
#include "camerapane/wnd/CameraExposureDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/MiscPage.h"
#include "view/ViewServices.h"
#include "view/wnd/GridPage.h"
#include "view/wnd/ScopeFrame.h"

// Feeds the Misc preferences page from the program's state and carries its choices back.
// MakeMiscPageHooks gathers the current values from the profile, the settings, the recent-file
// list, the measuring defaults and the camera pane, and adds a callback for applied values. That
// callback runs ApplyMiscValues, which first stores the new values in memory and then acts on the
// windows according to the effect flags. The open camera comes last, because that part is left
// early when no live SDK camera is there.
MiscPageHooks CScopeApp::MakeMiscPageHooks()
{
    MiscPageHooks hooks;
    MiscValues& v = hooks.values;
    // With no profile, the fields this would read keep the initial values of MiscValues.
    if (m_profile)
        ReadMiscProfileValues(*m_profile, v);
    v.splashExists = !FindProgramSideFile(m_paths, QStringLiteral(".dis")).isEmpty();
    // The limit is applied while the number is still unsigned: a stored 7 becomes 3, and so does
    // 0xFFFFFFFF, which would turn into -1 if it were cast first.
    v.aePolicy = int32_t(std::min<uint32_t>(m_settings.autoExpoPolicy, 3));
    // The settings are unsigned and the page's fields signed, so larger numbers stop at INT32_MAX;
    // 0x80000000 would otherwise arrive as a negative time.
    v.aeMaxExpTime = int32_t(std::min<uint32_t>(m_settings.aeMaxExpTime, INT32_MAX));
    v.aeMaxGain = int32_t(std::min<uint32_t>(m_settings.aeMaxGain, INT32_MAX));
    v.aeThreshold = int32_t(std::min<uint32_t>(m_settings.aeThreshold, INT32_MAX));
    v.aeDefaultExpTime = MiscDefaultAeExpTime(m_settings.defaultAeMaxExpTime);
    v.aeDefaultGain = MiscDefaultAeGain(m_settings.defaultAeMaxGain);
    v.centigrade = m_settings.centigrade;
    v.autoMeasurePane = m_settings.autoMeasurePane != 0;
    v.autoFoldersPane = m_settings.autoFoldersPane != 0;
    v.dblclickFolders = m_settings.dblclickFolders != 0;
    v.startupCameraPane = m_settings.startupCameraPane != 0;
    v.stitchScrollMode = m_settings.stitchScrollMode;
    v.stitchBackground = m_settings.stitchBackground;
    v.external = m_settings.external;
    v.ctrlZoom = m_settings.ctrlZoom;
    v.cursorHv = m_settings.mouseHv;
    // The cursor type is held by the measuring defaults and not by the settings; ApplyMiscValues
    // puts it back in the same place.
    v.cursorType = MeasureDefaults.Cursor;
    v.uiStyle = m_settings.uiStyle;
    // The count comes from the list itself, so the page shows what is in force there.
    v.maxRecentFiles = m_recentFiles.GetVisibleCount();
    const CCameraPane* pane = CCameraPane::Instance();
    for (const MiscCameraPanel& p : MiscCameraPanels(m_settings.astro)) {
        // An entry with panel number 0 gets no row on the page.
        if (p.panel == 0)
            continue;
        // Without a pane the stored choice (default shown) is what the next pane uses.
        const bool visible = pane ? pane->IsCameraGroupVisible(p.panel)
                                  : m_profile->getInt(QStringLiteral("CameraSidebar"),
                                                      QString::number(p.panel), 1) != 0;
        v.panels.push_back({p.panel, visible});
    }
    hooks.languages = i18n_list();
    // The processing library offers no OpenCL device list: the page shows the choice disabled.
    hooks.applied = [this](const MiscValues& before, const MiscValues& after,
                           const MiscEffects& effects) { ApplyMiscValues(before, after, effects); };
    // The callback holds a plain pointer to this object, so the hooks must not be used after it is
    // gone.
    return hooks;
}

// Takes over the applied values in memory first, so the window and camera steps below run with the
// settings already changed. The page's UI style is not among the plain copies; ApplyUiStyle stores
// it.
void CScopeApp::ApplyMiscValues(const MiscValues& before, const MiscValues& after,
                                const MiscEffects& effects)
{
    AppSettings& s = m_settings;
    s.autoExpoPolicy = uint32_t(after.aePolicy);
    s.aeMaxExpTime = uint32_t(after.aeMaxExpTime);
    s.aeMaxGain = uint32_t(after.aeMaxGain);
    s.aeThreshold = uint32_t(after.aeThreshold);
    s.centigrade = after.centigrade;
    s.autoMeasurePane = after.autoMeasurePane ? 1 : 0;
    s.autoFoldersPane = after.autoFoldersPane ? 1 : 0;
    s.dblclickFolders = after.dblclickFolders ? 1 : 0;
    s.startupCameraPane = after.startupCameraPane ? 1 : 0;
    s.stitchScrollMode = after.stitchScrollMode;
    s.stitchBackground = after.stitchBackground;
    s.external = after.external;
    s.ctrlZoom = after.ctrlZoom;
    s.mouseHv = after.cursorHv;
    s.maxRecentFiles = after.maxRecentFiles;
    // Ctrl zoom is held both in the settings and in the shared view services, and both must change
    // together or the views would go on with the old choice.
    TheViewServices().ctrlZoom = after.ctrlZoom;
    MeasureDefaults.Cursor = after.cursorType;

    // The capture extension follows the BMP choice only outside the astronomy edition and only
    // when that choice changed. The running name and the setting are each worked out from their
    // own old value, as the two may differ.
    if (!s.astro && before.bmp != after.bmp) {
        m_naming.extension = AutoSaveExtensionAfterBmp(after.bmp, m_naming.extension);
        s.nameExt = AutoSaveExtensionAfterBmp(after.bmp, s.nameExt);
    }
    if (effects.recentCountChanged)
        m_recentFiles.SetVisibleCount(after.maxRecentFiles);
    if (effects.uiStyleChanged)
        ApplyUiStyle(after.uiStyle);
    // The message is posted, not sent: this call goes on at once and the rebuild waits for the
    // message loop.
    if (effects.panelsChanged && m_frame)
        PostMessage(m_frame->handle(), Msg::CameraPaneRebuild, 0, 0);
    if (effects.cursorChanged)
        RepaintAllViews();
    // Null when no live window is open; the camera part below then does not run.
    CScopeFrame* live = LiveFrame();
    if (effects.centigradeChanged && live)
        live->UpdateTemperatureStatus();

    // The open SDK camera takes the new auto-exposure values at once.
    CCameraPane* pane = CCameraPane::Instance();
    if (effects.centigradeChanged && pane)
        if (auto* cool = pane->PanelAs<CCameraCoolDlg>(QStringLiteral("CCameraCoolDlg")))
            cool->UpdateTemperatureUnit();
    // The shared pointer keeps the camera object alive through the calls below. A camera that is
    // not null also means there is a pane, so the state can be read without a second test.
    const std::shared_ptr<CameraControl> camera = pane ? pane->camera() : nullptr;
    if (!live || !camera || pane->state().kind != CameraKind::Sdk)
        return;
    // The time is multiplied by 1000 for the camera, so 350 goes out as 350000. The gain must fit
    // 16 bits: 70000 is sent as 65535, where a bare cast would wrap it to 4464.
    if (effects.sendAeLimits)
        camera->put_MaxAutoExpoTimeAGain(uint32_t(after.aeMaxExpTime) * 1000u,
                                         uint16_t(std::min(after.aeMaxGain, 0xFFFF)));
    // The camera gets the policy before the exposure panel is told to update its controls. A panel
    // that is not there is passed over, and the camera keeps the new policy all the same.
    if (effects.sendAePolicy) {
        camera->put_Option(CameraOption::AutoExposurePolicy, after.aePolicy);
        if (auto* exposure =
                pane->PanelAs<CCameraExposureDlg>(QStringLiteral("CCameraExposureDlg")))
            exposure->UpdateAutoExposureControls();
    }
    if (effects.sendAeThreshold)
        camera->put_Option(CameraOption::AutoExposureThreshold, after.aeThreshold);
}
