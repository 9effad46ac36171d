// HidReportDevice: a HID accessory's output and input reports, through the kernel's hidraw node.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace pelmora {

class HidReportDevice {
public:
    virtual ~HidReportDevice() = default;
    // Sends an output report over the control pipe; report[0] is its id.
    virtual bool SetOutputReport(std::span<const uint8_t> report) = 0;
    // Asks for an input report over the control pipe; report[0] holds the id
    // asked for and the whole report is written back.
    virtual bool GetInputReport(std::span<uint8_t> report) = 0;
};

// Opens the first hidraw node whose USB device has these ids (only the first
// one found is tried); null when none is present or it cannot be opened.
std::unique_ptr<HidReportDevice> OpenHidrawDevice(uint16_t vendorId, uint16_t productId);

} // namespace pelmora
