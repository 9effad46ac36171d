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

// The guide port of an astronomy camera through its ST4 side interface: a pulse in direction
// 0..3 for duration milliseconds (4 stops), and its state (0 while a pulse runs, 1 idle);
// negative when the camera has no such interface.
namespace SdkSt4Calls {
int32_t Guide(void* camera, uint32_t direction, uint32_t duration);
int32_t State(void* camera);
} // namespace SdkSt4Calls
