// CCameraPane: the capture format the live window grabs stills in.
#include "camerapane/wnd/CameraPane.h"

#include "camerapane/wnd/CameraPreviewDlg.h"
#include "camerapane/wnd/CameraTriggerDlg.h"

uint32_t CCameraPane::GetCaptureFormatIndex() const
{
    // The SDK layout chooses it on its capture-resolution panel, the trigger layouts on their
    // trigger panels.
    if (m_layoutKind == CameraPaneLayout::Sdk)
        if (const auto* panel = PanelAs<CCameraPreviewDlg>(QStringLiteral("CCameraPreviewDlg")))
            return uint32_t(panel->captureFormat());
    if (m_layoutKind == CameraPaneLayout::Trigger1 || m_layoutKind == CameraPaneLayout::Trigger2)
        if (const auto* panel = PanelAs<CCameraTriggerDlg>(ExposurePanelOf(m_layoutKind)))
            return uint32_t(panel->captureFormat());
    return 0;
}
