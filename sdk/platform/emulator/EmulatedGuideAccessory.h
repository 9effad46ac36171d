// EmulatedGuideAccessory: the stand-alone ST4 guide accessory as its HID reports answer, for
// trying the guide port without the hardware.
#pragma once

#include "sdk/platform/HidReportDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

namespace pelmora::emu {

// Output report 3 starts a pulse (0x82 + direction, duration in ms, little-endian); input report
// 5 answers in byte 1 whether a pulse is still running. Other reports are refused.
class EmulatedGuideAccessory final : public HidReportDevice {
public:
    bool SetOutputReport(std::span<const uint8_t> report) override;
    bool GetInputReport(std::span<uint8_t> report) override;

    // The last pulse, for tests: its direction code (0x82 + direction) and duration.
    uint8_t LastCode() const;
    uint16_t LastDuration() const;

private:
    mutable std::mutex mutex_;
    uint8_t code_ = 0;
    uint16_t duration_ = 0;
    std::chrono::steady_clock::time_point until_{};
};

// True when the setting names the accessory ("guide" among its tokens).
bool EmulateSettingHasGuide(std::string_view setting);
// With the accessory in the setting, the guide port finds it instead of a hidraw node; without,
// the port looks for the real one again.
void InstallEmulatedGuideAccessory(std::string_view setting);

} // namespace pelmora::emu
