// ModelRecord: the exported 176-byte camera model descriptor, its 152-byte legacy form and flag
// word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

// One (width, height) pair of the resolution array.
struct ModelResolution {
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(ModelResolution) == 8);

constexpr int kModelResolutionSlots = 16;

// The model descriptor handed to applications by pointer; they copy its 176
// bytes into their own camera state, so the layout is fixed.
struct ModelRecord {
    const char16_t* name;  // zero-terminated UTF-16 display name
    uint64_t flags;        // ModelFlag bits
    uint32_t maxSpeed;     // speed range is 0..maxSpeed
    uint32_t previewCount; // preview resolutions, largest first
    uint32_t stillCount;
    uint32_t maxFanSpeed;
    uint32_t ioCount; // 0: no IO control
    float pixelSizeX; // micrometres
    float pixelSizeY; // micrometres
    ModelResolution resolutions[kModelResolutionSlots];
    uint32_t padding;
};
static_assert(sizeof(void*) == 8, "the exported model layout assumes 64-bit pointers");
static_assert(sizeof(ModelRecord) == 176);
static_assert(offsetof(ModelRecord, name) == 0);
static_assert(offsetof(ModelRecord, flags) == 8);
static_assert(offsetof(ModelRecord, maxSpeed) == 16);
static_assert(offsetof(ModelRecord, previewCount) == 20);
static_assert(offsetof(ModelRecord, stillCount) == 24);
static_assert(offsetof(ModelRecord, maxFanSpeed) == 28);
static_assert(offsetof(ModelRecord, ioCount) == 32);
static_assert(offsetof(ModelRecord, pixelSizeX) == 36);
static_assert(offsetof(ModelRecord, pixelSizeY) == 40);
static_assert(offsetof(ModelRecord, resolutions) == 44);
static_assert(offsetof(ModelRecord, padding) == 172);

// The record of the older enumeration call, filled once from the ModelRecord.
struct LegacyModelRecord {
    const char16_t* name;
    uint32_t flags; // low 32 bits of ModelRecord::flags
    uint32_t maxSpeed;
    uint32_t previewCount;
    uint32_t stillCount;
    ModelResolution resolutions[kModelResolutionSlots];
};
static_assert(sizeof(LegacyModelRecord) == 152);
static_assert(offsetof(LegacyModelRecord, flags) == 8);
static_assert(offsetof(LegacyModelRecord, maxSpeed) == 12);
static_assert(offsetof(LegacyModelRecord, previewCount) == 16);
static_assert(offsetof(LegacyModelRecord, stillCount) == 20);
static_assert(offsetof(LegacyModelRecord, resolutions) == 24);

// Bits of ModelRecord::flags.
namespace ModelFlag {
constexpr uint64_t Cmos = 0x1;
constexpr uint64_t CcdKind1 = 0x2;
constexpr uint64_t CcdKind2 = 0x4;
constexpr uint64_t SensorKindMask = 0x7;
constexpr uint64_t Roi = 0x8;
constexpr uint64_t Mono = 0x10;
constexpr uint64_t BinSkip = 0x20;
constexpr uint64_t Usb3 = 0x40;
constexpr uint64_t Cooler = 0x80;
constexpr uint64_t Usb3OnUsb2 = 0x100;
constexpr uint64_t Temperature = 0x400;
constexpr uint64_t Raw10 = 0x1000;
constexpr uint64_t Raw12 = 0x2000;
constexpr uint64_t Raw14 = 0x4000;
constexpr uint64_t Raw16 = 0x8000;
constexpr uint64_t Fan = 0x10000;
constexpr uint64_t CoolerSwitch = 0x20000;
constexpr uint64_t Isp = 0x40000;
constexpr uint64_t TriggerSoftware = 0x80000;
constexpr uint64_t TriggerExternal = 0x100000;
constexpr uint64_t TriggerMask = 0x180000;
constexpr uint64_t TriggerPanel = 0x200000;
constexpr uint64_t BlackLevel = 0x400000;
constexpr uint64_t FocusEvents = 0x800000;
constexpr uint64_t NoCpuPolicy = 0x1000000;
constexpr uint64_t FrameMemory = 0x2000000;
constexpr uint64_t ConversionGain = 0x4000000;
constexpr uint64_t PackedFormat5 = 0x8000000;
constexpr uint64_t Yuv422ToRgb24 = 0x10000000;
constexpr uint64_t PackedFormat7 = 0x20000000;
constexpr uint64_t PackedFormat8 = 0x40000000;
constexpr uint64_t Raw = 0x80000000;
constexpr uint64_t OutputFormat9 = 0x100000000;
constexpr uint64_t OutputFormat10 = 0x200000000;
constexpr uint64_t BayerRowCorrectionMask = 0x300000000;
constexpr uint64_t Yuv422Stream = 0x400000000;
constexpr uint64_t CgExtended = 0x800000000;
constexpr uint64_t CcdDerived = 0x1000000000;
constexpr uint64_t AfParam = 0x2000000000;
constexpr uint64_t Precise = 0x4000000000;
constexpr uint64_t Heat = 0x8000000000;
constexpr uint64_t LowNoise = 0x10000000000;
constexpr uint64_t LevelRange = 0x20000000000;
constexpr uint64_t TransferEvent = 0x40000000000;
constexpr uint64_t LightSource = 0x80000000000;
constexpr uint64_t FilterWheel = 0x100000000000;
constexpr uint64_t FrameCounterMask = 0x600000000000;
constexpr uint64_t DeepRawMask = 0x20000F000;
} // namespace ModelFlag

// Raw bit depth the model's flags allow (8 when no deep output is available).
constexpr uint32_t ModelMaxBitDepth(uint64_t flags) {
    if (flags & ModelFlag::Raw10)
        return 10;
    if (flags & (ModelFlag::Raw12 | ModelFlag::OutputFormat10))
        return 12;
    if (flags & ModelFlag::Raw14)
        return 14;
    if (flags & ModelFlag::Raw16)
        return 16;
    return 8;
}

} // namespace pelmora
