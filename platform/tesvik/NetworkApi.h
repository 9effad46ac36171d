// The network-camera library's calls the capture library makes, bound by name from the library
// the program loaded; a source never opens unless all of them are bound.
#pragma once

#include <cstdint>
#include <string>

struct NetworkApi {
    using PushCallback = void (*)(const void* pixels, const void* header, void* context);
    void* (*Open)(const char* address) = nullptr;
    int (*StartPushMode)(void* handle, PushCallback callback, int reserved,
                         void* context) = nullptr;
    void (*Stop)(void* handle) = nullptr;
    int (*get_Size)(void* handle, int* width, int* height) = nullptr;
    int (*get_CapSize)(void* handle, int* width, int* height) = nullptr;

    bool Complete() const { return Open && StartPushMode && Stop && get_Size && get_CapSize; }
};

// Loads the library by its path (already loaded by the program, so this only finds it) and
// binds the calls; an empty api when it is missing.
NetworkApi BindNetworkApi(const std::u16string& libraryPath);
