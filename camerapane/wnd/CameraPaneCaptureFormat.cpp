// CCameraPane: the capture format the live window grabs stills in.
#include "camerapane/wnd/CameraPane.h"

#include "camerapane/wnd/CameraPreviewDlg.h"

uint32_t CCameraPane::GetCaptureFormatIndex() const
{
    // The SDK layout chooses it on its capture-resolution panel. The trigger layouts choose it
    // on their trigger panels, which do not offer a format choice yet: their grabs stay RGB24.
    if (m_layoutKind == CameraPaneLayout::Sdk)
        if (const auto* panel = PanelAs<CCameraPreviewDlg>(QStringLiteral("CCameraPreviewDlg")))
            return uint32_t(panel->captureFormat());
    return 0;
}
