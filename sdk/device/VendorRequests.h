// VendorRequests: the request codes of the USB cameras and the encoding of the small requests.
#pragma once

#include "sdk/device/RegisterEncoding.h"

#include <cstdint>

namespace pelmora {

// Request codes not owned by the register, flash or JTAG encoders.
namespace Req {
constexpr uint8_t LegacyInit = 0x01;
constexpr uint8_t IspVersion = 0x10;
constexpr uint8_t BridgeFormat = 0x11;
constexpr uint8_t LegacyFini = 0x17;
constexpr uint8_t FwVersion = 0x1E;
constexpr uint8_t HwVersion = 0x1F;
constexpr uint8_t SettingsBlob = 0x20;
constexpr uint8_t SensorReset = 0x25;
constexpr uint8_t SonyI2cRead = 0x27;
constexpr uint8_t DeviceReset = 0x30;
constexpr uint8_t FeedPipe = 0x36;
constexpr uint8_t BulkStop = 0x37;
constexpr uint8_t BridgeWrite = 0x51;
constexpr uint8_t St4State = 0x81;
constexpr uint8_t St4Guide = 0x82; // plus the direction 0..4
constexpr uint8_t Heartbeat = 0x92;
constexpr uint8_t HeartbeatRead = 0x93;
constexpr uint8_t HardwareEvent = 0x94;
constexpr uint8_t HardwareEventRead = 0x95;
constexpr uint8_t UartRead = 0xEB;
constexpr uint8_t UartWrite = 0xEC;
constexpr uint8_t LedState = 0xED;
constexpr uint8_t EepromWrite = 0xEE;
constexpr uint8_t EepromRead = 0xEF;
} // namespace Req

// Index of a legacy init request.
constexpr uint16_t kLegacyInitIndex = 15;
// Version texts are 16 bytes.
constexpr uint32_t kVersionTextSize = 16;

constexpr EncodedRequest OutRequest(uint8_t request, uint16_t value, uint16_t index,
                                    uint32_t length = 0)
{
    return {{kHostToDevice, request, value, index}, length};
}
constexpr EncodedRequest InRequest(uint8_t request, uint16_t value, uint16_t index, uint32_t length)
{
    return {{kDeviceToHost, request, value, index}, length};
}

// LED `led` to `state` (2 blinking, 0 off) with the blink period.
constexpr EncodedRequest LedRequest(uint16_t led, uint16_t state, uint16_t period)
{
    return OutRequest(Req::LedState, period, static_cast<uint16_t>(led << 8 | state));
}

// An ST4 pulse: the duration travels as duration / 30 in the value and
// duration % 30 in the index.
constexpr EncodedRequest St4GuideRequest(uint32_t direction, uint32_t duration)
{
    return OutRequest(static_cast<uint8_t>(Req::St4Guide + direction),
                      static_cast<uint16_t>(duration / 30), static_cast<uint16_t>(duration % 30));
}

} // namespace pelmora
