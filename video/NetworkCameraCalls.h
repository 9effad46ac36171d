// The network-camera library's calls the live window makes on a network camera's handle; the
// program fills them from the library it bound by name, a missing call stays null.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// A still on the network library's thread: data, its length, the 40-byte header, context.
using NetworkStillCallback = void (*)(const void* data, int32_t length,
                                      const BitmapInfoHeader* header, void* context);

struct NetworkCameraCalls {
    const void* (*getDevice)(void* handle) = nullptr;
    int (*getPara)(void* handle, uint32_t id, int* value) = nullptr;
    int (*putPara)(void* handle, uint32_t id, int value) = nullptr;
    int (*capture)(void* handle, int reserved, NetworkStillCallback callback,
                   void* context) = nullptr;
    int (*dfc)(void* handle, void* pixels, int width, int height) = nullptr;
    int (*getSize)(void* handle, int* width, int* height) = nullptr;
    int (*getCapSize)(void* handle, int* width, int* height) = nullptr;
};
