// Reading a network camera's device record as CameraState keeps it (1672 bytes): its flag
// word, the entry of each parameter id, single words other panels test, and what the record
// tells the pane about the camera.
#pragma once

#include "camerapane/CameraCapabilities.h"
#include "camerapane/CameraState.h"
#include "platform/varnest/VarnestDeviceRecord.h"

#include <cstddef>
#include <cstdint>

using NetworkInfo = std::array<uint8_t, NetworkDeviceRecordSize>;
static_assert(NetworkDeviceRecordSize == sizeof(NetworkDeviceRecord));

// Bits of the record's flag word that the pane and its panels test.
namespace NetworkFlag {
inline constexpr uint32_t AutoWhiteBalanceSwitch = 0x10; // auto white balance is an on/off box
inline constexpr uint32_t TemperatureOnly = 0x20;        // the UVC-like panels
inline constexpr uint32_t RgbGains = 0x40;               // white balance by red/green/blue gains
inline constexpr uint32_t Autofocus = 0x100;
inline constexpr uint32_t ThreeWbModes = 0x800; // global auto, manual, region
inline constexpr uint32_t AutoExposureOnMains = 0x4000;
inline constexpr uint32_t FocusAndZoom = 0x8000;
} // namespace NetworkFlag

// Parameter ids the pane's panels read and write.
namespace NetParam {
inline constexpr uint32_t Exposure = 1;
inline constexpr uint32_t Gain = 2;
inline constexpr uint32_t Target = 3;
inline constexpr uint32_t Temperature = 4;
inline constexpr uint32_t Tint = 5;
inline constexpr uint32_t AutoExposure = 11;
inline constexpr uint32_t WhiteBalanceMode = 12; // 0 manual, 1 auto or one-push, 2 region
inline constexpr uint32_t Compensation = 17;
inline constexpr uint32_t RedGain = 19;
inline constexpr uint32_t GreenGain = 20;
inline constexpr uint32_t BlueGain = 21;
inline constexpr uint32_t VFlip = 36;
inline constexpr uint32_t HFlip = 37;
inline constexpr uint32_t Grey = 38;
} // namespace NetParam

// The 32-bit little-endian word at a byte offset (0 past the end).
uint32_t NetworkWordAt(const NetworkInfo& info, size_t offset);
uint32_t NetworkFlagWord(const NetworkInfo& info);
// The entry of a parameter id; ids without an entry read as disabled.
NetworkParamEntry NetworkEntryOf(const NetworkInfo& info, uint32_t id);
bool NetworkParamEnabled(const NetworkInfo& info, uint32_t id);

// What the record adds to a network camera's capabilities: bit rate (word at 888 zero),
// codec (1032), light source (1288), focus with zoom (flag 0x8000) else autofocus (0x100).
void ApplyNetworkRecord(const NetworkInfo& info, CameraCapabilities& caps);
