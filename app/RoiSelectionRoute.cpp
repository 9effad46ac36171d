// The ROI box the user drags on the live view reaches the camera pane's ROI panel.
#include "app/RoiSelectionRoute.h"

#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraRoiDlg.h"
#include "video/LiveServices.h"

void InstallRoiSelectionRoute(std::function<CCameraPane*()> pane)
{
    TheLiveServices().roiSelectionChanged = [pane = std::move(pane)](const RegionRect& camera) {
        CCameraPane* p = pane ? pane() : nullptr;
        if (!p)
            return;
        if (auto* roi = p->PanelAs<CCameraRoiDlg>(QStringLiteral("CCameraRoiDlg")))
            roi->ShowLiveSelection(camera.left, camera.top, camera.right, camera.bottom);
    };
}
