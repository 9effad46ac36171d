// NetworkCameraControl: the camera interface of a network camera: its parameters by id through
// the network-camera library's calls on the camera's handle, its device record, and flips and
// grey picture as its record offers them.
#pragma once

#include "camerapane/CameraControl.h"

#include <memory>

// The network library's calls the panels make; a missing call leaves its pointer null.
struct NetworkParameterCalls {
    int (*get_Para)(void* handle, uint32_t id, int* value) = nullptr;
    int (*put_Para)(void* handle, uint32_t id, int value) = nullptr;
    const void* (*get_Device)(void* handle) = nullptr;
    int (*get_HFlip)(void* handle, int* value) = nullptr;
    int (*put_HFlip)(void* handle, int value) = nullptr;
    int (*get_VFlip)(void* handle, int* value) = nullptr;
    int (*put_VFlip)(void* handle, int value) = nullptr;
    int (*get_Chrome)(void* handle, int* value) = nullptr;
    int (*put_Chrome)(void* handle, int value) = nullptr;
    int (*get_Negative)(void* handle, int* value) = nullptr;
    int (*put_Negative)(void* handle, int value) = nullptr;
    int (*get_Size)(void* handle, int* width, int* height) = nullptr;
    int (*get_CapSize)(void* handle, int* width, int* height) = nullptr;
    int (*get_Size_ById)(void* handle, uint32_t index, int* width, int* height) = nullptr;
};

class NetworkCameraControl final : public CameraControl {
public:
    // Null without a handle or without the parameter calls.
    static std::shared_ptr<NetworkCameraControl> Create(const NetworkParameterCalls& calls,
                                                        void* handle);

    int32_t get_Para(uint32_t id, int32_t* value) override;
    int32_t put_Para(uint32_t id, int32_t value) override;
    const void* get_Device() override;
    // Parameters 37 and 36 when the record lets them be adjusted, else the library's own
    // flip calls.
    int32_t get_HFlip(int32_t* flip) override;
    int32_t put_HFlip(int32_t flip) override;
    int32_t get_VFlip(int32_t* flip) override;
    int32_t put_VFlip(int32_t flip) override;
    // Parameter 38 (1 grey) when adjustable, else the library's chrome calls.
    int32_t get_Chrome(int32_t* mono) override;
    int32_t put_Chrome(int32_t mono) override;
    // The library's negative switch on the pictures it hands over.
    int32_t get_Negative(int32_t* on) override;
    int32_t put_Negative(int32_t on) override;
    // The camera's video sizes by index, its current video size, and the fixed size its
    // captures come in (0 x 0 when captures take the video size).
    int32_t get_Resolution(uint32_t index, int32_t* width, int32_t* height) override;
    int32_t get_Size(int32_t* width, int32_t* height) override;
    int32_t get_StillSize(int32_t* width, int32_t* height) override;

private:
    NetworkCameraControl(const NetworkParameterCalls& calls, void* handle)
        : m_calls(calls), m_handle(handle)
    {
    }
    bool entryEnabled(uint32_t id);
    int32_t getSwitch(uint32_t id, int (*fallback)(void*, int*), int32_t* value);
    int32_t putSwitch(uint32_t id, int (*fallback)(void*, int), int32_t value);

    NetworkParameterCalls m_calls;
    void* m_handle;
};
