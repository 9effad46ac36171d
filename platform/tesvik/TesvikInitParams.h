// The record the program hands to tesvik_init: its identity, message numbers and callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

// The handle value of the user's registry root, as the record carries it.
inline constexpr uint64_t TesvikRegistryCurrentUser = 0xFFFFFFFF80000001ull;

// Lives only during tesvik_init; the library copies what it keeps. Texts are UTF-16.
struct TesvikInitParams {
    uint64_t registryRoot;
    const char16_t* company;
    const char16_t* product;
    const char16_t* version;
    const char16_t* sdkLibrary;
    const char16_t* networkLibrary;
    uint32_t msgCameraEvent;    // 1128
    uint32_t msgVideoSize;      // 1131
    uint32_t msgCaptureState;   // 1126
    uint32_t msgProgressA;      // 1127
    uint32_t msgProgressB;      // 1137
    uint32_t msgRedraw;         // 2124
    uint32_t msgCaptureRequest; // 2125
    uint32_t msgVendorProperty; // 2138
    uint32_t msgRename;         // 1523
    uint32_t msgDeviceChange;   // 1164
    int32_t astronomy;
    int32_t networkCameras;
    int32_t uvcDevices;
    int32_t reserved0;
    uint64_t notifyWindow; // the main frame's message window handle
    int32_t direct2d;
    int32_t rgbGain;
    uint32_t uvcVendorSet;
    int32_t reserved1;
    void (*triggerFrame)();
    void (*waitDialog)(int32_t milliseconds);
    void (*demosaic)(int32_t fourcc, uint32_t width, uint32_t height, const void* input,
                     void* output, uint8_t bitDepth);
};

static_assert(sizeof(TesvikInitParams) == 152);
static_assert(offsetof(TesvikInitParams, company) == 8);
static_assert(offsetof(TesvikInitParams, networkLibrary) == 40);
static_assert(offsetof(TesvikInitParams, msgCameraEvent) == 48);
static_assert(offsetof(TesvikInitParams, msgDeviceChange) == 84);
static_assert(offsetof(TesvikInitParams, astronomy) == 88);
static_assert(offsetof(TesvikInitParams, reserved0) == 100);
static_assert(offsetof(TesvikInitParams, notifyWindow) == 104);
static_assert(offsetof(TesvikInitParams, direct2d) == 112);
static_assert(offsetof(TesvikInitParams, uvcVendorSet) == 120);
static_assert(offsetof(TesvikInitParams, triggerFrame) == 128);
static_assert(offsetof(TesvikInitParams, waitDialog) == 136);
static_assert(offsetof(TesvikInitParams, demosaic) == 144);
