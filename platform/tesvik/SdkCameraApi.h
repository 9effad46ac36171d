// The camera SDK's camera calls the capture library makes, bound by name from the loaded SDK.
#pragma once

#include <cstddef>
#include <cstdint>

// The SDK's frame information record (its PullImageV3 form).
struct SdkFrameInfo {
    uint32_t width;
    uint32_t height;
    uint32_t flag; // 0x8000 still image
    uint32_t sequence;
    uint64_t timestamp;
    uint64_t transportA;
    uint64_t transportB;
};
static_assert(sizeof(SdkFrameInfo) == 40);

// SDK event ids the library acts on.
namespace SdkEvent {
inline constexpr uint32_t Image = 0x4;
inline constexpr uint32_t StillImage = 0x5;
inline constexpr uint32_t Error = 0x80;
inline constexpr uint32_t Disconnected = 0x81;
inline constexpr uint32_t NoFrameTimeout = 0x82;
inline constexpr uint32_t NoPacketTimeout = 0x85;
} // namespace SdkEvent

// The camera option that orders the samples of 24-bit pixels, and its value for blue first (as
// bitmaps are; any non-zero value); the camera's own default may be the other order.
inline constexpr uint32_t SdkOptionByteOrder = 42;
inline constexpr int32_t SdkByteOrderBgr = 1;

// The options that choose what a pull hands over: raw frames (1) or the processed picture (0),
// and the processed picture's format (0 RGB24, 1 RGB48). The camera takes them only while it
// does not stream.
inline constexpr uint32_t SdkOptionRaw = 4;
inline constexpr uint32_t SdkOptionRgb = 12;

// The option that drops the frames a camera holds: value 2 drops the frames read and those
// processed and waiting to be pulled (1, the camera's own frame memory, is not asked for).
inline constexpr uint32_t SdkOptionFlush = 61;
inline constexpr int32_t SdkFlushQueued = 2;

// The binning option: the factor in the low four bits (2..8 bins), 0x80 added for averaging.
inline constexpr uint32_t SdkOptionBinning = 23;

// The camera object's raw-frame hook (slot 157 of its table, no export): called with every raw
// frame before the camera processes it, the region {x0, y0, x1, y1} or null, and the frame's
// pixel-format code.
inline constexpr size_t SdkSlotRawFrameHook = 157;
using SdkRawFrameHook = void (*)(const void* raw, const int32_t* roi, int32_t pixelFormat,
                                 void* ctx);
using SdkPutRawFrameHook = int32_t (*)(void* camera, SdkRawFrameHook hook, void* ctx);

// The option that runs the camera's event thread: the camera then reports what its event pipe
// says (the focus motor coming to rest). Only cameras with an event pipe take it.
inline constexpr uint32_t SdkOptionEventHardware = 0x4000000;

inline constexpr int32_t SdkOk = 0;
inline constexpr int32_t SdkPending = int32_t(0x8000000Au); // E_PENDING
inline constexpr int32_t SdkFail = int32_t(0x80004005u);    // E_FAIL

struct SdkCameraApi {
    using Camera = void*;
    using EventCallback = void (*)(uint32_t id, void* ctx);
    Camera (*open)(const char16_t* id) = nullptr;
    void (*close)(Camera) = nullptr;
    int32_t (*startPull)(Camera, EventCallback, void* ctx) = nullptr;
    int32_t (*pullImage)(Camera, void* buffer, int32_t still, int32_t bits, int32_t rowPitch,
                         SdkFrameInfo* info) = nullptr;
    int32_t (*stop)(Camera) = nullptr;
    int32_t (*snap)(Camera, uint32_t resolution) = nullptr;
    int32_t (*getSize)(Camera, int32_t* width, int32_t* height) = nullptr;
    int32_t (*getStillResolution)(Camera, uint32_t index, int32_t* width,
                                  int32_t* height) = nullptr;
    int32_t (*getStillResolutionNumber)(Camera) = nullptr;
    int32_t (*getESize)(Camera, uint32_t* index) = nullptr;
    int32_t (*putESize)(Camera, uint32_t index) = nullptr;
    int32_t (*putOption)(Camera, uint32_t option, int32_t value) = nullptr;
    int32_t (*getOption)(Camera, uint32_t option, int32_t* value) = nullptr;
    // The camera object's raw-frame hook, through its slot; null hook: none.
    int32_t (*putRawFrameHook)(Camera, SdkRawFrameHook hook, void* ctx) = nullptr;
    int32_t (*getRawFormat)(Camera, uint32_t* fourcc, uint32_t* bitDepth) = nullptr;
    // Demosaics a raw frame into rows of bitCount-bit pixels (the SDK's own routine).
    void (*deBayer)(uint32_t fourcc, int32_t width, int32_t height, const void* input, void* output,
                    uint8_t bitDepth, uint8_t bitCount) = nullptr;

    // The calls a live source cannot do without.
    bool complete() const { return open && close && startPull && pullImage && stop && getSize; }
};

// Binds "<prefix>_<name>" of each call from the SDK library handle; calls the SDK lacks stay
// null. False when the library or its prefix is missing.
bool BindSdkCameraApi(void* library, SdkCameraApi& api);
