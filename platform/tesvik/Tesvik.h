// The capture library's entry points: start, stop and the list of capture devices.
#pragma once

#include "platform/tesvik/TesvikInitParams.h"

#include <cstddef>
#include <cstdint>

// One capture device of the camera list; the list ends at an entry whose id is null.
struct CaptureDevice {
    const char16_t* id;          // device id or address
    const char16_t* displayName; // text shown in the camera list
    int32_t kind;                // CameraKind: 1 SDK camera, 2 network camera, 3 UVC device
    int32_t subKind;
    const void* model; // the SDK's model record for SDK cameras
};
static_assert(sizeof(CaptureDevice) == 32);
static_assert(offsetof(CaptureDevice, kind) == 16);
static_assert(offsetof(CaptureDevice, model) == 24);

// Posts a message to a window of the program by its handle, from any thread, without waiting
// (the program's message queue stands in for the window system's).
using TesvikPoster = void (*)(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam);
// The program hands its poster before it opens a source; sources report through it.
void tesvik_put_poster(TesvikPoster poster);

// 0 on success, negative when the record is missing.
int32_t tesvik_init(const TesvikInitParams* params);
void tesvik_fini();
int32_t marker_init(uint64_t registryRoot, const char16_t* company, const char16_t* product);
void marker_fini();

// The capture devices present now, or null when there are none; freed by tesvik_free_dsvi.
CaptureDevice* tesvik_enum_device();
void tesvik_free_dsvi(CaptureDevice* list);

// What tesvik_init kept of its record (for the program's own checks and tests).
struct TesvikState {
    bool initialised = false;
    bool astronomy = false;
    uint64_t notifyWindow = 0;
    uint32_t msgDeviceChange = 0;
    // The program's demosaic callback, null when it left demosaicing to the camera.
    void (*demosaic)(int32_t fourcc, uint32_t width, uint32_t height, const void* input,
                     void* output, uint8_t bitDepth) = nullptr;
    // The program's wait countdown (the library calls it while it waits for a camera).
    void (*waitDialog)(int32_t milliseconds) = nullptr;
};
TesvikState tesvik_state();
