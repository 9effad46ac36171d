// The network-camera library's functions, bound by name at start-up.
#pragma once

#include "app/LibraryLoader.h"

#include <cstdint>

struct BitmapInfoHeader;

// Called on the library's thread with each frame; null pixels or header end the stream.
using VarnestFrameCallback = void (*)(const void* pixels, const BitmapInfoHeader* header,
                                      void* context);
// A still on the library's thread: its data (a JPEG file or raw rows, as the header's
// compression says), the data's length, the 40-byte header.
using VarnestStillCallback = void (*)(const void* data, int32_t length,
                                      const BitmapInfoHeader* header, void* context);

struct VarnestApi {
    LoadedLibrary library;
    void* (*Open)(const char* urlOrDevice) = nullptr;
    int (*PriFlag)(uint32_t value, uint32_t mask) = nullptr;
    int (*StartPushMode)(void* handle, VarnestFrameCallback callback, int reserved,
                         void* context) = nullptr;
    void (*Stop)(void* handle) = nullptr;
    int (*get_Chrome)(void* handle, int* value) = nullptr;
    int (*put_Chrome)(void* handle, int value) = nullptr;
    int (*get_Duration)(void* handle, int* duration) = nullptr;
    int (*get_HFlip)(void* handle, int* value) = nullptr;
    int (*put_HFlip)(void* handle, int value) = nullptr;
    int (*get_VFlip)(void* handle, int* value) = nullptr;
    int (*put_VFlip)(void* handle, int value) = nullptr;
    int (*get_Negative)(void* handle, int* value) = nullptr;
    int (*put_Negative)(void* handle, int value) = nullptr;
    const void* (*get_Device)(void* handle) = nullptr; // the 1672-byte device record
    int (*get_Para)(void* handle, uint32_t id, int* value) = nullptr;
    int (*put_Para)(void* handle, uint32_t id, int value) = nullptr;
    int (*get_Size)(void* handle, int* width, int* height) = nullptr;
    int (*get_CapSize)(void* handle, int* width, int* height) = nullptr;
    int (*get_Size_ById)(void* handle, uint32_t index, int* width, int* height) = nullptr;
    int (*get_Pos)(void* handle, int* position) = nullptr;
    int (*Capture)(void* handle, int reserved, VarnestStillCallback callback,
                   void* context) = nullptr;
    int (*get_Codec)(void* handle, char* buffer256) = nullptr;
    int (*Dfc)(void* handle, void* pixels, int width, int height) = nullptr;
    int (*Step)(void* handle) = nullptr;
};

// Loads the library and binds every function present; false (and the fatal
// message) when the library cannot be loaded.
bool BindVarnest(const QString& fileName, const QString& programFolder, VarnestApi& api,
                 QString& fatalMessage);
