// The panels of the camera pane, created with the pane and registered under their class
// names, in creation order.
#include "camerapane/wnd/CameraPane.h"

void CreateCameraPanels(CCameraPane& pane)
{
    (void)pane;
}
