// UsbWire: the USB standard layouts the link reads and writes, the device descriptor and the setup
// packet.
#pragma once

#include "sdk/platform/DeviceTransport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pelmora {

constexpr uint32_t kDeviceDescriptorSize = 18;

struct DeviceDescriptorFields {
    uint16_t bcdUsb = 0;
    uint8_t maxPacketSize0 = 0;
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint16_t bcdDevice = 0;
    uint8_t numConfigurations = 0;
};

// The 18-byte device descriptor (little-endian fields); nothing unless it is
// whole and says so itself (bLength 18, bDescriptorType 1).
std::optional<DeviceDescriptorFields> ParseDeviceDescriptor(std::span<const uint8_t> bytes);

struct SetupPacket {
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
};

// A vendor request to the device: type vendor, recipient device, direction
// from the request (0xC0 device to host, 0x40 host to device). Nothing when
// the data length does not fit wLength.
std::optional<SetupPacket> VendorSetup(const VendorRequest& req, uint32_t length);
// The eight bytes on the wire, little-endian.
std::array<uint8_t, 8> EncodeSetup(const SetupPacket& setup);

} // namespace pelmora
