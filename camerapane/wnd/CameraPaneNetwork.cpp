// CCameraPane: network cameras' parameter notices sent to the panel that shows each parameter,
// and the white-balance region of the three-mode network panel.
#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/CameraTaskGroup.h"

#include <QAbstractButton>

namespace {

// Passes parameter notices to the panel that shows the parameter. OnNetworkParameterChanged
// filters them by camera kind and by what the user may adjust, then RouteNetworkParameter picks
// the panel from the code, the camera's flags and the edition. A panel either receives the notice
// itself or has its buttons set through SetPanelCheck; one that is not registered is skipped.
// PostWhiteBalanceRegionState stands apart from this path and turns the white-balance group's
// state into a region message.
constexpr uint32_t WbRegionRadio = 1463;

} // namespace

void CCameraPane::SetPanelCheck(const QString& panel, uint32_t id, bool checked) const
{
    const CCameraBaseDlg* p = Panel(panel);
    // A missing panel, or an id that is not a button, leaves everything as it was. In Qt
    // setChecked emits toggled but not clicked, so handlers bound to clicked do not run.
    if (auto* button = p ? p->ControlAs<QAbstractButton>(id) : nullptr)
        button->setChecked(checked);
}

void CCameraPane::PostWhiteBalanceRegionState()
{
    if (m_state.kind != CameraKind::Network ||
        !(NetworkFlagWord(m_state.networkInfo) & NetworkFlag::ThreeWbModes))
        return;
    const int index = cachedGroupIndex(GroupCacheSlot::WhiteBalance);
    // An index outside the current groups counts as collapsed, so group() is not called with it.
    const bool expanded = index >= 0 && index < groupCount() && !group(index)->collapsed();
    // Posted in both cases: collapsing the group or choosing another mode sends false.
    PostRegion(expanded && checkBoxChecked(QStringLiteral("CCameraNetHisWBDlg"), WbRegionRadio), 1);
}

void CCameraPane::OnNetworkParameterChanged(int32_t code, int32_t value)
{
    if (m_state.kind == CameraKind::Sdk) {
        // The focus event goes to both focus panels, whichever of them exist.
        if (code == SdkFocusEvent)
            for (const char* name : {"CCameraAfDlg", "CCameraMotorDlg"})
                if (CCameraBaseDlg* focus = Panel(QString::fromLatin1(name)))
                    focus->OnNetworkParameter(code, value);
        return;
    }
    // Negative codes must be dropped before the cast below, where -1 would become 4294967295.
    if (m_state.kind != CameraKind::Network || code < 0)
        return;
    // Notices of parameters the camera does not let the user adjust are not shown.
    if (!NetworkParamEnabled(m_state.networkInfo, uint32_t(code)))
        return;
    RouteNetworkParameter(code, value);
}

void CCameraPane::RouteNetworkParameter(int32_t id, int32_t value)
{
    const uint32_t flags = NetworkFlagWord(m_state.networkInfo);
    const auto send = [&](const char* panel) {
        if (CCameraBaseDlg* p = Panel(QString::fromLatin1(panel)))
            p->OnNetworkParameter(id, value);
    };
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 11:
    case 17:
        send(flags & NetworkFlag::TemperatureOnly ? "CCameraExposureUvcDlg" : "CCameraExposureDlg");
        break;
    case 4:
    case 5:
        // The order matters: TemperatureOnly wins over the other flags. Cameras with RgbGains
        // ignore these two codes, because their white balance arrives as codes 19 to 21.
        if (flags & NetworkFlag::TemperatureOnly)
            send("CCameraWBUvcDlg");
        else if (flags & NetworkFlag::RgbGains)
            break;
        else if (flags & NetworkFlag::AutoWhiteBalanceSwitch)
            send("CCameraNetCheckWBDlg");
        else
            send("CCameraNetOnceWBDlg");
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        send(flags & NetworkFlag::TemperatureOnly ? "CCameraHSBUvcDlg" : "CCameraHSBDlg");
        break;
    case 13:
        SetPanelCheck(QStringLiteral("CCameraSampleDlg"), 1394, value == 0);
        SetPanelCheck(QStringLiteral("CCameraSampleDlg"), 1395, value != 0);
        break;
    case 14:
        // The astronomy edition does not create this panel.
        if (!m_cfg.astronomy) {
            const QString ls = QStringLiteral("CCameraLsUvcDlg");
            SetPanelCheck(ls, 1124, value == 1);
            SetPanelCheck(ls, 1127, value == 0);
            SetPanelCheck(ls, 1121, value == 2);
        }
        break;
    case 15:
        send("CCameraBpsDlg");
        break;
    case 18:
        if (!m_cfg.astronomy)
            send("CCameraMiscUvcNetDlg");
        break;
    case 19:
    case 20:
    case 21:
        if (!(flags & NetworkFlag::RgbGains))
            break;
        // A camera with both flags goes to the check panel, as the automatic switch is tested
        // before the three modes.
        if (flags & NetworkFlag::AutoWhiteBalanceSwitch)
            send("CCameraNetCheckGainWBDlg");
        else if (flags & NetworkFlag::ThreeWbModes)
            send("CCameraNetHisWBDlg");
        else
            send("CCameraNetOnceGainWBDlg");
        break;
    case 24:
        send("CCameraCodecDlg");
        break;
    case 25:
        send(flags & NetworkFlag::FocusAndZoom ? "CCameraAfdmDlg" : "CCameraAfDlg");
        break;
    case 36:
    case 37:
        SetPanelCheck(QStringLiteral("CCameraFlipDlg"), id == 36 ? 1398 : 1396, value != 0);
        // A flip the camera makes itself moves the live view's regions with the picture.
        if (NetworkWordAt(m_state.networkInfo, 1224) == 0 && PaneServices().postToMainFrame)
            PaneServices().postToMainFrame(MsgLiveFlip, 2, 0);
        break;
    case 38:
        SetPanelCheck(QStringLiteral("CCameraModeDlg"), 1016, value == 0);
        SetPanelCheck(QStringLiteral("CCameraModeDlg"), 1018, value != 0);
        break;
    case 39:
        send("CCameraPreviewDlg");
        break;
    case 40:
        send("CCameraLightSourceDlg");
        break;
    case 41:
        // Without FocusAndZoom this code is dropped, unlike code 25, which falls back to
        // CCameraAfDlg.
        if (flags & NetworkFlag::FocusAndZoom)
            send("CCameraAfdmDlg");
        break;
    default:
        break;
    }
}
