// PelmoraTypes: records and callback types that cross the SDK's exported interface.
#pragma once

// The exported headers compile as C (C11) as well as C++, so that programs in
// either language call the library through the same declarations.
#ifdef __cplusplus
#include "sdk/platform/HResult.h"

#include <cstddef>
#include <cstdint>

namespace pelmora {
struct ModelRecord;
}

extern "C" {

using pelmora::HRESULT;
using pelmora::ModelRecord;
#else
#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

typedef int32_t HRESULT;
// The model descriptor (sdk/device/ModelRecord.h); C callers hold it by pointer.
typedef struct ModelRecord ModelRecord;
#endif

// An interface identifier in its 16-byte stored form.
typedef struct PelmoraGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} PelmoraGuid;
static_assert(sizeof(PelmoraGuid) == 16);

// Rectangle of four 32-bit ints: left, top, right, bottom.
typedef struct PelmoraRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PelmoraRect;
static_assert(sizeof(PelmoraRect) == 16);

// The 40-byte bitmap header handed to the V1 push callback.
typedef struct PelmoraBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} PelmoraBitmapInfoHeader;
static_assert(sizeof(PelmoraBitmapInfoHeader) == 40);
static_assert(offsetof(PelmoraBitmapInfoHeader, biBitCount) == 14);
static_assert(offsetof(PelmoraBitmapInfoHeader, biSizeImage) == 20);

// Frame information of one delivered image.
typedef struct PelmoraFrameInfo {
    uint32_t width;
    uint32_t height;
    uint32_t flag; // 0x8000 still image; bit 0 sequence number valid
    uint32_t sequence;
    uint64_t timestamp;
    uint64_t transportA;
    uint64_t transportB;
} PelmoraFrameInfo;
static_assert(sizeof(PelmoraFrameInfo) == 40);
static_assert(offsetof(PelmoraFrameInfo, timestamp) == 16);
static_assert(offsetof(PelmoraFrameInfo, transportB) == 32);

// The short form: the first 24 bytes of PelmoraFrameInfo.
typedef struct PelmoraFrameInfoV2 {
    uint32_t width;
    uint32_t height;
    uint32_t flag;
    uint32_t sequence;
    uint64_t timestamp;
} PelmoraFrameInfoV2;
static_assert(sizeof(PelmoraFrameInfoV2) == 24);
static_assert(offsetof(PelmoraFrameInfoV2, timestamp) == 16);

// One queued frame of the zero-copy pull records.
typedef struct PelmoraFrameRecord {
    void* data;
    PelmoraFrameInfo info;
    uint8_t pixelFormat;
    uint8_t fromPool;
    uint8_t raw;
    uint8_t padding[5];
} PelmoraFrameRecord;
static_assert(sizeof(PelmoraFrameRecord) == 56);
static_assert(offsetof(PelmoraFrameRecord, info) == 8);
static_assert(offsetof(PelmoraFrameRecord, pixelFormat) == 48);

// The auto-focus parameter record.
typedef struct PelmoraAfParam {
    uint8_t bytes[28];
} PelmoraAfParam;
static_assert(sizeof(PelmoraAfParam) == 28);

// Frame counters of the camera object followed by the device's own.
typedef struct PelmoraDeviceStatistics {
    uint32_t framesRead;
    uint32_t retries;
    uint32_t errors;
    uint32_t lostFrameGap;
    uint32_t device[12];
} PelmoraDeviceStatistics;
static_assert(sizeof(PelmoraDeviceStatistics) == 64);

// One enumerated camera: display name, id, model.
typedef struct PelmoraDeviceRecord {
    char16_t displayName[64];
    char16_t id[64];
    const void* model; // ModelRecord, or LegacyModelRecord for the legacy enumeration
} PelmoraDeviceRecord;
static_assert(sizeof(PelmoraDeviceRecord) == 264);
static_assert(offsetof(PelmoraDeviceRecord, id) == 128);
static_assert(offsetof(PelmoraDeviceRecord, model) == 256);

enum { kPelmoraMaxDevices = 128 };

// Window-message mode. Pelmora_StartPullModeWithWndMsg(h, window, message) takes, as its window
// argument, a pointer to this record: there is no window system the library could post to, so
// the caller hands in the posting function of its own. The library copies the record when the
// camera starts (it need not outlive the call) and, for every event id below 0x1000000 (4: an
// image is queued, 5: a still is queued, ...), calls post(ctx, message, id, 0) from the camera's
// callback thread, in posting order, never from the caller's thread. post must return quickly,
// must not block and must not call back into the camera; it typically queues a message for the
// caller's event loop, where the caller then pulls the image.
typedef struct PelmoraMessagePoster {
    void (*post)(void* ctx, uint32_t message, uint64_t wParam, int64_t lParam);
    void* ctx;
} PelmoraMessagePoster;

typedef void (*PelmoraPushCallbackV1)(const void* data, const PelmoraBitmapInfoHeader* header,
                                      int32_t bSnap, void* ctx);
typedef void (*PelmoraPushCallbackV2)(const void* data, const PelmoraFrameInfoV2* info,
                                      int32_t bSnap, void* ctx);
typedef void (*PelmoraPushCallbackV4)(const void* data, const PelmoraFrameInfo* info, int32_t bSnap,
                                      void* ctx);
typedef void (*PelmoraInternalFrameCallback)(const void* data,
                                             const PelmoraBitmapInfoHeader* header, int32_t bSnap,
                                             const void* raw, const void* deep,
                                             const PelmoraFrameInfo* info, int32_t pixelFormat,
                                             uint32_t fourcc, uint64_t snapCtx, void* ctx);
typedef void (*PelmoraBufferProvider)(int32_t kind, void** data, void** raw, void** deep,
                                      void* ctx);
typedef void (*PelmoraEventCallback)(uint32_t id, void* ctx);
typedef void (*PelmoraNotifyCallback)(void* ctx);
typedef void (*PelmoraTempTintCallback)(int32_t temperature, int32_t tint, void* ctx);
typedef void (*PelmoraWbGainCallback)(const int32_t gain[3], void* ctx);
typedef void (*PelmoraBlackBalanceCallback)(const uint16_t offset[3], void* ctx);
// Histogram request: four 256-bin tables as fractions (A, R, G, B) and the mono flag.
typedef void (*PelmoraHistogramCallback)(const float* histA, const float* histR, const float* histG,
                                         const float* histB, int32_t mono, void* ctx);
// Counters of every processed frame; 0x8000 is added to bitDepth for a mono frame.
typedef void (*PelmoraHistogramTableCallback)(const uint32_t* tables, int32_t bitDepth, void* ctx);
typedef void (*PelmoraDemosaicCallback)(uint32_t fourcc, int32_t width, int32_t height,
                                        const void* input, void* output, uint8_t bitDepth,
                                        void* ctx);
typedef void (*PelmoraRawFrameHook)(const void* raw, const int32_t* roi, int32_t pixelFormat,
                                    void* ctx);
typedef void (*PelmoraProgressCallback)(int32_t percent, void* ctx);
typedef void (*PelmoraPipelineTripleCallback)(const void* data, int32_t mode, void* ctx);

#ifdef __cplusplus
} // extern "C"
#endif
