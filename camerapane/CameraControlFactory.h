// The camera interface the pane drives for an opened source: the SDK camera object for SDK
// cameras, the device's own controls for video devices.
#pragma once

#include "camerapane/CameraControl.h"

#include <cstdint>
#include <memory>

// Null when the source has nothing the pane can drive.
std::shared_ptr<CameraControl> MakeCameraControl(void* sdkLibrary, uint64_t captureHandle,
                                                 void* camera, int32_t kind);
