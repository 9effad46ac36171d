// The network camera's device record (1672 bytes, little-endian) as the network-camera library
// hands it out and the program copies it; plain layout, no dependencies.
#pragma once

#include <cstddef>
#include <cstdint>

// One adjustable parameter of the camera: id k sits at 648 + 16 k.
struct NetworkParamEntry {
    int32_t disabled; // non-zero: the parameter cannot be adjusted
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
};
static_assert(sizeof(NetworkParamEntry) == 16);

inline constexpr uint32_t NetworkParamCount = 64; // ids 0..63 have an entry

struct NetworkDeviceRecord {
    uint8_t reserved0[64];
    char16_t serial[64]; // wide text, terminated
    char16_t model[64];  // wide text, terminated
    uint8_t reserved1[324];
    uint32_t flags; // 0x8 stills through the capture callback, 0x800 white-balance region, ...
    NetworkParamEntry params[NetworkParamCount];
};
static_assert(sizeof(NetworkDeviceRecord) == 1672);
static_assert(offsetof(NetworkDeviceRecord, serial) == 64);
static_assert(offsetof(NetworkDeviceRecord, model) == 192);
static_assert(offsetof(NetworkDeviceRecord, flags) == 644);
static_assert(offsetof(NetworkDeviceRecord, params) == 648);

// Byte offsets of single words other readers take from the record.
inline constexpr size_t NetworkRecordChromeSwitch = 1256; // the disabled word of id 38

// Flag bits of the record's flag word.
inline constexpr uint32_t NetworkFlagStillByCallback = 0x8;

// Parameter ids of the network library.
namespace NetworkParam {
inline constexpr uint32_t Exposure = 1; // microseconds
inline constexpr uint32_t Gain = 2;     // percent
inline constexpr uint32_t AutoExposure = 11;
inline constexpr uint32_t AutoFocusZone = 27;
inline constexpr uint32_t VFlip = 36;
inline constexpr uint32_t HFlip = 37;
inline constexpr uint32_t Grey = 38;
// Still corrections the program applies to a delivered still.
inline constexpr uint32_t StillGrey = 128;
inline constexpr uint32_t StillVFlip = 129;
inline constexpr uint32_t StillHFlip = 130;
inline constexpr uint32_t StillNegative = 131;
inline constexpr uint32_t Count = 256; // ids the library keeps a value for
} // namespace NetworkParam

// The entry of a parameter id, or null for ids without one (the record has 64).
inline const NetworkParamEntry* NetworkParamEntryOf(const NetworkDeviceRecord& record, int64_t id)
{
    return id >= 0 && id < int64_t(NetworkParamCount) ? &record.params[id] : nullptr;
}
