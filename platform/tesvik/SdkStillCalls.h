// The SDK camera object's still interface: the still resolutions a camera offers besides its
// preview resolutions, reached through the object's QueryInterface slot.
#pragma once

#include <cstdint>

// Each call obtains the still interface, calls it and releases it; a negative result when the
// camera has no still interface.
namespace SdkStillCalls {
int32_t Count(void* camera);
int32_t Resolution(void* camera, uint32_t index, int32_t* width, int32_t* height);
int32_t GetIndex(void* camera, uint32_t* index);
int32_t PutIndex(void* camera, uint32_t index);
int32_t Size(void* camera, int32_t* width, int32_t* height);
} // namespace SdkStillCalls
