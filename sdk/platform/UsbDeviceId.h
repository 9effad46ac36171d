// UsbDeviceId: the id texts that name one USB camera, "%u-%04x" and the device-path form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// Index ranges of the id: cameras on the bus take 0..9 in bus order, emulated
// cameras 10..19, so an emulated camera's id never changes when a real one of
// the same model is plugged in or out.
constexpr uint32_t kFirstEmulatedIndex = 10;
constexpr uint32_t kDeviceIndexLimit = 20;

struct UsbDeviceId {
    uint32_t index = 0;
    uint16_t vendorId = 0; // 0 when the id does not name one
    uint16_t productId = 0;
    bool devicePath = false; // the "\\?\usb#vid_..." form
};

// "%u-%04x": the index and the product id in four lower-case hex digits.
std::u16string FormatDeviceId(uint32_t index, uint16_t productId);

// Reads "%u-%04hx" (decimal index, '-', one to four hex digits; text after
// them is ignored), or a device path beginning "\\?\usb#vid_%04hx&pid_%04hx"
// (or the same in upper case) with both ids non-zero, which names index 0 of
// that product. Nothing for any other text.
std::optional<UsbDeviceId> ParseDeviceId(std::u16string_view id);

// An id as 8-bit text for log lines (ids are ASCII; anything else shows as '?').
std::string NarrowId(std::u16string_view id);

} // namespace pelmora
