// CameraOpenSettings: what the live window asks of an SDK camera right after it started: the
// features it probes (ROI, sequencer, global reset, exposure-active line, temperature) and the
// auto-exposure limits and options it writes from the program's settings.
#pragma once

#include <cstdint>

// The SDK calls used here, bound by name; any of them may be missing (null) and is then
// skipped, as a camera that lacks the feature.
struct CameraOpenCalls {
    int32_t (*getRoi)(void* camera, uint32_t* x, uint32_t* y, uint32_t* width,
                      uint32_t* height) = nullptr;
    int32_t (*getOption)(void* camera, uint32_t option, int32_t* value) = nullptr;
    int32_t (*putOption)(void* camera, uint32_t option, int32_t value) = nullptr;
    int32_t (*putMaxAutoExpoTimeAGain)(void* camera, uint32_t timeUs, uint16_t gain) = nullptr;
    int32_t (*getTemperature)(void* camera, int16_t* tenths) = nullptr;
    int32_t (*putHz)(void* camera, int32_t frequency) = nullptr;
    int32_t (*ioControl)(void* camera, uint32_t line, uint32_t type, int32_t outValue,
                         int32_t* inValue) = nullptr;
};

namespace CameraOpenOption {
inline constexpr uint32_t AutoExposurePolicy = 16;
inline constexpr uint32_t AutoExposureThreshold = 41;
inline constexpr uint32_t SequencerOnOff = 51;
inline constexpr uint32_t GlobalResetMode = 58;
} // namespace CameraOpenOption

struct CameraOpenInput {
    uint64_t modelFlags = 0;
    uint32_t ioLineCount = 0;
    // Auto-exposure settings of the program: the longest exposure in milliseconds, the
    // highest gain in percent, the policy and the threshold.
    uint32_t aeMaxExpTimeMs = 350;
    uint32_t aeMaxGain = 500;
    uint32_t autoExpoPolicy = 1;
    uint32_t aeThreshold = 5;
    bool astronomy = false;
    // The stored UART settings (profile Settings\UartEnable, UartBaudrate, UartLinemode).
    int32_t uartEnable = 0;
    int32_t uartBaudrate = 0;
    int32_t uartLinemode = 0;
};

struct CameraOpenResult {
    bool roiSupported = false;
    bool sequencerSupported = false;
    bool globalResetSupported = false;
    bool ioControl47Supported = false;
    bool hasTemperature = false;
    // UART settings, kept only for cameras with a sequencer; the baud-rate index is 0..4.
    bool uartEnable = false;
    bool uartLinemode = false;
    uint8_t uartBaudrate = 0;
};

inline constexpr uint64_t ModelTriggerFlags = 0x180000;

// Probes and writes in the order the live window does it; results of the writes are not
// checked (a camera that refuses keeps its previous values).
CameraOpenResult ApplyCameraOpenSettings(void* camera, const CameraOpenCalls& calls,
                                         const CameraOpenInput& input);
