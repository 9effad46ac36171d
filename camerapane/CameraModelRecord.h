// The camera SDK's 176-byte model descriptor as the application copies it, and the flag bits
// the camera pane reads.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModelResolutionEntry {
    uint32_t width;
    uint32_t height;
};

// The SDK hands this out by pointer; its layout is fixed by the SDK boundary.
struct ModelRecord {
    const char16_t* name;
    uint64_t flags;
    uint32_t maxSpeed;
    uint32_t previewCount;
    uint32_t stillCount;
    uint32_t maxFanSpeed;
    uint32_t ioCount;
    float pixelSizeX;
    float pixelSizeY;
    ModelResolutionEntry resolutions[16];
    uint32_t padding;
};
static_assert(sizeof(ModelRecord) == 176);
static_assert(offsetof(ModelRecord, flags) == 8);
static_assert(offsetof(ModelRecord, ioCount) == 32);
static_assert(offsetof(ModelRecord, resolutions) == 44);

// Bits of ModelRecord::flags that decide the pane's panels.
namespace ModelFlagBit {
inline constexpr uint64_t Mono = 0x10;
inline constexpr uint64_t BinSkip = 0x20;
inline constexpr uint64_t Cooler = 0x80;
inline constexpr uint64_t CoolerOnOff = 0x10000;
inline constexpr uint64_t Trigger = 0x180000;
inline constexpr uint64_t BlackLevel = 0x400000;
inline constexpr uint64_t Isp = 0x40000;
inline constexpr int ConversionGain = 26;
inline constexpr int FormatChoice = 33; // bit depth chosen by the camera's format list
inline constexpr int Focus = 37;
inline constexpr int Precise = 38;
inline constexpr int Heat = 39;
inline constexpr int LightSource = 43;
} // namespace ModelFlagBit

inline bool ModelBit(uint64_t flags, int bit)
{
    return (flags >> bit) & 1u;
}
