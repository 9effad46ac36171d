// The SDK camera object's companion interfaces that its exports do not cover (parameter
// presets), reached through the object's QueryInterface slot.
#pragma once

#include <cstdint>

// Each call obtains the preset interface, calls it and releases it; E_NOINTERFACE-like
// results (negative) when the camera offers no preset store.
namespace SdkPresetCalls {
int32_t Count(void* camera);
int32_t Model(void* camera, char16_t name[64]);
int32_t Get(void* camera, int32_t index, void* record480);
int32_t Add(void* camera, const char16_t* name);
int32_t Apply(void* camera, int32_t index);
int32_t Update(void* camera, int32_t index);
int32_t PutAll(void* camera, const void* records480, uint32_t count);
} // namespace SdkPresetCalls
