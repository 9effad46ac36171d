// Choosing the camera interface of an opened source.
#include "camerapane/CameraControlFactory.h"

#include "camerapane/CameraState.h"
#include "camerapane/SdkCameraControl.h"
#include "camerapane/VideoDeviceControl.h"

// Chooses by source kind: an SDK camera gets a control built from the library and camera pointers,
// a DirectShow source with a nonzero capture handle gets a device wrapper, and anything else
// yields null.
std::shared_ptr<CameraControl> MakeCameraControl(void* sdkLibrary, uint64_t captureHandle,
                                                 void* camera, int32_t kind)
{
    if (kind == CameraKind::Sdk)
        return SdkCameraControl::Create(sdkLibrary, camera);
    if (kind == CameraKind::DirectShow && captureHandle != 0)
        return std::make_shared<VideoDeviceControl>(MakeTesvikControlIo(captureHandle));
    return nullptr;
}
