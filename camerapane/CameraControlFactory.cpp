// Choosing the camera interface of an opened source.
#include "camerapane/CameraControlFactory.h"

#include "camerapane/CameraState.h"
#include "camerapane/SdkCameraControl.h"

std::shared_ptr<CameraControl> MakeCameraControl(void* sdkLibrary, uint64_t, void* camera,
                                                 int32_t kind)
{
    if (kind == CameraKind::Sdk)
        return SdkCameraControl::Create(sdkLibrary, camera);
    return nullptr;
}
