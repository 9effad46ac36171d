// EmulatedGuideAccessory: pulses that run for their duration, and the setting's "guide" token.
#include "sdk/platform/emulator/EmulatedGuideAccessory.h"

#include "sdk/device/GuidePort.h"

#include <cctype>
#include <string>

namespace pelmora::emu {

// Plays a guide accessory without counting a pulse down: a valid output report stores the time at
// which its pulse ends, and an input report compares that time with the clock. The reports and the
// query methods share this state under one mutex, so they may come from different threads. The
// setting's text decides whether new connections get such an accessory.
bool EmulatedGuideAccessory::SetOutputReport(std::span<const uint8_t> report)
{
    if (report.size() < 4 || report[0] != 3 || report[1] < 0x82 || report[1] > 0x86)
        return false;
    std::lock_guard lock(mutex_);
    code_ = report[1];
    // The low byte comes first: bytes 0xE8 0x03 give 1000 ms, and 65535 ms is the longest pulse.
    duration_ = static_cast<uint16_t>(report[2] | report[3] << 8);
    // A new pulse replaces one still running; their durations do not add up.
    until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration_);
    return true;
}

bool EmulatedGuideAccessory::GetInputReport(std::span<uint8_t> report)
{
    if (report.size() < 2 || report[0] != 5)
        return false;
    std::lock_guard lock(mutex_);
    report[1] = std::chrono::steady_clock::now() < until_ ? 1 : 0;
    return true;
}

uint8_t EmulatedGuideAccessory::LastCode() const
{
    std::lock_guard lock(mutex_);
    return code_;
}

uint16_t EmulatedGuideAccessory::LastDuration() const
{
    std::lock_guard lock(mutex_);
    return duration_;
}

bool EmulateSettingHasGuide(std::string_view setting)
{
    size_t i = 0;
    while (i < setting.size()) {
        while (i < setting.size() &&
               (setting[i] == ',' || std::isspace(static_cast<unsigned char>(setting[i]))))
            ++i;
        size_t j = i;
        while (j < setting.size() && setting[j] != ',' &&
               !std::isspace(static_cast<unsigned char>(setting[j])))
            ++j;
        std::string token(setting.substr(i, j - i));
        for (char& c : token)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A separator at the end of the setting leaves an empty token, which matches neither word.
        if (token == "guide" || token == "all")
            return true;
        i = j;
    }
    return false;
}

void InstallEmulatedGuideAccessory(std::string_view setting)
{
    if (!EmulateSettingHasGuide(setting)) {
        SetGuideAccessoryOpener(nullptr);
        return;
    }
    // Each connect finds a fresh accessory, as plugging it in again would.
    SetGuideAccessoryOpener([] { return std::make_unique<EmulatedGuideAccessory>(); });
}

} // namespace pelmora::emu
