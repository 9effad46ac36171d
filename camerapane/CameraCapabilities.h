// What the attached camera can do, as the pane decides its groups: the capability flags,
// their profile keys, and how SDK and network cameras map onto them.
#pragma once

#include <array>
#include <cstdint>

struct CameraCapabilities {
    bool isCool = true;
    bool isSampling = true;
    bool isHeat = true;
    bool isBlackLevel = true;
    bool supportCG = false;
    bool supportBps = false;
    bool supportLightSource = false;
    bool supportAF = false;
    bool supportAFDM = false;
    bool supportMotor = false;
    bool precise = false;
    bool supportNR = false;
    bool supportCodec = false;
    bool operator==(const CameraCapabilities&) const = default;

    // Every flag off: what a newly attached camera starts from.
    static CameraCapabilities None()
    {
        CameraCapabilities c;
        c.isCool = c.isSampling = c.isHeat = c.isBlackLevel = false;
        return c;
    }
};

// A flag of CameraCapabilities with its key in profile section CameraPane and its default.
struct CapabilityKey {
    const char* key;
    bool CameraCapabilities::*flag;
    bool defaultValue;
};
// In the order they are written to the profile (after DeviceType, FormatType, ColorMode).
const std::array<CapabilityKey, 13>& CapabilityKeys();

// Format panel an SDK model needs: bit 33 gives 1; otherwise three or more of the bits 12,
// 13, 14, 15, 27, 28, 30, 31, 32, 34 give 2, exactly two give 1, fewer 0.
uint8_t FormatTypeFromModelFlags(uint64_t flags);

// Capabilities an SDK camera's model flags give; focus (bit 37) and denoise also need the
// camera's answers to options 37 and 53.
struct SdkCapabilityAnswers {
    bool focusOptionNotImplemented = false; // get_Option(37) answered E_NOTIMPL
    bool denoiseOptionOk = false;           // get_Option(53) succeeded
};
void ApplySdkModelFlags(uint64_t flags, const SdkCapabilityAnswers& answers, int32_t& colorMode,
                        CameraCapabilities& caps);
// Layout of an SDK camera: 13 with trigger and IO lines, 8 with trigger only, else 0.
int32_t SdkLayoutFromFlags(uint64_t flags, uint32_t ioCount);
// Layout of a network camera from its flag word.
int32_t NetworkLayoutFromFlags(uint32_t flagWord);
