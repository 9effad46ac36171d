// CaptureMetadata: the metadata record that travels with every grabbed frame.
#pragma once

#include <cstddef>
#include <cstdint>

// One record per grabbed frame, zero-filled by whoever fills it, copied as a
// whole between the capture roads, image windows and file writers. Texts are
// 8-bit (UTF-8) and zero-terminated within their field.
//
// The record is 1640 bytes. The two flags are single bytes, each in a
// 4-byte slot (3 reserved bytes follow each), so every field after a flag
// lies where it would behind a 32-bit flag and the record keeps 8-byte
// alignment for the timestamp. The reserved bytes stay zero.
struct CaptureMetadata {
    int32_t exposureNum; // exposure = exposureNum / exposureDen seconds
    int32_t exposureDen;
    uint32_t gain;
    int32_t binning;  // resolution ratio times software binning
    float pixelSizeX; // micrometres
    float pixelSizeY;
    int32_t latitude; // degrees x 1000000, truncated
    int32_t longitude;
    uint64_t timestamp;
    uint32_t frameNumber;
    uint8_t imageIdEnabled;
    uint8_t reserved45[3];
    char dateTimeOrg[24]; // "%Y-%m-%dT%H:%M:%S", local time
    char dateTimeDig[24];
    char model[32];
    char serialNumber[32];
    char copyright[256];
    char observer[256];
    char comment[256];
    char description[256];
    char ccdTemperature[32]; // "%.1f" degrees Celsius
    char setTemperature[32];
    char object[256];
    char imageType[128];
    uint8_t mono;
    uint8_t reserved1633[7];
};
static_assert(sizeof(CaptureMetadata) == 1640);
static_assert(alignof(CaptureMetadata) == 8);
static_assert(offsetof(CaptureMetadata, gain) == 8);
static_assert(offsetof(CaptureMetadata, pixelSizeX) == 16);
static_assert(offsetof(CaptureMetadata, latitude) == 24);
static_assert(offsetof(CaptureMetadata, timestamp) == 32);
static_assert(offsetof(CaptureMetadata, frameNumber) == 40);
static_assert(offsetof(CaptureMetadata, imageIdEnabled) == 44);
static_assert(offsetof(CaptureMetadata, dateTimeOrg) == 48);
static_assert(offsetof(CaptureMetadata, dateTimeDig) == 72);
static_assert(offsetof(CaptureMetadata, model) == 96);
static_assert(offsetof(CaptureMetadata, serialNumber) == 128);
static_assert(offsetof(CaptureMetadata, copyright) == 160);
static_assert(offsetof(CaptureMetadata, observer) == 416);
static_assert(offsetof(CaptureMetadata, comment) == 672);
static_assert(offsetof(CaptureMetadata, description) == 928);
static_assert(offsetof(CaptureMetadata, ccdTemperature) == 1184);
static_assert(offsetof(CaptureMetadata, setTemperature) == 1216);
static_assert(offsetof(CaptureMetadata, object) == 1248);
static_assert(offsetof(CaptureMetadata, imageType) == 1504);
static_assert(offsetof(CaptureMetadata, mono) == 1632);
