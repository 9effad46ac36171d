// CameraRegistry: the open camera objects; the handle callers hold is the object's interface.
#pragma once

#include "sdk/api/camera/BaseImpl.h"

#include <memory>

namespace pelmora {

// Takes ownership of a camera object and returns its handle (null for null).
IPelmora* RegisterCamera(std::unique_ptr<BaseImpl> camera);
// Destroys the object behind a handle; false for a handle the registry does not hold.
bool DestroyCamera(IPelmora* handle);
// Number of open camera objects (tests, shutdown).
size_t OpenCameraCount();

} // namespace pelmora
