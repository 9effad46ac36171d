// CScopeFrame: the ROI panel's apply and clear on the live window.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

// Applies or clears the region of interest on the live window. Both ways go through the view, and
// clearing also resets the shared live geometry. This helper compares the size after a change with
// the one measured before, so callers must measure before they touch the geometry.
void CScopeFrame::PutLiveSizeIfChanged(int32_t widthBefore, int32_t heightBefore)
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    const int32_t w = GetLiveImageWidth(g), h = GetLiveImageHeight(g);
    if (w != widthBefore || h != heightBefore)
        tesvik_put_size(m_captureHandle, w, h);
}

void CScopeFrame::SetLiveRoi(bool apply)
{
    const bool sdk = m_source.kind == 1 && m_cameraInterface;
    if (!m_captureHandle || (!sdk && m_source.kind != 3))
        return;
    if (apply) {
        SensorRect rect;
        // A selection that cannot be mapped leaves the current region as it was.
        if (!m_view->MapSelectionToSensor(rect)) {
            ViewMessageBox(i18n_string(QStringLiteral("ids_roitosmall")), MsgBox::IconStop, this);
            return;
        }
        m_view->ApplyLiveRoi(rect);
        return;
    }
    LiveVideoGeometry& g = TheLiveGeometry();
    if (!g.roiActive)
        return;
    const int32_t widthBefore = GetLiveImageWidth(g), heightBefore = GetLiveImageHeight(g);
    m_view->CancelLiveSelection();
    g.roiActive = false;
    g.roiX = g.roiY = g.roiWidth = g.roiHeight = 0;
    if (sdk) {
        // Runs after the reset above, so it sees the size without the region; an unchanged size
        // sends nothing.
        PutLiveSizeIfChanged(widthBefore, heightBefore);
        if (const auto putRoi = TheLiveServices().cameraCalls.putRoi)
            putRoi(m_cameraInterface, 0, 0, 0, 0);
    } else {
        tesvik_put_roi(m_captureHandle, 0, 0, 0, 0);
    }
    m_view->LoadCameraRegions();
    m_view->RelayoutLiveView();
}
