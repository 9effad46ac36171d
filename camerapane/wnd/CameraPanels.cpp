// The panels of the camera pane, created with the pane and registered under their class
// names, in creation order.
#include "camerapane/wnd/CameraPane.h"

#include "camerapane/wnd/CameraExposureDlg.h"

void CreateCameraPanels(CCameraPane& pane)
{
    const bool astronomy = pane.config().astronomy;
    auto* exposure = new CCameraExposureDlg(pane.stateRefs(), astronomy);
    exposure->defaultPolicy = pane.config().autoExposurePolicy;
    exposure->autoExposureDisabledFor = pane.config().autoExposureDisabledFor;
    pane.RegisterPanel(QStringLiteral("CCameraExposureDlg"), exposure,
                       QStringLiteral("IDD_CAMERAEXPOSURE"));
}
