// UsbWire: device descriptor reading and setup packet encoding.
#include "sdk/platform/UsbWire.h"

namespace pelmora {
namespace {

// Builds the value from single bytes, so neither the host's byte order nor the alignment of p
// matters: 0x34, 0x12 gives 0x1234.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

std::optional<DeviceDescriptorFields> ParseDeviceDescriptor(std::span<const uint8_t> b)
{
    // The size is tested first, which makes the reads of b[0] and b[1] and the fixed offsets below
    // valid. Bytes after the first 18 are ignored.
    if (b.size() < kDeviceDescriptorSize || b[0] != kDeviceDescriptorSize || b[1] != 1)
        return std::nullopt;
    DeviceDescriptorFields f;
    f.bcdUsb = Le16(&b[2]);
    f.maxPacketSize0 = b[7];
    f.idVendor = Le16(&b[8]);
    f.idProduct = Le16(&b[10]);
    f.bcdDevice = Le16(&b[12]);
    f.numConfigurations = b[17];
    return f;
}

std::optional<SetupPacket> VendorSetup(const VendorRequest& req, uint32_t length)
{
    // A length of 65535 still fits; 65536 would be cut to 0 by the cast below, so it is refused
    // instead.
    if (length > 0xFFFF)
        return std::nullopt;
    SetupPacket s;
    s.bmRequestType = req.direction != kHostToDevice ? 0xC0 : 0x40;
    s.bRequest = req.request;
    s.wValue = req.value;
    s.wIndex = req.index;
    s.wLength = static_cast<uint16_t>(length);
    return s;
}

std::array<uint8_t, 8> EncodeSetup(const SetupPacket& s)
{
    // The low byte of each word goes first: a wValue of 0x1234 is sent as 0x34, 0x12.
    return {s.bmRequestType,
            s.bRequest,
            static_cast<uint8_t>(s.wValue),
            static_cast<uint8_t>(s.wValue >> 8),
            static_cast<uint8_t>(s.wIndex),
            static_cast<uint8_t>(s.wIndex >> 8),
            static_cast<uint8_t>(s.wLength),
            static_cast<uint8_t>(s.wLength >> 8)};
}

} // namespace pelmora
